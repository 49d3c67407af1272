#pragma once
// What the event action pages share: the linked event an entry reacts to, encoded as a kind and an
// index and offered as the items of a drop-down whose order the stored positions rely on; the other
// shared drop-down lists; and the list pages' base with its chained action list, Add, Delete and the
// drop-down lock.

#include "vka/slot_chain.h"
#include "vka/vka_grid_page.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vka {

struct linked_event {
    std::uint16_t kind;
    std::uint16_t index;
    bool operator==(const linked_event&) const = default;
};

// The three linked-event lists: the buzzer's full list, the relay's (without the all-user-events and
// storage items on firmware types 2 to 4) and the video pop-up's short one.
enum class event_list { buzzer, relay, popup };

// Firmware types 0 and 1 offer 32 user events, the others 16.
int UserEvents(int firmwareType);
// The list's items in their final order: position a is element a.
std::vector<linked_event> LinkedEventItems(event_list list, int channels, int firmwareType);
// The position of a stored pair, -1 when the list does not offer it (a storage index other than 0
// is the second storage item).
int LinkedEventPosition(const std::vector<linked_event>& items, linked_event stored);
std::vector<std::u16string> LinkedEventTexts(event_list list, int channels, int firmwareType);

// The other shared lists, in their final order.
std::vector<std::u16string> DwellTimeTexts();
std::vector<std::u16string> DwellTypeTexts();
std::vector<std::u16string> ChannelTexts(int channels);
std::vector<std::u16string> UserEventTexts(int firmwareType);

} // namespace vka

class vka_action_page : public vka_grid_page {
public:
    static constexpr int IDC_GRID = 1002;
    static constexpr int IDC_ADD = 203;
    static constexpr int IDC_DELETE = 205;
    static constexpr int MAX_ENTRIES = 32;

    explicit vka_action_page(UINT templateId);

    void setVersion(int version) { m_version = version; }
    int firmwareType() const { return flags().f7Level; }
    int rows();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

    // A list page's chain; the relay table has none.
    void setList(const setup::layout_block& head, const setup::layout_block& entries) {
        m_head = head;
        m_slots = entries;
        m_isList = true;
    }
    vka::slot_chain chain() { return vka::slot_chain(record(), m_head, m_slots); }
    // The most rows the page shows (the 8-channel buzzer fewer).
    virtual int rowLimit() { return MAX_ENTRIES; }
    // A new row's lists and first values, after Add.
    virtual void newRow(int) {}
    // The slot of grid row r (1-based), -1 for none.
    int slotOfRow(int row);
    // The statics above the grid name its columns: its own header row stays blank.
    void blankHeaders(int cols);
    // No rows, and no cells left from an earlier load (their lists would grow).
    void clearRows();
    // Fills a drop-down cell with `items` in this order.
    void fillList(int col, int row, const std::vector<std::u16string>& items);

    // The drop-down lock: the item shown when the list opened comes back unless `free` says the
    // change may stand.
    void rememberItem(LONG col, LONG row);
    void restoreItem(LONG col, LONG row);

    void OnAdd();
    void OnBnClickedBtnDelete();

    int m_version = 0;
    int m_preTimeComboIdx = -1;

private:
    setup::layout_block m_head{};
    setup::layout_block m_slots{};
    bool m_isList = false;
};
