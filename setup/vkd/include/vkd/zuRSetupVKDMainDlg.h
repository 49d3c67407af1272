#pragma once
// The VKD "Remote Setup" main dialog.

#include "setup/family_main_stand_in.h"

constexpr UINT IDD_VKD_MAIN = 338;

class zuRSetupVKDMainDlg : public family_main_stand_in {
public:
    zuRSetupVKDMainDlg();
    void setModel(int model);
    void setVersion(int version);
    void setNotifyWnd(HWND notifyWindow);
    void setPictureSource(INT_PTR pictureSource);
    // The record behind the SDK's 12-byte head, edited in place.
    void setRecord(BYTE* record);
    // Copies the 256-byte firmware text and derives F6 and F4.
    void setFirmwareText(const char* text);

private:
    BYTE* m_record = nullptr;
};
