#include "setup/CzuRemoteSetupApp.h"

#include "com/host.h"
#include "grid/grid_ids.h"
#include "win/strconv.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

// Constructed when the library is loaded, so it is this module's application object.
CzuRemoteSetupApp theApp;

// The language code that reads English.
constexpr WORD english_code = 2;

} // namespace

CzuRemoteSetupApp& theSetupApp() {
    return theApp;
}

CzuRemoteSetupApp::CzuRemoteSetupApp() = default;

CzuRemoteSetupApp::~CzuRemoteSetupApp() = default;

bool CzuRemoteSetupApp::LoadLanguageTable(const std::u16string& folder, int /*companyCode*/, int languageCode,
                                          lang::language_table& table) {
    lang::load_options options;
    options.max_line_bytes = 2047;
    const auto code = static_cast<WORD>(languageCode);
    // The setup library's own file comes before the shared one of the same language: the viewer
    // gives some ids other meanings (20201 is a log line there, a dialog caption here), and the first
    // text of an id wins. A folder without the chosen language's file reads English, after every
    // file of the chosen language, so the language a person chose wins wherever it is.
    const std::string shared = win::u16_to_utf8(folder);
    std::vector<std::string> folders;
    if (!shared.empty())
        folders.push_back((std::filesystem::path(shared) / own_language_subfolder).string());
    folders.push_back(shared);
    const auto english = [&](const std::string& f) {
        return lang::language_file_path(f, code, options) ==
               lang::language_file_path(f, english_code, options);
    };
    std::stable_partition(folders.begin(), folders.end(), [&](const std::string& f) { return !english(f); });
    bool loaded = false;
    for (const std::string& f : folders)
        loaded = lang::load_language_table(f, code, table, options) || loaded;
    return loaded;
}

bool CzuRemoteSetupApp::Open(const std::u16string& languageFolder, int company, int language, HWND notify) {
    currentDialog = nullptr;
    notifyWindow = notify;
    companyCode = company;
    languageCode = language;
    folder = languageFolder;
    opened = true;
    // The pages' templates place the grid control; its window class must exist before they open.
    com::register_control_class(grid::CLSID_grid);
    texts.clear();
    return LoadLanguageTable(folder, companyCode, languageCode, texts);
}

bool CzuRemoteSetupApp::SetLanguageCode(int language) {
    languageCode = language;
    texts.clear();
    return LoadLanguageTable(folder, companyCode, languageCode, texts);
}

CString CzuRemoteSetupApp::GetText(int id) {
    return CString(texts.text(id));
}

CString CzuRemoteSetupApp::FormatText(int id, int value) {
    return CString(lang::format_text(texts.text(id), {value}));
}

CString CzuRemoteSetupApp::FormatText(int id, const char16_t* value) {
    return CString(lang::format_text(texts.text(id), {value}));
}
