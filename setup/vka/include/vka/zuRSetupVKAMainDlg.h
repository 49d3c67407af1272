#pragma once
// The VKA "System Setup" frame: seven section buttons, each opened only by its rights byte of the
// record, and the pages of the sections, one shown at a time.

#include "CButtonST.h"
#include "CShadeButtonST.h"
#include "setup/firmware_flags.h"
#include "ui/afx.h"
#include "vka/vka_page.h"
#include "vka/zuRSetupVKACameraColorDlg.h"
#include "vka/zuRSetupVKACameraCoverDlg.h"
#include "vka/zuRSetupVKACameraPtzDlg.h"
#include "vka/zuRSetupVKACameraTitleDlg.h"
#include "vka/zuRSetupVKADisplayMainSetupDlg.h"
#include "vka/zuRSetupVKADisplayScreenDlg.h"
#include "vka/zuRSetupVKADisplaySpotDlg.h"
#include "vka/vka_event_pages.h"
#include "vka/zuRSetupVKAEventActionDlg.h"
#include "vka/zuRSetupVKAEventCustomDlg.h"
#include "vka/zuRSetupVKAUserCreationDlg.h"
#include "vka/zuRSetupVKAUserGroupDlg.h"
#include "vka/zuRSetupVKANetworkDlg.h"
#include "vka/zuRSetupVKASoundDlg.h"
#include "vka/zuRSetupVKAStorageDlg.h"

#include <array>

constexpr UINT IDD_VKA_MAIN = 102;

class zuRSetupVKAMainDlg : public CDialog {
public:
    // The page slots, in the order the frame constructs its pages.
    enum page_slot : int {
        camera_title,
        camera_color,
        camera_ptz,
        camera_cover,
        event_custom,
        event_motion,
        event_sensor,
        event_vloss,
        event_storage,
        event_action,
        display_screen,
        display_main,
        display_spot1,
        display_spot2,
        display_spot3,
        display_spot4,
        audio,
        user_group,
        user_creation,
        storage,
        network,
        page_slots
    };
    // The section buttons, in the order they are bound and the first permitted one opens.
    static constexpr int IDC_CAMERA = 270;
    static constexpr int IDC_EVENT = 271;
    static constexpr int IDC_DISPLAY = 274;
    static constexpr int IDC_AUDIO = 272;
    static constexpr int IDC_USER = 273;
    static constexpr int IDC_STORAGE = 6269;
    static constexpr int IDC_NETWORK = 6270;
    static constexpr int IDC_MAIN_MENU = 62;
    static constexpr int ICON_SECTION = 254;
    static constexpr int ICON_SECTION_SHOWN = 255;
    static constexpr int SECTIONS = 7;

    zuRSetupVKAMainDlg();
    ~zuRSetupVKAMainDlg() override;

    // The exports' setters, in the order they call them.
    void setNotifyWindow(HWND notifyWindow);
    void setPictureSource(INT_PTR pictureSource);
    // The whole 972,608-byte VKA record, edited in place.
    void setRecord(BYTE* record);
    // Copies the 256-byte firmware text.
    void setFirmwareVersion(const char* text);
    // 10 = 16 channels, 11 = 8 channels.
    void setModel(int model);
    // From 9 on, the storage and network sections are offered.
    void setVersion(int version);

    HWND notifyWindow() const { return m_notifyWnd; }
    INT_PTR pictureSource() const { return m_pictureSource; }
    BYTE* record() const { return m_record; }
    const char* firmwareText() const { return m_firmwareText; }
    int model() const { return m_model; }
    int version() const { return m_version; }
    // The page of a slot (null for a page this frame does not hold yet).
    vka_page* page(page_slot slot) const { return m_pages[slot]; }
    // The icon a section button shows (254, or 255 for the section shown).
    int sectionIcon(int buttonId) const;
    const CShadeButtonST* sectionButton(int buttonId) const;
    const CButtonST& okButton() const { return m_ok; }
    const CButtonST& cancelButton() const { return m_cancel; }

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    afx_msg LRESULT OnShowCameraPage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowEventPage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowUserPage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowDisplayPage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnApply();
    afx_msg void OnCameraSection();
    afx_msg void OnAlarmEventSection();
    afx_msg void OnAudioSection();
    afx_msg void OnDestroy();
    afx_msg void OnUserSection();
    afx_msg void OnDisplaySection();
    afx_msg void OnStorageSection();
    afx_msg void OnNetworkSection();
    afx_msg void OnClose();

private:
    void setTexts();
    void createPages();
    void hideAllPages();
    // The section handlers' common steps: the event actions stored, the rights byte tested, the
    // icons moved, every page hidden, the section's own preparation, its page shown.
    void openSection(int section);
    void refuseSection();
    void setSectionIcons(int shownSection);
    void show(page_slot slot);
    void hide(page_slot slot);
    void save(page_slot slot);
    void load(page_slot slot);
    bool permitted(int section) const;
    page_slot displayPage() const;

    // The pages, constructed in slot order; later sections add theirs.
    zuRSetupVKACameraTitleDlg m_cameraTitle;
    zuRSetupVKACameraColorDlg m_cameraColor;
    zuRSetupVKACameraPtzDlg m_cameraPtz;
    zuRSetupVKACameraCoverDlg m_cameraCover;
    zuRSetupVKADisplayScreenDlg m_displayScreen;
    zuRSetupVKADisplayMainSetupDlg m_displayMain;
    zuRSetupVKADisplaySpot1Dlg m_displaySpot1;
    zuRSetupVKADisplaySpot2Dlg m_displaySpot2;
    zuRSetupVKADisplaySpot3Dlg m_displaySpot3;
    zuRSetupVKADisplaySpot4Dlg m_displaySpot4;
    zuRSetupVKAEventCustomDlg m_eventCustom;
    zuRSetupVKAEventMotionDlg m_eventMotion;
    zuRSetupVKAEventSensorDlg m_eventSensor;
    zuRSetupVKAEventVlossDlg m_eventVloss;
    zuRSetupVKAEventStorageDlg m_eventStorage;
    zuRSetupVKAEventActionDlg m_eventAction;
    zuRSetupVKASoundDlg m_audio;
    zuRSetupVKAUserGroupDlg m_userGroup;
    zuRSetupVKAUserCreationDlg m_userCreation;
    zuRSetupVKAStorageDlg m_storage;
    zuRSetupVKANetworkDlg m_network;
    std::array<vka_page*, page_slots> m_pages{};

    // Bound in the order 270, 271, 274, 272, 273, 6269, 6270.
    std::array<CShadeButtonST, SECTIONS> m_sectionButtons;
    BYTE* m_record = nullptr;
    HWND m_notifyWnd = nullptr;
    INT_PTR m_pictureSource = 0;
    int m_model = 0;
    int m_version = 0;
    CButtonST m_ok;
    char m_firmwareText[FIRMWARE_TEXT_SIZE] = {};
    CButtonST m_cancel;

    DECLARE_MESSAGE_MAP()
};
