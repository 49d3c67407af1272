/*
 * Hosts grid controls and sub-menu buttons on a page and tracks which cells the user has changed.
 * OnInitDialog attaches a wrapper to each grid and routes its events through a sink map to
 * handlers such as OnGridButton; OnDestroy unhooks the map. showCell records what the grid reads
 * back after a value is set, and changedCell compares against that record, so pages can save only
 * real changes. When a row is removed, forgetRow has to follow, or remembered values would belong
 * to the wrong rows.
 */
#include "vka/vka_grid_page.h"

#include "setup/setup_looks.h"

BEGIN_MESSAGE_MAP(vka_grid_page, vka_page)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// Reads the first count arguments as integers, accepting VT_I4 and VT_I2. A missing or differently
// typed one makes it fail, and the callers then drop the event; out must have room for count
// values.
bool cell_args(const std::vector<VARIANT>& args, std::size_t count, LONG* out) {
    if (args.size() < count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (args[i].vt == VT_I4)
            out[i] = args[i].lVal;
        else if (args[i].vt == VT_I2)
            out[i] = args[i].iVal;
        else
            return false;
    }
    return true;
}

} // namespace

vka_grid_page::~vka_grid_page() {
    for (auto& [id, g] : m_grids)
        g->Detach();
}

// Creates the wrapper on first use, so a reference can be had before OnInitDialog attaches the
// window.
zuSpread& vka_grid_page::grid(int id) {
    std::unique_ptr<zuSpread>& g = m_grids[id];
    if (!g)
        g = std::make_unique<zuSpread>();
    return *g;
}

const CShadeButtonST* vka_grid_page::subMenuButton(int id) const {
    for (std::size_t i = 0; i < m_subMenuIds.size() && i < m_subMenu.size(); ++i)
        if (m_subMenuIds[i] == id)
            return m_subMenu[i].get();
    return nullptr;
}

BOOL vka_grid_page::OnInitDialog() {
    vka_page::OnInitDialog();
    for (int id : m_subMenuIds) {
        not_an_edit({id});
        auto button = std::make_unique<CShadeButtonST>();
        button->SubclassDlgItem(id, this);
        SetSubMenuButtonLook(*button);
        m_subMenu.push_back(std::move(button));
    }
    for (int id : m_gridIds) {
        grid(id).Attach(::GetDlgItem(m_hWnd, id));
        m_sinks.add(id, grid::event_button_clicked, [this, id](const std::vector<VARIANT>& args) {
            LONG a[3] = {};
            if (cell_args(args, 3, a))
                OnGridButton(id, a[0], a[1], a[2]);
        });
        m_sinks.add(id, grid::event_cell_change, [this, id](const std::vector<VARIANT>& args) {
            LONG a[2] = {};
            if (!cell_args(args, 2, a))
                return;
            grid_changed();
            OnGridValueChanged(id, a[0], a[1]);
        });
        m_sinks.add(id, grid::event_click, [this, id](const std::vector<VARIANT>& args) {
            LONG a[2] = {};
            if (cell_args(args, 2, a))
                OnGridClick(id, a[0], a[1]);
        });
        m_sinks.add(id, grid::event_change, [this, id](const std::vector<VARIANT>& args) {
            LONG a[2] = {};
            if (cell_args(args, 2, a))
                OnGridEdited(id, a[0], a[1]);
        });
        m_sinks.add(id, grid::event_combo_drop_down, [this, id](const std::vector<VARIANT>& args) {
            LONG a[2] = {};
            if (cell_args(args, 2, a))
                OnGridDropDown(id, a[0], a[1]);
        });
        m_sinks.add(id, grid::event_combo_sel_change, [this, id](const std::vector<VARIANT>& args) {
            LONG a[2] = {};
            if (cell_args(args, 2, a))
                OnGridSelChange(id, a[0], a[1]);
        });
    }
    com::set_event_sink_map(m_hWnd, &m_sinks);
    return TRUE;
}

// Sub-menu pages are numbered from 1 for the frame, and a handled click does not go on to
// vka_page.
BOOL vka_grid_page::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) == BN_CLICKED)
        for (std::size_t i = 0; i < m_subMenuIds.size(); ++i)
            if (m_subMenuIds[i] == LOWORD(wp)) {
                ::SendMessage(m_frame, m_subMenuMessage, static_cast<WPARAM>(i + 1), 0);
                return TRUE;
            }
    return vka_page::OnCommand(wp, lp);
}

void vka_grid_page::OnDestroy() {
    // The sinks capture this page, so the grids must stop calling them before it goes.
    com::set_event_sink_map(m_hWnd, nullptr);
    Default();
}

void vka_grid_page::setCellText(zuSpread& g, int col, int row, const std::u16string& text) {
    g.setCol(col);
    g.setRow(row);
    g.setText(text);
}

std::u16string vka_grid_page::cellText(zuSpread& g, int col, int row) {
    g.setCol(col);
    g.setRow(row);
    return g.getText();
}

// Returns the first row of selection block 0, or 0 when the grid gives no integer there.
int vka_grid_page::selectedRow(zuSpread& g) {
    VARIANT c1, r1, c2, r2;
    for (VARIANT* v : {&c1, &r1, &c2, &r2})
        VariantInit(v);
    g.getSelectionBlock(0, &c1, &r1, &c2, &r2);
    const int row = r1.vt == VT_I4 ? static_cast<int>(r1.lVal) : r1.vt == VT_I2 ? r1.iVal : 0;
    for (VARIANT* v : {&c1, &r1, &c2, &r2})
        VariantClear(v);
    return row;
}

int vka_grid_page::cellInt(zuSpread& g, int col, int row, int missing) {
    int value = missing;
    g.getCellValue(col, row, &value);
    return value;
}

void vka_grid_page::showCell(int gridId, int col, int row, int value) {
    zuSpread& g = grid(gridId);
    g.setCellValue(col, row, value);
    // Remembers the value read back rather than the one passed in: if the grid shows a stored 7 as
    // 1, then 1 counts as unchanged.
    m_shown[{gridId, col, row}] = cellInt(g, col, row, value);
}

// Returns the cell's value if it differs from the shown one, else -1. A cell without a remembered
// value counts as changed; a negative value does not.
int vka_grid_page::changedCell(int gridId, int col, int row) {
    const int value = cellInt(grid(gridId), col, row, -1);
    const auto shown = m_shown.find({gridId, col, row});
    if (value < 0 || (shown != m_shown.end() && shown->second == value))
        return -1;
    return value;
}

// After a row is removed, the rows below move up by one: with row 3 gone, what was remembered for
// row 5 is kept under row 4. Entries above it and other grids stay.
void vka_grid_page::forgetRow(int gridId, int row) {
    std::map<std::array<int, 3>, int> kept;
    for (const auto& [at, value] : m_shown) {
        if (at[0] != gridId || at[2] < row)
            kept[at] = value;
        else if (at[2] > row)
            kept[{at[0], at[1], at[2] - 1}] = value;
    }
    m_shown = std::move(kept);
}

void vka_grid_page::forgetCells(int gridId) {
    std::erase_if(m_shown, [gridId](const auto& entry) { return entry.first[0] == gridId; });
}
