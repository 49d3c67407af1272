#pragma once
// The base of the operator's panels: a dialog on its own template with a tooltip whose first tool
// follows the cursor, the background surface its buttons take their frames from, a view of the skin
// the proxy owns, and whether the panels were built standalone or for a web page.

#include "proxy_link.h"

#include "skin/memory_dc.h"
#include "skin/skin_file.h"
#include "ui/afx/common_controls.h"
#include "ui/afx/wnd.h"

namespace app {

class vkasvc;

// Private messages (WM_USER + n) between the panels, the proxy and the control window.
inline constexpr UINT pm_switch_panel = WM_USER + 1; // wParam 1: to search, 0: to live
inline constexpr UINT pm_quit = WM_USER + 4;
inline constexpr UINT pm_minimize = WM_USER + 6;
inline constexpr UINT pm_focus_control = WM_USER + 9;
inline constexpr UINT pm_full_screen = WM_USER + 14;
inline constexpr UINT pm_switch_panel_too = WM_USER + 16;
inline constexpr UINT pm_leave_full_screen = WM_USER + 17;
inline constexpr UINT pm_cursor_moved = WM_USER + 19;
inline constexpr UINT pm_play_time = WM_USER + 20;
inline constexpr UINT pm_tile_selected = WM_USER + 21;
inline constexpr UINT pm_division_changed = WM_USER + 22;
inline constexpr UINT pm_group_disconnected = WM_USER + 23;
inline constexpr UINT pm_skin_set = WM_USER + 24;
inline constexpr UINT pm_viewer_error = WM_USER + 25;
inline constexpr UINT pm_button = WM_USER + 26; // the skinned buttons' press and release
inline constexpr UINT pm_search_stopped = WM_USER + 28;
inline constexpr UINT pm_hdd_usage = WM_USER + 29;
inline constexpr UINT pm_backward_enable = WM_USER + 31;
inline constexpr UINT pm_timezone_changed = WM_USER + 32;
inline constexpr UINT pm_web_connect = WM_USER + 33;
inline constexpr UINT pm_alarm_popup = WM_USER + 34;
inline constexpr UINT pm_viewer_event = WM_USER + 35;
inline constexpr UINT pm_first_connect = WM_USER + 36;
inline constexpr UINT pm_log_viewer_enable = WM_USER + 37;
inline constexpr UINT pm_auto_sequence_stop = WM_USER + 38;

// Timers the proxy starts and stops on the panels.
inline constexpr UINT_PTR live_clock_timer = 3;
inline constexpr UINT_PTR search_clock_timer = 2;

class panel : public CDialog {
public:
    panel(UINT template_id, CWnd* parent);
    ~panel() override;

    BOOL OnInitDialog() override;
    void show(int command);
    // Points the panel's skin view at the proxy's skin bytes, then lets the panel lay itself out.
    void set_skin(const skin_block* skin);
    // The proxy and the viewer wrapper the panel calls; both borrowed.
    virtual void set_links(proxy_link* proxy, vkasvc* viewer);

    UINT template_id() const { return template_id_; }
    CToolTipCtrl& tooltip() { return tooltip_; }
    memory_dc& background() { return background_; }
    skin_file& skin() { return skin_; }
    int standalone() const { return standalone_; }
    void set_standalone(int on) { standalone_ = on; }
    proxy_link* proxy() const { return proxy_; }
    vkasvc* viewer() const { return viewer_; }

protected:
    // A button's tooltip: the text of a language id as a tool covering the control.
    void add_tool(int control_id, unsigned text_id);

    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    proxy_link* proxy_ = nullptr;
    vkasvc* viewer_ = nullptr;

private:
    CToolTipCtrl tooltip_;
    UINT template_id_;
    memory_dc background_;
    skin_file skin_;
    int standalone_ = 1;
};

} // namespace app
