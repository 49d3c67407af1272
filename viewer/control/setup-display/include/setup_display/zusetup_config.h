#pragma once
// The display page of Local Setup: edits a copy of the viewer settings block (on-screen texts, the
// drawing back end, sequence and alarm pop-up times, quality, save folder and the Local Setup
// password). Every change goes into the copy at once; the Local Setup dialog copies it back on OK.

#include "ui/afx/wnd.h"
#include "viewer_settings/client_settings.h"

#include <string>
#include <vector>

constexpr UINT IDD_SETUP_CONFIG = 179;

// The page's controls.
namespace zusetup_config_ids {
enum control : int {
    IDC_OSD_GROUP = 216,
    IDC_OSD_TITLE = 1038,
    IDC_OSD_NAME = 1039,
    IDC_OSD_DATE = 1040,
    IDC_OSD_TIME = 1043,
    IDC_OSD_RESOLUTION = 227,
    IDC_OUTPUT_GROUP = 217,
    IDC_OVERLAY = 239,
    IDC_RENDERER = 240,
    IDC_GDI = 241,
    IDC_OUTPUT_NOTE = 245,
    IDC_MODE_GROUP = 218,
    IDC_SEQUENCE_LABEL = 222,
    IDC_SEQUENCE = 1049,
    IDC_ALARM_LABEL = 413,
    IDC_ALARM_POPUP = 1235,
    IDC_SEC1 = 223,
    IDC_SEC2 = 224,
    IDC_DISPLAY_GROUP = 219,
    IDC_QUALITY = 289,
    IDC_FOLDER_GROUP = 220,
    IDC_SAVE_FOLDER = 1041,
    IDC_BROWSE = 1042,
    IDC_PASSWORD_LABEL = 221,
    IDC_PASSWORD = 290,
    IDC_VERSION_LABEL = 432,
    IDC_VERSION = 433,
};
} // namespace zusetup_config_ids

// Empties a combo box's list, adds the strings in order and selects the first.
void fill_combo_from_strings(CWnd* dialog, int id, const std::vector<std::u16string>& strings);

class zusetup_config : public CDialog {
public:
    zusetup_config();

    void setCompanyCode(WORD code) { m_company_code = code; }
    // The recorder software version text shown by edition 30 (VERSION_DURV of config.ini).
    void setVersionText(const CString& text) { m_version_text = text; }

    // Written by the Local Setup dialog before the page is created and read back on OK.
    client_settings m_client_settings;

protected:
    BOOL OnInitDialog() override;
    // The page lives inside the Local Setup dialog, which alone closes it.
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnClose() {}

    afx_msg void OnOsdTitle();
    afx_msg void OnOsdName();
    afx_msg void OnOsdDate();
    afx_msg void OnOsdTime();
    afx_msg void OnOsdResolution();
    afx_msg void OnQualityImprove();
    afx_msg void OnOverlay();
    afx_msg void OnRenderer();
    afx_msg void OnGdi();
    afx_msg void OnSequenceChange();
    afx_msg void OnAlarmPopupChange();
    afx_msg void OnSaveFolderChange();
    afx_msg void OnPasswordChange();
    afx_msg void OnBrowseFolder();

    LONG check_state(int id) const;
    void store_save_folder(const CString& text);

    WORD m_company_code = 0;
    CString m_version_text;
    bool m_ready = false;

    DECLARE_MESSAGE_MAP()
};
