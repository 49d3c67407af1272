#pragma once
// What every page of the QX system frame shares: the four setters the frame calls before and after
// creating it, the record view the page reads and writes through, its load and save, and the
// "Sub Menu" buttons that ask the frame to show another page of the section.

#include "com/host.h"
#include "qx/qx_record_layout.h"
#include "setup/firmware_flags.h"
#include "setup/record_view.h"
#include "setup/setup_looks.h"
#include "setup/setup_page.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

class qx_system_page : public setup_page {
public:
    explicit qx_system_page(UINT nIDTemplate) : setup_page(nIDTemplate) {}

    void setModel(int model) { m_model = model; }
    // Copies the frame's 256-byte firmware text; no page reads it.
    void setFirmwareVersion(const char* text);
    void setRecord(BYTE* record) { m_record = setup::record_view(record, record ? qx::RECORD_SIZE : 0); }
    void setOwnerHandle(HWND owner) { m_owner = owner; }

    // Record to controls, as at creation; the page counts as unedited afterwards.
    void load();
    // Controls to record, only when the operator edited the page since its load.
    void save();

protected:
    virtual void LoadVal() = 0;
    virtual void SaveVal() = 0;

    // The page's sub-menu buttons: each sends `message` with its 1-based place to the owner.
    void setSubMenu(UINT message, std::initializer_list<int> ids);
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    // The grids' events reach the page through this map from OnInitDialog until the page is gone.
    void listenToGrids();
    // The (column, row) of a grid event's first two arguments; false when they are missing.
    static bool cellOf(const std::vector<VARIANT>& args, int& col, int& row);

    com::event_sink_map m_sinks;
    setup::record_view m_record;
    HWND m_owner = nullptr;
    int m_model = 0;
    char m_firmwareText[FIRMWARE_TEXT_SIZE] = {};

private:
    UINT m_subMenuMessage = 0;
    std::vector<int> m_subMenuIds;
    std::vector<std::unique_ptr<CShadeButtonST>> m_subMenuButtons;
};

// A typed port: digits only, not empty, at most 65535 (the boxes show "0" for anything else).
bool IsValidPortText(std::u16string_view text);

// Selects the item at a stored index; an index outside the list leaves the list without a selection.
void SelectStoredIndex(CWnd* page, int id, std::int32_t index);
