/*
 * Hosts a schedule grid under an hour ruler as a child dialog. The model must be set before the
 * window is created, because the grid's height depends on it and handModel() runs before the grid
 * is made. After that, refresh() hands over the schedule and repaints the grid.
 */
#include "qx/qx_schedule_dialogs.h"

#include "fenrix.h"
#include "setup/control_helpers.h"
#include "ui/commctrl.h"

namespace {

using schedule = qx_record_schedule_dlg;

// The ruler and the grid leave this much room at their right.
constexpr int RIGHT_MARGIN = 30;

// Both statics lack WS_VISIBLE: they only mark the places from which OnInitDialog sizes the real
// controls.
const ui::dialog_template_registration schedule_template{
    {IDD_QX_RECORD_SCHEDULE,
     WS_CHILD | DS_CONTROL,
     0,
     0,
     0,
     323,
     151,
     u"",
     u"MS Shell Dlg",
     8,
     {
         // The ruler stands over the grid's hour cells, right of its channel names.
         {schedule::IDC_RULER_PLACE, WC_STATIC, WS_CHILD | SS_LEFT, 0, u"", 69, 0, 242, 11},
         {schedule::IDC_GRID_PLACE, WC_STATIC, WS_CHILD | SS_LEFT, 0, u"", 0, 13, 311, 136},
     }}};

} // namespace

BEGIN_MESSAGE_MAP(qx_record_schedule_dlg, CDialog)
ON_MESSAGE(WM_SETUP_GRID_CHANGED, &qx_record_schedule_dlg::OnGridChanged)
END_MESSAGE_MAP()

bool qx_record_schedule_dlg::eightRows() const {
    return dvrToChannel(m_model) == 8;
}

BOOL qx_record_schedule_dlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The ruler only names the hours.
    const CRect ruler = ChildRect(this, IDC_RULER_PLACE);
    m_ruler.setWidth(ruler.Width() - RIGHT_MARGIN);
    m_ruler.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, ruler, this, IDC_RULER);
    m_ruler.setSelectionFrame(false);

    CRect cells = ChildRect(this, IDC_GRID_PLACE);
    cells.right -= RIGHT_MARGIN;
    // A model with exactly eight channels takes GRID_HEIGHT_8; any other count takes
    // GRID_HEIGHT_16.
    cells.bottom = cells.top + (eightRows() ? GRID_HEIGHT_8 : GRID_HEIGHT_16);
    handModel();
    grid().Create(nullptr, u"", WS_CHILD | WS_VISIBLE, cells, this, IDC_GRID);
    return TRUE;
}

// Enter and Escape would otherwise reach the default dialog handling, which can end the dialog
// through OnOK or OnCancel.
BOOL qx_record_schedule_dlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void qx_record_schedule_dlg::refresh() {
    if (m_schedule == nullptr)
        return;
    handSchedule();
    // The schedule may be handed over before the grid has its window; then there is nothing to
    // repaint.
    if (grid().m_hWnd != nullptr)
        grid().Invalidate(TRUE);
}

LRESULT qx_record_schedule_dlg::OnGridChanged(WPARAM, LPARAM) {
    if (grid().m_hWnd != nullptr)
        grid().Invalidate(TRUE);
    return 0;
}
