#pragma once
// Helpers the player window's files share (its construction, open, snapshot and print flows).
#include "ostrel_panel.h"

#include "lang/language_table.h"

#include <string>

namespace ostrel_panel_util {

std::string to_local(const std::u16string& s);
std::u16string after_last_separator(const std::u16string& path);
std::string current_folder();
// A box with one of the program's texts, captioned as what it is by its icon: a question, a piece of
// information, a warning or an error.
int message_box(HWND owner, lang::text_id text, UINT type);
// The same with words of its own, where the program has no text for what it says.
int message_box(HWND owner, const std::u16string& text, UINT type);

} // namespace ostrel_panel_util
