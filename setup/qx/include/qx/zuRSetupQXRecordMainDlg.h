#pragma once
// The QX "Record Setup" main dialog: section buttons on the left, one of six pages on the right (the
// two IP pages exist but their buttons stay hidden). The pages edit the record block of the caller's
// QX record in place: schedule cells, strip saves and record-set results at once, the record
// operation values and the shown schedules once more at OK.

#include "qx/qx_panic_pages.h"
#include "qx/qx_schedule_pages.h"
#include "qx/zuRSetupQXRecordRecordOperationDlg.h"
#include "setup/setup_looks.h"

#include <array>

constexpr UINT IDD_QX_RECORD_MAIN = 359;

class zuRSetupQXRecordMainDlg : public CDialog {
public:
    static constexpr int IDC_PAGE_AREA = 1005;
    static constexpr int IDC_MAIN_MENU = 62;
    static constexpr int IDC_ANALOG_GROUP = 63;
    static constexpr int IDC_IP_GROUP = 64;
    // Section buttons, in page order: operation, continuous/motion, alarm, panic, IP continuous/motion,
    // IP panic.
    static constexpr int IDC_FIRST_SECTION = 6286;
    static constexpr int SECTIONS = 6;
    static constexpr int IDC_IP_MOTION_SECTION = 6290;
    static constexpr int IDC_IP_PANIC_SECTION = 6291;

    zuRSetupQXRecordMainDlg();
    void setNotifyWindow(HWND notifyWindow) { m_notifyWnd = notifyWindow; }
    void setPictureSource(INT_PTR pictureSource) { m_pictureSource = pictureSource; }
    // The record block (record + 33,256), the camera block (record + 5,336) and the whole record.
    void setRecord(BYTE* recordBlock, BYTE* cameraBlock, BYTE* record);
    void setModel(int model) { m_model = model; }

    HWND notifyWindow() const { return m_notifyWnd; }
    INT_PTR pictureSource() const { return m_pictureSource; }
    BYTE* recordBlock() const { return m_recordBlock; }
    BYTE* cameraBlock() const { return m_cameraBlock; }
    BYTE* record() const { return m_record; }
    int model() const { return m_model; }
    const CShadeButtonST& sectionButton(int i) const { return m_sectionButtons[static_cast<std::size_t>(i)]; }
    // The page of section i (0-based).
    qx_record_page& page(int i);

    zuRSetupQXRecordRecordOperationDlg m_operationPage;
    zuRSetupQXRecordContinuousMotionRecordingDlg m_motionPage;
    zuRSetupQXRecordAlarmRecordingDlg m_alarmPage;
    zuRSetupQXRecordPanicRecordingDlg m_panicPage;
    zuRSetupQXIPRecordContinuousMotionRecordingDlg m_ipMotionPage;
    zuRSetupQXIPRecordPanicRecordingDlg m_ipPanicPage;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;
    afx_msg void OnSection(UINT id);
    afx_msg LRESULT OnScheduleModeChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIPScheduleModeChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnClose();

private:
    void showSection(int i);

    std::array<CShadeButtonST, SECTIONS> m_sectionButtons;
    CStatic m_pageArea;
    BYTE* m_recordBlock = nullptr;
    BYTE* m_cameraBlock = nullptr;
    BYTE* m_record = nullptr;
    HWND m_notifyWnd = nullptr;
    INT_PTR m_pictureSource = 0;
    int m_model = 0;
    CButtonST m_okButton;
    CButtonST m_cancelButton;

    DECLARE_MESSAGE_MAP()
};
