// The library's exports: each switches to this module's state and hands the call to the application
// object or the dispatch.
#include "morvex.h"

#include "fenrix.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup_module/setup_dispatch.h"
#include "ui/afx/module_state.h"

// A null folder becomes an empty string first, because building a std::u16string from a null
// pointer is undefined. The state switch lasts until the function returns.
MORVEX_API bool stpOpen(const WCHAR* folder, int companyCode, int languageCode, HWND notifyWindow) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return theSetupApp().Open(folder != nullptr ? std::u16string(folder) : std::u16string(), companyCode,
                              languageCode, notifyWindow);
}

// Ends only the running dialog; the settings in the application object stay as they are.
MORVEX_API void stpClose() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CloseCurrentDialog();
}

MORVEX_API void stpSetCompanyCode(int companyCode) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    theSetupApp().companyCode = companyCode;
}

MORVEX_API bool stpSetLanguageCode(int languageCode) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return theSetupApp().SetLanguageCode(languageCode);
}

MORVEX_API void stpSetProtocolVersion(int version) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    theSetupApp().protocolVersion = version;
}

// Null while no dialog runs, as the dispatch clears the pointer once DoModal returns. While Setup
// Select is up, that is the window answered.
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

// The switch has to come before the worker, which builds its dialogs under the module state then
// in force; the state object restores the former one on return.
#define MORVEX_SHOW(name, worker)                                                                            \
    MORVEX_API int name(BYTE* record, int model, int version, const char* fwText, INT_PTR pictureSource) {   \
        AFX_MANAGE_STATE(AfxGetStaticModuleState());                                                         \
        return worker(record, model, version, fwText, pictureSource);                                        \
    }

// Some exports share a worker: the VKB and VKC names with equal digits open the same dialog, and
// both 0412 names go to the ZEL one.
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
    // One switch covers the whole sequence, since the dispatch calls the workers directly and not
    // through the exports above.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return ShowSetupOfRecorder(OutsideSetupSdk(), handle, password, pictureSource);
}
