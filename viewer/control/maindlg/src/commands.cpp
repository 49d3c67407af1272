// The connect, live and playback commands of the main viewer dialog.
#include "maindlg/zumain_dlg.h"

#include "command_support.h"

#include "dialogs_connection/connection_dialogs.h"
#include "dialogs_input/input_dialogs.h"
#include "dialogs_logs/zuevent_viewer_dlg.h"
#include "dialogs_logs/zulog_search_dlg.h"
#include "gthread/GThread.h"
#include "lang/text_format.h"
#include "ui/quit.h"
#include "ui/window.h"
#include "viewer_settings/module_settings.h"
#include "win/thread.h"
#include "win/trace.h"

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
// What the wait box says while the recorders' answers are awaited.
constexpr UINT text_waiting_live = 30193;
constexpr UINT text_waiting_playback = 30194;
constexpr UINT text_waiting_stop = 30195;
constexpr UINT text_waiting_search_mode = 30196;
constexpr UINT text_waiting_day = 30197;
constexpr UINT text_waiting_time = 30198;
// Why an action could not be done.
constexpr UINT text_silent_playback = 30200;
constexpr UINT text_start_after_recordings = 30201;
constexpr UINT text_silent_search_mode = 30202;
constexpr UINT text_silent_day = 30203;
constexpr UINT text_silent_time = 30204;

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
    loss_told_.fill(false);
    const int count = std::min<int>(static_cast<int>(g.dvrs.size()), agent_count);
    for (int i = 0; i < count; ++i) {
        zuDVRAgent& a = pool_.agent(i);
        a.setOwner(&pool_);
        a.setDvrInfo(g.dvrs[static_cast<std::size_t>(i)]);
        pool_.join(i);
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
            // The connects start apart; the window goes on meanwhile.
            pause_pumping(10);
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
    // Alive before the recorder to play is chosen: one that does not answer its question then is told
    // and handled as lost.
    for (int i = 0; i < agent_count; ++i)
        if (connected_agent(i))
            pool_.note_alive(i);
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
    return pelsar::dvrERROR_NO;
}

int zumain_dlg::choose_search_recorder(bool repeat_on_refusal, bool& cancelled) {
    cancelled = false;
    const _GROUP_INFO* g = group();
    if (!g)
        return -1;
    // The right is the recorder's to tell: asked on the worker, after its clock, which tells whether
    // it answers at all.
    enum class search_right { granted, refused, silent };
    auto ask_right = [&](int i) {
        if (silent(i))
            return search_right::silent;
        zuDVRAgent& a = pool_.agent(i);
        int clock = 0;
        bool granted = true;
        if (!ask_recorders(waiting_text(text_waiting_search_mode, i), i, [&] {
                std::int32_t now = 0;
                clock = a.getCurrentTime(&now);
                if (clock == 0)
                    granted = a.granted(agent_right::search);
            }))
            return search_right::silent; // another action waits, or this wait was given up: none chosen
        if (clock != 0) {
            recorder_silent(i, text_silent_search_mode);
            return search_right::silent;
        }
        return granted ? search_right::granted : search_right::refused;
    };
    if (g->dvrs.size() < 2) {
        if (!repeat_on_refusal && connected_agent(0)) {
            const search_right right = ask_right(0);
            if (right == search_right::silent)
                return -1;
            if (right == search_right::refused) {
                message(20131);
                return -1;
            }
        }
        return 0;
    }
    if (connected_count() <= 1)
        return first_connected();
    for (;;) {
        // A person who left while a recorder was asked is not offered the choice again.
        if (ui::leave_kept()) {
            cancelled = true;
            return -1;
        }
        zuSelectDvrDlg choose;
        choose.setMainDialog(this);
        choose.setGroup(g);
        if (choose.DoModal() != IDOK) {
            cancelled = true;
            return -1;
        }
        const int chosen = choose.getSelection();
        if (!connected_agent(chosen) || silent(chosen)) {
            message(30110);
            continue;
        }
        const search_right right = ask_right(chosen);
        if (right == search_right::silent) {
            // Told, and held as lost: at a connect another is chosen, as for one not connected.
            if (repeat_on_refusal && silent(chosen))
                continue;
            return -1;
        }
        if (right == search_right::refused) {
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
    // The agents an action asks are closed once it is done.
    if (action_running())
        return pelsar::dvrERROR_CANCEL;
    // The files are completed while the recorders are still there.
    stop_all_live_saving();
    for (int i = 0; i < agent_count; ++i)
        if (connected_agent(i))
            pool_.agent(i).close();
    // A loss held back belonged to the sessions just closed.
    pool_.forget_all();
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
    timeline_day_ = 0;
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
    if (action_running())
        return pelsar::dvrERROR_CANCEL;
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
        if (!connected_agent(i) || silent(i))
            continue;
        live_request s;
        s.recorder = i;
        s.wall_mask = static_cast<int>(wall_ctl_.wall().channelMaskOf(i, false));
        s.audio = g->dvrs[static_cast<std::size_t>(i)].monitor_audio;
        starts.push_back(s);
    }
    if (!ask_recorders(viewer::language_text(text_waiting_live), -1, [&] {
            for (live_request& s : starts) {
                const agent_pool::asking asked(pool_, s.recorder);
                if (!asked)
                    return;
                run_live_start(s);
            }
        }))
        return;
    for (const live_request& s : starts)
        apply_live_start(s);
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
        // is brought back, with its live video, as any lost recorder once the action is done.
        wall_ctl_.wall().resetTiles(2, false);
        if (pool_.hold_loss(s.recorder))
            wall_ctl_.mark_lost(s.recorder, true);
        return;
    }
    if (!wall_ctl_.draw())
        return;
    wall_ctl_.mark_lost(s.recorder, false);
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
    if (!ask_recorders(viewer::language_text(text_waiting_live), recorder, [&] { run_live_start(s); }))
        return -1;
    apply_live_start(s);
    return !s.asked || s.result == 0 ? 0 : -1;
}

bool zumain_dlg::stop_all_live_streams() {
    return ask_recorders(viewer::language_text(text_waiting_stop), -1, [&] { pool_.stop_all_live(); });
}

dvr_result zumain_dlg::live_stop() {
    if (!connected_)
        return pelsar::dvrERROR_NOT_CONNECTED;
    if (modes_.play_mode != 0)
        return pelsar::dvrERROR_NOT_LIVE_MODE;
    if (action_running())
        return pelsar::dvrERROR_CANCEL;
    stop_all_live_streams();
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

zumain_dlg::playback_request zumain_dlg::prepare_playback(int recorder, int channel_mask) {
    wall_ctl_.wall().resetTiles(2, false);
    playback_request r;
    r.recorder = recorder;
    r.mask = channel_mask;
    r.forward = modes_.search_direction != 0;
    r.speed = speed_;
    if (!connected_agent(recorder) || channel_mask == 0 || silent(recorder))
        return r;
    r.asked = true;
    zuXTime& time = pool_.agent(recorder).time();
    const SYSTEMTIME at = play_time_;
    time.toTime(time.toTime(at, zuXTime::TIME_EXACT), r.from, zuXTime::TIME_EXACT);
    time.toTime(time.toTime(at, r.forward ? zuXTime::TIME_DAY_END : zuXTime::TIME_DAY_START), r.to,
                zuXTime::TIME_EXACT);
    return r;
}

void zumain_dlg::run_playback(playback_request& r) {
    zuDVRAgent& a = pool_.agent(r.recorder);
    r.result = r.forward ? a.playSearchStream(r.from, r.to, r.mask, 0xFFFF, 1, r.speed, 0)
                         : a.playSearchStream(r.to, r.from, r.mask, 0xFFFF, 0, r.speed, 0);
    if (r.result != 0)
        return;
    a.getDateTimeFormat(&r.format);
    if (r.titles)
        a.updateCameraInfo();
}

int zumain_dlg::apply_playback(const playback_request& r) {
    if (!r.asked || r.result != 0)
        return r.asked ? r.result : -1;
    if (tile_info* selected = wall_ctl_.draw() ? wall_ctl_.draw()->getSelectedInfo() : nullptr) {
        selected->date_format[0] = static_cast<int16_t>(r.format.date_format);
        selected->date_format[1] = static_cast<int16_t>(r.format.time_format);
    }
    return 0;
}

int zumain_dlg::start_dvr_playback(int, int recorder, int channel_mask) {
    playback_request r = prepare_playback(recorder, channel_mask);
    r.titles = true;
    const bool answered = r.asked && ask_recorders(waiting_text(text_waiting_playback, recorder), recorder,
                                                   [&] { run_playback(r); });
    const int result = answered ? apply_playback(r) : -1;
    if (result == 0)
        return 0;
    win::trace("zumain_dlg: the playback of recorder %d did not start (%s, %d)", recorder,
               answered ? "answered" : "not answered", r.result);
    // Nothing plays: the recorder that did not answer is held first (nothing more is asked of it), the
    // playback ends and the buttons show it, and only then is the operator told why.
    const bool unanswered =
        answered && (r.result == zuDVRAgent::ERR_LINK || r.result == zuDVRAgent::ERR_UNREACHABLE);
    if (unanswered)
        hold_silent(r.recorder);
    do_stop_search(true);
    if (unanswered)
        tell_silent(r.recorder, text_silent_playback);
    else if (answered && r.result == zuDVRAgent::ERR_START_AFTER_CLOCK)
        message_text(waiting_text(text_start_after_recordings, r.recorder));
    else if (answered && !unanswered)
        if (const UINT text = recorder_error_text(r.result))
            message_text(edition_text(text, module_.company_code));
    return result;
}

dvr_result zumain_dlg::search_start() {
    if (!connected_)
        return pelsar::dvrERROR_NOT_CONNECTED;
    if (modes_.play_mode != 1)
        return pelsar::dvrERROR_NOT_SEARCH_MODE;
    if (action_running())
        return pelsar::dvrERROR_NOT_SEARCH_START;
    if (!modes_.search_active) {
        const action_scope action(*this);
        // The camera titles are read on the start's worker once the recorder plays.
        if (start_dvr_playback(group_, selected_dvr_, playback_mask(selected_dvr_)) != 0)
            return pelsar::dvrERROR_NOT_SEARCH_START;
        modes_.search_active = true;
        modes_.search_state = state_playing;
    } else if (modes_.search_state != state_stopped) {
        restart_streams();
        // A restart that did not end playing (its wait given up, its start failed) ended the playback.
        if (modes_.search_state != state_playing)
            return pelsar::dvrERROR_NOT_SEARCH_START;
    }
    return pelsar::dvrERROR_NO;
}

bool zumain_dlg::stop_all_search_streams() {
    return ask_recorders(viewer::language_text(text_waiting_stop), -1, [&] { pool_.stop_all_search(); });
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
    stop_all_search_streams();
    if (module_.company_code == 71 && control_)
        control_->put_dvrSpeed(0);
}

dvr_result zumain_dlg::search_stop() {
    if (!connected_)
        return pelsar::dvrERROR_NOT_CONNECTED;
    if (modes_.play_mode != 1)
        return pelsar::dvrERROR_NOT_SEARCH_MODE;
    if (action_running())
        return pelsar::dvrERROR_CANCEL;
    do_stop_search(false);
    return pelsar::dvrERROR_NO;
}

void zumain_dlg::restart_streams() {
    // Another action runs: the restart follows once it is done (a seek made just before a Play, say,
    // plays from the time sought).
    if (defer_while_asking(WM_DEFERRED_RESTART, 0, 0))
        return;
    const action_scope action(*this);
    if (modes_.play_mode == 1 && connected_ && modes_.search_active) {
        action_.restarting = true;
        modes_.search_state = state_changing;
        // The stop returns once the stream's threads have ended and the recorder took it, and the
        // start once the recorder plays: the recorder never meets a start before the stop, so no pause
        // is put between them, and none holds the window.
        if (stop_all_search_streams()) {
            drop_stopped_stream_ends();
            // A start that fails ends the playback itself, and tells why.
            if (start_dvr_playback(group_, selected_dvr_, playback_mask(selected_dvr_)) == 0)
                modes_.search_state = state_playing;
        } else {
            // The stop's wait was given up: nothing is asked any more, and what played ends.
            do_stop_search(true);
        }
    } else if (modes_.play_mode == 0 && connected_ && live_running_) {
        if (stop_all_live_streams())
            start_group_live(group_);
    }
}

int zumain_dlg::restart_dvr_streams(int recorder) {
    if (action_running())
        return -1;
    if (modes_.play_mode == 1) {
        restart_streams();
        return 0;
    }
    if (!connected_ || !live_running_)
        return 0;
    const action_scope action(*this);
    if (!ask_recorders(viewer::language_text(text_waiting_stop), recorder,
                       [&] { pool_.stop_live(recorder); }))
        return -1;
    return start_dvr_live(group_, recorder);
}

void zumain_dlg::set_speed(SHORT value) {
    speed_ = value;
    // Stored; a playback that runs then goes on at it once the running action is done.
    if (defer_while_asking(WM_DEFERRED_RESTART, restart_at_speed, 0))
        return;
    if (modes_.play_mode != 1 || !connected_ || !modes_.search_active)
        return; // no playback runs: nothing changed
    const action_scope action(*this);
    action_.restarting = true;
    modes_.search_state = state_changing;
    // Goes on from the stopped stream's last picture at the new speed.
    modes_.search_active = false;
    taking_stopped_times_ = true;
    const bool stopped = stop_all_search_streams();
    take_stopped_play_times();
    taking_stopped_times_ = false;
    if (!stopped) {
        do_stop_search(true);
        return;
    }
    drop_stopped_stream_ends();
    if (start_dvr_playback(group_, selected_dvr_, playback_mask(selected_dvr_)) == 0) {
        modes_.search_active = true;
        modes_.search_state = state_playing;
    }
}

void zumain_dlg::drop_stopped_stream_ends() {
    // A stream stopped for a restart may have reached its end first: that end is not the new one's.
    std::erase_if(deferred_, [](const MSG& m) { return m.message == WM_AGENT_STOP_SEARCH; });
    MSG m{};
    while (PeekMessage(&m, m_hWnd, WM_AGENT_STOP_SEARCH, WM_AGENT_STOP_SEARCH, PM_REMOVE)) {
    }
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
    if (action_running())
        sought_ = play_time_;
    restart_streams();
    return pelsar::dvrERROR_NO;
}

// --- Modes and layout properties -------------------------------------------------------------------

void zumain_dlg::set_play_mode(LONG mode) {
    if (action_running())
        return; // the mode stays as it was
    if (mode == 0) {
        const action_scope action(*this);
        if (!stop_all_search_streams()) {
            // Given up: the mode stays, and what played ends.
            do_stop_search(true);
            return;
        }
        // Live mode from here on: a recorder lost while live starts is brought back in it.
        modes_.search_active = false;
        modes_.search_state = state_stopped;
        modes_.play_mode = 0;
        if (connected_) {
            // The layout frees the tile records the live threads read: the mode put again while live
            // stops them first.
            if (!stop_all_live_streams())
                return;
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
        const action_scope action(*this);
        if (connected_) {
            // Likewise the playback threads, when search mode is put again while a playback runs.
            if (!ask_recorders(waiting_text(text_waiting_search_mode, chosen), -1, [&] {
                    pool_.stop_all_search();
                    pool_.stop_all_live();
                })) {
                // Given up: the mode stays. Live goes on for the recorders that answer, once the
                // action is done, unless the person leaves.
                do_stop_search(true);
                if (live_running_ && !ui::leave_kept())
                    PostMessage(WM_DEFERRED_RESTART, 0, 0);
                return;
            }
            modes_.search_active = false;
            modes_.search_state = state_stopped;
            selected_dvr_ = chosen;
            timeline_day_ = 0;
            assign_single_dvr_tiles(chosen);
            // The titles of a recorder that stopped answering meanwhile are not asked.
            ask_recorders(waiting_text(text_waiting_search_mode, chosen), -1,
                          [&] { pool_.update_all_camera_info(); });
        } else {
            stop_all_live_streams();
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
            restart_streams();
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
        restart_streams();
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
    if (day > 0)
        timeline_day_ = day; // the day the time line shows, told or not
    if (day < 0 || !connected_agent(selected_dvr_) || silent(selected_dvr_))
        return pelsar::dvrERROR_CANCEL;
    const int recorder = selected_dvr_;
    zuDVRAgent& a = pool_.agent(recorder);
    LONG channels = 0, slots = 0;
    get_rec_info_size(channels, slots);
    const int family = a.toModel(a.getModel());
    const bool timeline = family >= 5 && family <= 8;
    // Copied on the worker: the agent's map is its own and a later query rewrites it.
    std::vector<BYTE> map;
    int clock = 0;
    const std::size_t bytes = std::min<std::size_t>(capacity, static_cast<std::size_t>(channels) * 96);
    if (!ask_recorders(waiting_text(text_waiting_day, recorder), recorder, [&] {
            // The recorder's present time bounds the instant the day's clock change is read at.
            std::int32_t now = 0;
            clock = a.getCurrentTime(&now);
            if (clock != 0)
                return; // it does not answer: its map is not asked for either
            if (now <= 0)
                now = std::numeric_limits<std::int32_t>::max();
            const unsigned char* read = timeline ? a.getTimeline(day) : a.getRecordInfo(day, now);
            if (read)
                map.assign(read, read + bytes);
        }))
        return pelsar::dvrERROR_CANCEL;
    if (clock != 0) {
        recorder_silent(recorder, text_silent_day);
        return pelsar::dvrERROR_NOT_DVR_RECORD_INFO;
    }
    if (map.empty())
        return pelsar::dvrERROR_NOT_DVR_RECORD_INFO;
    if (buffer)
        std::copy(map.begin(), map.end(), buffer);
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
    zuDVRAgent& a = pool_.agent(recorder);
    std::int32_t seconds = 0;
    int clock = 1;
    // A recorder that does not answer now is told at the time its clock last read in this session
    // gives, never at 0 (1970) nor at another session's clock.
    if (!silent(recorder) &&
        ask_recorders(waiting_text(text_waiting_time, recorder), recorder,
                      [&] { clock = a.getCurrentTime(&seconds); }) &&
        clock != 0)
        recorder_silent(recorder, text_silent_time);
    if (clock != 0 || seconds <= 0) {
        const std::optional<std::int32_t> known = a.lastKnownTime();
        if (!known)
            return pelsar::dvrERROR_NOT_DVR_CURRENT_TIME;
        seconds = *known;
    }
    time = static_cast<ULONG>(seconds);
    return pelsar::dvrERROR_NO;
}

} // namespace maindlg
