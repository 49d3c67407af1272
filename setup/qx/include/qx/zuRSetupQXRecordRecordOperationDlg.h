#pragma once
// Section 1 of the QX record frame: the schedule mode (one schedule for every day, or one per day),
// the pre-event and the post-event recording times. The values are written at the frame's OK; a
// change of the schedule mode is told to the frame at once, so that the schedule pages follow it.

#include "qx/qx_record_page.h"

constexpr UINT IDD_QX_RECORD_OPERATION = 364;

class zuRSetupQXRecordRecordOperationDlg : public qx_record_page {
public:
    static constexpr int IDC_ANALOG_GROUP = 6293;
    static constexpr int IDC_MODE_LABEL = 644;
    static constexpr int IDC_MODE = 356;
    static constexpr int IDC_PRE_LABEL = 406;
    static constexpr int IDC_PRE = 455;
    static constexpr int IDC_POST_LABEL = 407;
    static constexpr int IDC_POST = 226;
    static constexpr int IDC_IP_GROUP = 6294;
    static constexpr int IDC_IP_MODE_LABEL = 645;
    static constexpr int IDC_IP_MODE = 357;
    static constexpr int IDC_IP_PRE_LABEL = 408;
    static constexpr int IDC_IP_PRE = 456;
    static constexpr int IDC_IP_POST_LABEL = 409;
    static constexpr int IDC_IP_POST = 227;

    zuRSetupQXRecordRecordOperationDlg();
    void setRecordBlock(BYTE* recordBlock) { setBlocks(recordBlock, nullptr, nullptr); }
    void setOwnerHandle(HWND owner) { setOwner(owner); }

    void LoadVal();
    void SaveVal();

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnModeChanged();
    afx_msg void OnIPModeChanged();

    DECLARE_MESSAGE_MAP()
};
