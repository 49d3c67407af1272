#pragma once
// The main dialog's video wall: the wall window and its back end, the tile records the agents draw
// by, the covert pictures, the automatic sequence and shift, full screen with its host, and the
// owner interface the wall calls back through.
//
// Threads: the user-interface thread calls every member. The agents' stream threads read the
// back end, the tile records and the covert pictures through agent_pool while their streams run;
// every stream is stopped and joined before the records or the back end go (close()). Drawing is
// serialised inside the back end by its own wall lock.

#include "wall/zuDisplayEx.h"
#include "wall/zuIDraw.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWnd;
class zuInFullScreen;

namespace maindlg {

struct stream_modes;

// Which back end draws the wall.
enum class back_end { none, overlay, ddraw, gdi };

class wall_controller final : public zuDisplayExOwner {
public:
    // What the wall's events ask of the dialog's commands.
    struct hooks {
        std::function<void(UINT, WPARAM, LPARAM)> mouse;
        std::function<void(int position)> tile_selected;
        std::function<bool()> connected;
        std::function<void(int agent)> hdd_size;
        std::function<void()> restart_streams;
        std::function<void()> remote_setup; // the full-screen host's button
    };

    wall_controller(stream_modes& modes, hooks events);
    ~wall_controller() override;
    wall_controller(const wall_controller&) = delete;
    wall_controller& operator=(const wall_controller&) = delete;

    zuDisplayEx& wall() { return wall_; }
    nZuLib::nZuDraw::zuIDraw* draw() const { return draw_.get(); }
    back_end kind() const { return back_end_; }

    // The wall fills the client rectangle; its back end by the settings (with the fallback), the
    // covert pictures in its form and its timers. Answers the video output the threads ask for.
    LONG open(LONG video_output, const RECT& client);
    void start_timers();
    // The back end and the records go, after every stream has stopped.
    void close();
    void resize(int width, int height);

    // The full-screen host, made with the dialog and created hidden at initialisation.
    void make_full_screen_host(CWnd* parent);
    void create_full_screen_host();
    void destroy_full_screen_host();
    HWND full_screen_host() const;
    // Full screen on or off; the host shown only where the edition has it.
    void set_full_screen(bool on, HWND window, bool show_host);

    // Tile records.
    void free_tile_records();
    nZuLib::nZuDraw::tile_info* new_record(int position, int recorder, int channel,
                                           const std::u16string& name);
    nZuLib::nZuDraw::tile_info* record(int position) {
        return records_[static_cast<std::size_t>(position)].get();
    }
    // The selected tile's record, null when no tile is selected.
    nZuLib::nZuDraw::tile_info* selected_record();
    // Keeps the selected tile's (agent, channel) where the threads read it.
    void note_selection();
    // The tiles of a recorder whose pictures stopped (it is lost) lose their last pictures and say
    // "No Data"; false takes the words away once its pictures come again.
    void mark_lost(int recorder, bool lost);
    // In single view, whether the tile of `position` is the one shown; false for a position without a
    // record, whose tile cannot be told apart from another empty one.
    bool shows_alone(int position);

    // One step of the sequence: in single view the next tile that has a record, otherwise the next
    // page; the 64-tile view rests. The shift moves one tile on.
    void sequence_tick();
    void screen_shift();

    // The covert pictures in the back end's form (".\covert.jpg" or black).
    void load_covert_pictures();
    const BYTE* covert_picture(bool second) const { return covert_[second ? 1 : 0].data(); }
    std::u16string& no_data_text() { return no_data_text_; }

    // zuDisplayExOwner
    void onDisplayMouse(UINT message, WPARAM wparam, LPARAM lparam) override;
    void onTileSelected(int position) override;
    bool is_connect() override;
    int get_play_mode() override;
    void fire_hdd_size(nZuLib::nZuDraw::tile_info* info) override;
    void restart_streams() override;

private:
    void shift_single_view();

    stream_modes& modes_;
    hooks events_;
    zuDisplayEx wall_;
    std::unique_ptr<nZuLib::nZuDraw::zuDrawCore> draw_;
    back_end back_end_ = back_end::none;
    std::array<std::unique_ptr<nZuLib::nZuDraw::tile_info>, nZuLib::nZuDraw::wall_positions> records_;
    std::array<std::vector<BYTE>, 4> covert_;
    std::u16string no_data_text_;
    class full_screen_link;
    std::unique_ptr<full_screen_link> full_screen_link_;
    std::unique_ptr<zuInFullScreen> full_screen_host_;
};

} // namespace maindlg
