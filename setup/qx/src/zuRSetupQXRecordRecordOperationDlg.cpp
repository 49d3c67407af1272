/*
 * Page that edits the schedule mode, pre-event and post-event fields of the record block.
 * OnInitDialog fills the lists first, then LoadVal turns the stored fields into list choices, and
 * SaveVal writes the choices back at the same offsets. The schedule mode also matters to the
 * parent window, which gets it by message on loading and again on each change the user makes. The
 * IP controls are filled like the analog ones but then hidden, and loading and saving work on the
 * analog lists alone.
 */
#include "qx/zuRSetupQXRecordRecordOperationDlg.h"

#include "qx/qx_system_page.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/value_tables.h"
#include "ui/commctrl.h"

#include <span>
#include <vector>

namespace {

using page = zuRSetupQXRecordRecordOperationDlg;

constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD drop_list = visible | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD label = visible | SS_LEFT;
// Selects the conversion table for the post-event field; LoadVal and SaveVal must pass the same
// kind or a loaded value would be stored as another.
constexpr int KIND_SECONDS = 14;
// The texts of the lists: the pre-event steps and the post-event seconds.
constexpr int PRE_EVENT_STEPS[] = {0, 1, 2, 3, 4, 5};
// The order is the list order, so it has to agree with the index the KIND_SECONDS table gives for
// a stored value: index 2 shows 15.
constexpr int POST_EVENT_SECONDS[] = {5, 10, 15, 120, 180};
// Byte offsets into m_block, found by field name in the layout at compile time.
constexpr std::size_t SCHEDULE_MODE = qx::record_block("schedule_mode").offset;
constexpr std::size_t PRE_EVENT = qx::record_block("pre_event").offset;
constexpr std::size_t POST_EVENT = qx::record_block("post_event").offset;

// Built during static initialisation, so the template is registered before a page is created from
// its id. It has no WS_VISIBLE, so creating the page does not show it.
const ui::dialog_template_registration operation_template{
    {IDD_QX_RECORD_OPERATION,
     WS_CHILD | DS_CONTROL,
     0,
     0,
     0,
     460,
     305,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {page::IDC_ANALOG_GROUP, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Analog", 4, 2, 410, 64},
         {page::IDC_MODE_LABEL, WC_STATIC, label, 0, u"Schedule Mode", 12, 16, 130, 9},
         {page::IDC_MODE, WC_COMBOBOX, drop_list, 0, u"", 150, 14, 90, 60},
         {page::IDC_PRE_LABEL, WC_STATIC, label, 0, u"Pre Event Recording Time", 12, 33, 130, 9},
         {page::IDC_PRE, WC_COMBOBOX, drop_list, 0, u"", 150, 31, 90, 100},
         {page::IDC_POST_LABEL, WC_STATIC, label, 0, u"Post Event Recording Time", 12, 50, 130, 9},
         {page::IDC_POST, WC_COMBOBOX, drop_list, 0, u"", 150, 48, 90, 100},
         {page::IDC_IP_GROUP, WC_BUTTON, visible | BS_GROUPBOX, 0, u"IP", 4, 72, 410, 64},
         {page::IDC_IP_MODE_LABEL, WC_STATIC, label, 0, u"Schedule Mode", 12, 86, 130, 9},
         {page::IDC_IP_MODE, WC_COMBOBOX, drop_list, 0, u"", 150, 84, 90, 60},
         {page::IDC_IP_PRE_LABEL, WC_STATIC, label, 0, u"Pre Event Recording Time", 12, 103, 130, 9},
         {page::IDC_IP_PRE, WC_COMBOBOX, drop_list, 0, u"", 150, 101, 90, 100},
         {page::IDC_IP_POST_LABEL, WC_STATIC, label, 0, u"Post Event Recording Time", 12, 120, 130, 9},
         {page::IDC_IP_POST, WC_COMBOBOX, drop_list, 0, u"", 150, 118, 90, 100},
     }}};

// Gives one text per value in the same order, so the text at index k belongs to values[k].
std::vector<CString> formatted(std::span<const int> values) {
    std::vector<CString> out;
    for (int v : values)
        out.push_back(theSetupApp().FormatText(10201, v));
    return out;
}

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupQXRecordRecordOperationDlg, qx_record_page)
ON_CBN_SELCHANGE(zuRSetupQXRecordRecordOperationDlg::IDC_MODE, &zuRSetupQXRecordRecordOperationDlg::OnModeChanged)
ON_CBN_SELCHANGE(zuRSetupQXRecordRecordOperationDlg::IDC_IP_MODE,
                 &zuRSetupQXRecordRecordOperationDlg::OnIPModeChanged)
END_MESSAGE_MAP()

zuRSetupQXRecordRecordOperationDlg::zuRSetupQXRecordRecordOperationDlg() : qx_record_page(IDD_QX_RECORD_OPERATION) {}

BOOL zuRSetupQXRecordRecordOperationDlg::OnInitDialog() {
    qx_record_page::OnInitDialog();
    // Lives until the method returns, so it spans the filling of the lists as well as LoadVal.
    load_guard guard(*this);
    CzuRemoteSetupApp& app = theSetupApp();
    // The template's English captions are replaced here by the application's texts; both groups
    // share the same three label texts.
    for (auto [id, text] : {std::pair{IDC_MODE_LABEL, 20006},
                            {IDC_PRE_LABEL, 20011},
                            {IDC_POST_LABEL, 20012},
                            {IDC_ANALOG_GROUP, 10212},
                            {IDC_IP_GROUP, 10213},
                            {IDC_IP_MODE_LABEL, 20006},
                            {IDC_IP_PRE_LABEL, 20011},
                            {IDC_IP_POST_LABEL, 20012}})
        SetDlgItemText(id, app.GetText(text));
    for (int id : {IDC_MODE, IDC_IP_MODE})
        FillComboFromStrings(this, id, {app.GetText(10067), app.GetText(10068)});
    for (int id : {IDC_PRE, IDC_IP_PRE})
        FillComboFromStrings(this, id, formatted(PRE_EVENT_STEPS));
    for (int id : {IDC_POST, IDC_IP_POST})
        FillComboFromStrings(this, id, formatted(POST_EVENT_SECONDS));
    // Has to come after the lists are filled, because an index can only be selected once its item
    // exists.
    LoadVal();
    UpdateData(FALSE);
    for (int id : {IDC_ANALOG_GROUP, IDC_IP_GROUP, IDC_IP_MODE_LABEL, IDC_IP_MODE, IDC_IP_PRE_LABEL, IDC_IP_PRE,
                   IDC_IP_POST_LABEL, IDC_IP_POST})
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    return TRUE;
}

void zuRSetupQXRecordRecordOperationDlg::LoadVal() {
    CWaitCursor wait;
    const std::int32_t mode = m_block.s32(SCHEDULE_MODE);
    // Mode and pre-event are stored as the list index itself; only the post-event field needs a
    // conversion.
    SelectStoredIndex(this, IDC_MODE, mode);
    SelectStoredIndex(this, IDC_PRE, m_block.s32(PRE_EVENT));
    // Here the table call takes the stored number and returns the list index, the reverse of what
    // its name suggests; SaveVal uses the opposite call.
    SelectStoredIndex(this, IDC_POST, ComboIndexToValueQX(KIND_SECONDS, m_block.s32(POST_EVENT)));
    // The frame is still making its pages: this sets their flag before they load.
    ::SendMessage(GetParent()->m_hWnd, WM_SETUP_QX_SCHEDULE_MODE, static_cast<WPARAM>(mode), 0);
}

void zuRSetupQXRecordRecordOperationDlg::SaveVal() {
    UpdateData(TRUE);
    CWaitCursor wait;
    // A list without a choice (its stored value is not in it) keeps the field.
    StoreComboSelection32(this, IDC_MODE, m_block, SCHEDULE_MODE);
    StoreComboSelection32(this, IDC_PRE, m_block, PRE_EVENT);
    // The conversion function and its kind turn the chosen index back into the stored number,
    // undoing the call in LoadVal.
    StoreComboSelection32(this, IDC_POST, m_block, POST_EVENT, &ValueToComboIndexQX, KIND_SECONDS);
}

// Windows sends CBN_SELCHANGE for a user's choice, not for a selection set by code, which is why
// LoadVal sends the same message itself. The record block stays as it was until SaveVal.
void zuRSetupQXRecordRecordOperationDlg::OnModeChanged() {
    ::SendMessage(GetParent()->m_hWnd, WM_SETUP_QX_SCHEDULE_MODE,
                  static_cast<WPARAM>(SendDlgItemMessage(IDC_MODE, CB_GETCURSEL)), 0);
}

void zuRSetupQXRecordRecordOperationDlg::OnIPModeChanged() {
    ::SendMessage(GetParent()->m_hWnd, WM_SETUP_QX_IP_SCHEDULE_MODE,
                  static_cast<WPARAM>(SendDlgItemMessage(IDC_IP_MODE, CB_GETCURSEL)), 0);
}
