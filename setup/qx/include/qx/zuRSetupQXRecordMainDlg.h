#pragma once
// The QX "Record Setup" main dialog.

#include "setup/family_main_stand_in.h"

constexpr UINT IDD_QX_RECORD_MAIN = 359;

class zuRSetupQXRecordMainDlg : public family_main_stand_in {
public:
    zuRSetupQXRecordMainDlg();
    void setNotifyWindow(HWND notifyWindow);
    void setPictureSource(INT_PTR pictureSource);
    // The record block (record + 33,256), the camera block (record + 5,336) and the whole record.
    void setRecord(BYTE* recordBlock, BYTE* cameraBlock, BYTE* record);
    void setModel(int model);

private:
    BYTE* m_recordBlock = nullptr;
    BYTE* m_cameraBlock = nullptr;
    BYTE* m_record = nullptr;
};
