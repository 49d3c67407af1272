#include "qx/zuRSetupQXSystemEventSensorEmailNotificationDlg.h"

#include "setup/CzuRemoteSetupApp.h"

namespace {

using page = zuRSetupQXSystemEventSensorEmailNotificationDlg;
constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD list = visible | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;

struct field {
    int control;
    std::size_t offset;
    int kind;
};
constexpr field fields[] = {
    {page::IDC_NOTIFICATION, qx::block("email_notify.notification").offset, -1},
    {page::IDC_HDD_EVENT, qx::block("email_notify.hdd_event").offset, -1},
    {page::IDC_SETUP_CHANGE, qx::block("email_notify.setup_change").offset, -1},
    {page::IDC_BOOTING, qx::block("email_notify.booting").offset, -1},
    {page::IDC_FREQUENCY, qx::block("email_notify.frequency").offset, qx::KIND_FREQUENCY}};
constexpr std::size_t DIGITS = qx::block("email_notify.digits").offset;

ui::dialog_template email_template() {
    ui::dialog_template t = qx::EventPageTemplate(IDD_QX_EVENT_EMAIL, 140, u"E-Mail Notification");
    t.items.push_back({138, WC_STATIC, visible, 0, u"Notification", 108, 20, 96, 10});
    t.items.push_back({page::IDC_NOTIFICATION, WC_COMBOBOX, list, 0, u"", 208, 18, 110, 60});
    t.items.push_back({441, WC_STATIC, visible, 0, u"HDD Event", 108, 36, 96, 10});
    t.items.push_back({page::IDC_HDD_EVENT, WC_COMBOBOX, list, 0, u"", 208, 34, 110, 60});
    t.items.push_back({6279, WC_STATIC, visible, 0, u"Booting Event", 108, 52, 96, 10});
    t.items.push_back({page::IDC_BOOTING, WC_COMBOBOX, list, 0, u"", 208, 50, 110, 60});
    t.items.push_back({6278, WC_STATIC, visible, 0, u"Setup Change", 108, 68, 96, 10});
    t.items.push_back({page::IDC_SETUP_CHANGE, WC_COMBOBOX, list, 0, u"", 208, 66, 110, 60});
    t.items.push_back({442, WC_STATIC, visible, 0, u"Frequency", 108, 84, 96, 10});
    t.items.push_back({page::IDC_FREQUENCY, WC_COMBOBOX, list, 0, u"", 208, 82, 110, 100});
    t.items.push_back(
        qx::GridItem(page::IDC_GRID, 108, 102, 278, 160,
                     u"67=3;68=16;22=1;102=-1;10001=1;22=2;102=-1;10001=1;22=3;102=-1;10001=1"));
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
    setHeader(1, app.GetText(10095));
    setHeader(2, app.GetText(20180));
    setHeader(3, app.GetText(10102));
    for (int id : {IDC_NOTIFICATION, IDC_HDD_EVENT, IDC_SETUP_CHANGE, IDC_BOOTING})
        qx::FillEventList(this, id, qx::event_list::off_on);
    qx::FillEventList(this, IDC_FREQUENCY, qx::event_list::frequency);
    m_grid.setMaxRows(channels());
    m_grid.setRedraw(1);
    load();
    setEventSubMenu();
    return TRUE;
}

void zuRSetupQXSystemEventSensorEmailNotificationDlg::LoadVal() {
    for (const field& f : fields)
        loadCombo(f.control, f.offset, f.kind);
    showDigits(DIGITS);
}

void zuRSetupQXSystemEventSensorEmailNotificationDlg::SaveVal() {
    for (const field& f : fields)
        saveCombo(f.control, f.offset, f.kind);
    saveDigits(DIGITS);
}
