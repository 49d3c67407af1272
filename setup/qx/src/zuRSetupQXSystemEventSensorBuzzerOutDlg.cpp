/*
 * Edits the buzzer's event settings: one set of combos plus a digit grid, tied to fixed offsets in
 * the record. OnInitDialog fills the lists and then calls load(); LoadVal and SaveVal move the
 * same offsets in opposite directions.
 */
#include "qx/zuRSetupQXSystemEventSensorBuzzerOutDlg.h"

#include "setup/CzuRemoteSetupApp.h"

namespace {

using page = zuRSetupQXSystemEventSensorBuzzerOutDlg;

// Serves both loadCombos and saveCombos, so a row added here is loaded and saved alike. Duration
// alone names a kind.
constexpr qx_grid_page::combo_field fields[] = {
    {page::IDC_OPERATION, qx::block("buzzer.operation").offset},
    {page::IDC_MODE, qx::block("buzzer.mode").offset},
    {page::IDC_HDD_EVENT, qx::block("buzzer.hdd_event").offset},
    {page::IDC_DURATION, qx::block("buzzer.duration").offset, qx::KIND_DURATION}};
constexpr std::size_t DIGITS = qx::block("buzzer.digits").offset;

// The label ids used here get their final text in OnInitDialog, so a new label needs a row there
// too.
ui::dialog_template buzzer_template() {
    ui::dialog_template t = qx::EventPageTemplate(IDD_QX_EVENT_BUZZER, 139, u"Buzzer Out");
    qx::AddLabelledCombo(t, 439, u"Operation", page::IDC_OPERATION, 22);
    qx::AddLabelledCombo(t, 441, u"HDD Event", page::IDC_HDD_EVENT, 40);
    qx::AddLabelledCombo(t, 194, u"Mode", page::IDC_MODE, 58);
    qx::AddLabelledCombo(t, 195, u"Duration", page::IDC_DURATION, 76, 120);
    t.items.push_back(qx::DigitGridItem(page::IDC_GRID, 98, 164));
    return t;
}
const ui::dialog_template_registration registration{buzzer_template()};

} // namespace

BOOL zuRSetupQXSystemEventSensorBuzzerOutDlg::OnInitDialog() {
    qx_grid_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    for (auto [id, text] : {std::pair{139, 20028}, {439, 10099}, {195, 10105}, {194, 10104}, {441, 20000}})
        SetDlgItemText(id, app.GetText(text));
    setDigitHeaders();
    qx::FillEventList(this, IDC_OPERATION, qx::event_list::operation);
    qx::FillEventList(this, IDC_MODE, qx::event_list::mode);
    qx::FillEventList(this, IDC_HDD_EVENT, qx::event_list::off_on);
    qx::FillEventList(this, IDC_DURATION, qx::event_list::duration);
    m_grid.setMaxRows(channels());
    m_grid.setRedraw(1);
    // Needs the filled lists above, as loading picks items from them.
    load();
    setEventSubMenu();
    return TRUE;
}

void zuRSetupQXSystemEventSensorBuzzerOutDlg::LoadVal() {
    loadCombos(fields);
    showDigits(DIGITS);
}

void zuRSetupQXSystemEventSensorBuzzerOutDlg::SaveVal() {
    saveCombos(fields);
    saveDigits(DIGITS);
}
