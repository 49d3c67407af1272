/*
 * Builds the template of the auto-logout page and moves two settings between the setup record and
 * the page's drop-down lists. The template is registered during static initialisation.
 * OnInitDialog fills both lists before it calls load(), because a stored value can be selected
 * only once its item exists. LoadVal turns record values into selections and SaveVal does the
 * reverse, so the two have to use the same offsets and the same value table.
 */
#include "qx/zuRSetupQXSystemUserLogoutDlg.h"

#include "qx/qx_user_section.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/value_tables.h"

namespace {

using page = zuRSetupQXSystemUserLogoutDlg;
constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD list = visible | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;
constexpr int KIND_MINUTES = 20;
constexpr std::size_t AUTO_LOGOUT = qx::block("auto_logout").offset;
constexpr std::size_t LOGOUT_MINUTES = qx::block("logout_minutes").offset;

ui::dialog_template logout_template() {
    ui::dialog_template t{IDD_QX_SYSTEM_USER_LOGOUT,
                          WS_CHILD | DS_CONTROL,
                          0,
                          0,
                          0,
                          405,
                          280,
                          u"Auto Logout",
                          u"MS Shell Dlg",
                          8,
                          qx::UserSubMenuItems()};
    t.items.push_back({106, WC_BUTTON, visible | BS_GROUPBOX, 0, u"", 86, 4, 312, 70});
    t.items.push_back({148, WC_STATIC, visible, 0, u"", 98, 24, 120, 10});
    t.items.push_back({page::IDC_AUTO_LOGOUT, WC_COMBOBOX, list, 0, u"", 224, 22, 100, 60});
    t.items.push_back({195, WC_STATIC, visible, 0, u"", 98, 46, 120, 10});
    t.items.push_back({page::IDC_DURATION, WC_COMBOBOX, list, 0, u"", 224, 44, 100, 80});
    return t;
}
const ui::dialog_template_registration registration{logout_template()};

} // namespace

BOOL zuRSetupQXSystemUserLogoutDlg::OnInitDialog() {
    qx_system_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    qx::SetUserSubMenuTexts(this);
    SetDlgItemText(106, app.GetText(20620));
    SetDlgItemText(148, app.GetText(20620));
    SetDlgItemText(195, app.GetText(10105));
    // The order of the items is part of the record's format: this field is the index itself, with
    // no table between, so swapping the texts would swap the meaning of stored records.
    FillComboFromStrings(this, IDC_AUTO_LOGOUT, {app.GetText(10040), app.GetText(10041)});
    std::vector<CString> minutes;
    // Only its index links an item to its value, so this order has to match the KIND_MINUTES table
    // that LoadVal and SaveVal convert with.
    for (int m : {1, 2, 3, 5, 10})
        minutes.push_back(app.FormatText(10199, m));
    FillComboFromStrings(this, IDC_DURATION, minutes);
    load();
    setSubMenu(WM_SETUP_SHOW_USER_PAGE,
               {qx::IDC_USER_LIST_BUTTON, qx::IDC_USER_RIGHTS_BUTTON, qx::IDC_USER_LOGOUT_BUTTON});
    return TRUE;
}

void zuRSetupQXSystemUserLogoutDlg::LoadVal() {
    SelectStoredIndex(this, IDC_AUTO_LOGOUT, m_record.s32(AUTO_LOGOUT));
    // Unlike the field above, this one holds a value and not an index, so it is converted first.
    SelectStoredIndex(this, IDC_DURATION, ValueToComboIndexQX(KIND_MINUTES, m_record.s32(LOGOUT_MINUTES)));
}

void zuRSetupQXSystemUserLogoutDlg::SaveVal() {
    // A list without a selection (a stored value it lacks) keeps its field.
    StoreComboSelection32(this, IDC_AUTO_LOGOUT, m_record, AUTO_LOGOUT);
    StoreComboSelection32(this, IDC_DURATION, m_record, LOGOUT_MINUTES, &ComboIndexToValueQX, KIND_MINUTES);
}
