#pragma once
// The chooser between the two backup players: the MPEG-4 player (the default) or the H.264 one.

#include "ui/afx/wnd.h"

namespace app {

inline constexpr UINT IDD_OSTREL_SELECT = 211;
inline constexpr int IDC_OSTREL_MPEG4 = 213;
inline constexpr int IDC_OSTREL_H264 = 214;

class OstrelSelectDlg : public CDialog {
public:
    explicit OstrelSelectDlg(CWnd* parent = nullptr);

    // 1: the MPEG-4 player; 0: the H.264 player.
    int choice() const { return choice_; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    int choice_ = 1;
};

} // namespace app
