#pragma once
// The panel proxy: the hidden hub window of the operator's panels. It owns the live, search, screen
// and PTZ panels and the skin they draw from, knows which of live and search is current, and carries
// out the panels' requests (switch, quit, minimise, full screen and back, focus) on the panels, the
// control window and the host's top-level window, which it subclasses.

#include "live_panel.h"
#include "ptz_panel.h"
#include "screen_panel.h"
#include "search_panel.h"

#include "sarnex/panel_proxy.h"

#include "skin/skin_file.h"
#include "skin/subclass_window.h"

#include <memory>

namespace app {

class panel_proxy final : public CWnd,
                          public subclass_window,
                          public panel_proxy_interface,
                          public proxy_link {
public:
    panel_proxy();
    ~panel_proxy() override;

    // panel_proxy_interface, and proxy_link (window, show_ptz) for the panels
    bool create(HWND control_window, bool standalone) override;
    bool attach_host(HWND window) override;
    void close_all() override;
    int load_skin(std::u16string_view path) override;
    void set_player_paths(std::u16string_view mpeg4, std::u16string_view h264) override;
    void show(int command) override;
    void show_ptz(bool show) override;
    void place_ptz(LONG left, LONG right, LONG top, LONG bottom) override;
    void relay_tooltip(const MSG& message) override;
    HWND window() const override { return m_hWnd; }
    IDispatch* viewer() override { return screen_.viewer_wrapper().dispatch(); }
    void refill_group_list() override { live_.fill_groups(); }
    void connect_group(std::u16string_view item_id) override { live_.connect_item(item_id); }
    void connect_recorder(std::u16string_view address, USHORT port, std::u16string_view user_id,
                          std::u16string_view password, USHORT channels) override {
        live_.connect_address(address, port, user_id, password, channels);
    }

    screen_panel& screen() { return screen_; }
    live_panel& live() { return live_; }
    search_panel& search() { return search_; }
    ptz_panel& ptz() { return ptz_; }
    // The live or the search panel; null until a skin load after the viewer started.
    panel* current() const { return current_; }
    HWND control_window() const { return control_; }
    // The host's top-level window above the control window (the host may put a site window
    // between them).
    HWND host_window() const;
    const skin_file& skin() const { return skin_; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void switch_panels(WPARAM direction, LPARAM value);
    void quit(WPARAM wp, LPARAM lp);
    void enter_full_screen();
    void leave_full_screen();
    void free_skin();

    screen_panel screen_;
    live_panel live_;
    search_panel search_;
    ptz_panel ptz_;
    panel* current_ = nullptr;
    RECT saved_host_rect_{};
    skin_file skin_;
    std::unique_ptr<skin_block> skin_block_;
    HWND control_ = nullptr;
};

// The factory the module installs so that each start of the control builds these panels.
std::unique_ptr<panel_proxy_interface> make_panel_proxy_with_panels();

} // namespace app
