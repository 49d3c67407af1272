/*
 * Shows and edits one alarm output's entry at a time, with a list to pick the output, combos for
 * its settings and a digit grid. A pick in the list goes through OnCommand to OnOutputChange,
 * which stores the controls into the old entry before loading the new one. m_current holds the
 * output the controls belong to, so it has to change together with what is loaded.
 */
#include "qx/zuRSetupQXSystemEventSensorAlarmOutputDlg.h"

#include "setup/CzuRemoteSetupApp.h"

namespace {

using page = zuRSetupQXSystemEventSensorAlarmOutputDlg;
// Only the count is used, as the upper limit for an output index.
constexpr setup::layout_block outputs = qx::block("alarm_outputs");
constexpr setup::layout_block digits = qx::block("alarm_outputs.digits");

struct field {
    int control;
    setup::layout_block block;
    // Handed to loadCombo and saveCombo as it is; duration alone has a value other than -1.
    int kind;
};
constexpr field fields[] = {{page::IDC_MODE, qx::block("alarm_outputs.mode"), -1},
                            {page::IDC_TYPE, qx::block("alarm_outputs.type"), -1},
                            {page::IDC_OPERATION, qx::block("alarm_outputs.operation"), -1},
                            {page::IDC_DURATION, qx::block("alarm_outputs.duration"), qx::KIND_DURATION},
                            {page::IDC_HDD_EVENT, qx::block("alarm_outputs.hdd_event"), -1}};

// The label ids have to match those in OnInitDialog, which replaces the English texts here with
// the app's own.
ui::dialog_template output_template() {
    ui::dialog_template t = qx::EventPageTemplate(IDD_QX_EVENT_ALARM_OUTPUT, 6269, u"Alarm Output");
    qx::AddLabelledCombo(t, 6271, u"Alarm out", page::IDC_OUTPUT, 18, 120);
    qx::AddLabelledCombo(t, 439, u"Operation", page::IDC_OPERATION, 34);
    qx::AddLabelledCombo(t, 607, u"Type", page::IDC_TYPE, 50);
    qx::AddLabelledCombo(t, 441, u"HDD Event", page::IDC_HDD_EVENT, 66);
    qx::AddLabelledCombo(t, 194, u"Mode", page::IDC_MODE, 82);
    qx::AddLabelledCombo(t, 195, u"Duration", page::IDC_DURATION, 98, 120);
    t.items.push_back(qx::DigitGridItem(page::IDC_GRID, 118, 144));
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
    setDigitHeaders();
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
    // Comes after the lists are filled, because loading selects items in them.
    load();
    setEventSubMenu();
    return TRUE;
}

BOOL zuRSetupQXSystemEventSensorAlarmOutputDlg::OnCommand(WPARAM wp, LPARAM lp) {
    // While loading, a selection change takes the plain path below, so half-filled controls are
    // not stored into an entry.
    if (LOWORD(wp) == IDC_OUTPUT && HIWORD(wp) == CBN_SELCHANGE && !loading()) {
        const BOOL handled = qx_grid_page::OnCommand(wp, lp);
        OnOutputChange();
        return handled;
    }
    return qx_grid_page::OnCommand(wp, lp);
}

void zuRSetupQXSystemEventSensorAlarmOutputDlg::LoadVal() {
    SendDlgItemMessage(IDC_OUTPUT, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so m_current and the controls are set here by hand.
    m_current = 0;
    loadOutput(0);
}

void zuRSetupQXSystemEventSensorAlarmOutputDlg::SaveVal() {
    // Just the output on screen needs storing, since the others were stored when the pick moved
    // away from them.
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
    // Has to follow the store: the list already reports the new pick, so m_current is the last
    // trace of the old one. Going from item 0 to item 2 stores entry 0, then loads entry 2.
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
