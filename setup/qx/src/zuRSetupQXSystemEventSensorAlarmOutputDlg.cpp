#include "qx/zuRSetupQXSystemEventSensorAlarmOutputDlg.h"

#include "setup/CzuRemoteSetupApp.h"

namespace {

using page = zuRSetupQXSystemEventSensorAlarmOutputDlg;
constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD list = visible | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;
constexpr setup::layout_block outputs = qx::block("alarm_outputs");
constexpr setup::layout_block digits = qx::block("alarm_outputs.digits");

struct field {
    int control;
    setup::layout_block block;
    int kind;
};
constexpr field fields[] = {{page::IDC_MODE, qx::block("alarm_outputs.mode"), -1},
                            {page::IDC_TYPE, qx::block("alarm_outputs.type"), -1},
                            {page::IDC_OPERATION, qx::block("alarm_outputs.operation"), -1},
                            {page::IDC_DURATION, qx::block("alarm_outputs.duration"), qx::KIND_DURATION},
                            {page::IDC_HDD_EVENT, qx::block("alarm_outputs.hdd_event"), -1}};

ui::dialog_template output_template() {
    ui::dialog_template t = qx::EventPageTemplate(IDD_QX_EVENT_ALARM_OUTPUT, 6269, u"Alarm Output");
    t.items.push_back({6271, WC_STATIC, visible, 0, u"Alarm out", 108, 20, 96, 10});
    t.items.push_back({page::IDC_OUTPUT, WC_COMBOBOX, list, 0, u"", 208, 18, 110, 120});
    t.items.push_back({439, WC_STATIC, visible, 0, u"Operation", 108, 36, 96, 10});
    t.items.push_back({page::IDC_OPERATION, WC_COMBOBOX, list, 0, u"", 208, 34, 110, 60});
    t.items.push_back({607, WC_STATIC, visible, 0, u"Type", 108, 52, 96, 10});
    t.items.push_back({page::IDC_TYPE, WC_COMBOBOX, list, 0, u"", 208, 50, 110, 60});
    t.items.push_back({441, WC_STATIC, visible, 0, u"HDD Event", 108, 68, 96, 10});
    t.items.push_back({page::IDC_HDD_EVENT, WC_COMBOBOX, list, 0, u"", 208, 66, 110, 60});
    t.items.push_back({194, WC_STATIC, visible, 0, u"Mode", 108, 84, 96, 10});
    t.items.push_back({page::IDC_MODE, WC_COMBOBOX, list, 0, u"", 208, 82, 110, 60});
    t.items.push_back({195, WC_STATIC, visible, 0, u"Duration", 108, 100, 96, 10});
    t.items.push_back({page::IDC_DURATION, WC_COMBOBOX, list, 0, u"", 208, 98, 110, 120});
    t.items.push_back(
        qx::GridItem(page::IDC_GRID, 108, 118, 278, 144,
                     u"67=3;68=16;22=1;102=-1;10001=1;22=2;102=-1;10001=1;22=3;102=-1;10001=1"));
    return t;
}
const ui::dialog_template_registration registration{output_template()};

} // namespace

BOOL zuRSetupQXSystemEventSensorAlarmOutputDlg::OnInitDialog() {
    qx_grid_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    for (auto [id, text] : {std::pair{6269, 20027},
                            {6271, 20027},
                            {439, 10099},
                            {194, 10104},
                            {195, 10105},
                            {607, 10100},
                            {441, 20000}})
        SetDlgItemText(id, app.GetText(text));
    setHeader(1, app.GetText(10095));
    setHeader(2, app.GetText(20180));
    setHeader(3, app.GetText(10102));
    // Output a is item a: as many outputs as channels.
    for (int a = 1; a <= (channels() == 8 ? 8 : qx::CHANNELS); ++a)
        SendDlgItemMessage(IDC_OUTPUT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(qx::decimal(a).c_str()));
    qx::FillEventList(this, IDC_MODE, qx::event_list::mode);
    qx::FillEventList(this, IDC_TYPE, qx::event_list::type);
    qx::FillEventList(this, IDC_OPERATION, qx::event_list::operation);
    qx::FillEventList(this, IDC_DURATION, qx::event_list::duration);
    qx::FillEventList(this, IDC_HDD_EVENT, qx::event_list::off_on);
    m_grid.setMaxRows(channels());
    m_grid.setRedraw(1);
    load();
    setEventSubMenu();
    return TRUE;
}

BOOL zuRSetupQXSystemEventSensorAlarmOutputDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (LOWORD(wp) == IDC_OUTPUT && HIWORD(wp) == CBN_SELCHANGE && !loading()) {
        const BOOL handled = qx_grid_page::OnCommand(wp, lp);
        OnOutputChange();
        return handled;
    }
    return qx_grid_page::OnCommand(wp, lp);
}

void zuRSetupQXSystemEventSensorAlarmOutputDlg::LoadVal() {
    SendDlgItemMessage(IDC_OUTPUT, CB_SETCURSEL, 0, 0);
    m_current = 0;
    loadOutput(0);
}

void zuRSetupQXSystemEventSensorAlarmOutputDlg::SaveVal() {
    const int a = static_cast<int>(SendDlgItemMessage(IDC_OUTPUT, CB_GETCURSEL, 0, 0));
    if (a >= 0)
        storeOutput(a);
}

void zuRSetupQXSystemEventSensorAlarmOutputDlg::OnOutputChange() {
    const int a = static_cast<int>(SendDlgItemMessage(IDC_OUTPUT, CB_GETCURSEL, 0, 0));
    if (a < 0)
        return;
    // What the operator changed for the output shown so far goes into its entry at once.
    storeOutput(m_current);
    m_current = a;
    loadOutput(a);
}

void zuRSetupQXSystemEventSensorAlarmOutputDlg::storeOutput(int output) {
    if (output < 0 || output >= static_cast<int>(outputs.count))
        return;
    const auto a = static_cast<std::size_t>(output);
    for (const field& f : fields)
        saveCombo(f.control, m_record.at(f.block, a), f.kind);
    saveDigits(m_record.at(digits, a));
}

void zuRSetupQXSystemEventSensorAlarmOutputDlg::loadOutput(int output) {
    if (output < 0 || output >= static_cast<int>(outputs.count))
        return;
    const auto a = static_cast<std::size_t>(output);
    showDigits(m_record.at(digits, a));
    for (const field& f : fields)
        loadCombo(f.control, m_record.at(f.block, a), f.kind);
}
