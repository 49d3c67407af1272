#include "search_panel.h"

#include "ui/dialog.h"

namespace app {

namespace {

const ui::dialog_template_registration search_template{
    {IDD_SEARCH_PANEL,
     WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | DS_SETFONT,
     0,
     0,
     0,
     533,
     400,
     u"",
     u"Microsoft Sans Serif",
     8,
     {}}};

} // namespace

search_panel::search_panel() : panel(IDD_SEARCH_PANEL, nullptr) {}

BOOL search_panel::OnInitDialog() {
    panel::OnInitDialog();
    return TRUE;
}

void search_panel::set_player_paths(std::u16string_view mpeg4, std::u16string_view h264) {
    mpeg4_player_ = mpeg4;
    h264_player_ = h264;
}

void search_panel::enter(int) {}

void search_panel::set_backward_enabled(int flag) {
    backward_enabled_ = flag;
}

} // namespace app
