#pragma once
// The dialog base of skinned windows: two off-screen surfaces, the skin file, docking to another
// window's edges, and a map of attached child windows.

#include "skin/memory_dc.h"
#include "skin/skin_file.h"
#include "ui/afx/wnd.h"
#include "ui/desktop.h"

#include <map>

// Moves the panel back to its saved rectangle.
constexpr UINT WM_PANEL_RESTORE = WM_USER + 17;

class panel : public CDialog {
public:
    // Distance within which an edge docks to another window's edge.
    static constexpr int snap_distance = 10;
    enum snap_result : int {
        snap_none = 0,
        snap_above = 1,
        snap_right_of = 2,
        snap_left_of = 3,
        snap_below = 4
    };

    panel(UINT template_id, CWnd* parent);
    ~panel() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}

    // Docks a proposed position (changed in place) to the other window's rectangle.
    virtual int snap_to(const RECT& own, CWnd* other, WINDOWPOS* pos);
    static int snap_to_rect(const RECT& other, WINDOWPOS* pos, int width, int height);
    virtual void attach_child(CWnd* child);
    virtual void detach_child(panel* child);
    virtual void set_mode(int mode) { mode_ = mode; }
    virtual void move_by(int dx, int dy);
    virtual int focus_if_hit(POINT screen_point);
    virtual int set_owner(CWnd* owner);

    RECT saved_rect{};
    int child_key = 0;
    int focus_flag = 0;
    int mode() const { return mode_; }
    const std::map<int, CWnd*>& children() const { return children_; }
    skin_file& skin() { return skin_; }
    memory_dc& background() { return background_; }
    memory_dc& work() { return work_; }

protected:
    afx_msg LRESULT OnRestore(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    int mode_ = 1;
    int last_hit_ = 0;
    skin_file skin_;
    std::map<int, CWnd*> children_;
    memory_dc background_;
    memory_dc work_;
};

// A static control that passes double clicks to its own handling, so a notifying static reports them.
class screen_panel : public CStatic {
protected:
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
