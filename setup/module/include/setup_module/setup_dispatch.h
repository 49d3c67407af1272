#pragma once
// The work behind the show exports: which family dialog a call opens, what it is handed, and the
// fetch, show and store sequence for a connected recorder. The exports switch to the library's
// module state and call these.

#include "win/windef.h"

#include <cstddef>

class CWnd;

int ShowSetupQX(BYTE* record, int model, int version, const char* fwText, INT_PTR pictureSource);
int ShowSetupVKA1648(BYTE* record, int model, int version, const char* fwText, INT_PTR pictureSource);
int ShowSetupVKD(BYTE* record, int model, int version, const char* fwText, INT_PTR pictureSource);
int ShowSetupVKB16(BYTE* record, int model, int version, const char* fwText, INT_PTR pictureSource);
int ShowSetupVKB8(BYTE* record, int model, int version, const char* fwText, INT_PTR pictureSource);
int ShowSetupZEL4(BYTE* record, int model, int version, const char* fwText, INT_PTR pictureSource);

// Ends the dialog shown now as cancelled; modal dialogs it holds open end first, innermost first.
void CloseCurrentDialog();
CWnd* CurrentDialog();

// The SDK calls the fetch, show and store sequence makes; the library passes the outside SDK's.
enum class setup_family { zel4, vkb16, vkb8, vka16, vkd, qx };
struct setup_sdk {
    int (*getDvrVersion)(int handle, int* model, int* version);
    int (*getFWVersion)(int handle, char* text256);
    int (*getSetup)(setup_family family, int handle, void* buffer, const char* password);
    int (*setSetup)(setup_family family, int handle, void* buffer, const char* password);
    int (*releaseSetup)(int handle);
};
const setup_sdk& OutsideSetupSdk();

// Fetches the record of the recorder's family, shows its dialog, stores the record only when both the
// fetch and the dialog answered 0, always releases the SDK's setup state; answers the last SDK result.
int ShowSetupOfRecorder(const setup_sdk& sdk, int handle, const char* password, INT_PTR pictureSource);

// The buffer a model's record is fetched into, and how far into it the record starts; false for a
// model without a setup dialog.
struct setup_buffer_layout {
    setup_family family;
    std::size_t size;
    std::size_t head;
};
bool SetupBufferOf(int model, setup_buffer_layout& out);
