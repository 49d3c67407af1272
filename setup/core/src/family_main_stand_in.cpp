/*
 * Shows a plain dialog in place of a family's setup pages: model, version, firmware text, flags
 * and the first bytes of the record as editable hexadecimal. The keep methods log each setter call
 * and store its value, and they must run before the dialog opens, because OnInitDialog reads the
 * members once. OK writes the edited bytes straight into the caller's record, while Cancel leaves
 * it alone. A firmware request is posted to the dialog itself, which may relay it to the notify
 * window and close.
 */
#include "setup/family_main_stand_in.h"

#include "morvex.h"
#include "setup/CzuRemoteSetupApp.h"
#include "win/strconv.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr int TEXT_OK = 10002;
constexpr int TEXT_CANCEL = 10003;
constexpr DWORD visible = WS_CHILD | WS_VISIBLE;

std::u16string hex_of(const BYTE* bytes, int count) {
    std::string out;
    // Room for a blank, two digits and the terminator. The first byte has no leading blank, so 0,
    // 26, 255 gives "00 1A FF".
    char pair[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof(pair), i ? " %02X" : "%02X", bytes[i]);
        out += pair;
    }
    return win::utf8_to_u16(out);
}

// Exactly `count` bytes as hexadecimal pairs; blanks between them are allowed.
std::optional<std::vector<BYTE>> bytes_of(const std::u16string& text, int count) {
    std::vector<BYTE> out;
    // Holds the first digit of a pair until the second arrives; -1 means none is waiting. For
    // "1A", high becomes 1 and the byte is 1 * 16 + 10 = 26. Blanks do not reset it, so "1 A"
    // gives the same byte.
    int high = -1;
    for (char16_t c : text) {
        if (c == u' ' || c == u'\t')
            continue;
        int v = c >= u'0' && c <= u'9'   ? c - u'0'
                : c >= u'a' && c <= u'f' ? c - u'a' + 10
                : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                         : -1;
        if (v < 0)
            return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<BYTE>(high * 16 + v));
            high = -1;
        }
    }
    // A waiting digit means an odd number of digits. That and a wrong byte count both refuse the
    // whole text, so callers never get a partial result.
    if (high >= 0 || static_cast<int>(out.size()) != count)
        return std::nullopt;
    return out;
}

} // namespace

BEGIN_MESSAGE_MAP(family_main_stand_in, CDialog)
ON_BN_CLICKED(family_main_stand_in::IDC_FW_UPGRADE, &family_main_stand_in::OnFirmwareUpgradeButton)
ON_MESSAGE(WM_SETUP_FW_UPGRADE, &family_main_stand_in::OnFirmwareUpgrade)
END_MESSAGE_MAP()

family_main_stand_in::family_main_stand_in(UINT templateId, const WCHAR* family, UINT relayMessage)
    : CDialog(templateId), m_family(family), m_relayMessage(relayMessage) {}

void family_main_stand_in::keepNotifyWindow(const char* setter, HWND notifyWindow) {
    recordCall(setter, {reinterpret_cast<INT_PTR>(notifyWindow)});
    m_notifyWnd = notifyWindow;
}

void family_main_stand_in::keepPictureSource(INT_PTR pictureSource) {
    recordCall("setPictureSource", {pictureSource});
    m_pictureSource = pictureSource;
}

void family_main_stand_in::keepModel(int model) {
    recordCall("setModel", {model});
    m_model = model;
}

void family_main_stand_in::keepVersion(int version) {
    recordCall("setVersion", {version});
    m_version = version;
    // Kept apart from the value, so that a version of 0 can be told from one that was never set.
    m_hasVersion = true;
}

void family_main_stand_in::keepRecord(const char* setter, BYTE* record) {
    recordCall(setter, {reinterpret_cast<INT_PTR>(record)});
    // A null pointer does not replace a record already held, but a later non-null one does. The
    // dialog keeps the pointer and not a copy, so the record must outlive it and hold at least
    // RECORD_BYTES_SHOWN bytes.
    if (record != nullptr || m_shownRecord == nullptr)
        m_shownRecord = record;
}

void family_main_stand_in::keepFirmwareText(const char* setter, const char* text, flag_set kept) {
    recordCall(setter, {reinterpret_cast<INT_PTR>(text)});
    m_flags = TakeFirmwareText(text, m_firmwareText);
    // Remembers which flags this family's setter deals with, so OnInitDialog shows F7 as a level,
    // as a plain flag or not at all.
    m_flagSet = kept;
}

BOOL family_main_stand_in::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(IDOK, app.GetText(TEXT_OK));
    SetDlgItemText(IDCANCEL, app.GetText(TEXT_CANCEL));
    SetDlgItemText(IDC_PAGES_NOTE,
                   (std::u16string(u"The ") + m_family + u" setup pages are not built yet.").c_str());

    char line[320];
    // Shows the low 16 bits of the version as four digits: 0x10203 appears as 0x0203.
    if (m_hasVersion)
        std::snprintf(line, sizeof(line), "Model %d, setup version 0x%04X", m_model, m_version & 0xFFFF);
    else
        std::snprintf(line, sizeof(line), "Model %d", m_model);
    SetDlgItemText(IDC_MODEL, win::utf8_to_u16(line).c_str());

    if (m_flagSet == flag_set::none) {
        SetDlgItemText(IDC_FIRMWARE, u"Firmware: not handed to this dialog");
        SetDlgItemText(IDC_FLAGS, u"");
    } else {
        // The length is bounded by the array, so firmware text that fills it without a terminator
        // is still read within its limits.
        const std::string_view fw(m_firmwareText, strnlen(m_firmwareText, sizeof(m_firmwareText)));
        SetDlgItemText(IDC_FIRMWARE, (u"Firmware: " + win::peer_text_to_u16(fw)).c_str());
        // n is the length written so far and the place where the F7 part is appended. Two integers
        // and the short caption stay far below 320 characters, so the remaining size cannot go
        // negative.
        int n = std::snprintf(line, sizeof(line), "Flags: F6 %d, F4 %d", m_flags.f6, m_flags.f4);
        if (m_flagSet == flag_set::f6_f4_level7)
            std::snprintf(line + n, sizeof(line) - static_cast<std::size_t>(n), ", F7 level %d",
                          m_flags.f7Level);
        else if (m_flagSet == flag_set::f6_f4_flag7)
            std::snprintf(line + n, sizeof(line) - static_cast<std::size_t>(n), ", F7 %d", m_flags.f7());
        SetDlgItemText(IDC_FLAGS, win::utf8_to_u16(line).c_str());
    }

    if (m_shownRecord != nullptr)
        SetDlgItemText(IDC_RECORD_HEX, hex_of(m_shownRecord, RECORD_BYTES_SHOWN).c_str());
    else
        GetDlgItem(IDC_RECORD_HEX)->EnableWindow(FALSE);
    return TRUE;
}

void family_main_stand_in::OnOK() {
    if (m_shownRecord != nullptr) {
        CString text;
        GetDlgItemText(IDC_RECORD_HEX, text);
        // The text is parsed completely before the record is touched. On bad input the warning
        // appears, the dialog stays open and the record keeps its old bytes; the count in the
        // message must match RECORD_BYTES_SHOWN.
        auto bytes = bytes_of(text.str(), RECORD_BYTES_SHOWN);
        if (!bytes) {
            MessageBox(u"Enter the 16 bytes as hexadecimal pairs, such as 00 1A FF.",
                       theSetupApp().GetText(lang::warning_caption_id), MB_OK | MB_ICONWARNING);
            return;
        }
        // Overwrites the caller's memory directly; bytes beyond those shown keep their values.
        std::memcpy(m_shownRecord, bytes->data(), bytes->size());
    }
    CDialog::OnOK();
}

void family_main_stand_in::OnFirmwareUpgradeButton() {
    // As the system page asks its main dialog.
    PostMessage(WM_SETUP_FW_UPGRADE, 1, 0);
}

// Without a relay message the request is dropped and the dialog stays open. Otherwise it is
// posted, which does not wait for the receiver, and the dialog ends with IDCANCEL, so edited bytes
// are not written.
LRESULT family_main_stand_in::OnFirmwareUpgrade(WPARAM wParam, LPARAM lParam) {
    if (m_relayMessage == 0)
        return 0;
    ::PostMessage(m_notifyWnd, m_relayMessage, wParam, lParam);
    EndDialog(IDCANCEL);
    return 0;
}

ui::dialog_template StandInTemplate(UINT id, const WCHAR* caption, bool withFirmwareUpgrade) {
    ui::dialog_template t{
        id,
        DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
        0,
        0,
        0,
        260,
        132,
        caption,
        u"Microsoft Sans Serif",
        8,
        {
            {family_main_stand_in::IDC_PAGES_NOTE, WC_STATIC, visible, 0, u"", 7, 7, 246, 10},
            {family_main_stand_in::IDC_MODEL, WC_STATIC, visible, 0, u"", 7, 22, 246, 10},
            {family_main_stand_in::IDC_FIRMWARE, WC_STATIC, visible, 0, u"", 7, 35, 246, 10},
            {family_main_stand_in::IDC_FLAGS, WC_STATIC, visible, 0, u"", 7, 48, 246, 10},
            {family_main_stand_in::IDC_RECORD_LABEL, WC_STATIC, visible, 0,
             u"Record, first 16 bytes (hexadecimal):", 7, 64, 246, 10},
            {family_main_stand_in::IDC_RECORD_HEX, WC_EDIT, visible | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
             0, u"", 7, 76, 246, 14},
            {IDOK, WC_BUTTON, visible | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 149, 111, 50, 14},
            {IDCANCEL, WC_BUTTON, visible | WS_TABSTOP | BS_PUSHBUTTON, 0, u"Cancel", 203, 111, 50, 14},
        }};
    // Added last, so the button comes after Cancel in the tab order. It fills 7 to 87 of the
    // bottom line, clear of OK, which starts at 149.
    if (withFirmwareUpgrade)
        t.items.push_back({family_main_stand_in::IDC_FW_UPGRADE, WC_BUTTON,
                           visible | WS_TABSTOP | BS_PUSHBUTTON, 0, u"Firmware upgrade", 7, 111, 80, 14});
    return t;
}
