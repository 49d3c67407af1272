#pragma once
// The search panel (template 3000): recorded video searched and played.

#include "panel.h"

#include <string>
#include <string_view>

namespace app {

inline constexpr UINT IDD_SEARCH_PANEL = 3000;

class search_panel : public panel {
public:
    search_panel();

    // The backup players' command lines, copied from the control at the start.
    void set_player_paths(std::u16string_view mpeg4, std::u16string_view h264);
    // The switch from live: stops, then takes the connected group's index (negative: nothing more).
    void enter(int group_index);
    // The viewer's permission to play backwards.
    void set_backward_enabled(int flag);

    const std::u16string& mpeg4_player() const { return mpeg4_player_; }
    const std::u16string& h264_player() const { return h264_player_; }
    int backward_enabled() const { return backward_enabled_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    std::u16string mpeg4_player_ = u" ";
    std::u16string h264_player_;
    int backward_enabled_ = 1;
};

} // namespace app
