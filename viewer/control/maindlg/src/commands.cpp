// The connect, live and playback commands of the main viewer dialog.
#include "maindlg/zumain_dlg.h"

#include "command_support.h"

#include "dialogs_connection/connection_dialogs.h"
#include "dialogs_input/input_dialogs.h"
#include "dialogs_logs/zuevent_viewer_dlg.h"
#include "dialogs_logs/zulog_search_dlg.h"
#include "gthread/GThread.h"
#include "lang/text_format.h"
#include "viewer_settings/module_settings.h"
#include "win/thread.h"

#include <limits>
#include <optional>

namespace maindlg {

using nZuLib::nZuDraw::tile_info;
using nZuLib::nZuDraw::wall_positions;
using pelsar::dvr_result;

namespace {

constexpr int state_playing = 1;
constexpr int state_stopped = 2;
constexpr int state_changing = 3;
constexpr UINT text_password_unreadable = 30176;

} // namespace

// --- Small helpers ---------------------------------------------------------------------------------

const _GROUP_INFO* zumain_dlg::group() const {
    if (group_ < 0 || static_cast<std::size_t>(group_) >= groups_.size())
        return nullptr;
    return &groups_[static_cast<std::size_t>(group_)];
}

void zumain_dlg::message(UINT text_id) {
    message_text(viewer::language_text(text_id));
}

void zumain_dlg::message_text(const std::u16string& text) {
    MessageBox(CString(text), CString(viewer::language_text(10058)), MB_OK | MB_ICONWARNING);
}

void zumain_dlg::sleep_ms(DWORD ms) {
    ::Sleep(ms);
}

template <class F> void zumain_dlg::with_busy_box(F work) {
    // The box runs modally here; the long work runs on a worker and clears the flag when done.
    struct job {
        F* work;
        std::atomic<bool>* flag;
    } j{&work, &modes_.busy_box};
    modes_.busy_box = true;
    // The box ends when nothing is busy: a caller's own busy flag (a restart, a refresh after Local
    // Setup) would hold it open for good, so the box's flag stands for it while the work runs.
    const bool caller_busy = modes_.busy.exchange(false);
    GThread worker;
    const bool started = worker.start(
        [](GThread*, void* data) {
            auto* jj = static_cast<job*>(data);
            (*jj->work)();
            jj->flag->store(false);
            return 0;
        },
        &j);
    if (!started) {
        work();
        modes_.busy = caller_busy;
        modes_.busy_box = false;
        return;
    }
    CMessageDlg box;
    box.setMainDialog(this);
    box.setText(CString(viewer::language_text(42001)));
    box.DoModal();
    // A box the operator ended with its Ok leaves the work running: the commands wait for it here, as
    // they would while doing it themselves, so none can act on the recorders it is starting.
    worker.join();
    modes_.busy = caller_busy;
}

// --- Layout ----------------------------------------------------------------------------------------

tile_info* zumain_dlg::new_record(int position, int recorder, int channel) {
    std::u16string name;
    if (const _GROUP_INFO* g = group(); g && static_cast<std::size_t>(recorder) < g->dvrs.size())
        name = g->dvrs[static_cast<std::size_t>(recorder)].name;
    return wall_ctl_.new_record(position, recorder, channel, name);
}

void zumain_dlg::assign_group_tiles() {
    wall_ctl_.free_tile_records();
    wall_ctl_.wall().resetTiles(0, true);
    if (wall_ctl_.draw())
        wall_ctl_.draw()->setDivision(live_division_, -1, 0, 1);
    const _GROUP_INFO* g = group();
    if (!g)
        return;
    for (int i = 0; i < static_cast<int>(g->dvrs.size()); ++i)
        for (int p = 0; p < wall_positions; ++p) {
            const camera_slot& slot = g->camera_map[static_cast<std::size_t>(p)];
            if (slot.dvr == i && slot.camera != -1)
                new_record(p, i, slot.camera - 1);
        }
    wall_ctl_.note_selection();
}

void zumain_dlg::assign_single_dvr_tiles(int recorder) {
    wall_ctl_.free_tile_records();
    wall_ctl_.wall().resetTiles(0, true);
    if (recorder < 0 || recorder >= agent_count)
        return;
    const int channels = pool_.agent(recorder).getChannelCount();
    search_division_ = channels == 4 ? 2 : channels == 8 ? 3 : 4;
    if (wall_ctl_.draw()) {
        wall_ctl_.draw()->setDivision(search_division_, -1, 0, 1);
        const int tiles = wall_ctl_.draw()->tileCount(search_division_);
        for (int n = 0; n < tiles && n < wall_positions; ++n)
            new_record(n, recorder, n);
    }
    wall_ctl_.note_selection();
}

// --- Connecting ------------------------------------------------------------------------------------

dvr_result zumain_dlg::connect_group(SHORT index) {
    if (connected_)
        return pelsar::dvrERROR_NOT_DISCONNECTED;
    wall_ctl_.start_timers();
    // A negative index is refused before the agents are touched.
    if (index < 0 || static_cast<std::size_t>(index) >= groups_.size()) {
        message(20308);
        return pelsar::dvrERROR_NOT_GROUP_INDEX;
    }
    const _GROUP_INFO& g = groups_[static_cast<std::size_t>(index)];
    // Only the recorders this connect brings up count as live.
    pool_.reset_slots();
    const int count = std::min<int>(static_cast<int>(g.dvrs.size()), agent_count);
    for (int i = 0; i < count; ++i) {
        zuDVRAgent& a = pool_.agent(i);
        a.setOwner(&pool_);
        a.setDvrInfo(g.dvrs[static_cast<std::size_t>(i)]);
        pool_.slot(i).in_use = true;
        if (a.dvrInfo().password.empty()) {
            _DVR_INFO copy = a.dvrInfo();
            // A stored password this user cannot open is never sent: the person is told, and what
            // they type is kept in their own setup.bin, so they are asked once.
            const bool unopened = !copy.unopened_password.empty();
            if (unopened)
                message_text(lang::format_text(viewer::language_text(text_password_unreadable),
                                               {copy.name, copy.host}));
            zuInputDvrPassword ask(this); // over the window that asks, as every dialog of the viewer
            ask.setCompanyCode(module_.company_code);
            ask.setDvrInfo(&copy);
            if (ask.DoModal() == IDCANCEL)
                return pelsar::dvrERROR_NOT_DISCONNECTED;
            a.setDvrInfo(copy);
            if (unopened && !copy.password.empty()) {
                _DVR_INFO& kept = groups_[static_cast<std::size_t>(index)].dvrs[static_cast<std::size_t>(i)];
                kept.password = copy.password;
                kept.unopened_password.clear();
                setup_.save_settings();
            }
            // Any other typed password goes to the agent's copy only.
        }
    }
    for (int i = 0; i < count; ++i) {
        zuDVRAgent& a = pool_.agent(i);
        if (a.state() == zuDVRAgent::STATE_IDLE) {
            a.connect(m_hWnd);
            sleep_ms(10);
        }
    }
    {
        zuconnection_status_dlg status;
        status.setMainDialog(this);
        status.setAutoClose(true);
        status.setCompanyCode(module_.company_code);
        status.setFactoryAccount(module_.factory_user_id, module_.factory_password);
        status.DoModal();
    }
    for (int i = 0; i < count; ++i) {
        zuDVRAgent& a = pool_.agent(i);
        if (a.isConnected()) {
            connected_ = true;
            group_ = index;
        } else {
            a.disconnect();
        }
    }
    if (!connected_) {
        for (int i = 0; i < count; ++i)
            pool_.agent(i).disconnect();
        return pelsar::dvrERROR_NOT_CONNECTED;
    }
    if (modes_.play_mode == 1) {
        bool cancelled = false;
        const int chosen = choose_search_recorder(true, cancelled);
        if (cancelled) {
            disconnect();
            return pelsar::dvrERROR_NOT_DVR_SELECT;
        }
        selected_dvr_ = chosen;
        if (control_)
            control_->fire_dvrOnBackwardEnable(1);
        assign_single_dvr_tiles(selected_dvr_);
    } else {
        assign_group_tiles();
    }
    for (int i = 0; i < agent_count; ++i)
        if (connected_agent(i))
            pool_.slot(i).not_alive = false;
    return pelsar::dvrERROR_NO;
}

int zumain_dlg::choose_search_recorder(bool repeat_on_refusal, bool& cancelled) {
    cancelled = false;
    const _GROUP_INFO* g = group();
    if (!g)
        return -1;
    auto refused = [&](int i) { return !pool_.agent(i).granted(agent_right::search); };
    if (g->dvrs.size() < 2) {
        if (!repeat_on_refusal && connected_agent(0) && refused(0)) {
            message(20131);
            return -1;
        }
        return 0;
    }
    if (connected_count() <= 1)
        return first_connected();
    for (;;) {
        zuSelectDvrDlg choose;
        choose.setMainDialog(this);
        choose.setGroup(g);
        if (choose.DoModal() != IDOK) {
            cancelled = true;
            return -1;
        }
        const int chosen = choose.getSelection();
        if (!connected_agent(chosen)) {
            message(30110);
            continue;
        }
        if (refused(chosen)) {
            message(20131);
            if (!repeat_on_refusal)
                return -1;
            continue;
        }
        return chosen;
    }
}

dvr_result zumain_dlg::show_connection_status() {
    if (!connected_)
        return pelsar::dvrERROR_NOT_CONNECTED;
    zuconnection_status_dlg status;
    status.setMainDialog(this);
    status.setCompanyCode(module_.company_code);
    status.setFactoryAccount(module_.factory_user_id, module_.factory_password);
    status.DoModal();
    return pelsar::dvrERROR_NO;
}

dvr_result zumain_dlg::disconnect() {
    if (!connected_)
        return pelsar::dvrERROR_NOT_CONNECTED;
    // The files are completed while the recorders are still there.
    stop_all_live_saving();
    for (int i = 0; i < agent_count; ++i)
        if (connected_agent(i))
            pool_.agent(i).close();
    for (int i = 0; i < agent_count; ++i) {
        pool_.slot(i).not_alive = true;
        pool_.slot(i).loss_pending = false; // a loss held back belonged to the sessions just closed
    }
    KillTimer(deferred_loss_timer);
    if (events_.ring) {
        events_.ring->read = events_.ring->write;
    }
    // The viewer's rows belong to the recorders just left; opening it again starts empty.
    if (event_viewer_ && event_viewer_->m_hWnd)
        event_viewer_->DestroyWindow();
    if (log_search_ && log_search_->m_hWnd)
        log_search_->DestroyWindow();
    end_archive_download();
    if (live_save_box_ && ::IsWindow(live_save_box_))
        ::EndDialog(live_save_box_, IDOK);
    connected_ = false;
    group_ = -1;
    selected_dvr_ = -1;
    live_running_ = false;
    modes_.search_active = false;
    modes_.search_state = state_stopped;
    wall_ctl_.wall().resetTiles(0, true);
    return pelsar::dvrERROR_NO;
}

// --- Event viewer and log search -------------------------------------------------------------------

dvr_result zumain_dlg::show_event_viewer() {
    if (!connected_)
        return pelsar::dvrERROR_NOT_CONNECTED;
    if (!event_viewer_ || event_viewer_->m_hWnd)
        return pelsar::dvrERROR_CANCEL;
    event_viewer_->setMainDialog(this);
    event_viewer_->setCompanyCode(module_.company_code);
    if (!event_viewer_->Create())
        return pelsar::dvrERROR_CANCEL;
    event_viewer_->ShowWindow(SW_SHOW);
    return pelsar::dvrERROR_NO;
}

void zumain_dlg::add_event_to_viewer(const dvr_event_record& item) {
    if (event_viewer_ && event_viewer_->m_hWnd && event_viewer_->IsWindowVisible())
        event_viewer_->addEvent(item.record, item.key);
}

dvr_result zumain_dlg::show_log_search() {
    if (!connected_)
        return pelsar::dvrERROR_NOT_CONNECTED;
    if (modes_.play_mode != 1)
        return pelsar::dvrERROR_NOT_SEARCH_MODE;
    if (!log_search_ || log_search_->m_hWnd)
        return pelsar::dvrERROR_CANCEL;
    // The dialog fetches from the recorder chosen for search, so its form and model follow that
    // recorder; the first connected one stands in while none is chosen.
    dvr_connection* chosen = search_agent();
    if (!chosen) {
        const int first = first_connected();
        if (first < 0)
            return pelsar::dvrERROR_NOT_CONNECTED;
        chosen = &agent(first);
    }
    log_search_->setMainDialog(this);
    log_search_->setModelCode(chosen->getModel());
    log_search_->setModelFlag(chosen->networkLogForm() ? 1 : 0);
    log_search_->setCompanyCode(module_.company_code);
    if (!log_search_->Create(zulog_search_dlg::templateFor(*chosen)))
        return pelsar::dvrERROR_CANCEL;
    log_search_->ShowWindow(SW_SHOW);
    return pelsar::dvrERROR_NO;
}

// --- Live ------------------------------------------------------------------------------------------

dvr_result zumain_dlg::live_start() {
    if (!connected_)
        return pelsar::dvrERROR_NOT_CONNECTED;
    if (modes_.play_mode != 0)
        return pelsar::dvrERROR_NOT_LIVE_MODE;
    if (live_running_)
        return pelsar::dvrERROR_NO;
    // Set before the start, so a recorder lost during it is brought back with its live video.
    live_running_ = true;
    start_group_live(group_);
    if (wall_ctl_.draw()) {
        const int selected = wall_ctl_.draw()->firstSelected();
        const tile_info* info = selected >= 0 ? wall_ctl_.draw()->getTileInfo(selected) : nullptr;
        fire_hdd_size(info ? info->dvr_key : -1);
    }
    return pelsar::dvrERROR_NO;
}

void zumain_dlg::start_group_live(int group_index) {
    const _GROUP_INFO* g = group_index == group_ ? group() : nullptr;
    if (!g)
        return;
    std::vector<live_request> starts;
    for (int i = 0; i < static_cast<int>(g->dvrs.size()) && i < agent_count; ++i) {
        if (!connected_agent(i))
            continue;
        live_request s;
        s.recorder = i;
        s.wall_mask = static_cast<int>(wall_ctl_.wall().channelMaskOf(i, false));
        s.audio = g->dvrs[static_cast<std::size_t>(i)].monitor_audio;
        starts.push_back(s);
    }
    with_busy_box([&] {
        for (live_request& s : starts)
            run_live_start(s);
    });
    for (const live_request& s : starts)
        apply_live_start(s);
    handle_deferred_losses();
}

void zumain_dlg::run_live_start(live_request& s) {
    // Every question to the recorder is asked here, on the worker: one that no longer answers holds
    // the worker for its time-outs, never the dialog's thread.
    zuDVRAgent& a = pool_.agent(s.recorder);
    // The titles and covert marks are read at each start: a recorder brought back after a failed
    // start had its tiles' texts reset with the wall.
    a.updateCameraInfo();
    // An H.264 recorder's count comes from its session; an MPEG-4 one's from its model, which a
    // model the table lacks leaves at 0: nothing is asked of it then, as of a recorder no tile shows.
    const int mask = a.getChannelMask() & s.wall_mask;
    if (mask == 0)
        return; // no tile shows this recorder: nothing is asked of it
    s.asked = true;
    s.result = a.playLiveStream(mask, s.audio, 0);
    if (s.result == 0) {
        a.getDateTimeFormat(&s.format);
        a.getNoVideoStatus(s.novideo);
    }
}

void zumain_dlg::apply_live_start(const live_request& s) {
    if (!s.asked)
        return;
    if (s.result != 0) {
        // A recorder whose live video cannot start is lost: its pictures go from the wall, and it
        // is brought back, with its live video, as any lost recorder once the start is done.
        wall_ctl_.wall().resetTiles(2, false);
        pool_.slot(s.recorder).loss_pending = true;
        return;
    }
    if (!wall_ctl_.draw())
        return;
    if (tile_info* selected = wall_ctl_.draw()->getSelectedInfo()) {
        selected->date_format[0] = static_cast<int16_t>(s.format.date_format);
        selected->date_format[1] = static_cast<int16_t>(s.format.time_format);
    }
    for (int p = 0; p < wall_positions; ++p) {
        tile_info* r = wall_ctl_.record(p);
        if (r && r->dvr_key == s.recorder && r->channel >= 0 && r->channel < 16)
            r->no_video_status = s.novideo[r->channel];
    }
}

int zumain_dlg::start_dvr_live(int group_index, int recorder) {
    const _GROUP_INFO* g = group_index == group_ ? group() : nullptr;
    if (!g || !connected_agent(recorder) || static_cast<std::size_t>(recorder) >= g->dvrs.size())
        return -1;
    live_request s;
    s.recorder = recorder;
    s.wall_mask = static_cast<int>(wall_ctl_.wall().channelMaskOf(recorder, false));
    s.audio = g->dvrs[static_cast<std::size_t>(recorder)].monitor_audio;
    with_busy_box([&] { run_live_start(s); });
    apply_live_start(s);
    handle_deferred_losses();
    return !s.asked || s.result == 0 ? 0 : -1;
}

dvr_result zumain_dlg::live_stop() {
    if (!connected_)
        return pelsar::dvrERROR_NOT_CONNECTED;
    if (modes_.play_mode != 0)
        return pelsar::dvrERROR_NOT_LIVE_MODE;
    pool_.stop_all_live();
    live_running_ = false;
    if (wall_ctl_.draw()) {
        const int selected = wall_ctl_.draw()->firstSelected();
        const tile_info* info = selected >= 0 ? wall_ctl_.draw()->getTileInfo(selected) : nullptr;
        fire_hdd_size(info ? info->dvr_key : -1);
    }
    wall_ctl_.wall().resetTiles(0, true);
    return pelsar::dvrERROR_NO;
}

// --- Playback --------------------------------------------------------------------------------------

int zumain_dlg::playback_mask(int recorder) {
    return static_cast<int>(
        wall_ctl_.wall().channelMaskOf(recorder, wall_ctl_.draw() && wall_ctl_.draw()->isSingle()));
}

int zumain_dlg::start_dvr_playback(int, int recorder, int channel_mask) {
    wall_ctl_.wall().resetTiles(2, false);
    const int forward = modes_.search_direction == 0 ? 0 : 1;
    if (!connected_agent(recorder) || channel_mask == 0)
        return -1;
    zuDVRAgent& a = pool_.agent(recorder);
    zuXTime& time = a.time();
    _sDVR_DTIME start{}, second{};
    const SYSTEMTIME at = play_time_;
    time.toTime(time.toTime(at, zuXTime::TIME_EXACT), start, zuXTime::TIME_EXACT);
    time.toTime(time.toTime(at, forward ? zuXTime::TIME_DAY_END : zuXTime::TIME_DAY_START), second,
                zuXTime::TIME_EXACT);
    const int result = forward ? a.playSearchStream(start, second, channel_mask, 0xFFFF, 1, speed_, 0)
                               : a.playSearchStream(second, start, channel_mask, 0xFFFF, 0, speed_, 0);
    if (result == 0) {
        dvr_datetime_format format{};
        a.getDateTimeFormat(&format);
        if (tile_info* selected = wall_ctl_.draw() ? wall_ctl_.draw()->getSelectedInfo() : nullptr) {
            selected->date_format[0] = static_cast<int16_t>(format.date_format);
            selected->date_format[1] = static_cast<int16_t>(format.time_format);
        }
        return 0;
    }
    if (const UINT text = recorder_error_text(result))
        message_text(edition_text(text, module_.company_code));
    return result;
}

dvr_result zumain_dlg::search_start() {
    if (!connected_)
        return pelsar::dvrERROR_NOT_CONNECTED;
    if (modes_.play_mode != 1)
        return pelsar::dvrERROR_NOT_SEARCH_MODE;
    if (!modes_.search_active) {
        if (start_dvr_playback(group_, selected_dvr_, playback_mask(selected_dvr_)) != 0) {
            modes_.search_active = false;
            return pelsar::dvrERROR_NOT_SEARCH_START;
        }
        pool_.agent(selected_dvr_).updateCameraInfo();
        modes_.search_active = true;
        modes_.search_state = state_playing;
    } else if (modes_.search_state != state_stopped) {
        restart_streams(true);
    }
    return pelsar::dvrERROR_NO;
}

void zumain_dlg::do_stop_search(bool fire) {
    if (fire) {
        if (control_)
            control_->fire_dvrOnSearchStop();
        if (modes_.search_state == state_stopped)
            return;
    }
    modes_.search_state = state_stopped;
    modes_.search_active = false;
    pool_.stop_all_search();
    if (module_.company_code == 71 && control_)
        control_->put_dvrSpeed(0);
}

dvr_result zumain_dlg::search_stop() {
    if (!connected_)
        return pelsar::dvrERROR_NOT_CONNECTED;
    if (modes_.play_mode != 1)
        return pelsar::dvrERROR_NOT_SEARCH_MODE;
    do_stop_search(false);
    return pelsar::dvrERROR_NO;
}

void zumain_dlg::restart_streams(bool stop_on_failure) {
    const int previous = modes_.search_state;
    modes_.busy = true;
    modes_.search_state = state_changing;
    bool restarted = false;
    if (modes_.play_mode == 1 && connected_ && modes_.search_active) {
        pool_.stop_all_search();
        sleep_ms(1000);
        if (start_dvr_playback(group_, selected_dvr_, playback_mask(selected_dvr_)) == 0) {
            modes_.search_state = state_playing;
        } else if (stop_on_failure) {
            do_stop_search(true);
        }
        restarted = true;
        sleep_ms(2000);
    } else if (modes_.play_mode == 0 && connected_ && live_running_) {
        pool_.stop_all_live();
        start_group_live(group_);
    }
    if (!restarted)
        modes_.search_state = previous;
    modes_.busy = false;
}

int zumain_dlg::restart_dvr_streams(int recorder, bool stop_on_failure) {
    modes_.busy = true;
    int result = 0;
    if (modes_.play_mode == 1) {
        restart_streams(stop_on_failure);
    } else if (connected_ && live_running_) {
        pool_.stop_live(recorder);
        // The start's busy box ends when the dialog is no longer busy: its own flag covers it.
        modes_.busy = false;
        result = start_dvr_live(group_, recorder);
    }
    modes_.busy = false; // also when the live start failed
    return result;
}

void zumain_dlg::set_speed(SHORT value) {
    speed_ = value;
    const int previous = modes_.search_state;
    modes_.busy = true;
    modes_.search_state = state_changing;
    if (modes_.play_mode == 1 && connected_ && modes_.search_active) {
        // The caller (a person's click) waits only for the stop and the start themselves: the stop
        // returns once the stream's threads ended and the start once the recorder plays, so a pause
        // around them would only hold the window, and clicks in a row would add their pauses up.
        modes_.search_active = false;
        pool_.stop_all_search();
        take_stopped_play_times();
        if (start_dvr_playback(group_, selected_dvr_, playback_mask(selected_dvr_)) != 0) {
            do_stop_search(true);
        } else {
            modes_.search_active = true;
            modes_.search_state = state_playing;
        }
    } else {
        modes_.search_state = previous; // no playback runs: nothing changed
    }
    modes_.busy = false;
}

void zumain_dlg::take_stopped_play_times() {
    // The stopped stream's threads told the times of their last pictures after the dialog last
    // looked: they are what the wall shows, so the restart goes on from the last of them.
    MSG m{};
    while (PeekMessage(&m, m_hWnd, WM_AGENT_PLAY_TIME, WM_AGENT_PLAY_TIME, PM_REMOVE))
        note_play_time(m.wParam, m.lParam);
}

dvr_result zumain_dlg::seek(SHORT year, SHORT month, SHORT day, SHORT hour, SHORT minute, SHORT second) {
    play_time_ = SYSTEMTIME{static_cast<WORD>(year),
                            static_cast<WORD>(month),
                            0,
                            static_cast<WORD>(day),
                            static_cast<WORD>(hour),
                            static_cast<WORD>(minute),
                            static_cast<WORD>(second),
                            0};
    restart_streams(true);
    return pelsar::dvrERROR_NO;
}

// --- Modes and layout properties -------------------------------------------------------------------

void zumain_dlg::set_play_mode(LONG mode) {
    if (mode == 0) {
        pool_.stop_all_search();
        // Live mode from here on: a recorder lost while live starts is brought back in it.
        modes_.search_active = false;
        modes_.play_mode = 0;
        if (connected_) {
            // The layout frees the tile records the live threads read: the mode put again while live
            // stops them first.
            pool_.stop_all_live();
            assign_group_tiles();
            live_running_ = true;
            start_group_live(group_);
        }
    } else if (mode == 1) {
        int chosen = selected_dvr_;
        if (connected_) {
            bool cancelled = false;
            chosen = choose_search_recorder(false, cancelled);
            if (cancelled || chosen < 0)
                return; // the mode stays as it was
        }
        pool_.stop_all_live();
        if (connected_) {
            // Likewise the playback threads, when search mode is put again while a playback runs.
            pool_.stop_all_search();
            modes_.search_active = false;
            modes_.search_state = state_stopped;
            selected_dvr_ = chosen;
            assign_single_dvr_tiles(chosen);
            pool_.update_all_camera_info();
        }
        live_running_ = false;
        if (control_)
            control_->fire_dvrOnBackwardEnable(1);
        modes_.play_mode = 1;
    } else {
        modes_.play_mode = mode;
    }
}

void zumain_dlg::set_screen_division(LONG division) {
    if (!wall_ctl_.draw())
        return;
    if (modes_.play_mode == 1) {
        search_division_ = division;
        if (division != wall_ctl_.draw()->getDivision()) {
            wall_ctl_.draw()->setDivision(division, -1, 1, 1);
            restart_streams(true);
        }
    } else {
        live_division_ = division;
        wall_ctl_.draw()->setDivision(division, -1, division == wall_ctl_.draw()->getDivision() ? 1 : 0, 1);
    }
}

void zumain_dlg::set_camera(LONG position) {
    // The wall's own selection is the one state: a click on a tile changes it without a put, so a put
    // is compared with what the wall shows, never with the value put before.
    if (!wall_ctl_.draw())
        return;
    if (wall_ctl_.draw()->getDivision() != 1) {
        wall_ctl_.draw()->selectTile(position, 0, 0, 1);
        wall_ctl_.note_selection();
        return;
    }
    if (wall_ctl_.shows_alone(position))
        return; // already shown alone: a playback is not restarted for nothing
    wall_ctl_.draw()->showSingle(position);
    wall_ctl_.note_selection();
    if (modes_.play_mode == 1)
        restart_streams(false);
}

// --- Queries ---------------------------------------------------------------------------------------

LONG zumain_dlg::get_timezone(LONG& timezone, LONG& dst) {
    if (!connected_)
        return pelsar::dvrERROR_NOT_CONNECTED;
    if (modes_.play_mode != 1)
        return pelsar::dvrERROR_NOT_SEARCH_MODE;
    if (!connected_agent(selected_dvr_))
        return pelsar::dvrERROR_CANCEL;
    _sDVR_TIMEZONE tz{};
    pool_.agent(selected_dvr_).time().getTimezone(tz);
    timezone = tz.timezone;
    dst = tz.dst;
    return pelsar::dvrERROR_NO;
}

dvr_result zumain_dlg::get_rec_info_size(LONG& channels, LONG& time_slots) {
    channels = 0;
    time_slots = 0;
    if (!connected_)
        return pelsar::dvrERROR_NOT_CONNECTED;
    if (modes_.play_mode != 1)
        return pelsar::dvrERROR_NOT_SEARCH_MODE;
    const int n = connected_agent(selected_dvr_) ? pool_.agent(selected_dvr_).getChannelCount() : 0;
    channels = n <= 4 ? 4 : n <= 8 ? 8 : 16;
    time_slots = 96;
    return pelsar::dvrERROR_NO;
}

dvr_result zumain_dlg::get_rec_info(BYTE* buffer, std::size_t capacity, LONG day) {
    if (!connected_)
        return pelsar::dvrERROR_NOT_CONNECTED;
    if (modes_.play_mode != 1)
        return pelsar::dvrERROR_NOT_SEARCH_MODE;
    if (day < 0 || !connected_agent(selected_dvr_))
        return pelsar::dvrERROR_CANCEL;
    zuDVRAgent& a = pool_.agent(selected_dvr_);
    LONG channels = 0, slots = 0;
    get_rec_info_size(channels, slots);
    // The recorder's present time bounds the instant the day's clock change is read at; without
    // it the day's own end is used.
    std::int32_t now = 0;
    if (a.getCurrentTime(&now) != 0 || now <= 0)
        now = std::numeric_limits<std::int32_t>::max();
    const int family = a.toModel(a.getModel());
    const unsigned char* map = family >= 5 && family <= 8 ? a.getTimeline(day) : a.getRecordInfo(day, now);
    if (!map)
        return pelsar::dvrERROR_NOT_DVR_RECORD_INFO;
    const std::size_t bytes = std::min<std::size_t>(capacity, static_cast<std::size_t>(channels) * 96);
    if (buffer)
        std::copy(map, map + bytes, buffer);
    return pelsar::dvrERROR_NO;
}

dvr_result zumain_dlg::get_selected_dvr_time(ULONG& time) {
    if (!connected_)
        return pelsar::dvrERROR_NOT_CONNECTED;
    int recorder = -1;
    if (modes_.play_mode == 0) {
        const tile_info* info = wall_ctl_.draw() ? wall_ctl_.draw()->getSelectedInfo() : nullptr;
        recorder = info ? info->dvr_key : -1;
    } else if (modes_.play_mode == 1) {
        recorder = selected_dvr_;
    } else {
        return pelsar::dvrERROR_NOT_UNKNOWN_MODE;
    }
    if (!connected_agent(recorder))
        return pelsar::dvrERROR_NOT_DVR_SELECT;
    std::int32_t seconds = 0;
    // A recorder that does not answer now is told at the time its clock last read in this session
    // gives, never at 0 (1970) nor at another session's clock.
    if (pool_.agent(recorder).getCurrentTime(&seconds) != 0 || seconds <= 0) {
        const std::optional<std::int32_t> known = pool_.agent(recorder).lastKnownTime();
        if (!known)
            return pelsar::dvrERROR_NOT_DVR_CURRENT_TIME;
        seconds = *known;
    }
    time = static_cast<ULONG>(seconds);
    return pelsar::dvrERROR_NO;
}

} // namespace maindlg
