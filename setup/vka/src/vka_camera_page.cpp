/*
 * Builds and drives camera setup pages that pair a four-button sub menu with one grid control.
 * CameraPageTemplate lays out the dialog; OnInitDialog then binds the buttons and the grid to
 * members and routes grid events to OnGridEdited and OnGridValueChanged. A button click is sent to
 * the frame as a page number, and the switch is left to the frame. The grid id given to the
 * template must equal the one given to the constructor, since OnInitDialog looks the control up by
 * it.
 */
#include "vka/vka_camera_page.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/setup_looks.h"
#include "vka/vka_frame_messages.h"

namespace {

constexpr int TEXT_SUB_MENU = 20152;
constexpr int TEXT_TITLE = 10011;
constexpr int TEXT_COLOR = 10012;
constexpr int TEXT_PTZ = 10016;
constexpr int TEXT_COVER = 20154;
constexpr int ROWS_8 = 8;
// Same order as m_subMenu, because OnInitDialog pairs the two by index; m_subMenu must not hold
// more entries than this array.
constexpr int SUB_MENU_IDS[] = {vka_camera_page::IDC_SUB_TITLE, vka_camera_page::IDC_SUB_COLOR,
                                vka_camera_page::IDC_SUB_PTZ, vka_camera_page::IDC_SUB_COVER};

} // namespace

BEGIN_MESSAGE_MAP(vka_camera_page, vka_page)
ON_BN_CLICKED(vka_camera_page::IDC_SUB_TITLE, &vka_camera_page::OnSubTitle)
ON_BN_CLICKED(vka_camera_page::IDC_SUB_COLOR, &vka_camera_page::OnSubColor)
ON_BN_CLICKED(vka_camera_page::IDC_SUB_PTZ, &vka_camera_page::OnSubPtz)
ON_BN_CLICKED(vka_camera_page::IDC_SUB_COVER, &vka_camera_page::OnSubCover)
ON_WM_DESTROY()
END_MESSAGE_MAP()

vka_camera_page::vka_camera_page(UINT templateId, int gridId, int gridCols)
    : vka_page(templateId), m_gridId(gridId), m_gridCols(gridCols) {}

vka_camera_page::~vka_camera_page() {
    // The handle was borrowed through Attach in OnInitDialog, so the wrapper lets go of it before
    // m_grid is destroyed.
    m_grid.Detach();
}

BOOL vka_camera_page::OnInitDialog() {
    vka_page::OnInitDialog();
    not_an_edit({IDC_SUB_TITLE, IDC_SUB_COLOR, IDC_SUB_PTZ, IDC_SUB_COVER});
    for (std::size_t i = 0; i < m_subMenu.size(); ++i) {
        m_subMenu[i].SubclassDlgItem(SUB_MENU_IDS[i], this);
        SetSubMenuButtonLook(m_subMenu[i]);
    }
    m_grid.Attach(::GetDlgItem(m_hWnd, m_gridId));
    // Event arguments carry the column first, then the row. Fewer than two, or either one not
    // VT_I4, gives false and leaves c and r untouched, so the event is dropped.
    const auto cell = [](const std::vector<VARIANT>& args, LONG& c, LONG& r) {
        if (args.size() < 2 || args[0].vt != VT_I4 || args[1].vt != VT_I4)
            return false;
        c = args[0].lVal;
        r = args[1].lVal;
        return true;
    };
    // Captures cell by value because the handler outlives this function's locals.
    m_sinks.add(m_gridId, grid::event_change, [this, cell](const std::vector<VARIANT>& args) {
        LONG c = 0, r = 0;
        if (cell(args, c, r))
            OnGridEdited(c, r);
    });
    // Unlike the change event, this one runs grid_changed() before the per-cell hook.
    m_sinks.add(m_gridId, grid::event_cell_change, [this, cell](const std::vector<VARIANT>& args) {
        LONG c = 0, r = 0;
        if (!cell(args, c, r))
            return;
        grid_changed();
        OnGridValueChanged(c, r);
    });
    com::set_event_sink_map(m_hWnd, &m_sinks);
    return TRUE;
}

void vka_camera_page::OnDestroy() {
    // The handlers capture this, so the window's link to m_sinks is cut before default destroy
    // handling runs.
    com::set_event_sink_map(m_hWnd, nullptr);
    Default();
}

// Acts only when channels() is 8; with another count the grid is left as it is and redraw is
// ignored too.
void vka_camera_page::sizeGridForModel(bool redraw) {
    if (channels() != ROWS_8)
        return;
    m_grid.setMaxCols(m_gridCols);
    m_grid.setMaxRows(ROWS_8);
    if (redraw)
        m_grid.setRedraw(1);
    m_grid.refreshGrid();
}

void vka_camera_page::setSubMenuTexts(int groupId) {
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(groupId, app.GetText(TEXT_SUB_MENU));
    SetDlgItemText(IDC_SUB_TITLE, app.GetText(TEXT_TITLE));
    SetDlgItemText(IDC_SUB_COLOR, app.GetText(TEXT_COLOR));
    SetDlgItemText(IDC_SUB_PTZ, app.GetText(TEXT_PTZ));
    SetDlgItemText(IDC_SUB_COVER, app.GetText(TEXT_COVER));
}

// Row 0 holds the column headings. setText acts on the cell picked by setCol and setRow, so both
// must come first.
void vka_camera_page::setHeader(int col, const CString& text) {
    m_grid.setCol(col);
    m_grid.setRow(0);
    m_grid.setText(text.str());
}

// SendMessage returns only after the frame has handled the request. Pages count from 1 in button
// order, so title is 1 and cover is 4.
void vka_camera_page::showCameraPage(int page) {
    ::SendMessage(m_frame, WM_SETUP_SHOW_CAMERA_PAGE, static_cast<WPARAM>(page), 0);
}

void vka_camera_page::OnSubTitle() {
    showCameraPage(1);
}
void vka_camera_page::OnSubColor() {
    showCameraPage(2);
}
void vka_camera_page::OnSubPtz() {
    showCameraPage(3);
}
void vka_camera_page::OnSubCover() {
    showCameraPage(4);
}

// Coordinates are dialog units. Sub menu buttons are 28 high and 33 apart: the first ends at 48,
// the next starts at 53. The content box starts at 66, so a contentWidth above 400 would run past
// the 466-wide page.
ui::dialog_template CameraPageTemplate(UINT id, int subMenuGroupId, int contentGroupId, const WCHAR* contentText,
                                       int contentWidth, int gridId, grid_place grid, const WCHAR* gridSettings) {
    constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
    constexpr DWORD sub_button = visible | WS_TABSTOP | BS_OWNERDRAW | BS_MULTILINE;
    static constexpr WCHAR grid_class[] = u"{71146838-020D-4D16-80FD-6ACE384B66DF}";
    return ui::dialog_template{
        id,
        WS_CHILD | DS_CONTROL,
        0,
        0,
        0,
        466,
        274,
        u"",
        u"Microsoft Sans Serif",
        8,
        {
            {subMenuGroupId, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Sub Menu", 3, 7, 58, 260},
            {vka_camera_page::IDC_SUB_TITLE, WC_BUTTON, sub_button, 0, u"Title", 7, 20, 51, 28},
            {vka_camera_page::IDC_SUB_COLOR, WC_BUTTON, sub_button, 0, u"Color", 7, 53, 51, 28},
            {vka_camera_page::IDC_SUB_PTZ, WC_BUTTON, sub_button, 0, u"PTZ", 7, 86, 51, 28},
            {vka_camera_page::IDC_SUB_COVER, WC_BUTTON, sub_button, 0, u"Covert/OSD", 7, 119, 51, 28},
            {contentGroupId, WC_BUTTON, visible | BS_GROUPBOX, 0, contentText, 66, 7, static_cast<short>(contentWidth), 260},
            {gridId, grid_class, visible | WS_TABSTOP, 0, gridSettings, grid.x, grid.y, grid.cx, grid.cy},
        }};
}
