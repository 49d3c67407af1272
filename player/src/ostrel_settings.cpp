/*
 * Holds the one settings object and fills it from the program folder.
 */
#include "ostrel_settings.h"

#include "config/config_file.h"

ostrel_settings& ostrel_program() {
    static ostrel_settings settings;
    return settings;
}

bool ostrel_settings::load(const std::string& program_folder) {
    folder = program_folder;
    const config::config_file ini(folder + "config.ini");
    watermark_switch = static_cast<int>(ini.read_int("WATERMARK", "WATERMARK_ENABLE", 0));
    company_code = static_cast<int>(ini.read_int("OPTION", "COMPANY_CODE", 0));
    language_code = static_cast<int>(ini.read_int("OPTION", "LANGUAGE_CODE", 0));
    texts.clear();
    // Needs the language code read above; the cast keeps its low 16 bits, so 65537 would ask for
    // language 1.
    return lang::load_language_table(folder, static_cast<WORD>(language_code), texts);
}
