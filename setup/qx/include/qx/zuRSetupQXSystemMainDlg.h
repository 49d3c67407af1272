#pragma once
// The QX "System Setup" main dialog: section buttons on the left, one page of the section shown at a
// time on the right, Apply (saves the edited pages, then checks the two mail addresses) and Cancel.
// The pages edit the caller's QX record in place.

#include "qx/qx_user_section.h"
#include "qx/zuRSetupQXSystemCameraColorDlg.h"
#include "qx/zuRSetupQXSystemCameraMotionSensorDlg.h"
#include "qx/zuRSetupQXSystemCameraPtzDlg.h"
#include "qx/zuRSetupQXSystemCameraTitleDlg.h"
#include "qx/zuRSetupQXSystemEventSensorAlarmInputDlg.h"
#include "qx/zuRSetupQXSystemEventSensorAlarmOutputDlg.h"
#include "qx/zuRSetupQXSystemEventSensorBuzzerOutDlg.h"
#include "qx/zuRSetupQXSystemEventSensorEmailNotificationDlg.h"
#include "qx/zuRSetupQXSystemEventSensorHDDEventDlg.h"
#include "qx/zuRSetupQXSystemIPCameraSetupDlg.h"
#include "qx/zuRSetupQXSystemNetworkDlg.h"
#include "qx/zuRSetupQXSystemSoundDlg.h"
#include "qx/zuRSetupQXSystemUserAuthorityDlg.h"
#include "qx/zuRSetupQXSystemUserLogoutDlg.h"
#include "qx/zuRSetupQXSystemUserManagementDlg.h"
#include "setup/firmware_flags.h"
#include "setup/setup_looks.h"

#include <array>
#include <span>

constexpr UINT IDD_QX_SYSTEM_MAIN = 692;

class zuRSetupQXSystemMainDlg : public CDialog {
public:
    enum class section { camera, sound, user, event, mail };

    // One page of the frame. The table lists the pages in creation order.
    struct page_entry {
        qx_system_page& (*page)(zuRSetupQXSystemMainDlg&);
        section sec;
        int sub_page;                 // 1-based place in its section
        int save_rank;                // Apply saves the pages by this rank
        bool saved_on_section_change; // every section change saves it first
        bool reloaded_on_entry;       // entering its section reloads it from the record
    };
    static std::span<const page_entry> pageTable();

    static constexpr int IDC_CAMERA_SECTION = 270;
    static constexpr int IDC_SOUND_SECTION = 272;
    static constexpr int IDC_USER_SECTION = 273;
    static constexpr int IDC_EVENT_SECTION = 6249;
    static constexpr int IDC_MAIL_SECTION = 6270;
    static constexpr int IDC_PAGE_AREA = 1005;
    static constexpr int IDC_MAIN_MENU = 62;

    zuRSetupQXSystemMainDlg();
    void setNotifyWindow(HWND notifyWindow) { m_notifyWnd = notifyWindow; }
    void setPictureSource(INT_PTR pictureSource) { m_pictureSource = pictureSource; }
    // The whole 101,232-byte QX record, edited in place.
    void setRecord(BYTE* record) { m_record = record; }
    // Copies the 256-byte firmware text and derives its flags.
    void setFirmwareVersion(const char* text);
    void setModel(int model) { m_model = model; }

    HWND notifyWindow() const { return m_notifyWnd; }
    INT_PTR pictureSource() const { return m_pictureSource; }
    BYTE* record() const { return m_record; }
    int model() const { return m_model; }
    const char* firmwareText() const { return m_firmwareText; }
    const firmware_flags& flags() const { return m_flags; }
    section currentSection() const { return m_section; }
    const CShadeButtonST& sectionButton(section s) const { return m_sectionButtons[static_cast<int>(s)]; }

    // In creation order.
    zuRSetupQXSystemCameraTitleDlg m_titlePage;
    zuRSetupQXSystemCameraColorDlg m_colorPage;
    zuRSetupQXSystemCameraPtzDlg m_ptzPage;
    zuRSetupQXSystemCameraMotionSensorDlg m_motionPage;
    zuRSetupQXSystemSoundDlg m_soundPage;
    zuRSetupQXSystemUserManagementDlg m_userListPage;
    zuRSetupQXSystemUserAuthorityDlg m_rightsPage;
    zuRSetupQXSystemUserLogoutDlg m_logoutPage;
    zuRSetupQXSystemEventSensorHDDEventDlg m_hddPage;
    zuRSetupQXSystemEventSensorAlarmInputDlg m_alarmInputPage;
    zuRSetupQXSystemEventSensorAlarmOutputDlg m_alarmOutputPage;
    zuRSetupQXSystemEventSensorBuzzerOutDlg m_buzzerPage;
    zuRSetupQXSystemEventSensorEmailNotificationDlg m_emailPage;
    zuRSetupQXSystemNetworkDlg m_networkPage;
    zuRSetupQXSystemIPCameraSetupDlg m_ipCameraPage;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    afx_msg void OnCameraSection() { changeSection(section::camera); }
    afx_msg void OnSoundSection() { changeSection(section::sound); }
    afx_msg void OnUserSection() { changeSection(section::user); }
    afx_msg void OnEventSection() { changeSection(section::event); }
    afx_msg void OnMailSection() { changeSection(section::mail); }
    afx_msg void OnApply();
    afx_msg LRESULT OnShowCameraPage(WPARAM wp, LPARAM) { return showSubPage(section::camera, wp); }
    afx_msg LRESULT OnShowSoundPage(WPARAM wp, LPARAM) { return showSubPage(section::sound, wp); }
    afx_msg LRESULT OnShowUserPage(WPARAM wp, LPARAM) { return showSubPage(section::user, wp); }
    afx_msg LRESULT OnShowEventPage(WPARAM wp, LPARAM) { return showSubPage(section::event, wp); }
    afx_msg LRESULT OnShowMailPage(WPARAM wp, LPARAM) { return showSubPage(section::mail, wp); }

private:
    void createPages();
    void hideAllPages();
    void changeSection(section s);
    LRESULT showSubPage(section s, WPARAM sub);

    HWND m_notifyWnd = nullptr;
    INT_PTR m_pictureSource = 0;
    BYTE* m_record = nullptr;
    int m_model = 0;
    char m_firmwareText[FIRMWARE_TEXT_SIZE] = {};
    firmware_flags m_flags;
    section m_section = section::camera;
    CStatic m_pageArea;
    std::array<CShadeButtonST, 5> m_sectionButtons;
    CButtonST m_applyButton;
    CButtonST m_cancelButton;

    DECLARE_MESSAGE_MAP()
};
