/*
 * Edits the e-mail notification settings: off/on combos, a frequency combo and a digit grid, at
 * fixed offsets in the record. OnInitDialog prepares the lists and the grid before load(), and
 * LoadVal and SaveVal carry the values between controls and record.
 */
#include "qx/zuRSetupQXSystemEventSensorEmailNotificationDlg.h"

#include "setup/CzuRemoteSetupApp.h"

namespace {

using page = zuRSetupQXSystemEventSensorEmailNotificationDlg;

// Rows pair a control with its offset, so their order need not follow the dialog's: Setup Change
// precedes Booting here, while the template places it below.
constexpr qx_grid_page::combo_field fields[] = {
    {page::IDC_NOTIFICATION, qx::block("email_notify.notification").offset},
    {page::IDC_HDD_EVENT, qx::block("email_notify.hdd_event").offset},
    {page::IDC_SETUP_CHANGE, qx::block("email_notify.setup_change").offset},
    {page::IDC_BOOTING, qx::block("email_notify.booting").offset},
    {page::IDC_FREQUENCY, qx::block("email_notify.frequency").offset, qx::KIND_FREQUENCY}};
constexpr std::size_t DIGITS = qx::block("email_notify.digits").offset;

ui::dialog_template email_template() {
    ui::dialog_template t = qx::EventPageTemplate(IDD_QX_EVENT_EMAIL, 140, u"E-Mail Notification");
    qx::AddLabelledCombo(t, 138, u"Notification", page::IDC_NOTIFICATION, 18);
    qx::AddLabelledCombo(t, 441, u"HDD Event", page::IDC_HDD_EVENT, 34);
    qx::AddLabelledCombo(t, 6279, u"Booting Event", page::IDC_BOOTING, 50);
    qx::AddLabelledCombo(t, 6278, u"Setup Change", page::IDC_SETUP_CHANGE, 66);
    qx::AddLabelledCombo(t, 442, u"Frequency", page::IDC_FREQUENCY, 82, 100);
    t.items.push_back(qx::DigitGridItem(page::IDC_GRID, 102, 160));
    return t;
}
const ui::dialog_template_registration registration{email_template()};

} // namespace

BOOL zuRSetupQXSystemEventSensorEmailNotificationDlg::OnInitDialog() {
    qx_grid_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    for (auto [id, text] :
         {std::pair{140, 20029}, {138, 10096}, {441, 20000}, {6279, 20598}, {6278, 20599}, {442, 10197}})
        SetDlgItemText(id, app.GetText(text));
    setDigitHeaders();
    // These four offer the same off/on items; frequency has its own list and, in the table above,
    // its own kind.
    for (int id : {IDC_NOTIFICATION, IDC_HDD_EVENT, IDC_SETUP_CHANGE, IDC_BOOTING})
        qx::FillEventList(this, id, qx::event_list::off_on);
    qx::FillEventList(this, IDC_FREQUENCY, qx::event_list::frequency);
    // Limits the grid to channels() rows before load() puts digits into it.
    m_grid.setMaxRows(channels());
    m_grid.setRedraw(1);
    load();
    setEventSubMenu();
    return TRUE;
}

void zuRSetupQXSystemEventSensorEmailNotificationDlg::LoadVal() {
    loadCombos(fields);
    showDigits(DIGITS);
}

void zuRSetupQXSystemEventSensorEmailNotificationDlg::SaveVal() {
    saveCombos(fields);
    saveDigits(DIGITS);
}
