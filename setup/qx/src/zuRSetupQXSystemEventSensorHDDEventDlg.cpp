/*
 * Edits the disk event settings through combos tied to fixed record offsets. LoadVal and SaveVal
 * both walk the same table, so a control without a row there is neither read nor written.
 */
#include "qx/zuRSetupQXSystemEventSensorHDDEventDlg.h"

#include "setup/CzuRemoteSetupApp.h"

namespace {

using page = zuRSetupQXSystemEventSensorHDDEventDlg;

constexpr qx_grid_page::combo_field fields[] = {
    {page::IDC_SMART_ALARM, qx::block("hdd_event.smart_alarm").offset},
    {page::IDC_CHECK_INTERVAL, qx::block("hdd_event.check_interval").offset},
    {page::IDC_DISK_FULL, qx::block("hdd_event.disk_full").offset}};

ui::dialog_template hdd_template() {
    ui::dialog_template t = qx::EventPageTemplate(IDD_QX_EVENT_HDD, 608, u"HDD Event");
    qx::AddLabelledCombo(t, 6246, u"Disk Full event", page::IDC_DISK_FULL, 22);
    qx::AddLabelledCombo(t, 609, u"Smart Alarm", page::IDC_SMART_ALARM, 40);
    qx::AddLabelledCombo(t, 440, u"Check Interval", page::IDC_CHECK_INTERVAL, 58, 120);
    // Never shown, loaded or saved.
    t.items.push_back({6266, WC_STATIC, WS_CHILD, 0, u"HDD Fail event", 108, 78, 96, 10});
    // Lacks WS_VISIBLE, as its label does, which is what keeps the pair hidden.
    t.items.push_back({page::IDC_HDD_FAIL, WC_COMBOBOX, WS_CHILD | WS_TABSTOP | CBS_DROPDOWNLIST, 0, u"", 208,
                       76, 110, 60});
    return t;
}
const ui::dialog_template_registration registration{hdd_template()};

} // namespace

BOOL zuRSetupQXSystemEventSensorHDDEventDlg::OnInitDialog() {
    qx_grid_page::OnInitDialog();
    // IDC_HDD_FAIL gets its items as well, but with no row in the table its selection reaches no
    // record field.
    for (int id : {IDC_HDD_FAIL, IDC_SMART_ALARM, IDC_DISK_FULL})
        qx::FillEventList(this, id, qx::event_list::off_on);
    // The interval has its own item list, so it stays out of the loop above.
    qx::FillEventList(this, IDC_CHECK_INTERVAL, qx::event_list::check_interval);
    CzuRemoteSetupApp& app = theSetupApp();
    for (auto [id, text] : {std::pair{608, 20000}, {609, 20025}, {440, 20026}, {6246, 20622}})
        SetDlgItemText(id, app.GetText(text));
    // The items must be in place by now, since loading selects among them.
    load();
    setEventSubMenu();
    return TRUE;
}

void zuRSetupQXSystemEventSensorHDDEventDlg::LoadVal() {
    loadCombos(fields);
}

void zuRSetupQXSystemEventSensorHDDEventDlg::SaveVal() {
    saveCombos(fields);
}
