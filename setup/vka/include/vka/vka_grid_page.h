#pragma once
// What the user and event pages share: grids placed by their templates with their events routed to
// the page, a sub-menu of shade buttons that ask the frame for a sibling page, and the template that
// places them.

#include "CShadeButtonST.h"
#include "com/host.h"
#include "grid/zuSpread.h"
#include "vka/vka_page.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class vka_grid_page : public vka_page {
public:
    explicit vka_grid_page(UINT templateId) : vka_page(templateId) {}
    ~vka_grid_page() override;

    // The page's grid events, as the grids report them.
    const com::event_sink_map& gridEvents() const { return m_sinks; }
    // The grid bound to a control id (attached in OnInitDialog).
    zuSpread& grid(int id);
    const CShadeButtonST* subMenuButton(int id) const;

protected:
    // The sub-menu: each button sends `message` with its 1-based position as wParam.
    void setSubMenu(std::vector<int> buttonIds, UINT message) {
        m_subMenuIds = std::move(buttonIds);
        m_subMenuMessage = message;
    }
    void addGrid(int id) { m_gridIds.push_back(id); }

    // Base set-up, the grids attached and their events routed, the sub-menu's looks.
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    afx_msg void OnDestroy();

    // Grid events: (grid id, column, row) and a button's state for event 3.
    virtual void OnGridButton(int, LONG, LONG, LONG) {}
    virtual void OnGridValueChanged(int, LONG, LONG) {}
    virtual void OnGridClick(int, LONG, LONG) {}
    virtual void OnGridEdited(int, LONG, LONG) {}
    virtual void OnGridDropDown(int, LONG, LONG) {}
    virtual void OnGridSelChange(int, LONG, LONG) {}

    // Grid helpers: a header (row 0), a text cell, the first row of selection block 0 (0 for none).
    static void setCellText(zuSpread& g, int col, int row, const std::u16string& text);
    static std::u16string cellText(zuSpread& g, int col, int row);
    static int selectedRow(zuSpread& g);
    // The integer of a cell, `missing` when it holds none.
    static int cellInt(zuSpread& g, int col, int row, int missing = -1);

    // A cell's integer as the load put it, so a save writes only what the operator changed (a stored
    // value without an item, or other than 0 or 1, stays unless someone changes its cell).
    void showCell(int gridId, int col, int row, int value);
    // The cell's integer when it is an item or check state other than the loaded one (any for a row
    // the load did not fill), else -1.
    int changedCell(int gridId, int col, int row);
    // The rows below a deleted one move up; a reload starts afresh.
    void forgetRow(int gridId, int row);
    void forgetCells(int gridId);

private:
    std::vector<int> m_gridIds;
    std::map<int, std::unique_ptr<zuSpread>> m_grids;
    std::vector<int> m_subMenuIds;
    UINT m_subMenuMessage = 0;
    std::vector<std::unique_ptr<CShadeButtonST>> m_subMenu;
    com::event_sink_map m_sinks;
    std::map<std::array<int, 3>, int> m_shown; // (grid, column, row) -> value the load showed

    DECLARE_MESSAGE_MAP()
};

// The grid control's class as templates name it.
inline constexpr WCHAR VKA_GRID_CLASS[] = u"{71146838-020D-4D16-80FD-6ACE384B66DF}";
