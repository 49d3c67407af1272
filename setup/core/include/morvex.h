#pragma once
// Exported interface of the setup library: modal setup dialogs that edit a recorder's setup record
// in place, on the caller's user-interface thread. Show calls answer 0 (OK, or the QX and VKA calls'
// Setup Select ended without a choice: the record is unchanged), 1 (the dialog cancelled or closed) or 3
// (the library was not opened with stpOpen).

#include "win/windef.h"

#include <cstddef>

class CWnd;

// Posted to the window given to stpOpen when the operator asks for a firmware upgrade from a
// family's system page (wParam 1, lParam 0); the family dialog then ends as cancelled.
constexpr UINT WM_SETUP_FW_UPGRADE = 11049;
constexpr UINT WM_SETUP_OPEN_FW_UPGRADE = 11050;

// Show-call results.
constexpr int STP_OK = 0;
constexpr int STP_CANCEL = 1;
constexpr int STP_NOT_OPENED = 3;

// Setup record sizes: the QX and VKA records are whole; the others follow a 12-byte SDK head.
constexpr std::size_t STP_RECORD_QX = 101232;
constexpr std::size_t STP_RECORD_VKA = 972608;
constexpr std::size_t STP_RECORD_VKD = 56204;
constexpr std::size_t STP_RECORD_VKB16 = 43452;
constexpr std::size_t STP_RECORD_VKB8 = 22844;
constexpr std::size_t STP_RECORD_ZEL4 = 12300;
constexpr std::size_t STP_SDK_HEAD = 12;
constexpr std::size_t STP_FIRMWARE_TEXT = 256;

#define MORVEX_API extern "C" __attribute__((visibility("default")))

// folder: where the language files lie; notifyWindow receives the firmware-upgrade messages.
MORVEX_API bool stpOpen(const WCHAR* folder, int companyCode, int languageCode, HWND notifyWindow);
MORVEX_API void stpClose();
MORVEX_API void stpSetCompanyCode(int companyCode);
MORVEX_API bool stpSetLanguageCode(int languageCode);
MORVEX_API void stpSetProtocolVersion(int version);
// The dialog shown now (Setup Select, then the family dialog), null when none.
MORVEX_API CWnd* getWnd();
MORVEX_API int toChannel(int model);
MORVEX_API bool compareModel(int model, int family);

// record: the family's record; version: the recorder's setup version word; fwText: 256 bytes;
// pictureSource: the caller's picture source (a zuDrawInterface*, zuDrawInterface.h) for the motion-area
// editors.
MORVEX_API int stpShowSetupQX(BYTE* record, int model, int version, const char* fwText,
                              INT_PTR pictureSource);
MORVEX_API int stpShowSetupVKA1648(BYTE* record, int model, int version, const char* fwText,
                                   INT_PTR pictureSource);
MORVEX_API int stpShowSetupVKD(BYTE* record, int model, int version, const char* fwText,
                               INT_PTR pictureSource);
MORVEX_API int stpShowSetupVKB1612(BYTE* record, int model, int version, const char* fwText,
                                   INT_PTR pictureSource);
MORVEX_API int stpShowSetupVKC1612(BYTE* record, int model, int version, const char* fwText,
                                   INT_PTR pictureSource);
MORVEX_API int stpShowSetupVKB0812(BYTE* record, int model, int version, const char* fwText,
                                   INT_PTR pictureSource);
MORVEX_API int stpShowSetupVKC0812(BYTE* record, int model, int version, const char* fwText,
                                   INT_PTR pictureSource);
MORVEX_API int stpShowSetupVKB0412(BYTE* record, int model, int version, const char* fwText,
                                   INT_PTR pictureSource);
MORVEX_API int stpShowSetupVKC0412(BYTE* record, int model, int version, const char* fwText,
                                   INT_PTR pictureSource);
// Fetches the record of a connected MPEG-4 recorder, shows its family's dialog and stores the record
// when the operator confirmed; answers the last SDK result.
MORVEX_API int stpShowSetup(int handle, const char* password, INT_PTR pictureSource);
