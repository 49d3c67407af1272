#pragma once
// What the five pages of the ORB main dialog share: the record they edit in place, the language texts
// of their labels, their lists filled once, and record bytes kept as the pages' int members (a byte
// reads sign-extended and is written from the member's low byte; a list without a selection leaves
// its byte as it was).

#include "setup/family_page.h"
#include "ui/commctrl.h"
#include "setup/record_view.h"
#include "zel_orb/orb_record.h"

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

// The pieces the ORB templates are made of, in dialog units.
namespace orb_template {
constexpr int NO_ID = -1;
inline ui::dialog_item group(int id, const WCHAR* text, short x, short y, short cx, short cy) {
    return {id, WC_BUTTON, WS_VISIBLE | BS_GROUPBOX, 0, text, x, y, cx, cy};
}
inline ui::dialog_item label(int id, const WCHAR* text, short x, short y, short cx, bool centred = false) {
    return {id, WC_STATIC, WS_VISIBLE | (centred ? SS_CENTER : SS_LEFT), 0, text, x, short(y + 2), cx, 9};
}
inline ui::dialog_item list(int id, short x, short y, short cx, short dropped = 100, DWORD more = 0) {
    return {id, WC_COMBOBOX, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | more, 0, u"", x, y,
            cx, dropped};
}
inline ui::dialog_item edit(int id, short x, short y, short cx, DWORD more = ES_CENTER) {
    return {id, WC_EDIT, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | more, 0, u"", x, y, cx, 12};
}
// The row labels "1" to "4" of a table whose first row lies at y, rows `step` apart.
inline void row_labels(std::vector<ui::dialog_item>& items, short x, short y, short cx, short step) {
    static const WCHAR* const numbers[4] = {u"1", u"2", u"3", u"4"};
    for (int r = 0; r < 4; ++r)
        items.push_back(label(NO_ID, numbers[r], x, short(y + step * r), cx, true));
}
} // namespace orb_template

class orb_page : public family_page_dialog {
public:
    explicit orb_page(UINT templateId) : family_page_dialog(templateId) {}

    void setRecord(BYTE* record) { m_record = record; }
    void takeValues(const page_values& values) override { setRecord(values.record); }

protected:
    setup::record_view record() const { return setup::record_view(m_record, ORB_RECORD_SIZE); }
    // The offset of element i of a layout block.
    static std::size_t at(const setup::layout_block& block, std::size_t i = 0) { return block.element(i); }

    // Each control's text from the language table.
    void setTexts(std::initializer_list<std::pair<int, int>> controlText);
    // The language texts of these ids, in order.
    static std::vector<CString> texts(std::initializer_list<int> ids);
    // Fills each list once with the same items and selects item 0.
    void fillLists(std::initializer_list<int> ids, const std::vector<CString>& items);

    int loadByte(std::size_t offset) const;
    void storeByte(std::size_t offset, int value);
    // A list's index into its byte; -1 (no selection) writes nothing.
    void storeIndex(std::size_t offset, int index);
    // Base data exchange, the page's own fields, then the record: what every page's OnInitDialog does
    // after its texts and lists.
    void loadShown();

    BYTE* m_record = nullptr;
};
