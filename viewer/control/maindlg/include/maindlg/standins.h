#pragma once
// Small forms of the viewer dialogs and setup-library calls that the main dialog uses and that are
// not built yet: the connection-state dialog, the recorder choice, the busy box and the setup
// library's open and close. Each keeps the interface the main dialog relies on, so the full one
// replaces it without a change to the caller.

#include "settings/dvr_info.h"
#include "ui/afx.h"

#include <atomic>
#include <string>

namespace maindlg {

class zumain_dlg;

constexpr UINT IDD_CONNECTION_STATUS = 217;
constexpr UINT IDD_SELECT_DVR = 225;
constexpr UINT IDD_MESSAGE = 15;
// Controls of the stand-ins that tests read or drive.
constexpr int IDC_STATUS_ROW = 1000; // + agent index: the row's text
constexpr int IDC_SELECT_LIST = 1100;
constexpr int IDC_MESSAGE_TEXT = 1200;

// One row per in-use agent with its state; in self-closing mode it ends with OK once every agent
// counts as done, otherwise the operator ends it.
class zuconnection_status_dlg : public CDialog {
public:
    zuconnection_status_dlg();
    void setMainDialog(zumain_dlg* dialog) { m_main = dialog; }
    int m_selfClosing = 0;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    bool refresh(); // true when every agent counts as done
    zumain_dlg* m_main = nullptr;
    bool m_closing = false;
};

// The choice of one connected recorder of the group.
class zuSelectDvrDlg : public CDialog {
public:
    zuSelectDvrDlg();
    void setMainDialog(zumain_dlg* dialog) { m_main = dialog; }
    void setGroup(const _GROUP_INFO& group) { m_group = &group; }
    int getSelection() const { return m_selection; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()

private:
    zumain_dlg* m_main = nullptr;
    const _GROUP_INFO* m_group = nullptr;
    int m_rows[8] = {};
    int m_selection = -1;
};

// The busy box: ends itself once the main dialog's busy-box flag is clear.
class CMessageDlg : public CDialog {
public:
    CMessageDlg();
    void setMainDialog(const std::atomic<bool>* busy) { m_busy = busy; }
    void setText(const std::u16string& text) { m_text = text; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override {}
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    const std::atomic<bool>* m_busy = nullptr;
    std::u16string m_text;
};

// The setup library's calls of the main dialog.
struct setup_library_state {
    int opens = 0;
    int closes = 0;
    HWND window = nullptr; // the window its firmware-upgrade messages go to
    WORD company = 0;
    WORD language = 0;
};
int stpOpen(const std::string& folder, WORD company, WORD language, HWND window);
void stpClose();
const setup_library_state& setup_library();

} // namespace maindlg
