/*
 * Edits one IP camera entry in a modal dialog, on a view of the caller's ip_cameras block.
 * setEntries must come before DoModal, because OnInitDialog reads the entry from that view. The
 * model governs which methods, codecs and sizes are listed, and the method governs which URL and
 * port are shown, so changes run from model to method to those two boxes. m_shownTexts and
 * m_shownChecks keep what the boxes first showed. Nothing is written until OnOK, when save stores
 * only what differs; Cancel leaves the block alone.
 */
#include "qx/zuRSetupQXSystemIPCameraSetupPropertyDlg.h"

#include "qx/qx_record_layout.h"
#include "qx/qx_system_page.h"

#include <cstdlib>
#include <string>

namespace {

using dlg = zuRSetupQXSystemIPCameraSetupPropertyDlg;
constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD list = visible | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;
constexpr DWORD edit = visible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD check = visible | WS_TABSTOP | BS_AUTOCHECKBOX;
// Layout offsets count from the start of the record but m_block starts at this block, hence the
// subtraction of block.offset wherever an element is addressed.
constexpr setup::layout_block block = qx::block("ip_cameras");
constexpr int ENTRIES = 4;
constexpr std::u16string_view HTTP = u"HTTP";
constexpr std::u16string_view HTTP_PREFIX = u"http://";
constexpr std::u16string_view RTSP_PREFIX = u"rtsp://";

const ui::dialog_template_registration property_template{
    {IDD_QX_IP_CAMERA_PROPERTY,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     232,
     300,
     u"IP Camera Setup",
     u"MS Shell Dlg",
     8,
     {{64, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Name", 7, 4, 218, 28},
      {dlg::IDC_NAME, WC_EDIT, edit, 0, u"", 14, 15, 204, 12},
      {6295, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Mac Address", 7, 34, 218, 28},
      {dlg::IDC_MAC, WC_EDIT, edit, 0, u"", 14, 45, 204, 12},
      {67, WC_BUTTON, visible | BS_GROUPBOX, 0, u"MODEL", 7, 64, 108, 28},
      {dlg::IDC_MODEL, WC_COMBOBOX, list, 0, u"", 14, 75, 94, 120},
      {68, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Method", 117, 64, 108, 28},
      {dlg::IDC_METHOD, WC_COMBOBOX, list, 0, u"", 124, 75, 94, 120},
      {65, WC_BUTTON, visible | BS_GROUPBOX, 0, u"URL", 7, 94, 160, 28},
      {dlg::IDC_URL, WC_EDIT, edit, 0, u"", 14, 105, 146, 12},
      {403, WC_BUTTON, visible | BS_GROUPBOX, 0, u"PORT", 169, 94, 56, 28},
      {dlg::IDC_PORT, WC_EDIT, edit, 0, u"", 176, 105, 42, 12},
      {69, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Codec", 7, 124, 108, 28},
      {dlg::IDC_CODEC, WC_COMBOBOX, list, 0, u"", 14, 135, 94, 120},
      {121, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Size", 117, 124, 108, 28},
      {dlg::IDC_SIZE, WC_COMBOBOX, list, 0, u"", 124, 135, 94, 120},
      {dlg::IDC_MOTION_EVENT, WC_BUTTON, check, 0, u"Motion Event", 14, 158, 100, 12},
      {dlg::IDC_ALARM_EVENT, WC_BUTTON, check, 0, u"Alarm Event", 124, 158, 100, 12},
      {dlg::IDC_USE_DVR_PASSWORD, WC_BUTTON, check, 0, u"User DVR Password", 14, 176, 150, 12},
      {66, WC_BUTTON, visible | BS_GROUPBOX, 0, u"ID", 7, 192, 218, 28},
      {dlg::IDC_LOGIN_ID, WC_EDIT, edit, 0, u"", 14, 203, 204, 12},
      {405, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Password", 7, 222, 218, 28},
      {dlg::IDC_LOGIN_PASSWORD, WC_EDIT, edit | ES_PASSWORD, 0, u"", 14, 233, 204, 12},
      {IDOK, WC_BUTTON, visible | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 60, 270, 50, 16},
      {IDCANCEL, WC_BUTTON, visible | WS_TABSTOP, 0, u"Cancel", 122, 270, 50, 16}}}};

// Text boxes over text fields of the entry.
struct text_box {
    int id;
    // Layout name of the field, resolved at run time by named().
    std::string_view field;
};
constexpr text_box text_boxes[] = {{dlg::IDC_NAME, "ip_entries.name"},
                                   {dlg::IDC_MAC, "ip_entries.mac"},
                                   {dlg::IDC_LOGIN_ID, "ip_entries.login_id"},
                                   {dlg::IDC_LOGIN_PASSWORD, "ip_entries.login_password"}};
// Reuses text_box for its id and name pair, though these fields are 32-bit numbers and not text.
constexpr text_box check_boxes[] = {{dlg::IDC_MOTION_EVENT, "ip_entries.motion_event"},
                                    {dlg::IDC_ALARM_EVENT, "ip_entries.alarm_event"},
                                    {dlg::IDC_USE_DVR_PASSWORD, "ip_entries.use_dvr_password"}};
// The lists a model filters: the table of names, the entry's stored name, the model's mask.
struct filtered_list {
    int id;
    std::string_view table;
    std::string_view stored;
    // One 32-bit mask per model; bit n allows the item at list position n.
    std::string_view mask;
};
constexpr filtered_list filtered[] = {
    {dlg::IDC_METHOD, "ip_methods", "ip_entries.method", "ip_models.method_mask"},
    {dlg::IDC_CODEC, "ip_codecs", "ip_entries.codec", "ip_models.codec_mask"},
    {dlg::IDC_SIZE, "ip_sizes", "ip_entries.size", "ip_models.size_mask"}};

// The name has to exist in qx::record_layout, as the result is dereferenced directly.
const setup::layout_block& named(std::string_view name) {
    return *setup::find_block(qx::record_layout, name);
}

std::u16string without(std::u16string text, std::u16string_view prefix) {
    for (std::size_t at = text.find(prefix); at != std::u16string::npos; at = text.find(prefix, at))
        text.erase(at, prefix.size());
    return text;
}

// Compares the items itself because CB_FINDSTRINGEXACT ignores case. The -1 for no match equals
// CB_ERR, and CB_SETCURSEL given -1 clears the selection, so callers pass the result straight on.
int find_exact(CWnd* dialog, int id, const CString& text) {
    const auto count = static_cast<int>(dialog->SendDlgItemMessage(id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto length = static_cast<int>(dialog->SendDlgItemMessage(id, CB_GETLBTEXTLEN, i, 0));
        // CB_GETLBTEXTLEN leaves out the terminating null that CB_GETLBTEXT writes, so one more
        // character is reserved and then dropped by the resize. An error length of -1 counts as 0.
        std::u16string item(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, u'\0');
        dialog->SendDlgItemMessage(id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
        item.resize(static_cast<std::size_t>(length < 0 ? 0 : length));
        if (item == text.str())
            return i;
    }
    return -1;
}

} // namespace

// The bytes stay the caller's and must outlive the dialog, since save writes into them. An index
// outside 0 to 3 becomes -1; with that or a null block, OnModelChange, OnMethodChange and save
// return at once.
void zuRSetupQXSystemIPCameraSetupPropertyDlg::setEntries(BYTE* ipBlock, int index) {
    m_block = setup::record_view(ipBlock, ipBlock ? block.size : 0);
    m_index = index >= 0 && index < ENTRIES ? index : -1;
}

// Offset of the current entry's field inside m_block. It needs a valid m_index, so callers check
// that first. If the block began at 1000 and the entry's field at 1300, the result would be 300.
std::size_t zuRSetupQXSystemIPCameraSetupPropertyDlg::field(std::string_view name) const {
    return named(name).element(static_cast<std::size_t>(m_index)) - block.offset;
}

CString zuRSetupQXSystemIPCameraSetupPropertyDlg::storedText(std::string_view name) const {
    return m_block.text(field(name), named(name).size);
}

// Returns false with text untouched when nothing is selected, which lets save tell "no pick" from
// a picked name.
bool zuRSetupQXSystemIPCameraSetupPropertyDlg::selectedText(int id, CString& text) {
    const auto sel = static_cast<int>(SendDlgItemMessage(id, CB_GETCURSEL, 0, 0));
    if (sel < 0)
        return false;
    const auto length = static_cast<int>(SendDlgItemMessage(id, CB_GETLBTEXTLEN, sel, 0));
    std::u16string item(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, u'\0');
    SendDlgItemMessage(id, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(item.data()));
    item.resize(static_cast<std::size_t>(length < 0 ? 0 : length));
    text = CString(item);
    return true;
}

std::u16string zuRSetupQXSystemIPCameraSetupPropertyDlg::boxText(int id) {
    CString text;
    GetDlgItemText(id, text);
    return text.str();
}

// SetDlgItemText raises EN_CHANGE before it returns, so m_filling keeps the port check out of the
// way. The text is then read back from the control, so save compares like with like even if the
// control altered it.
void zuRSetupQXSystemIPCameraSetupPropertyDlg::setBox(int id, const std::u16string& text) {
    m_filling = true;
    SetDlgItemText(id, text.c_str());
    m_filling = false;
    m_shownTexts[id] = boxText(id);
}

// The method on screen wins over the stored one, which counts only while the list has no
// selection.
bool zuRSetupQXSystemIPCameraSetupPropertyDlg::httpMethod() {
    CString method;
    if (!selectedText(IDC_METHOD, method))
        method = storedText("ip_entries.method");
    return method.str() == HTTP;
}

BOOL zuRSetupQXSystemIPCameraSetupPropertyDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_block.null() || m_index < 0)
        return TRUE;
    const setup::layout_block& models = named("ip_models.name");
    for (std::size_t m = 0; m < models.count; ++m) {
        const CString name = m_block.text(models.element(m) - block.offset, models.size);
        if (name.str().empty())
            continue;
        SendDlgItemMessage(IDC_MODEL, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.GetString()));
        // Empty names are skipped, so list position and model number can differ. With model 1
        // unnamed, m_models holds 0, 2 and so on, and position 1 means model 2. The list must stay
        // unsorted for this to hold.
        m_models.push_back(static_cast<int>(m));
    }
    // Fills the method list that OnMethodChange then consults. No model is selected yet, so the
    // stored one decides the filters.
    OnModelChange();
    OnMethodChange();
    for (const text_box& box : text_boxes)
        setBox(box.id, storedText(box.field).str());
    for (const text_box& box : check_boxes) {
        // Only a stored 1 shows as checked. The state is read back as the baseline, so another
        // value, say 2, stays stored unless the box is toggled.
        CheckDlgButton(box.id, m_block.s32(field(box.field)) == 1 ? BST_CHECKED : BST_UNCHECKED);
        m_shownChecks[box.id] = IsDlgButtonChecked(box.id);
    }
    // Selecting by message sends no CBN_SELCHANGE, so the lists filtered above are not rebuilt.
    SendDlgItemMessage(IDC_MODEL, CB_SETCURSEL,
                       static_cast<WPARAM>(find_exact(this, IDC_MODEL, storedText("ip_entries.model"))), 0);
    // Comes after the check boxes are set, since it reads one of them.
    OnUseDvrPassword();
    return TRUE;
}

BOOL zuRSetupQXSystemIPCameraSetupPropertyDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const UINT code = HIWORD(wp);
    if (code == CBN_SELCHANGE && id == IDC_MODEL) {
        // The URL and the port belong to the method: what the boxes hold, typed or not, stays unless the
        // new model's lists show a method of the other kind.
        const bool http = httpMethod();
        // Rebuilds the method list, which is why the old kind is read before this call.
        OnModelChange();
        if (httpMethod() != http)
            OnMethodChange();
    } else if (code == CBN_SELCHANGE && id == IDC_METHOD) {
        OnMethodChange();
    } else if (code == BN_CLICKED && id == IDC_USE_DVR_PASSWORD) {
        OnUseDvrPassword();
    } else if (code == EN_CHANGE && id == IDC_PORT && !m_filling) {
        // Not reached while setBox or the check itself writes the box, or each write would start
        // another check.
        OnPortChange();
    }
    return CDialog::OnCommand(wp, lp);
}

void zuRSetupQXSystemIPCameraSetupPropertyDlg::OnModelChange() {
    if (m_block.null() || m_index < 0)
        return;
    // The model picked governs the lists; before any pick, the stored one.
    CString governing;
    const auto picked = static_cast<int>(SendDlgItemMessage(IDC_MODEL, CB_GETCURSEL, 0, 0));
    const setup::layout_block& models = named("ip_models.name");
    // Stays 0 if no model name equals the stored one, so model 0's masks then apply.
    std::size_t m = 0;
    if (picked >= 0 && static_cast<std::size_t>(picked) < m_models.size()) {
        // The list position is turned back into a model number, as the masks are indexed by model.
        m = static_cast<std::size_t>(m_models[static_cast<std::size_t>(picked)]);
    } else {
        governing = storedText("ip_entries.model");
        for (std::size_t k = 0; k < models.count; ++k)
            if (m_block.text(models.element(k) - block.offset, models.size).str() == governing.str()) {
                m = k;
                break;
            }
    }
    for (const filtered_list& f : filtered) {
        // The full table is listed afresh each time, because items deleted for the previous model
        // may be allowed for this one.
        SendDlgItemMessage(f.id, CB_RESETCONTENT, 0, 0);
        const setup::layout_block& names = named(f.table);
        for (std::size_t k = 0; k < names.count; ++k) {
            const CString name = m_block.text(names.element(k) - block.offset, names.size);
            if (!name.str().empty())
                SendDlgItemMessage(f.id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.GetString()));
        }
        // Bits count list positions after empty names are dropped. With four names and a mask of
        // 5, positions 3 and 1 are deleted while 2 and 0 stay.
        const std::uint32_t mask = m_block.le32(named(f.mask).element(m) - block.offset);
        // Runs from the end so that a deletion does not shift positions still to be tested.
        // Positions from 32 up have no bit and are deleted before the shift, which would be
        // undefined for them.
        for (auto pos = static_cast<int>(SendDlgItemMessage(f.id, CB_GETCOUNT, 0, 0)) - 1; pos >= 0; --pos)
            if (pos >= 32 || (mask & (1u << pos)) == 0)
                SendDlgItemMessage(f.id, CB_DELETESTRING, static_cast<WPARAM>(pos), 0);
        // A stored name no item equals shows no selection and stays stored unless someone picks one.
        SendDlgItemMessage(f.id, CB_SETCURSEL,
                           static_cast<WPARAM>(find_exact(this, f.id, storedText(f.stored))), 0);
    }
}

// Replaces whatever the URL and port boxes hold with the values stored for the method now shown,
// so text typed under the former method is dropped.
void zuRSetupQXSystemIPCameraSetupPropertyDlg::OnMethodChange() {
    if (m_block.null() || m_index < 0)
        return;
    const bool http = httpMethod();
    const CString url = storedText(http ? "ip_entries.http_url" : "ip_entries.rtsp_url");
    const std::int32_t port = m_block.s32(field(http ? "ip_entries.http_port" : "ip_entries.rtsp_port"));
    setBox(IDC_URL, std::u16string(http ? HTTP_PREFIX : RTSP_PREFIX) + url.str());
    const std::string digits = std::to_string(port);
    setBox(IDC_PORT, std::u16string(digits.begin(), digits.end()));
}

// Ticking the box just disables the ID and password boxes; their texts remain and save still
// compares them.
void zuRSetupQXSystemIPCameraSetupPropertyDlg::OnUseDvrPassword() {
    const BOOL own = IsDlgButtonChecked(IDC_USE_DVR_PASSWORD) != BST_CHECKED;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LOGIN_ID), own);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LOGIN_PASSWORD), own);
}

void zuRSetupQXSystemIPCameraSetupPropertyDlg::OnPortChange() {
    // As the mail server's port: anything but a port number becomes "0".
    if (!IsValidPortText(boxText(IDC_PORT))) {
        // Guards against the EN_CHANGE this write raises. The baseline is not renewed, so a "0"
        // put here counts as a change if another port was shown.
        m_filling = true;
        SetDlgItemText(IDC_PORT, u"0");
        m_filling = false;
    }
}

void zuRSetupQXSystemIPCameraSetupPropertyDlg::OnOK() {
    // Must be done before the dialog ends, because the page reloads its grid from the block as
    // soon as DoModal returns IDOK.
    save();
    CDialog::OnOK();
}

void zuRSetupQXSystemIPCameraSetupPropertyDlg::save() {
    if (m_block.null() || m_index < 0)
        return;
    // Compares with the text first shown, so typing something and restoring it writes nothing. A
    // box that was never filled counts as changed.
    const auto changed = [this](int id) {
        const auto shown = m_shownTexts.find(id);
        return shown == m_shownTexts.end() || shown->second != boxText(id);
    };
    const auto put_text = [this](std::string_view name, const CString& text) {
        m_block.set_text(field(name), named(name).size, text);
    };
    for (const text_box& box : text_boxes)
        if (changed(box.id))
            put_text(box.field, CString(boxText(box.id)));
    // A list keeps the stored name unless someone picked another.
    CString picked;
    // A stored model missing from the list leaves no selection, and its name is then kept.
    if (selectedText(IDC_MODEL, picked) && picked.str() != storedText("ip_entries.model").str())
        put_text("ip_entries.model", picked);
    // Directs the URL and port to the fields of the method on screen; those of the other method
    // keep their stored values.
    const bool http = httpMethod();
    for (const filtered_list& f : filtered)
        if (selectedText(f.id, picked) && picked.str() != storedText(f.stored).str())
            put_text(f.stored, picked);
    if (changed(IDC_URL))
        put_text(http ? "ip_entries.http_url" : "ip_entries.rtsp_url",
                 CString(without(boxText(IDC_URL), http ? HTTP_PREFIX : RTSP_PREFIX)));
    if (changed(IDC_PORT)) {
        // Leading digits, as the C run-time reads a number; the port rule leaves nothing else.
        std::string digits;
        for (char16_t c : boxText(IDC_PORT)) {
            if (c < u'0' || c > u'9')
                break;
            digits.push_back(static_cast<char>(c));
        }
        // With no leading digit the string is empty and atoi gives 0.
        m_block.set_le32(field(http ? "ip_entries.http_port" : "ip_entries.rtsp_port"),
                         static_cast<std::uint32_t>(std::atoi(digits.c_str())));
    }
    for (const text_box& box : check_boxes) {
        // Written as 1 or 0, and only if the state differs from the one first shown.
        const UINT state = IsDlgButtonChecked(box.id);
        const auto shown = m_shownChecks.find(box.id);
        if (shown == m_shownChecks.end() || shown->second != state)
            m_block.set_le32(field(box.field), state == BST_CHECKED ? 1u : 0u);
    }
}
