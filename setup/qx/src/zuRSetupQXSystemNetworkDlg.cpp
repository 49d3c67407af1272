/*
 * Edits the mail server settings of the record: five texts, a port and a security choice. LoadVal
 * fills the controls from the record, OnCommand notes which boxes the operator changes and judges
 * their text, and SaveVal writes back only the changed boxes plus the list selection. For one
 * company code the page also offers a preset server read from config.ini; ticking its box copies
 * the preset into the controls and locks them. The flags loading() and m_inRule keep the page's
 * own writes from being taken for typing.
 */
#include "qx/zuRSetupQXSystemNetworkDlg.h"

#include "config/config_file.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "win/strconv.h"

#include <utility>

namespace {

using page = zuRSetupQXSystemNetworkDlg;
constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD edit = visible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// Only this company code gets the preset: it decides both whether config.ini is read and whether
// the check box is offered.
constexpr int COMPANY_PRESET = 233;
constexpr std::size_t PORT = qx::block("smtp.port").offset;
constexpr std::size_t SECURITY = qx::block("smtp.security").offset;

const ui::dialog_template_registration network_template{
    {IDD_QX_SYSTEM_NETWORK,
     WS_CHILD | DS_CONTROL,
     0,
     0,
     0,
     405,
     280,
     u"SMTP",
     u"MS Shell Dlg",
     8,
     {{6276, WC_BUTTON, visible | BS_GROUPBOX, 0, u"", 7, 4, 391, 200},
      {page::IDC_USE_DEFAULT, WC_BUTTON, visible | WS_TABSTOP | BS_AUTOCHECKBOX, 0, u"", 20, 20, 200, 10},
      {675, WC_STATIC, visible, 0, u"", 20, 38, 110, 10},
      {page::IDC_SERVER, WC_EDIT, edit, 0, u"", 136, 36, 200, 13},
      {403, WC_STATIC, visible, 0, u"", 20, 56, 110, 10},
      {page::IDC_PORT, WC_EDIT, edit | ES_NUMBER, 0, u"", 136, 54, 60, 13},
      {678, WC_STATIC, visible, 0, u"", 20, 74, 110, 10},
      {page::IDC_SECURITY, WC_COMBOBOX, visible | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, u"", 136, 72,
       100, 60},
      {541, WC_STATIC, visible, 0, u"", 20, 92, 110, 10},
      {page::IDC_USER, WC_EDIT, edit, 0, u"", 136, 90, 200, 13},
      {405, WC_STATIC, visible, 0, u"", 20, 110, 110, 10},
      {page::IDC_PASSWORD, WC_EDIT, edit | ES_PASSWORD, 0, u"", 136, 108, 200, 13},
      {17, WC_STATIC, visible, 0, u"", 20, 128, 110, 10},
      {page::IDC_SENDER, WC_EDIT, edit, 0, u"", 136, 126, 200, 13},
      {18, WC_STATIC, visible, 0, u"", 20, 146, 110, 10},
      {page::IDC_TEST_ADDRESS, WC_EDIT, edit, 0, u"", 136, 144, 200, 13}}}};

std::u16string box_text(CWnd* page, int id) {
    CString s;
    page->GetDlgItemText(id, s);
    return s.str();
}

} // namespace

// Without an application folder there is no path to build, so all four defaults stay empty. A key
// missing from the SMTP_DEFAULT section falls back to the empty text passed with it.
smtp_defaults smtp_defaults::configured() {
    const std::string folder = win::u16_to_utf8(theSetupApp().folder);
    if (folder.empty())
        return {};
    const config::config_file cfg(folder + "/config.ini");
    return {cfg.read_text("SMTP_DEFAULT", "SERVER", u""), cfg.read_text("SMTP_DEFAULT", "PORT", u""),
            cfg.read_text("SMTP_DEFAULT", "USER", u""), cfg.read_text("SMTP_DEFAULT", "PASSWORD", u"")};
}

zuRSetupQXSystemNetworkDlg::zuRSetupQXSystemNetworkDlg()
    : qx_system_page(IDD_QX_SYSTEM_NETWORK),
      m_texts{{{IDC_SERVER, qx::block("smtp.server").offset, qx::block("smtp.server").size, false},
               {IDC_USER, qx::block("smtp.user").offset, qx::block("smtp.user").size, false},
               {IDC_PASSWORD, qx::block("smtp.password").offset, qx::block("smtp.password").size, false},
               {IDC_SENDER, qx::block("smtp.sender").offset, qx::block("smtp.sender").size, false},
               {IDC_TEST_ADDRESS, qx::block("smtp.test_address").offset, qx::block("smtp.test_address").size,
                false}}} {
    // The defaults are read once, when the page object is built, so a later change to config.ini
    // is not picked up by this object.
    if (theSetupApp().companyCode == COMPANY_PRESET)
        m_defaults = smtp_defaults::configured();
}

// An empty server counts as no preset, even if a port or user is configured; the check box then
// stays hidden and LoadVal skips the comparison.
bool zuRSetupQXSystemNetworkDlg::offersDefault() const {
    return theSetupApp().companyCode == COMPANY_PRESET && !m_defaults.server.empty();
}

BOOL zuRSetupQXSystemNetworkDlg::OnInitDialog() {
    qx_system_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    // EM_LIMITTEXT bounds what the operator can type, not what SetDlgItemText puts in, so a longer
    // stored text is still shown whole.
    for (auto [id, limit] : {std::pair{IDC_SERVER, 63},
                             {IDC_PORT, 5},
                             {IDC_USER, 63},
                             {IDC_PASSWORD, 31},
                             {IDC_SENDER, 63},
                             {IDC_TEST_ADDRESS, 63}})
        SendDlgItemMessage(id, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    GetDlgItem(IDC_USE_DEFAULT)->ShowWindow(offersDefault() ? SW_SHOW : SW_HIDE);
    for (auto [id, text] : {std::pair{541, 10044},
                            {405, 10053},
                            {675, 10021},
                            {403, 10022},
                            {678, 10023},
                            {18, 10032},
                            {17, 10030},
                            {6276, 10032},
                            {IDC_USE_DEFAULT, 20421}})
        SetDlgItemText(id, app.GetText(text));
    // The list must have its items before load(), because LoadVal selects one of them.
    FillComboFromStrings(this, IDC_SECURITY, {app.GetText(10040), app.GetText(10041)});
    load();
    return TRUE;
}

void zuRSetupQXSystemNetworkDlg::LoadVal() {
    for (text_box& box : m_texts) {
        // Stored texts show as they are; only typed text is judged.
        SetDlgItemText(box.id, m_record.text(box.offset, box.size));
        // Cleared after the box is filled, so a fresh load starts with no box marked as changed
        // and SaveVal leaves all five text fields alone.
        box.typed = false;
    }
    SetDlgItemText(IDC_PORT, win::utf8_to_u16(std::to_string(m_record.s32(PORT))).c_str());
    m_portTyped = false;
    SelectStoredIndex(this, IDC_SECURITY, m_record.s32(SECURITY));
    // The comparison reads the boxes, so it has to follow the fills above.
    if (offersDefault()) {
        // Only what the deployer configured is compared.
        auto matches = [this](int id, const std::u16string& value) {
            // An empty default agrees with any box: if only a server is configured, the preset
            // counts as in use as soon as the server text is equal.
            return value.empty() || box_text(this, id) == value;
        };
        const bool preset = matches(IDC_SERVER, m_defaults.server) && matches(IDC_PORT, m_defaults.port) &&
                            matches(IDC_USER, m_defaults.user) && matches(IDC_PASSWORD, m_defaults.password);
        CheckDlgButton(IDC_USE_DEFAULT, preset ? BST_CHECKED : BST_UNCHECKED);
        lockServerFields(preset);
    }
}

void zuRSetupQXSystemNetworkDlg::SaveVal() {
    // A box the operator did not change keeps its field byte for byte.
    for (const text_box& box : m_texts)
        if (box.typed) {
            CString text;
            GetDlgItemText(box.id, text);
            m_record.set_text(box.offset, box.size, text);
        }
    if (m_portTyped) {
        // The digits are gathered from the left: "587" gives 5, 58, 587. An empty box gives 0.
        // ES_NUMBER does not stop pasted letters, so reading ends at the first character that is
        // not a digit.
        const std::string digits = win::u16_to_utf8(box_text(this, IDC_PORT));
        std::int32_t port = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                break;
            port = port * 10 + (c - '0');
        }
        m_record.set_le32(PORT, static_cast<std::uint32_t>(port));
    }
    StoreComboSelection32(this, IDC_SECURITY, m_record, SECURITY);
}

// A disabled box still returns its text, so SaveVal can store locked values. The sender and test
// address are not part of the preset and stay open.
void zuRSetupQXSystemNetworkDlg::lockServerFields(bool locked) {
    for (int id : {IDC_USER, IDC_PASSWORD, IDC_SERVER, IDC_PORT, IDC_SECURITY})
        GetDlgItem(id)->EnableWindow(locked ? FALSE : TRUE);
}

// These writes are deliberately not covered by m_inRule: each one raises EN_CHANGE, which marks
// the box as changed, and so SaveVal stores the preset. Clearing the tick only unlocks the
// controls; the preset texts stay in them.
void zuRSetupQXSystemNetworkDlg::OnUseDefaultServer() {
    const bool checked = IsDlgButtonChecked(IDC_USE_DEFAULT) == BST_CHECKED;
    if (checked) {
        // A default the deployer left out keeps what the box holds, as the password always did: an
        // empty port would become 0 and an empty user a blank one, then locked.
        for (auto [id, value] : {std::pair{IDC_SERVER, &m_defaults.server},
                                 {IDC_PORT, &m_defaults.port},
                                 {IDC_USER, &m_defaults.user},
                                 {IDC_PASSWORD, &m_defaults.password}})
            if (!value->empty())
                SetDlgItemText(id, value->c_str());
    }
    lockServerFields(checked);
}

// One refused character empties the whole box, and the box stays marked as changed, so a save then
// stores an empty text.
void zuRSetupQXSystemNetworkDlg::OnTextChange(text_box& box) {
    box.typed = true;
    const std::u16string text = box_text(this, box.id);
    if (!text.empty() && !IsValidHostText(text)) {
        // SetDlgItemText raises EN_CHANGE at once; without the flag OnCommand would call this
        // method again from inside itself.
        m_inRule = true;
        SetDlgItemText(box.id, u"");
        m_inRule = false;
    }
}

// A refused port becomes "0" instead of an empty box, with the same guard against the change it
// raises.
void zuRSetupQXSystemNetworkDlg::OnPortChange() {
    m_portTyped = true;
    if (!IsValidPortText(box_text(this, IDC_PORT))) {
        m_inRule = true;
        SetDlgItemText(IDC_PORT, u"0");
        m_inRule = false;
    }
}

BOOL zuRSetupQXSystemNetworkDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const UINT code = HIWORD(wp);
    // Changes made while the page loads or corrects a box are not the operator's, so they must not
    // set the typed flags.
    if (!loading() && !m_inRule) {
        if (code == EN_CHANGE) {
            if (id == IDC_PORT)
                OnPortChange();
            for (text_box& box : m_texts)
                if (box.id == id)
                    OnTextChange(box);
        } else if (code == BN_CLICKED && id == IDC_USE_DEFAULT) {
            OnUseDefaultServer();
        }
    }
    // Every command still goes to the base page, including those handled above.
    return qx_system_page::OnCommand(wp, lp);
}
