#include "setup/CzuRemoteSetupApp.h"

#include "com/host.h"
#include "grid/grid_ids.h"
#include "win/strconv.h"

#include <filesystem>

namespace {

// Constructed when the library is loaded, so it is this module's application object.
CzuRemoteSetupApp theApp;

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
    // The setup library's own file is read first: the viewer gives some ids other meanings (20201 is
    // a log line there, a dialog caption here), and the first text of an id wins.
    const std::string shared = win::u16_to_utf8(folder);
    const std::string own = (std::filesystem::path(shared) / own_language_subfolder).string();
    const bool own_loaded = !shared.empty() &&
                            lang::load_language_table(own, static_cast<WORD>(languageCode), table, options);
    const bool shared_loaded =
        lang::load_language_table(shared, static_cast<WORD>(languageCode), table, options);
    return own_loaded || shared_loaded;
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
