#pragma once
// Durvel's demo tool for running without a person: the operator's steps through the program's own
// window, as a person at the screen takes them. Picks a group in the live panel's list; with a picture
// folder it also connects, waits for pictures on the wall, searches the recorder's day on the
// time-line clock, plays a recorded block, goes back to live, saves live video to an AVI file and
// quits, saving the window at each stage:
//   durvel_live.png, durvel_live_wall.png   the live wall with the group connected
//   durvel_search.png                       the search panel, its clock holding the recorded blocks
//   durvel_playback.png                     the search panel playing a recorded block
//   durvel_live_saved.avi                   a copy of the first file the live saving wrote
//   durvel_stopped.png                      the window as it was when a step did not come in time

#include "ui/afx/wnd.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <string>
#include <vector>

class CContainerDlg;

// The first shown window below `root` made from dialog template `id`.
HWND find_shown_template(HWND root, UINT id);
// Lit points inside tile `position` of a wall of columns x columns tiles: a tile showing a picture
// has many, an empty (black) one none.
int lit_in_tile(const QImage& wall, int position, int columns);
// Whether the state column of a connection-state list's first row reads "Connected".
bool reads_connected(HWND status_list);

class demo_run {
public:
    // `group`: the name in the list (empty: the first); `folder`: where the pictures go (empty: only
    // the group is picked; no box is answered and the window is never ended).
    demo_run(CContainerDlg& dlg, std::u16string group, std::string folder);
    ~demo_run();
    demo_run(const demo_run&) = delete;
    demo_run& operator=(const demo_run&) = delete;

    // Set when a step of the demo (with a folder) did not come within its bound; it ended the window then.
    bool failed() const { return failed_; }
    // Every step of the demo came; without a picture folder nothing was promised.
    bool job_done() const { return folder_.empty() || (step_ == step::done && !failed_); }

private:
    enum class step { pick_group, live_pictures, search_blocks, playing, back_to_live, live_saving, done };
    void tick();
    void next(step s);
    void fail(const char* what);
    bool select_group(const std::u16string& name);
    void close_connected_windows();
    void save_window(const char* name);
    void take_saved_file(HWND result_box);

    CContainerDlg& dlg_;
    std::u16string group_;
    std::string folder_;
    step step_ = step::pick_group;
    QTimer ticker_;
    QElapsedTimer in_step_;
    int watcher_ = 0; // 0: none (only the group is picked)
    std::vector<HWND> connection_windows_;
    QImage last_wall_; // back in live: the wall at the step's last look
    HWND save_box_ = nullptr;
    HWND result_box_ = nullptr;
    QElapsedTimer saving_;
    bool save_clicked_ = false;
    bool saved_ = false;
    bool failed_ = false;
};
