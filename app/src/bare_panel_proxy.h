#pragma once
// The panel proxy while the module has no panels: its hidden window only. Skins, players, the
// viewer and the PTZ panel come with the panels, which install a factory of their own.

#include "sarnex/panel_proxy.h"

namespace app {

class bare_panel_proxy final : public panel_proxy_interface {
public:
    ~bare_panel_proxy() override { close_all(); }
    bool create(HWND control_window, bool standalone) override;
    bool attach_host(HWND window) override;
    void close_all() override;
    int load_skin(std::u16string_view) override { return 0; }
    void set_player_paths(std::u16string_view, std::u16string_view) override {}
    void show(int command) override;
    void show_ptz(bool) override {}
    void place_ptz(LONG, LONG, LONG, LONG) override {}
    void relay_tooltip(const MSG&) override {}
    HWND window() const override { return window_; }
    IDispatch* viewer() override { return nullptr; }
    void refill_group_list() override {}
    void connect_group(std::u16string_view) override {}
    void connect_recorder(std::u16string_view, USHORT, std::u16string_view, std::u16string_view,
                          USHORT) override {}

private:
    HWND window_ = nullptr;
    HWND host_ = nullptr;
};

} // namespace app
