#pragma once
// Helpers every setup page shares: filling combo boxes, reading a selection into a record, the
// dialog font, clamping edited numbers, writing a 32-byte text field and checking typed text.

#include "lang/text_format.h"
#include "setup/record_view.h"
#include "ui/afx.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

// WM_CLEAR (which leaves a drop-down list's items), then every text in order; selects item 0.
void FillComboFromStrings(CWnd* parent, int id, std::vector<CString> texts);
// Appends `count` entries of 30 bytes each (an entry without a zero ends at its 30th byte).
void FillComboFromTable30(CWnd* parent, int id, const char (*table)[30], int count);
// Appends `count` zero-terminated texts; selects item 0 (none with count 0).
void FillComboFromPtrList(CWnd* parent, int id, const char* const* texts, int count);
void FillComboFromPtrListZEL(CWnd* parent, int id, const char* const* texts, int count);

// Writes the value of a combo box's selection into a record field. With no selection (-1) nothing is
// written and the field keeps what it holds; answers whether it wrote.
bool StoreComboSelection(CWnd* parent, int id, std::uint8_t& field, int (*indexToValue)(int kind, int index),
                         int kind);
bool StoreComboSelection(CWnd* parent, int id, std::int32_t& field, int (*indexToValue)(int kind, int index),
                         int kind);
// The same with the selection's index as the value.
bool StoreComboSelection(CWnd* parent, int id, std::uint8_t& field);
// The same into a record's byte at `offset`, or its little-endian 32-bit value (StoreComboSelection32).
bool StoreComboSelection(CWnd* parent, int id, setup::record_view record, std::size_t offset,
                         int (*indexToValue)(int kind, int index) = nullptr, int kind = 0);
bool StoreComboSelection32(CWnd* parent, int id, setup::record_view record, std::size_t offset,
                           int (*indexToValue)(int kind, int index) = nullptr, int kind = 0);

// A child control's window rectangle in its dialog's client coordinates (the placeholders of a
// template that say where a page puts a window it makes itself).
CRect ChildRect(CWnd* dialog, int id);

// Ends every message box and every modal dialog above `dialog`, innermost first, as Cancel: what a
// frame does before it ends itself on WM_CLOSE, and what closing the library's current dialog does.
void EndModalsAbove(CWnd* dialog);

// The font of the setup pages: "Microsoft Sans Serif", default character set, this height.
BOOL CreateDialogFont(CFont* font, int height);

// Raises the value to `min`, then lowers it to `max` (with min > max the result is max).
void ClampInt(int* value, int min, int max);
void ClampIntZEL(int* value, int min, int max);

// Formats into a record's 32-byte text field, cut at a character boundary and always terminated.
// Only integer and text arguments are substituted; any other '%' shows as it stands.
void FormatText32(char* buffer32, std::string_view format, std::initializer_list<lang::format_arg> args = {});

// Typed-text checks: non-empty, ASCII only, every character from the check's set.
bool IsValidHostText(std::u16string_view text);
// Mode 0 letters, digits, _ . - @; 1 upper-case letters and digits; 2 letters, digits, _ and space;
// any other mode letters, digits and _ . space ! # $ % - & * ( ) @.
bool IsValidNameText(std::u16string_view text, int mode);
bool IsValidPrintableText(std::u16string_view text);
