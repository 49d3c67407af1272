/*
 * Fills dialog combo boxes, writes their selections back into fields or records, checks typed text
 * against character sets, and gives dialogs small services such as fonts, clamping and closing
 * nested modals. The fill functions end by selecting row 0, and the store functions read the
 * selection back through one template, so the row order given at filling decides what a selected
 * index means. The text checks all run through one matcher and differ in the character set they
 * pass.
 */
#include "setup/control_helpers.h"

#include "ui/dialog.h"

#include "win/strconv.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A null parent gives CB_ERR (-1), the same answer a combo box gives when nothing is selected, so
// callers need one test for both.
LRESULT send_to(CWnd* parent, int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
    return parent != nullptr ? ::SendDlgItemMessage(parent->m_hWnd, id, msg, wp, lp) : CB_ERR;
}

void add_text(CWnd* parent, int id, std::string_view bytes) {
    // The converted text must stay alive during the send; SendDlgItemMessage returns after the
    // combo box has handled the string, so a local is enough.
    const std::u16string text = win::peer_text_to_u16(bytes);
    send_to(parent, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void select_first(CWnd* parent, int id) {
    send_to(parent, id, CB_SETCURSEL, 0);
}

int selection_of(CWnd* parent, int id) {
    return static_cast<int>(send_to(parent, id, CB_GETCURSEL));
}

// The characters a check allows beside its letters and digits.
enum class letters { none, upper, any };
struct char_set {
    letters alpha;
    bool digits;
    std::string_view extra;
};

constexpr char_set HOST_SET{letters::any, true, "()*#$&./_:- @"};
constexpr char_set NAME_SETS[] = {
    {letters::any, true, "_.-@"},
    {letters::upper, true, ""},
    {letters::any, true, "_ "},
};
// The sets are searched character by character, so the '-' between '%' and '&' is a plain hyphen
// and not a range.
constexpr char_set NAME_SET_OTHER{letters::any, true, "_. !#$%-&*()@"};
constexpr char_set PRINTABLE_SET{letters::any, true, " !\"#$%&'()*,-./:;?\\^_|~@"};

bool allowed(const char_set& set, char c) {
    if (c >= '0' && c <= '9')
        return set.digits;
    if (c >= 'A' && c <= 'Z')
        return set.alpha != letters::none;
    if (c >= 'a' && c <= 'z')
        return set.alpha == letters::any;
    return c != 0 && set.extra.find(c) != std::string_view::npos;
}

// The text as the ANSI code page gives it; every byte of a non-ASCII character is above 127.
bool matches(const char_set& set, std::u16string_view text) {
    // Empty text is refused here because all_of returns true for an empty range.
    if (text.empty())
        return false;
    const std::string bytes = win::u16_to_utf8(text);
    return std::all_of(bytes.begin(), bytes.end(),
                       [&](char c) { return static_cast<unsigned char>(c) < 0x80 && allowed(set, c); });
}

// Leaves the field untouched and returns false when nothing is selected. Without a mapping
// function the row index itself is stored; with one, the function gets the kind first and the
// index second.
template <class Field>
bool store_selection(CWnd* parent, int id, Field& field, int (*indexToValue)(int, int), int kind) {
    const int selection = selection_of(parent, id);
    if (selection < 0)
        return false;
    field = static_cast<Field>(indexToValue != nullptr ? indexToValue(kind, selection) : selection);
    return true;
}

} // namespace

void FillComboFromStrings(CWnd* parent, int id, std::vector<CString> texts) {
    send_to(parent, id, WM_CLEAR);
    for (const CString& t : texts)
        send_to(parent, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.GetString()));
    select_first(parent, id);
}

// An entry may fill all 30 bytes without a terminator, so its length is bounded by the array size.
// A null table adds no rows.
void FillComboFromTable30(CWnd* parent, int id, const char (*table)[30], int count) {
    for (int i = 0; table != nullptr && i < count; ++i)
        add_text(parent, id, std::string_view(table[i], strnlen(table[i], sizeof(table[i]))));
    select_first(parent, id);
}

void FillComboFromPtrList(CWnd* parent, int id, const char* const* texts, int count) {
    // A null pointer still adds a row, with empty text, so the rows after it keep the same index
    // as in the array.
    for (int i = 0; texts != nullptr && i < count; ++i)
        add_text(parent, id, texts[i] != nullptr ? std::string_view(texts[i]) : std::string_view());
    select_first(parent, id);
}

void FillComboFromPtrListZEL(CWnd* parent, int id, const char* const* texts, int count) {
    FillComboFromPtrList(parent, id, texts, count);
}

bool StoreComboSelection(CWnd* parent, int id, std::uint8_t& field, int (*indexToValue)(int, int), int kind) {
    return store_selection(parent, id, field, indexToValue, kind);
}

bool StoreComboSelection(CWnd* parent, int id, std::int32_t& field, int (*indexToValue)(int, int), int kind) {
    return store_selection(parent, id, field, indexToValue, kind);
}

bool StoreComboSelection(CWnd* parent, int id, std::uint8_t& field) {
    return store_selection(parent, id, field, nullptr, 0);
}

bool StoreComboSelection(CWnd* parent, int id, setup::record_view record, std::size_t offset,
                         int (*indexToValue)(int, int), int kind) {
    std::uint8_t value = 0;
    // The range is tested before the combo box is read, so the mapping function is not called for
    // a field that lies outside the record.
    if (!record.contains(offset, 1) || !store_selection(parent, id, value, indexToValue, kind))
        return false;
    return record.set_u8(offset, value);
}

bool StoreComboSelection32(CWnd* parent, int id, setup::record_view record, std::size_t offset,
                           int (*indexToValue)(int, int), int kind) {
    std::int32_t value = 0;
    if (!record.contains(offset, 4) || !store_selection(parent, id, value, indexToValue, kind))
        return false;
    return record.set_le32(offset, static_cast<std::uint32_t>(value));
}

void EndModalsAbove(CWnd* dialog) {
    if (dialog == nullptr || !::IsWindow(dialog->m_hWnd))
        return;
    // A message box ends first, so the dialog loop under it can end.
    ui::end_message_boxes();
    // The handles run from the outermost to the innermost dialog. With A, B, C on the stack and A
    // given, C is ended first, then B, and A stays open; if A is the innermost, the loop ends
    // nothing.
    const std::vector<HWND> stack = ui::modal_stack();
    auto it = std::find(stack.begin(), stack.end(), dialog->m_hWnd);
    if (it == stack.end())
        return;
    for (auto inner = stack.rbegin(); inner.base() != it + 1; ++inner)
        ::EndDialog(*inner, IDCANCEL);
}

BOOL CreateDialogFont(CFont* font, int height) {
    if (font == nullptr)
        return FALSE;
    // The zeroed structure also supplies the terminator after the 20 copied characters of the face
    // name.
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfCharSet = DEFAULT_CHARSET;
    const std::u16string_view face = u"Microsoft Sans Serif";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return font->CreateFontIndirect(&lf);
}

// The upper bound is tested last, so it wins if min is greater than max: 1 with bounds 5 and 3
// becomes 5, then 3.
void ClampInt(int* value, int min, int max) {
    if (value == nullptr)
        return;
    if (*value < min)
        *value = min;
    if (*value > max)
        *value = max;
}

void ClampIntZEL(int* value, int min, int max) {
    ClampInt(value, min, max);
}

void FormatText32(char* buffer32, std::string_view format, std::initializer_list<lang::format_arg> args) {
    constexpr std::size_t size = 32;
    if (buffer32 == nullptr)
        return;
    std::string text = win::u16_to_utf8(lang::format_text(win::utf8_to_u16(format), args));
    // At most 31 bytes are kept, leaving room for a terminator. If a three-byte character starts
    // at byte 30, byte 31 is a continuation byte, so n steps back to 30 and the whole character is
    // dropped.
    std::size_t n = std::min(text.size(), size - 1);
    // A character is never cut in two.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer32, text.data(), n);
    // Clears the rest of the 32 bytes, so the caller's buffer must really be that long and no old
    // text remains in it.
    std::memset(buffer32 + n, 0, size - n);
}

bool IsValidHostText(std::u16string_view text) {
    return matches(HOST_SET, text);
}

// Modes 0 to 2 pick a row of the table; other values, negative ones included, use the fallback
// set. For example, "cam-1" passes mode 0, but fails mode 1 for its lowercase letters and mode 2
// for its hyphen.
bool IsValidNameText(std::u16string_view text, int mode) {
    const char_set& set =
        mode >= 0 && mode < static_cast<int>(std::size(NAME_SETS)) ? NAME_SETS[mode] : NAME_SET_OTHER;
    return matches(set, text);
}

bool IsValidPrintableText(std::u16string_view text) {
    return matches(PRINTABLE_SET, text);
}

CRect ChildRect(CWnd* dialog, int id) {
    CRect rc;
    if (CWnd* child = dialog->GetDlgItem(id)) {
        // GetWindowRect answers in screen coordinates, so the result is converted to the dialog's
        // client area, where child windows are placed.
        child->GetWindowRect(&rc);
        dialog->ScreenToClient(&rc);
    }
    return rc;
}
