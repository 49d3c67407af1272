#pragma once
// The VKA "Record Setup" dialog, opened only for an account with the record right: a tab control
// over the record pages, which edit the record block (VKA record + 50,184) in place.

#include "setup/firmware_flags.h"
#include "ui/afx.h"
#include "ui/afx/common_controls.h"
#include "vka/vka_hourly_page.h"
#include "vka/zuRSetupVKARecordSub1Dlg.h"

#include <array>

constexpr UINT IDD_VKA_RECORD_MAIN = 310;

class zuRSetupVKARecordMainDlg : public CDialog {
public:
    static constexpr int IDC_TABS = 299;
    // The tabs, in the order the tab control shows them.
    enum tab : int { tab_mode, tab_normal, tab_intensive, tab_panic, tabs };

    zuRSetupVKARecordMainDlg();
    ~zuRSetupVKARecordMainDlg() override;

    // The export's setters, in the order it calls them.
    void setNotifyWindow(HWND notifyWindow);
    void setPictureSource(INT_PTR pictureSource);
    // Copies the 256-byte firmware text; field 7 gives the firmware type.
    void setFirmwareVersion(const char* text);
    // The record block (VKA record + 50,184), edited in place.
    void setRecord(BYTE* recordBlock);
    // 10 = 16 channels, 11 = 8 channels.
    void setModel(int model);
    void setVersion(int version);

    HWND notifyWindow() const { return m_notifyWnd; }
    INT_PTR pictureSource() const { return m_pictureSource; }
    BYTE* recordBlock() const { return m_recordBlock; }
    const char* firmwareText() const { return m_firmwareText; }
    int model() const { return m_model; }
    int version() const { return m_version; }
    int firmwareType() const { return m_firmwareType; }
    int currentTab() const { return m_currentTab; }
    // The page of a tab (null for a tab whose page this dialog does not hold).
    vka_page* page(int tab) const;
    CTabCtrl& tabControl() { return m_tabs; }
    const zuRSetupVKARecordSub4Dlg& recordTypePage() const { return m_recordType; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;

    afx_msg void OnTabChange(NMHDR* nmhdr, LRESULT* result);
    afx_msg void OnClose();

private:
    void createPage(vka_page& page);
    bool refused(int tab) const;

    zuRSetupVKARecordSub1Dlg m_mode;
    zuRSetupVKARecordSub2Dlg m_normal;
    zuRSetupVKARecordSub3Dlg m_intensive;
    zuRSetupVKARecordSub4Dlg m_recordType;
    zuRSetupVKARecordSub5Dlg m_panic;
    int m_currentTab = 0;
    CTabCtrl m_tabs;
    BYTE* m_recordBlock = nullptr;
    HWND m_notifyWnd = nullptr;
    INT_PTR m_pictureSource = 0;
    int m_model = 0;
    int m_version = 0;
    char m_firmwareText[FIRMWARE_TEXT_SIZE] = {};
    int m_firmwareType = 0;

    DECLARE_MESSAGE_MAP()
};
