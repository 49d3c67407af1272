// The main dialog's video wall: back end, timers, tile records, sequence, full screen and the
// covert pictures.
#include "maindlg/wall_controller.h"

#include "maindlg/agent_pool.h"
#include "maindlg/zumain_dlg.h"

#include "dialogs_input/input_dialogs.h"
#include "win/thread.h"

#include <algorithm>

namespace maindlg {

using nZuLib::nZuDraw::tile_info;
using nZuLib::nZuDraw::wall_positions;

namespace {

constexpr int division_64 = 6;
// The middle line of a tile, where the wall says a tile has nothing to show.
constexpr int lost_text_line = 4;

} // namespace

// Passes the full-screen host's request for the remote setup on to the controller's hook. It holds
// only a reference, so the controller must outlive it.
class wall_controller::full_screen_link final : public remote_setup_owner {
public:
    explicit full_screen_link(wall_controller& w) : w_(w) {}
    void show_remote_setup() override {
        if (w_.events_.remote_setup)
            w_.events_.remote_setup();
    }

private:
    wall_controller& w_;
};

wall_controller::wall_controller(stream_modes& modes, hooks events)
    : modes_(modes), events_(std::move(events)),
      full_screen_link_(std::make_unique<full_screen_link>(*this)) {}

wall_controller::~wall_controller() = default;

// The order matters: the wall has its size before the back end is made on its window, and the
// covert pictures and the timers both depend on back_end_, which is settled by then. The result
// names the back end in use, which may differ from the one asked for.
LONG wall_controller::open(LONG video_output, const RECT& client) {
    wall_.MoveWindow(&client, TRUE);
    wall_.setOwner(this);
    draw_ = make_back_end(video_output, wall_.m_hWnd, back_end_);
    wall_.setDraw(draw_.get());
    load_covert_pictures();
    start_timers();
    // The threads ask for pictures in the form of the back end that was made.
    return back_end_ == back_end::gdi ? 2 : back_end_ == back_end::ddraw ? 1 : 0;
}

void wall_controller::start_timers() {
    if (!wall_.timersStarted())
        wall_.startTimers(back_end_ == back_end::overlay);
}

// The timers stop first, then the wall lets go of its plain pointer before draw_ is destroyed.
// With draw_ already null, free_tile_records only frees the records. A second call does no harm.
void wall_controller::close() {
    if (wall_.timersStarted()) {
        wall_.stopTimers();
        ::Sleep(0);
    }
    wall_.setDraw(nullptr);
    draw_.reset();
    free_tile_records();
}

void wall_controller::resize(int w, int h) {
    // The overlay's wall is one pixel taller than the area it covers.
    const int wall_h = back_end_ == back_end::overlay ? h + 1 : h;
    // Wall and back end get the same height: a client area 400 high gives 401 for the overlay and
    // 400 for the others.
    wall_.MoveWindow(0, 0, w, wall_h, TRUE);
    if (draw_)
        draw_->resize(w, wall_h);
}

// --- Full screen -------------------------------------------------------------------------------------

void wall_controller::make_full_screen_host(CWnd* parent) {
    // Makes the object only; its window comes with create_full_screen_host, so the other methods
    // test m_hWnd as well as the pointer.
    full_screen_host_ = std::make_unique<zuInFullScreen>(parent, full_screen_link_.get());
}

void wall_controller::create_full_screen_host() {
    if (full_screen_host_ && full_screen_host_->Create())
        full_screen_host_->ShowWindow(SW_HIDE);
}

void wall_controller::destroy_full_screen_host() {
    if (full_screen_host_ && full_screen_host_->m_hWnd)
        full_screen_host_->DestroyWindow();
}

HWND wall_controller::full_screen_host() const {
    return full_screen_host_ ? full_screen_host_->m_hWnd : nullptr;
}

void wall_controller::set_full_screen(bool on, HWND window, bool show_host) {
    if (show_host && full_screen_host_ && full_screen_host_->m_hWnd)
        full_screen_host_->ShowWindow(on ? SW_SHOW : SW_HIDE);
    // The handle is the caller's and its window may be gone by now, hence IsWindow. This step does
    // not depend on show_host, which governs the host alone.
    if (window && IsWindow(window))
        ::ShowWindow(window, on ? SW_SHOWMAXIMIZED : SW_RESTORE);
}

// --- Tile records ------------------------------------------------------------------------------------

void wall_controller::free_tile_records() {
    for (int p = 0; p < wall_positions; ++p) {
        // The back end holds plain pointers to the records, so it forgets each one before it is
        // freed.
        if (draw_)
            draw_->setTileInfo(p, nullptr);
        records_[static_cast<std::size_t>(p)].reset();
    }
}

// The slot in records_ owns the record; the back end and the caller get a plain pointer, good
// until the slot is filled again or freed. The position is not checked here and must be from 0 to
// wall_positions - 1.
tile_info* wall_controller::new_record(int position, int recorder, int channel, const std::u16string& name) {
    auto record = std::make_unique<tile_info>();
    record->dvr_key = static_cast<int16_t>(recorder);
    record->channel = static_cast<int16_t>(channel);
    record->recorder_name = name;
    tile_info* raw = record.get();
    records_[static_cast<std::size_t>(position)] = std::move(record);
    if (draw_)
        draw_->setTileInfo(position, raw);
    return raw;
}

tile_info* wall_controller::selected_record() {
    return draw_ ? draw_->getSelectedInfo() : nullptr;
}

void wall_controller::note_selection() {
    const int selected = draw_ ? draw_->firstSelected() : -1;
    // Without a back end selected is -1, so draw_ is not touched here. A selected tile without a
    // record also ends as source -1.
    const tile_info* info = selected >= 0 ? draw_->getTileInfo(selected) : nullptr;
    modes_.selected_source = info ? agent_source(info->dvr_key, info->channel) : -1;
}

bool wall_controller::shows_alone(int position) {
    if (!draw_ || !draw_->isSingle() || position < 0 || position >= wall_positions)
        return false;
    // Single view rotates the tile shown alone to the first position.
    const tile_info* shown = draw_->getTileInfo(0);
    // Rotation moves the back end's pointers while records_ keeps its own order, so the addresses
    // are compared: with position 5 shown alone, tile 0 gives the record in records_[5]. The null
    // test keeps an empty first tile from matching an empty slot.
    return shown != nullptr && shown == records_[static_cast<std::size_t>(position)].get();
}

// --- Sequence and shift ------------------------------------------------------------------------------

void wall_controller::shift_single_view() {
    // Callers have checked draw_. Position 0 is already the tile on show, so only a result above 0
    // rotates the view.
    const int next = draw_->nextTileWithInfo();
    if (next > 0)
        draw_->rotate(next, 1, 1);
}

void wall_controller::sequence_tick() {
    // This test comes before the single-view one, so at this division the tick changes nothing in
    // either view.
    if (!draw_ || draw_->getDivision() == division_64)
        return;
    if (draw_->isSingle())
        shift_single_view();
    else
        draw_->setDivision(draw_->getDivision(), -1, 1, 1);
}

// Unlike sequence_tick it has no division limit, and a divided view moves on by one tile through
// rotate.
void wall_controller::screen_shift() {
    if (!draw_)
        return;
    if (draw_->isSingle())
        shift_single_view();
    else
        draw_->rotate(1, 1, 1);
}

// --- Covert pictures ---------------------------------------------------------------------------------

void wall_controller::load_covert_pictures() {
    // Sized and zeroed first, so the copies below have room and an unreadable file leaves a black
    // picture instead of old data.
    for (auto& buffer : covert_)
        buffer.assign(covert_bytes, 0);
    std::vector<BYTE> rows;
    const bool read = read_covert_picture("./covert.jpg", rows);
    if (back_end_ == back_end::gdi) {
        // GDI draws the RGB rows as they are (320 x 3 bytes is already a multiple of four).
        if (read)
            std::copy(rows.begin(), rows.end(), covert_[0].begin());
        return;
    }
    // Here buffers 2 and 3 hold RGB sources and 0 and 1 the converted pictures, so buffer 0 is the
    // covert picture in the form each back end draws.
    if (read)
        std::copy(rows.begin(), rows.end(), covert_[2].begin());
    // Buffer 3 is still all zeros, which is black in RGB but not in YUV, so the blank picture has
    // to be converted too.
    rgb_to_yuv420(covert_[3].data(), covert_[1].data(), covert_width, covert_height);
    rgb_to_yuv420(covert_[2].data(), covert_[0].data(), covert_width, covert_height);
}

// --- The wall's questions ----------------------------------------------------------------------------

void wall_controller::onDisplayMouse(UINT message, WPARAM wparam, LPARAM lparam) {
    if (events_.mouse)
        events_.mouse(message, wparam, lparam);
}

void wall_controller::onTileSelected(int position) {
    // Noted before the hook runs, so that whoever it calls already finds the new selected_source.
    note_selection();
    if (events_.tile_selected)
        events_.tile_selected(position);
}

bool wall_controller::is_connect() {
    return events_.connected && events_.connected();
}

int wall_controller::get_play_mode() {
    return modes_.play_mode.load();
}

void wall_controller::mark_lost(int recorder, bool lost) {
    // A negative recorder is refused, and without a back end there is nowhere to write the text.
    if (!draw_ || recorder < 0)
        return;
    // Every picture goes with the reset; the recorders still sending draw theirs again at once.
    if (lost)
        wall_.resetTiles(2, false);
    for (int p = 0; p < nZuLib::nZuDraw::wall_positions; ++p) {
        const tile_info* r = records_[static_cast<std::size_t>(p)].get();
        // Only this recorder's tiles get the text, though the reset above covers the whole wall.
        // When the recorder is back, a single space overwrites the message.
        if (r && r->dvr_key == recorder)
            draw_->setText(p, lost_text_line, lost ? no_data_text_.c_str() : u" ", RGB(255, 255, 255));
    }
}

void wall_controller::fire_hdd_size(tile_info* info) {
    // A tile without a record is passed on as recorder -1, so the hook has to accept that value.
    if (events_.hdd_size)
        events_.hdd_size(info ? info->dvr_key : -1);
}

void wall_controller::restart_streams() {
    if (events_.restart_streams)
        events_.restart_streams();
}

} // namespace maindlg
