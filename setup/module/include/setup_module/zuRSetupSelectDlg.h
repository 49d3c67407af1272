#pragma once
// "Setup Select": the choice between a recorder's system setup and its record setup.

#include "ui/afx.h"

constexpr UINT IDD_SETUP_SELECT = 309;
constexpr int IDC_SELECT_SYSTEM = 298;
constexpr int IDC_SELECT_RECORD = 299;

class zuRSetupSelectDlg : public CDialog {
public:
    zuRSetupSelectDlg();
    bool systemChosen() const { return m_system; }
    bool recordChosen() const { return m_record; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnSystem();
    afx_msg void OnRecord();

private:
    bool m_system = false;
    bool m_record = false;

    DECLARE_MESSAGE_MAP()
};
