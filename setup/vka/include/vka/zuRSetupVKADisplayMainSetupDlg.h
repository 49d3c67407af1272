#pragma once
// The "Main Display Setup" page of the VKA display section: the main monitor's sequences, whose
// steps may show templates of all five split types.

#include "vka/vka_sequence_page.h"

constexpr UINT IDD_VKA_DISPLAY_MAIN = 294;

class zuRSetupVKADisplayMainSetupDlg : public vka_sequence_page {
public:
    static constexpr int IDC_GROUP = 63;

    zuRSetupVKADisplayMainSetupDlg();

protected:
    bool narrow() const override;
    std::size_t templateLimit() const override;
    bool checksBefore(int page) const override;
    bool screenButtonShown() const override;
};
