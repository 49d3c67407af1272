// The main dialog's handling of the recorders' notifications: dispatch of WM_DVR_NOTIFY to the
// right agent, loss of a recorder with the retry and recovery dialogs and the restart of its
// streams, the group lost, a recorder dropped under an open remote setup, a time-zone change, the
// events to the event viewer and the alarm pop-up.
#include "maindlg/zumain_dlg.h"

#include "command_support.h"

#include "dialogs_connection/connection_dialogs.h"
#include "dialogs_logs/zuevent_viewer_dlg.h"
#include "dialogs_logs/zulog_search_dlg.h"
#include "ui/dialog.h"
#include "ui/quit.h"
#include "ui/window.h"
#include "viewer_settings/module_settings.h"
#include "win/strconv.h"
#include "win/trace.h"

namespace maindlg {

namespace {

constexpr UINT_PTR alarm_popup_timer = 100;

} // namespace

LRESULT zumain_dlg::on_sdk_notify(WPARAM wparam, LPARAM lparam) {
    const int low = static_cast<int>(lparam & 0xFFFF);
    const auto notified = [&](int i) {
        zuDVRAgent& a = pool_.agent(i);
        // A low-word match of the other SDK's numbering is not this agent's.
        return in_use(i) && a.isConnected() && (a.handle() & 0xFFFF) == low && a.ownsNotifyId(low);
    };
    if (action_running()) {
        // A live-status change asks nothing of a recorder: it is told at once, at the time it came.
        // Whatever else a notification sets off asks or closes the agents an action asks: it waits
        // until the action is done.
        bool told = false;
        for (int i = 0; i < agent_count; ++i) {
            if (notified(i) && pool_.agent(i).notice(wparam) == recorder_notice::live_status) {
                tell_live_status(pool_.agent(i), wparam, lparam);
                told = true;
            }
        }
        if (!told)
            defer_while_asking(WM_DVR_NOTIFY, wparam, lparam);
        return 0;
    }
    for (int i = 0; i < agent_count; ++i) {
        zuDVRAgent& a = pool_.agent(i);
        if (!notified(i))
            continue;
        switch (a.notice(wparam)) {
            case recorder_notice::queued:
                a.processNotify(events_);
                break;
            case recorder_notice::backup:
                forward_backup_notify(i, wparam, lparam);
                break;
            case recorder_notice::backup_failed:
                // Only an archive runs this recorder's backups: it is told as its failure, the reason
                // and the camera kept.
                if (HWND archive = archive_window())
                    ::PostMessage(archive, WM_ARCHIVE_NOTIFY,
                                  archive_notify_failed | (wparam & ~static_cast<WPARAM>(0xFFFF)), lparam);
                break;
            case recorder_notice::check_alive:
                check_dvr_alive(i);
                break;
            case recorder_notice::keep_alive:
                if (!archive_window())
                    check_dvr_alive(i);
                break;
            case recorder_notice::live_status:
                tell_live_status(a, wparam, lparam);
                break;
            case recorder_notice::none:
                break;
        }
    }
    if (pool_.all_lost())
        check_group_disconnected(1);
    return 0;
}

void zumain_dlg::tell_live_status(zuDVRAgent& a, WPARAM wparam, LPARAM lparam) {
    const int s = static_cast<int>((wparam >> 16) & 0xFF);
    const int channel = static_cast<int>((static_cast<std::uint64_t>(lparam) >> 16) & 0xFFFF);
    a.handleLiveStatus(events_, channel, (s >> 1) & 1, (s >> 2) & 1, (s >> 3) & 1, s & 1);
}

HWND zumain_dlg::archive_window() const {
    if (archive_progress_ && archive_progress_->m_hWnd && ::IsWindow(archive_progress_->m_hWnd))
        return archive_progress_->m_hWnd;
    return archive_dialog_ && ::IsWindow(archive_dialog_) ? archive_dialog_ : nullptr;
}

void zumain_dlg::end_archive_download() {
    if (HWND archive = archive_window()) {
        ::SendMessage(archive, WM_DVR_NOTIFY, 0, 0);
        ::EndDialog(archive, IDOK);
    }
}

void zumain_dlg::fail_archive_download() {
    // No reason and every camera: the dialog reads what each file holds.
    if (HWND archive = archive_window())
        ::SendMessage(archive, WM_ARCHIVE_NOTIFY, archive_notify_failed, archive_every_camera);
}

void zumain_dlg::forward_backup_notify(int agent, WPARAM wparam, LPARAM lparam) {
    if (HWND archive = archive_window())
        ::PostMessage(archive, WM_DVR_NOTIFY, wparam, lparam);
    if (live_save_box_ && ::IsWindow(live_save_box_)) {
        const int channel = static_cast<int>((static_cast<std::uint64_t>(lparam) >> 16) & 0xFFFF);
        // Why the recorder library ended a channel's live saving: its notice's error number, or its files.
        pool_.agent(agent).noteLiveBackupEnded(wparam, lparam);
        ::PostMessage(live_save_box_, WM_LIVE_SAVE_NOTIFY, static_cast<WPARAM>(agent),
                      static_cast<LPARAM>(channel));
    }
}

LRESULT zumain_dlg::on_device_lost(WPARAM, LPARAM lparam) {
    // During an action the loss is held at once (handle_loss), so the action sees it after each
    // question; it is handled once the action is done.
    const int low = static_cast<int>(lparam & 0xFFFF);
    for (int i = 0; i < agent_count; ++i) {
        zuDVRAgent& a = pool_.agent(i);
        if (!connected_ || !in_use(i) || a.handle() < 0 || (a.handle() & 0xFFFF) != low ||
            !a.ownsNotifyId(low))
            continue;
        handle_loss(i);
    }
    return 0;
}

void zumain_dlg::check_dvr_alive(int i) {
    // A recorder whose loss is held or handled is not asked again, nor any once the program ends.
    if (pool_.state(i) != agent_pool::link::alive || ui::quit_requested())
        return;
    // The recorder's clock is asked on the agent's own thread: a recorder that answers slowly must
    // not hold this window for the query's whole deadline. A failure comes back as
    // WM_AGENT_ALIVE_LOST.
    pool_.agent(i).startAliveCheck();
}

LRESULT zumain_dlg::on_alive_lost(WPARAM wparam, LPARAM lparam) {
    const int i = static_cast<int>(wparam);
    if (i < 0 || i >= agent_count || !connected_ || !in_use(i))
        return 0;
    zuDVRAgent& a = pool_.agent(i);
    // Only the session the query asked on: a later one has not been found lost.
    if (!a.isConnected() || a.sessionSerial() != static_cast<unsigned>(lparam))
        return 0;
    handle_loss(i);
    return 0;
}

void zumain_dlg::handle_loss(int i) {
    // Once the program ends (its signal may not have reached this window yet) no recorder is asked
    // anything again, nor connected again.
    if (ui::ending())
        return;
    // An action asks the recorders: the recorder is closed and brought back once it is done, never
    // under its questions. A message box the operator is answering (Exit's question, a warning) runs
    // its own loop: the retry and recovery boxes would run inside it, over it, and hold its answer
    // until they end. An Exit pressed during a wait is still to be asked: the person who stays is the
    // one whose recorder is brought back. A firmware upgrade that sends or writes its image keeps its
    // progress box in front: the upgrade is told, and its own recorder's loss ends it in its own words.
    // The loss is held until then; its tiles tell it at once.
    if (action_running() || ui::message_box_running() || ui::leave_kept() || setup_.upgrade_running()) {
        if (pool_.hold_loss(i)) {
            win::trace("zumain_dlg: recorder %d lost, held until the window is free", i);
            wall_ctl_.mark_lost(i, true);
            setup_.tell_upgrade_of_loss();
        }
        SetTimer(deferred_loss_timer, 250);
        return;
    }
    // A loss reported again while the recorder is being brought back is the same loss.
    if (!pool_.begin_reconnect(i))
        return;
    win::trace("zumain_dlg: recorder %d lost, brought back", i);
    loss_told_[static_cast<std::size_t>(i)] = false;
    ++losses_;
    zuDVRAgent& a = pool_.agent(i);
    if (control_)
        control_->fire_dvrOnAutoSequenceStop(0, 0, 0);
    KillTimer(sequence_timer);
    // Told before the recorder is closed, which may wait on it: the archive's stream has already ended.
    if (backup_dvr_ == i)
        fail_archive_download();
    a.close();
    if (setup_dvr_ == i && open_setup_window()) {
        close_setup_window();
        // Told once the setup dialog is gone: what was typed there was not stored.
        setup_.note_setup_lost();
    }
    wall_ctl_.mark_lost(i, true);
    if (reconnect_dvr(i) == 1) {
        if (modes_.play_mode == 1 && i == selected_dvr_ && control_ &&
            pool_.state(i) == agent_pool::link::alive) {
            // The search panel's day may have been asked while the recorder did not answer: told where
            // the playback stands, the panel reads the day again. Nothing played or sought on the day
            // the time line shows (the play time is then another day's, or none this session's), the
            // panel stays on its day.
            std::int32_t at = a.time().toTime(play_time_, zuXTime::TIME_EXACT);
            SYSTEMTIME day{};
            a.time().toTime(at, day, zuXTime::TIME_DAY_START);
            if (timeline_day_ > 0 && a.time().toTime(day, zuXTime::TIME_EXACT) != timeline_day_)
                at = timeline_day_;
            control_->fire_dvrOnMoveTlCursor(static_cast<LONG>(at), 0);
        }
        return;
    }
    a.close();
    // No notification comes from a group whose every connection is closed: the last recorder given
    // up loses the group here.
    if (connected_ && pool_.all_lost())
        check_group_disconnected(1);
}

void zumain_dlg::handle_deferred_losses() {
    if (action_running() || ui::quit_requested())
        return; // once the action is done; never once the program ends
    for (int i = 0; i < agent_count; ++i)
        if (pool_.state(i) == agent_pool::link::held && connected_ && in_use(i))
            handle_loss(i);
}

int zumain_dlg::reconnect_dvr(int i) {
    zuDVRAgent& a = pool_.agent(i);
    a.close();
    const _DVR_INFO& d = a.dvrInfo();
    const CString text(win::u16_to_utf8(d.name + u"[" + d.host + u"]").c_str());
    // The operator gives the recorder up, leaves the program, or the program ends: no connect starts
    // again, and the one that runs is cut short.
    const auto give_up = [&] {
        win::trace("zumain_dlg: recorder %d given up", i);
        a.close();
        wall_ctl_.wall().resetTiles(2, false);
        pool_.end_reconnect(i, false);
        return 0;
    };
    for (;;) {
        if (ui::ending() || ui::leave_kept())
            return give_up();
        a.connect(m_hWnd);
        zuRetryToConnectDlg retry(&agent(i), i, text, this);
        retry.setTiming(connection_timing_);
        if (retry.DoModal() == IDOK && !ui::quit_requested()) {
            // Back: alive again before its streams restart, so a restart it does not answer is told
            // and handled as a new loss.
            pool_.end_reconnect(i, true);
            win::trace("zumain_dlg: recorder %d back", i);
            restart_dvr_streams(i);
            return 1;
        }
        // A wait that ended at its limit leaves the connect running: it is cut short, so the
        // countdown's own connect starts afresh and a recorder given up holds no attempt.
        a.close();
        if (ui::quit_requested() || ui::leave_kept())
            return give_up();
        zuReconnectionDlg recovery(i, text, this);
        recovery.setTiming(connection_timing_);
        if (recovery.DoModal() != IDOK)
            return give_up();
    }
}

void zumain_dlg::check_group_disconnected(int flag) {
    const _GROUP_INFO* g = group();
    if (!g)
        return;
    // The disconnect closes the agents an action asks: it follows once the action is done.
    if (action_running()) {
        group_check_deferred_ = true;
        return;
    }
    int live = 0;
    for (int j = 0; j < static_cast<int>(g->dvrs.size()) && j < agent_count; ++j) {
        if (connected_agent(j)) {
            ++live;
        } else {
            // A recorder that closed the connection itself is not brought back: no notification of
            // it comes again, and the group is lost once the rest are.
            pool_.note_closed(j);
            PostMessage(WM_AGENT_SETUP_DROPPED, static_cast<WPARAM>(j), 0);
        }
    }
    if (live > 0)
        return;
    const int lost_group = group_;
    if (control_)
        control_->fire_dvrOnGroupDisconnect(static_cast<ULONG>(lost_group));
    disconnect();
    connected_ = false;
    wall_ctl_.wall().resetTiles(0, true);
    if (flag == 1) {
        const int selected = wall_ctl_.draw() ? wall_ctl_.draw()->firstSelected() : -1;
        const nZuLib::nZuDraw::tile_info* info =
            selected >= 0 ? wall_ctl_.draw()->getTileInfo(selected) : nullptr;
        fire_hdd_size(info ? info->dvr_key : -1);
    }
}

LRESULT zumain_dlg::on_setup_dvr_dropped(WPARAM wparam, LPARAM lparam) {
    if (defer_while_asking(WM_AGENT_SETUP_DROPPED, wparam, lparam))
        return 0;
    if (static_cast<int>(wparam) != setup_dvr_)
        return 0;
    if (open_setup_window()) {
        close_setup_window();
        setup_dvr_ = -1;
        // The setup command tells it, once the dialog is gone.
        if (module_.company_code != 71)
            setup_.note_setup_lost();
        return 0;
    }
    if (module_.company_code != 71)
        message(30036);
    return 0;
}

void zumain_dlg::on_timezone_changed(int i) {
    if (modes_.play_mode != 1 || i != selected_dvr_)
        return;
    search_stop();
    if (log_search_ && log_search_->m_hWnd)
        log_search_->DestroyWindow();
    end_archive_download();
    MessageBox(viewer::language_text(30077).c_str(), u"", MB_ICONWARNING);
    if (control_)
        control_->fire_dvrOnTimezoneChanged();
}

void zumain_dlg::add_event_to_viewer(int key, const dvr_log_record& event) {
    dvr_event_record item{};
    item.key = static_cast<std::uint32_t>(key);
    item.record = event;
    add_event_to_viewer(item);
}

void zumain_dlg::show_warning(const std::u16string& text) {
    message_text(text);
}

int zumain_dlg::current_tile_count() {
    return wall_ctl_.draw() ? wall_ctl_.draw()->tileCount(wall_ctl_.draw()->getDivision()) : 0;
}

void zumain_dlg::on_alarm_event(int i, const dvr_log_record& event) {
    if (modes_.play_mode != 0)
        return;
    const int first = first_connected();
    const int model = event.detail3;
    bool family_5_to_8 = false;
    if (first >= 0) {
        zuDVRAgent& a = pool_.agent(first);
        for (int family : {5, 6, 7, 8})
            family_5_to_8 = family_5_to_8 || a.compareModel(model, family) != 0;
    }
    const bool alarm = family_5_to_8 ? event.category == 14 && event.sub_category == 1
                                     : event.category == 4 && event.sub_category == 4;
    if (!alarm)
        return;
    if (control_)
        control_->fire_dvrOnAutoSequenceStop(0, 0, 0);
    if (settings_.alarm_popup != 0)
        stop_all_live_saving();
    if (!IsWindowVisible() || settings_.alarm_popup == 0 || !wall_ctl_.draw())
        return;
    if (alarm_popup_)
        end_alarm_popup();
    const int seconds = viewer::alarm_popup_seconds(settings_.alarm_popup, module_.company_code);
    const int channel = event.value;
    zuDVRAgent& a = pool_.agent(i);
    for (int c = 0; c < 16; ++c)
        a.setChannelSwitch(c, c == channel);
    const int position = wall_ctl_.wall().findTile(i, channel, false);
    if (position >= 0) {
        if (nZuLib::nZuDraw::tile_info* selected = wall_ctl_.draw()->getSelectedInfo())
            selected->alarm_mark = 1;
        wall_ctl_.draw()->showSingle(position);
    }
    alarm_popup_ = true;
    ++alarm_popups_;
    SetTimer(alarm_popup_timer, static_cast<UINT>(seconds) * 1000u);
    if (module_.company_code == 28 && !full_screen_ && control_)
        control_->fire_dvrOnAlarmPopup();
}

void zumain_dlg::end_alarm_popup() {
    if (control_)
        control_->fire_dvrOnAutoSequenceStop(0, 0, 0);
    for (zuDVRAgent& a : pool_.agents())
        for (int c = 0; c < 16; ++c)
            a.setChannelSwitch(c, true);
    if (wall_ctl_.draw() && wall_ctl_.draw()->getDivision() == 1 && wall_ctl_.draw()->firstSelected() >= 0) {
        if (nZuLib::nZuDraw::tile_info* selected = wall_ctl_.draw()->getSelectedInfo())
            selected->alarm_mark = 0;
        wall_ctl_.draw()->restoreDivision(1);
        alarm_popup_ = false;
    }
    if (settings_.alarm_popup != 0)
        stop_all_live_saving();
    KillTimer(alarm_popup_timer);
}

LRESULT zumain_dlg::on_live_save_ended(WPARAM, LPARAM) {
    // The box tells what became of the files at once, and ends once no camera is saved any more.
    if (live_save_box_ && ::IsWindow(live_save_box_))
        ::SendMessage(live_save_box_, WM_LIVE_SAVE_REPORT, 0, 0);
    return 0;
}

void zumain_dlg::stop_all_live_saving() {
    bool stopped = false;
    for (zuDVRAgent& a : pool_.agents()) {
        if (a.liveSaving()) {
            a.stopLiveBackup();
            stopped = true;
        }
    }
    // The live-save box ends too, so its own end does not stop a second time.
    if (stopped && live_save_box_ && ::IsWindow(live_save_box_))
        ::EndDialog(live_save_box_, IDOK);
}

} // namespace maindlg
