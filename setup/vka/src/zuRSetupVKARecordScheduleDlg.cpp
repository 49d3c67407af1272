/*
 * Shows a recording schedule as a strip of hour cells above one of two grids, chosen by the model
 * number. OnInitDialog replaces the template's placeholders with the real controls, and refresh
 * hands the schedule and settings to the chosen grid. Model and firmware type must be set before
 * the dialog is created, because OnInitDialog passes them on just once.
 */
#include "vka/zuRSetupVKARecordScheduleDlg.h"

#include "setup/control_helpers.h"
#include "ui/commctrl.h"

namespace {

using page = zuRSetupVKARecordScheduleDlg;

constexpr int MODEL_16 = 10;
constexpr int MODEL_8 = 11;

// Neither placeholder has WS_VISIBLE: they lend their rectangles to the controls made in
// OnInitDialog.
const ui::dialog_template_registration schedule_template{
    {IDD_VKA_RECORD_SCHEDULE,
     WS_CHILD | DS_CONTROL,
     0,
     0,
     0,
     368,
     166,
     u"",
     u"Microsoft Sans Serif",
     8,
     {
         {page::IDC_STRIP_PLACE, WC_STATIC, WS_CHILD | SS_LEFT, 0, u"<Record Properties>", 2, 2, 362, 12},
         {page::IDC_GRID_PLACE, WC_BUTTON, WS_CHILD | BS_PUSHBUTTON, 0, u"<Trigger View Table>", 2, 16, 362, 148},
     }}};

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupVKARecordScheduleDlg, CDialog)
ON_MESSAGE(WM_SETUP_GRID_CHANGED, &zuRSetupVKARecordScheduleDlg::OnGridChanged)
ON_BN_CLICKED(zuRSetupVKARecordScheduleDlg::IDC_GRID_PLACE, &zuRSetupVKARecordScheduleDlg::OnGridPlace)
END_MESSAGE_MAP()

zuRSetupVKARecordScheduleDlg::zuRSetupVKARecordScheduleDlg() : CDialog(IDD_VKA_RECORD_SCHEDULE) {}

// Returns null for a model other than the two known ones, so callers must test the result.
zuRSetupRecordTableVKA* zuRSetupVKARecordScheduleDlg::grid() {
    if (m_model == MODEL_8)
        return &m_grid8;
    if (m_model == MODEL_16)
        return &m_grid16;
    return nullptr;
}

BOOL zuRSetupVKARecordScheduleDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The strip is a row of hour cells over the grid; it holds no entries of its own.
    const CRect strip = ChildRect(this, IDC_STRIP_PLACE);
    m_strip.setWidth(strip.Width());
    m_strip.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, strip, this, IDC_STRIP);
    m_strip.setHighlight(0);

    CRect cells = ChildRect(this, IDC_GRID_PLACE);
    if (zuRSetupRecordTableVKA* g = grid()) {
        // Left, top and width come from the placeholder; the height depends on the model.
        cells.bottom = cells.top + (m_model == MODEL_8 ? GRID_HEIGHT_8 : GRID_HEIGHT_16);
        g->setModel(m_model);
        g->setFirmwareType(m_firmwareType);
        g->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, cells, this, IDC_GRID);
    }
    return TRUE;
}

void zuRSetupVKARecordScheduleDlg::refresh() {
    if (m_schedule == nullptr)
        return;
    zuRSetupRecordTableVKA* g = grid();
    if (g == nullptr)
        return;
    g->setSchedule(m_schedule);
    if (m_settings != nullptr)
        g->setMode(m_settings);
    // Without a window the grid still gets its data, but there is nothing to repaint.
    if (g->m_hWnd != nullptr)
        g->Invalidate(TRUE);
}

LRESULT zuRSetupVKARecordScheduleDlg::OnGridChanged(WPARAM, LPARAM) {
    return 0;
}

void zuRSetupVKARecordScheduleDlg::OnGridPlace() {}
