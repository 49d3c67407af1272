#pragma once
// The screen panel (template 1000): holds the viewer control, starts and stops it, keeps it on its
// skin rectangle, and turns the viewer's events into private messages for the proxy, for the panel
// that holds the video at that moment, or into the control's own mouse event.

#include "panel.h"
#include "vkasvc.h"

#include "com/host.h"

namespace app {

inline constexpr UINT IDD_SCREEN_PANEL = 1000;
inline constexpr int IDC_VIEWER = 1001;

class screen_panel : public panel {
public:
    static constexpr UINT_PTR idle_timer = 100;

    screen_panel();

    void set_proxy(proxy_link* proxy) { proxy_ = proxy; }
    vkasvc& viewer_wrapper() { return viewer_control_; }
    // Back on its skin rectangle, the wall out of full-screen mode.
    void leave_full_screen();
    void set_full_screen(int on) { full_screen_ = on; }
    int full_screen() const { return full_screen_; }
    const RECT& skin_rect() const { return skin_rect_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnSkinSet(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void add_events();
    // The window that holds the video now: the live or search panel, or the host in full screen.
    HWND holder() const { return ::GetParent(m_hWnd); }
    HWND proxy_window() const;

    vkasvc viewer_control_;
    int full_screen_ = 0;
    RECT skin_rect_{};
    com::event_sink_map events_;
};

} // namespace app
