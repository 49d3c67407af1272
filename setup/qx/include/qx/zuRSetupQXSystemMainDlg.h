#pragma once
// The QX "System Setup" main dialog.

#include "setup/family_main_stand_in.h"

constexpr UINT IDD_QX_SYSTEM_MAIN = 692;

class zuRSetupQXSystemMainDlg : public family_main_stand_in {
public:
    zuRSetupQXSystemMainDlg();
    void setNotifyWindow(HWND notifyWindow);
    void setPictureSource(INT_PTR pictureSource);
    // The whole 101,232-byte QX record, edited in place.
    void setRecord(BYTE* record);
    // Copies the 256-byte firmware text and derives F6, F4 and F7.
    void setFirmwareVersion(const char* text);
    void setModel(int model);

private:
    BYTE* m_record = nullptr;
};
