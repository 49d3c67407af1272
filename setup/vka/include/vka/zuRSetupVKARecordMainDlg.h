#pragma once
// The VKA "Record Setup" main dialog, opened only for an account with the record right.

#include "setup/family_main_stand_in.h"

constexpr UINT IDD_VKA_RECORD_MAIN = 310;

class zuRSetupVKARecordMainDlg : public family_main_stand_in {
public:
    zuRSetupVKARecordMainDlg();
    void setNotifyWindow(HWND notifyWindow);
    void setPictureSource(INT_PTR pictureSource);
    // Copies the 256-byte firmware text and derives F6, F4 and the F7 level.
    void setFirmwareVersion(const char* text);
    // The record block (VKA record + 50,184), edited in place.
    void setRecord(BYTE* recordBlock);
    void setModel(int model);
    void setVersion(int version);

private:
    BYTE* m_recordBlock = nullptr;
};
