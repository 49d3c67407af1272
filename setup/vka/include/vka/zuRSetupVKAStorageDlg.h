#pragma once
// The storage section's page: operation mode and record limit, written at every change.

#include "vka/vka_page.h"

constexpr UINT IDD_VKA_STORAGE = 693;

class zuRSetupVKAStorageDlg : public vka_page {
public:
    static constexpr int IDC_MODE = 6272;
    static constexpr int IDC_LIMIT_TIME = 6274;
    static constexpr int IDC_LIMIT_MODE = 6276;

    zuRSetupVKAStorageDlg();
    // Reloaded each time the frame opens the section: the lists show the record.
    void Reload();

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;

    afx_msg void OnModeChanged();
    afx_msg void OnLimitTimeChanged();
    afx_msg void OnLimitModeChanged();

private:
    void fillLists();
    // Which lists an operator can choose in, by what they show.
    void enableLists();
    int selection(int id);

    DECLARE_MESSAGE_MAP()
};
