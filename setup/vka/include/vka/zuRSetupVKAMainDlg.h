#pragma once
// The VKA "System Setup" main dialog.

#include "setup/family_main_stand_in.h"

constexpr UINT IDD_VKA_MAIN = 102;

class zuRSetupVKAMainDlg : public family_main_stand_in {
public:
    zuRSetupVKAMainDlg();
    void setNotifyWindow(HWND notifyWindow);
    void setPictureSource(INT_PTR pictureSource);
    // The whole 972,608-byte VKA record, edited in place.
    void setRecord(BYTE* record);
    // Copies the 256-byte firmware text and derives F6, F4 and the F7 level.
    void setFirmwareVersion(const char* text);
    // 10 = 16 channels, 11 = 8 channels.
    void setModel(int model);
    void setVersion(int version);

private:
    BYTE* m_record = nullptr;
};
