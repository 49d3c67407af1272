#pragma once
// The container's window (dialog 102): the application control filling an 800 x 600 window without
// a caption, dragged by the control's mouse events, snapping to the screen's edges, ended only by
// the control's own quit.

#include "vkaapp.h"

#include "com/host.h"
#include "ui/afx/wnd.h"
#include "ui/quit.h"

#include <functional>
#include <string>

constexpr UINT IDD_CONTAINER_DIALOG = 102;
constexpr int IDC_SARNEX = 1002;

class CContainerDlg : public CDialog {
public:
    // `program_folder` ends with a separator: durv.ico and config.ini are read from there.
    explicit CContainerDlg(std::string program_folder);
    ~CContainerDlg() override;

    vkaapp& control() { return m_ctrl; }
    bool full_screen() const { return m_full_screen != 0; }
    // Ends the dialog as the control's quit does (the program's signals come here too). The quit may be
    // answered from inside a box still open over the window (a list of saved files, a recorder's
    // recovery countdown): every such loop ends too, and nothing is asked of a recorder again, or the
    // window's own loop would wait on them past the end's bound.
    void finish() {
        ui::request_quit();
        window_ends();
        EndDialog(IDOK);
    }
    // Called once, when the window is about to go (ended, or destroyed): the program's end begins.
    void on_window_end(std::function<void()> then) { on_window_end_ = std::move(then); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL PreTranslateMessage(MSG* msg) override;

    LRESULT OnSizeMessage(WPARAM, LPARAM);
    LRESULT OnEraseBkgndMessage(WPARAM, LPARAM);
    LRESULT OnWindowPosChanging(WPARAM, LPARAM);
    LRESULT OnMoving(WPARAM, LPARAM);
    LRESULT OnDestroyMessage(WPARAM, LPARAM);
    LRESULT OnCloseMessage(WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()

private:
    void on_mouse_event(LONG message, LONG wparam, LONG lparam);
    void window_ends();

    vkaapp m_ctrl;
    HICON m_hIcon = nullptr;
    int m_full_screen = 0;
    std::string program_folder_;
    com::event_sink_map events_;
    std::function<void()> on_window_end_;
};

// Edge snapping of a proposed position: within `margin` of an edge of the maximised area, the
// window lies flush with it.
POINT snap_to_screen(POINT proposed, SIZE window, SIZE screen, int margin = 10);
// Keeps a proposed place on the screen: the whole window inside `work` (from its top-left corner when it
// is larger).
POINT keep_on_screen(POINT proposed, SIZE window, const RECT& work);
