#pragma once
// The VKB "Remote Setup" main dialog for 8- and 16-channel records.

#include "setup/family_main_stand_in.h"

constexpr UINT IDD_VKB_MAIN = 271;

class zuRSetupVKBMainDlg : public family_main_stand_in {
public:
    zuRSetupVKBMainDlg();
    void setModel(int model);
    void setVersion(int version);
    void setNotifyWnd(HWND notifyWindow);
    void setPictureSource(INT_PTR pictureSource);
    // The dialog edits either a 16-channel or an 8-channel record (the other stays null).
    void setRecord16(BYTE* record16);
    void setRecord8(BYTE* record8);
    // Copies the 256-byte firmware text and derives F6 and F4.
    void setFirmwareText(const char* text);

private:
    BYTE* m_record16 = nullptr;
    BYTE* m_record8 = nullptr;
};
