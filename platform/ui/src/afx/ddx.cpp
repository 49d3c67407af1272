/*
 * Moves values between dialog controls and variables: with m_bSaveAndValidate set the control is
 * read into the variable, otherwise the variable is written to the control. PrepareCtrl and
 * PrepareEditCtrl find the control and record it in the exchange object. Fail and the DDV checks
 * rely on that record, so a DDV call belongs right after the DDX call for the same control. Bad
 * input goes to fail_with, which shows a prompt and throws CUserException, so the rest of the
 * exchange is skipped.
 */
#include "ui/afx/wnd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

CString window_text(HWND h) {
    int n = GetWindowTextLength(h);
    CString s;
    // n + 1 counts the terminator, which lands on the one the string keeps after its n units.
    // ReleaseBuffer then shortens the string if less text came back.
    GetWindowText(h, s.GetBufferSetLength(n), n + 1);
    s.ReleaseBuffer();
    return s;
}

// Whole-text number parse as the framework does it: blanks around, an optional sign, digits, nothing else.
bool parse_integer(const CString& text, bool allow_sign, long long& out) {
    std::string s = text.utf8();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    size_t start = i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        if (s[i] == '-' && !allow_sign)
            return false;
        ++i;
    }
    size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    if (i == digits)
        return false;
    size_t end = i;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    if (i != s.size())
        return false;
    errno = 0;
    long long v = std::strtoll(s.substr(start, end - start).c_str(), nullptr, 10);
    // A number too large for 64 bits fails like any other bad text, and out is left untouched.
    if (errno == ERANGE)
        return false;
    out = v;
    return true;
}

CString with_args(const WCHAR* prompt, long long a, long long b = 0) {
    CString text(prompt);
    CString sa, sb;
    sa.Format(u"%I64d", a);
    sb.Format(u"%I64d", b);
    // The first number holds only digits and perhaps a minus, so it cannot bring in a "%2" for the
    // second pass.
    text.Replace(u"%1", sa);
    text.Replace(u"%2", sb);
    return text;
}

[[noreturn]] void fail_with(CDataExchange* pDX, const CString& prompt) {
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    pDX->Fail();
}

template <class T>
void ddx_integer(CDataExchange* pDX, int id, T& value, long long lo, long long hi, const WCHAR* prompt) {
    HWND h = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        long long v = 0;
        // The range is tested in 64 bits before the narrowing cast, so 40000 for a short is
        // refused instead of wrapping. With lo at 0 a minus sign already fails to parse. fail_with
        // does not return, so value keeps its old content.
        if (!parse_integer(window_text(h), lo < 0, v) || v < lo || v > hi)
            fail_with(pDX, CString(prompt));
        value = static_cast<T>(v);
    } else {
        CString s;
        s.Format(u"%I64d", static_cast<long long>(value));
        SetWindowText(h, s);
    }
}

bool is_radio(HWND h) {
    if (win::class_name(h) != std::u16string(WC_BUTTON))
        return false;
    DWORD type = static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)) & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

} // namespace

HWND CDataExchange::PrepareCtrl(int id) {
    HWND h = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    // Recorded before the throw, so that after a missing control the record is null and not the
    // previous control.
    m_hWndLastControl = h;
    m_bEditLastControl = FALSE;
    if (!h)
        throw CUserException(); // a missing control ends the exchange instead of writing nowhere
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND h = PrepareCtrl(id);
    // Set after PrepareCtrl, which clears it. Fail uses it to decide whether there is text to
    // select.
    m_bEditLastControl = TRUE;
    return h;
}

// Puts the user back at the refused control, with all its text selected if it is an edit, and
// leaves by exception.
void CDataExchange::Fail() {
    if (m_hWndLastControl && IsWindow(m_hWndLastControl)) {
        SetFocus(m_hWndLastControl);
        if (m_bEditLastControl)
            SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw CUserException();
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    HWND h = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate)
        value = window_text(h);
    else
        SetWindowText(h, value);
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    ddx_integer(pDX, id, value, INT_MIN, INT_MAX, ui::afx::prompt_parse_int);
}

void DDX_Text(CDataExchange* pDX, int id, UINT& value) {
    ddx_integer(pDX, id, value, 0, UINT_MAX, ui::afx::prompt_parse_uint);
}

void DDX_Text(CDataExchange* pDX, int id, short& value) {
    ddx_integer(pDX, id, value, SHRT_MIN, SHRT_MAX, ui::afx::prompt_parse_int);
}

void DDX_Text(CDataExchange* pDX, int id, BYTE& value) {
    HWND h = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        long long v = 0;
        if (!parse_integer(window_text(h), true, v) || v < 0 || v > 255)
            fail_with(pDX, with_args(ui::afx::prompt_int_range, 0, 255));
        value = static_cast<BYTE>(v);
    } else {
        CString s;
        s.Format(u"%u", static_cast<unsigned>(value));
        SetWindowText(h, s);
    }
}

void DDX_Text(CDataExchange* pDX, int id, double& value) {
    HWND h = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        std::string s = window_text(h).Trim().utf8();
        char* end = nullptr;
        errno = 0;
        double v = s.empty() ? 0 : std::strtod(s.c_str(), &end);
        // strtod reports overflow through errno and the first unread character through end, so
        // "1.5x" is refused. Empty text skips strtod and is caught by the first test.
        if (s.empty() || errno == ERANGE || !end || *end != '\0')
            fail_with(pDX, CString(ui::afx::prompt_parse_real));
        value = v;
    } else {
        CString s;
        s.Format(u"%.15g", value);
        SetWindowText(h, s);
    }
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    HWND h = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(SendMessage(h, BM_GETCHECK, 0, 0));
    else
        SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value < 0 || value > 2 ? 0 : value), 0);
}

// id names the first button of the group, and value is the zero-based position among its radio
// buttons. Saving gives -1 when none is checked; loading -1 clears them all.
void DDX_Radio(CDataExchange* pDX, int id, int& value) {
    HWND first = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    // The group runs from the first button up to the next control that starts a group.
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h != first && (GetWindowLongPtr(h, GWL_STYLE) & WS_GROUP))
            break;
        // Other controls between the buttons are passed over without using up an index.
        if (!is_radio(h))
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (SendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else {
            SendMessage(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
    HWND h = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(SendMessage(h, CB_GETCURSEL, 0, 0));
    else
        SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Loading first tries to select a matching list entry, with -1 to search from the top, and falls
// back to setting the text.
void DDX_CBString(CDataExchange* pDX, int id, CString& value) {
    HWND h = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        value = window_text(h);
    } else if (SendMessage(h, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR) {
        SetWindowText(h, value);
    }
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    // An object that already has a window is left alone, so repeated exchanges do not subclass it
    // twice.
    if (control.m_hWnd)
        return;
    HWND h = pDX->PrepareCtrl(id);
    control.SubclassWindow(h);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int max_chars) {
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > max_chars)
            fail_with(pDX, with_args(ui::afx::prompt_max_chars, max_chars));
        return;
    }
    // When loading, the control itself is held to the limit.
    HWND h = pDX->m_hWndLastControl;
    if (!h)
        return;
    if (win::class_name(h) == std::u16string(WC_COMBOBOX))
        SendMessage(h, CB_LIMITTEXT, static_cast<WPARAM>(max_chars), 0);
    else
        SendMessage(h, EM_LIMITTEXT, static_cast<WPARAM>(max_chars), 0);
}

// The DDX call before this has already stored the value, so a refused number is in the caller's
// variable when the exception leaves.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int min_value, int max_value) {
    if (pDX->m_bSaveAndValidate && (value < min_value || value > max_value))
        fail_with(pDX, with_args(ui::afx::prompt_int_range, min_value, max_value));
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT min_value, UINT max_value) {
    if (pDX->m_bSaveAndValidate && (value < min_value || value > max_value))
        fail_with(pDX, with_args(ui::afx::prompt_int_range, min_value, max_value));
}
