#include "qx/zuRSetupQXSystemEventSensorBuzzerOutDlg.h"

#include "setup/CzuRemoteSetupApp.h"

namespace {

using page = zuRSetupQXSystemEventSensorBuzzerOutDlg;
constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD list = visible | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;

struct field {
    int control;
    std::size_t offset;
    int kind;
};
constexpr field fields[] = {{page::IDC_OPERATION, qx::block("buzzer.operation").offset, -1},
                            {page::IDC_MODE, qx::block("buzzer.mode").offset, -1},
                            {page::IDC_HDD_EVENT, qx::block("buzzer.hdd_event").offset, -1},
                            {page::IDC_DURATION, qx::block("buzzer.duration").offset, qx::KIND_DURATION}};
constexpr std::size_t DIGITS = qx::block("buzzer.digits").offset;

ui::dialog_template buzzer_template() {
    ui::dialog_template t = qx::EventPageTemplate(IDD_QX_EVENT_BUZZER, 139, u"Buzzer Out");
    t.items.push_back({439, WC_STATIC, visible, 0, u"Operation", 108, 24, 96, 10});
    t.items.push_back({page::IDC_OPERATION, WC_COMBOBOX, list, 0, u"", 208, 22, 110, 60});
    t.items.push_back({441, WC_STATIC, visible, 0, u"HDD Event", 108, 42, 96, 10});
    t.items.push_back({page::IDC_HDD_EVENT, WC_COMBOBOX, list, 0, u"", 208, 40, 110, 60});
    t.items.push_back({194, WC_STATIC, visible, 0, u"Mode", 108, 60, 96, 10});
    t.items.push_back({page::IDC_MODE, WC_COMBOBOX, list, 0, u"", 208, 58, 110, 60});
    t.items.push_back({195, WC_STATIC, visible, 0, u"Duration", 108, 78, 96, 10});
    t.items.push_back({page::IDC_DURATION, WC_COMBOBOX, list, 0, u"", 208, 76, 110, 120});
    // One digit per channel in each of three integer columns.
    t.items.push_back(
        qx::GridItem(page::IDC_GRID, 108, 98, 278, 164,
                     u"67=3;68=16;22=1;102=-1;10001=1;22=2;102=-1;10001=1;22=3;102=-1;10001=1"));
    return t;
}
const ui::dialog_template_registration registration{buzzer_template()};

} // namespace

BOOL zuRSetupQXSystemEventSensorBuzzerOutDlg::OnInitDialog() {
    qx_grid_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    for (auto [id, text] : {std::pair{139, 20028}, {439, 10099}, {195, 10105}, {194, 10104}, {441, 20000}})
        SetDlgItemText(id, app.GetText(text));
    setHeader(1, app.GetText(10095));
    setHeader(2, app.GetText(20180));
    setHeader(3, app.GetText(10102));
    qx::FillEventList(this, IDC_OPERATION, qx::event_list::operation);
    qx::FillEventList(this, IDC_MODE, qx::event_list::mode);
    qx::FillEventList(this, IDC_HDD_EVENT, qx::event_list::off_on);
    qx::FillEventList(this, IDC_DURATION, qx::event_list::duration);
    m_grid.setMaxRows(channels());
    m_grid.setRedraw(1);
    load();
    setEventSubMenu();
    return TRUE;
}

void zuRSetupQXSystemEventSensorBuzzerOutDlg::LoadVal() {
    for (const field& f : fields)
        loadCombo(f.control, f.offset, f.kind);
    showDigits(DIGITS);
}

void zuRSetupQXSystemEventSensorBuzzerOutDlg::SaveVal() {
    for (const field& f : fields)
        saveCombo(f.control, f.offset, f.kind);
    saveDigits(DIGITS);
}
