#pragma once
// "PTZ Properties": one camera's auto focus, auto iris and four speeds, taken from and given back
// to the family's own block; and the tour, preset and pattern lists, which hold no data.

#include "ui/afx.h"

#include <cstdint>

constexpr UINT IDD_PTZ_PROPERTIES = 240;
constexpr UINT IDD_PTZ_PRESET = 251;
constexpr UINT IDD_PTZ_TOUR = 252;
constexpr UINT IDD_PTZ_PATTERN = 253;

constexpr int IDC_PTZ_CHANNEL = 390;
constexpr int IDC_PTZ_PROTOCOL = 391;
constexpr int IDC_PTZ_AUTO_FOCUS = 392;
constexpr int IDC_PTZ_AUTO_IRIS = 393;
constexpr int IDC_PTZ_PT_SPEED = 394;
constexpr int IDC_PTZ_ZOOM_SPEED = 395;
constexpr int IDC_PTZ_FOCUS_SPEED = 396;
constexpr int IDC_PTZ_IRIS_SPEED = 397;
constexpr int IDC_PTZ_ZOOM_LABEL = 210;
constexpr int IDC_PTZ_FOCUS_LABEL = 211;
constexpr int IDC_PTZ_IRIS_LABEL = 212;

constexpr int IDC_PTZ_LIST_CAMERA = 225;
constexpr int IDC_PTZ_LIST_VIEW = 1004;
constexpr int IDC_PTZ_LIST_ADD = 203;

// Family blocks.
constexpr std::size_t PTZ_BLOCK_ZEL = 12;
constexpr std::size_t PTZ_BLOCK_VKB = 12;
constexpr std::size_t PTZ_BLOCK_VKD = 8;
constexpr std::size_t PTZ_BLOCK_QX = 448;

// Where the QX block keeps its ints.
constexpr std::size_t PTZ_QX_AUTO_FOCUS = 16;
constexpr std::size_t PTZ_QX_AUTO_IRIS = 20;
constexpr std::size_t PTZ_QX_ZOOM_SPEED = 24;
constexpr std::size_t PTZ_QX_FOCUS_SPEED = 28;
constexpr std::size_t PTZ_QX_IRIS_SPEED = 32;
constexpr std::size_t PTZ_QX_PT_SPEED = 40;

class zuRSetupPtzDlg : public CDialog {
public:
    explicit zuRSetupPtzDlg(CWnd* parent = nullptr);

    void setModel(int model) { m_model = model; }
    void setSettingsZEL(const BYTE* block, int channel, LPCWSTR protocol);
    void setSettingsVKB(const BYTE* block, int channel, LPCWSTR protocol);
    void setSettingsVKD(const BYTE* block, int channel, LPCWSTR protocol);
    // The channel counted from 0; the protocol index is not read.
    void setSettingsQX(const BYTE* block, LPCWSTR protocol, int channelIndex, int protocolIndex = 0);
    void getSettingsZEL(BYTE* block) const;
    void getSettingsVKB(BYTE* block) const;
    void getSettingsVKD(BYTE* block) const;
    // Nothing comes back through the text.
    void getSettingsQX(BYTE* block, LPCWSTR protocol = nullptr) const;

    CString m_channel;
    CString m_protocol;
    int m_autoFocus = -1;
    int m_autoIris = -1;
    int m_ptSpeed = 0;
    int m_zoomSpeed = 0;
    int m_focusSpeed = 0;
    int m_irisSpeed = 0;
    int m_model = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    void takeTwelve(BYTE (&copy)[PTZ_BLOCK_ZEL], const BYTE* block, int channel, LPCWSTR protocol);
    void putTwelve(BYTE (&copy)[PTZ_BLOCK_ZEL]) const;

    BYTE m_zel[PTZ_BLOCK_ZEL] = {};
    BYTE m_vkb[PTZ_BLOCK_VKB] = {};
    BYTE m_vkd[PTZ_BLOCK_VKD] = {};
    BYTE m_qx[PTZ_BLOCK_QX] = {};

    DECLARE_MESSAGE_MAP()
};

// The three list dialogs: labels, an empty camera list and list view, an ADD button that does nothing.
class zuRSetupPtzListDlg : public CDialog {
protected:
    zuRSetupPtzListDlg(UINT id, int captionText);
    BOOL OnInitDialog() override;
    afx_msg void OnAdd();
    afx_msg void OnClose();

private:
    int captionText_;

    DECLARE_MESSAGE_MAP()
};

class zuRSetupPtzTourDlg : public zuRSetupPtzListDlg {
public:
    zuRSetupPtzTourDlg();
};

class zuRSetupPtzPresetDlg : public zuRSetupPtzListDlg {
public:
    zuRSetupPtzPresetDlg();
};

class zuRSetupPtzPatternDlg : public zuRSetupPtzListDlg {
public:
    zuRSetupPtzPatternDlg();
};
