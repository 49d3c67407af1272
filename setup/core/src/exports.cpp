// The library's exports: each switches to this module's state and hands the call to the application
// object or the dispatch.
#include "morvex.h"

#include "fenrix.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/setup_dispatch.h"
#include "ui/afx/module_state.h"

#include <cstring>

namespace {

// Clears the table first, so texts of the former language cannot remain beside the new ones. The
// folder and both codes must already be set, since the load reads them from the application
// object.
bool reload_texts(CzuRemoteSetupApp& app) {
    app.texts.clear();
    return CzuRemoteSetupApp::LoadLanguageTable(app.folder, app.companyCode, app.languageCode, app.texts);
}

} // namespace

// Stores the session's settings and then loads the texts. The result reports the text load alone:
// opened is already true when that load fails.
MORVEX_API bool stpOpen(const WCHAR* folder, int companyCode, int languageCode, HWND notifyWindow) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CzuRemoteSetupApp& app = theSetupApp();
    app.currentDialog = nullptr;
    app.notifyWindow = notifyWindow;
    app.companyCode = companyCode;
    app.languageCode = languageCode;
    // A null folder becomes an empty one, because building a string from a null pointer is
    // undefined.
    app.folder = folder != nullptr ? std::u16string(folder) : std::u16string();
    app.opened = true;
    return reload_texts(app);
}

MORVEX_API void stpClose() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CloseCurrentDialog();
}

// Loads no texts by itself. To get the texts for a new company code, call stpSetLanguageCode
// afterwards, which reloads with both codes.
MORVEX_API void stpSetCompanyCode(int companyCode) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    theSetupApp().companyCode = companyCode;
}

MORVEX_API bool stpSetLanguageCode(int languageCode) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CzuRemoteSetupApp& app = theSetupApp();
    app.languageCode = languageCode;
    return reload_texts(app);
}

MORVEX_API void stpSetProtocolVersion(int version) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    theSetupApp().protocolVersion = version;
}

MORVEX_API CWnd* getWnd() {
    return CurrentDialog();
}

MORVEX_API int toChannel(int model) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return dvrToChannel(model);
}

MORVEX_API bool compareModel(int model, int family) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return dvrCompareModel(model, family) != 0;
}

// Gives these exports one common signature and varies only the worker. The state switch is a
// scoped object, so it lasts through the worker's call and is undone on return.
#define MORVEX_SHOW(name, worker)                                                                            \
    MORVEX_API int name(BYTE* record, int model, int version, const char* fwText, INT_PTR pictureSource) {    \
        AFX_MANAGE_STATE(AfxGetStaticModuleState());                                                         \
        return worker(record, model, version, fwText, pictureSource);                                        \
    }

// Some exports share a worker: the VKB and VKC names of the same size lead to the same function.
MORVEX_SHOW(stpShowSetupQX, ShowSetupQX)
MORVEX_SHOW(stpShowSetupVKA1648, ShowSetupVKA1648)
MORVEX_SHOW(stpShowSetupVKD, ShowSetupVKD)
MORVEX_SHOW(stpShowSetupVKB1612, ShowSetupVKB16)
MORVEX_SHOW(stpShowSetupVKC1612, ShowSetupVKB16)
MORVEX_SHOW(stpShowSetupVKB0812, ShowSetupVKB8)
MORVEX_SHOW(stpShowSetupVKC0812, ShowSetupVKB8)
MORVEX_SHOW(stpShowSetupVKB0412, ShowSetupZEL4)
MORVEX_SHOW(stpShowSetupVKC0412, ShowSetupZEL4)

MORVEX_API int stpShowSetup(int handle, const char* password, INT_PTR pictureSource) {
    // Takes a handle and a password instead of a record and a model, and passes the outside SDK
    // interface along for the worker to use.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return ShowSetupOfRecorder(OutsideSetupSdk(), handle, password, pictureSource);
}
