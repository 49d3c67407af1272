#pragma once
// The player's program-wide values: set once at start from config.ini and the language file, read
// by the main window and its dialogs.
#include "lang/language_table.h"

#include <string>

struct ostrel_settings {
    std::string folder; // the program folder, ending with a separator
    int watermark_switch = 0;
    int company_code = 0;
    int language_code = 0;
    lang::language_table texts;
    int interlace = 0; // the Display Setup choice

    // Reads WATERMARK_ENABLE, COMPANY_CODE and LANGUAGE_CODE from the folder's config.ini (defaults
    // when it is missing) and loads the language table; false when no language file was found.
    bool load(const std::string& program_folder);
    std::u16string text(lang::text_id id) const { return texts.text(id); }
};

ostrel_settings& ostrel_program();
