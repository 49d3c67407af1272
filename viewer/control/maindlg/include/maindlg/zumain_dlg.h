#pragma once
// The main viewer dialog: the controller of the viewer control. It holds the address book and the
// settings block, the event ring and the secondary dialogs, and carries out every dispatch member of
// the control that is more than a stored value. Its collaborators hold the rest: the agents and
// their slots (agent_pool), the wall and its back end (wall_controller), sound and the microphone
// (audio_link).
//
// Everything runs on the control's UI thread, which never waits on a recorder: an operator action's
// questions to the recorders run on a worker while the window goes on painting (ask_recorders), and
// messages that would act on the recorders meanwhile wait until they are answered. The agents' stream
// threads call back through the collaborators, which read the atomics of stream_modes or post a
// message to the dialog's window, so that events reach the control's sinks from the UI thread only.

#include "pelsar/ids.h"
#include "pelsar/zumain_dialog.h"

#include "maindlg/agent_pool.h"
#include "maindlg/audio_link.h"
#include "maindlg/setup_commands.h"
#include "maindlg/wall_controller.h"

#include "agent/agent_notify_owner.h"
#include "agent/zuDVRAgent.h"
#include "dialogs_archive/archive_dialogs.h"
#include "dialogs_connection/connection_dialogs.h"
#include "dialogs_records/log_text_formatter.h"
#include "dialogs_records/viewer_links.h"
#include "gthread/GThread.h"
#include "gthread/ring_buffer.h"
#include "viewer_settings/client_settings.h"
#include "viewer_settings/dvr_info.h"
#include "viewer_settings/module_settings.h"
#include "win/wait_check.h"

#include "ui/afx.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class zuevent_viewer_dlg;
class zulog_search_dlg;

namespace maindlg {

constexpr UINT IDD_MAIN = 201;
constexpr int IDC_WALL = 234;
constexpr DWORD covert_bytes = 704 * 480;
constexpr int covert_width = 320;
constexpr int covert_height = 240;
constexpr DWORD event_record_bytes = 108;
constexpr DWORD event_records = 256;
// The automatic sequence's timer.
constexpr UINT_PTR sequence_timer = 101;
// Looks again for a recorder's loss held back while a message box ran.
constexpr UINT_PTR deferred_loss_timer = 104;
// Wakes the window's loop when the wait box is due.
constexpr UINT_PTR wait_box_timer = 105;
// A recorder's disk size, asked on a worker: wParam the agent, lParam the sizes or -1.
constexpr UINT WM_HDD_SIZE_ANSWER = WM_USER + 0x2C0;
// A playback restart asked while an action ran, made once it is done: wParam 0 restarts,
// restart_at_speed goes on at the new speed.
constexpr UINT WM_DEFERRED_RESTART = WM_USER + 0x2C1;
constexpr WPARAM restart_at_speed = 2;
// Camera commands given while an action's questions ran, sent in their order once they are answered.
constexpr UINT WM_DEFERRED_PTZ = WM_USER + 0x2C2;
// Whether the group is lost, looked at once the action that ran when it was asked is done.
constexpr UINT WM_GROUP_CHECK = WM_USER + 0x2C3;

// Builds the back end that `video_output` asks for on the wall window. An overlay that is not ready
// falls back to DirectDraw, a DirectDraw that is not ready to GDI; the settings are not changed.
std::unique_ptr<nZuLib::nZuDraw::zuDrawCore> make_back_end(LONG video_output, HWND wall, back_end& made);

// Converts a packed 24-bit picture (blue, green, red) into planar YUV 4:2:0 of the same size.
void rgb_to_yuv420(const BYTE* source, BYTE* destination, int width, int height);

// Reads a picture file of any size and depth as 320 x 240 rows of blue, green, red, top row first;
// false (and the rows left alone) when it cannot be read.
bool read_covert_picture(const std::string& path, std::vector<BYTE>& rows);

// The address of an H.264 recorder's setup page; empty when the host is not a plain host name, IPv4
// or IPv6 address, or the port is outside 1..65535.
std::string recorder_setup_url(std::u16string_view host, int port);

// The factory the viewer module installs: the real main dialog, with the module's settings.
pelsar::main_dialog_factory make_main_dialog_factory(const viewer::module_settings& module);

class zumain_dlg final : public CDialog,
                         public pelsar::zumain_dialog,
                         public viewer_main_link,
                         public zuAgentNotifyOwner,
                         public archive_main_link {
public:
    zumain_dlg(const float placement[4], HWND parent, const viewer::module_settings& module);
    ~zumain_dlg() override;
    zumain_dlg(const zumain_dlg&) = delete;
    zumain_dlg& operator=(const zumain_dlg&) = delete;

    // pelsar::zumain_dialog
    void set_web_connect_info(const viewer::web_connect_info& info) override;
    void show() override;
    void set_control(pelsar::zumain_control* control) override;
    void stop() override;
    void set_screen_division(LONG division) override;
    void set_camera(LONG camera) override;
    void set_speak(bool on) override;
    void set_mute(bool on) override;
    void set_connected(bool on) override;
    void set_auto_sequence(bool on) override;
    void set_full_screen(bool on, HWND control_window) override;
    void set_focus_value(SHORT value) override;
    void set_zoom_value(SHORT value) override;
    void set_speed(SHORT value) override;
    void set_play_mode(LONG mode) override;
    void set_search_direction(LONG direction) override;
    BYTE set_alarm_out(bool on) override;
    bool login() override { return setup_.login(); }
    LONG get_play_mode() override;
    LONG get_screen_division() override;
    LONG get_camera() override;
    pelsar::dvr_result ptz_control(LONG command, ULONG param1, ULONG param2) override;
    pelsar::dvr_result seek(SHORT year, SHORT month, SHORT day, SHORT hour, SHORT minute,
                            SHORT second) override;
    pelsar::dvr_result add_local_setup(std::u16string_view item, std::u16string_view host, USHORT port,
                                       std::u16string_view id, std::u16string_view password,
                                       USHORT channels) override;
    pelsar::dvr_result exist_local_setup(std::u16string_view item, bool& exists) override;
    pelsar::dvr_result exist_local_setups(std::u16string_view host, USHORT port, std::u16string_view id,
                                          std::u16string_view password, USHORT channels,
                                          bool& exists) override;
    pelsar::dvr_result remove_local_setup(std::u16string_view item) override;
    pelsar::dvr_result remove_local_setups(std::u16string_view host, USHORT port, std::u16string_view id,
                                           std::u16string_view password, USHORT channels) override;
    pelsar::dvr_result remove_all() override;
    pelsar::dvr_result get_index(std::u16string_view item, SHORT& index) override;
    pelsar::dvr_result get_indexs(std::u16string_view host, USHORT port, std::u16string_view id,
                                  std::u16string_view password, USHORT channels, SHORT& index) override;
    pelsar::dvr_result show_remote_setup() override { return setup_.show_remote_setup(); }
    pelsar::dvr_result show_local_setup() override { return setup_.show_local_setup(); }
    pelsar::dvr_result show_event_viewer() override;
    pelsar::dvr_result show_archive() override;
    pelsar::dvr_result show_log_search() override;
    pelsar::dvr_result show_live_backup() override { return setup_.show_live_backup(); }
    pelsar::dvr_result get_group_count(SHORT& count) override;
    pelsar::dvr_result get_group_name(SHORT index, std::u16string& name) override;
    pelsar::dvr_result connect_group(SHORT index) override;
    pelsar::dvr_result is_connect(bool& connected) override;
    pelsar::dvr_result live_start() override;
    pelsar::dvr_result live_stop() override;
    pelsar::dvr_result show_connection_status() override;
    pelsar::dvr_result search_start() override;
    pelsar::dvr_result search_stop() override;
    pelsar::dvr_result print() override;
    pelsar::dvr_result disconnect() override;
    pelsar::dvr_result save_snapshot() override;
    pelsar::dvr_result get_rec_info(BYTE* buffer, std::size_t capacity, LONG day) override;
    pelsar::dvr_result screen_shift() override;
    pelsar::dvr_result get_selected_dvr_time(ULONG& time) override;
    void resize(const RECT& client) override;
    LONG get_timezone(LONG& timezone, LONG& dst) override;
    pelsar::dvr_result get_rec_info_size(LONG& channels, LONG& time_slots) override;
    pelsar::dvr_result show_firmware_upgrade() override { return setup_.show_firmware_upgrade(); }

    // The modes the agents' threads read (any thread), as agent_pool answers them.
    bool is_mute() const { return audio_.is_mute(); }
    bool is_search_active() const { return modes_.search_active.load(); }
    // While an action's questions are not all answered: the wait box polls it.
    bool awaits_answers() const override { return !answered_.load(); }
    // Whether an operator action runs now (what arrives meanwhile waits until it is done).
    bool action_running() const { return action_.depth > 0; }
    int get_search_state() const { return modes_.search_state.load(); }
    int get_search_direction() const { return modes_.search_direction.load(); }
    unsigned get_osd_flags() const { return modes_.osd_flags.load(); }

    // viewer_main_link: what the secondary dialogs see of the dialog.
    dvr_connection& agent(int slot) override { return pool_.connection(slot); }
    dvr_connection* search_agent() override;
    void fire_move_tl_cursor(std::int32_t time, int flag) override;
    void fire_event(int a, int b, int c) override;
    void fire_log_viewer_enable(int a, int b, int c) override;

    // One event of the ring, shown while the event viewer is open and visible; dropped otherwise.
    // Called on the dialog's own thread.
    void add_event_to_viewer(const dvr_event_record& item);

    // Notifications and connection loss (notify.cpp).
    void add_event_to_viewer(int key, const dvr_log_record& event) override;
    void check_group_disconnected(int flag) override;
    void on_timezone_changed(int agent) override;
    void on_alarm_event(int agent, const dvr_log_record& event) override;
    void show_warning(const std::u16string& text) override;
    int current_tile_count() override;
    void check_dvr_alive(int agent);
    // 1 when the recorder is back and its streams restarted, 0 when the operator gave up.
    int reconnect_dvr(int agent);
    void end_alarm_popup();
    bool alarm_popup_showing() const { return alarm_popup_; }
    // Pop-ups shown since the dialog was made.
    int alarm_popups() const { return alarm_popups_; }
    // Losses handled since the dialog was made (each one runs the retry dialog).
    int losses() const { return losses_; }
    const zuDVRAgent& dvr_agent(int i) const { return pool_.agent(i); }
    // The open live-save box, which takes the backup notifications with the archive download
    // dialog; an archive dialog run from outside the dialog can be named too.
    void set_archive_dialog(HWND dialog) { archive_dialog_ = dialog; }
    void set_live_save_box(HWND box) { live_save_box_ = box; }
    // The message the live-save box takes: wParam agent index, lParam the notification's value.
    static constexpr UINT WM_LIVE_SAVE_NOTIFY = 11048;
    // To the live-save box: what became of the saving's files changed; it reads the agents' reports.
    static constexpr UINT WM_LIVE_SAVE_REPORT = WM_USER + 0x2D0;
    // The ring the agents write their events to; the event viewer reads it when it opens.
    mutex_holder& event_ring() { return events_; }

    // The dialog's parts, for the agents and for tests.
    zuDisplayEx& wall() { return wall_ctl_.wall(); }
    nZuLib::nZuDraw::zuIDraw* draw() const { return wall_ctl_.draw(); }
    back_end back_end_kind() const { return wall_ctl_.kind(); }
    const client_settings& settings() const { return settings_; }
    void get_settings(client_settings& out) const override { out = settings_; }
    // Whether agent i serves a recorder of the group being connected or connected.
    bool agent_in_use(int i) const { return pool_.in_use(i); }
    int selected_channel_count(int model);
    // The full-screen host's window (made hidden at initialisation), null before.
    HWND full_screen_host() const { return wall_ctl_.full_screen_host(); }
    int current_group() const { return group_; }
    SYSTEMTIME play_time() const { return play_time_; }

    // archive_main_link: what the archiving progress dialog calls back.
    bool ask_archive_file_names(_sZRV_SEARCHBACKUP& request) override;
    bool start_archive_download(_sZRV_SEARCHBACKUP& request) override;
    bool stop_search_backup(int reserved) override;
    void set_backup_receiver(HWND window) override;
    // A backup notification (2024) goes to the archiving progress dialog while it runs: true when it
    // was passed on there. The notification handler asks this first; while a receiver is set, the
    // keep-alive check is skipped.
    bool forward_backup_notify(WPARAM kind, LPARAM lparam);
    HWND backup_receiver() const { return backup_receiver_; }

    // The operations of the commands, public for the dialogs that call back.
    int connected_count() { return pool_.connected_count(); }
    int first_connected() { return pool_.first_connected(); }
    void fire_hdd_size(int agent);
    // After the address book changed: saved, and the connected recorders' entries refreshed.
    void after_address_book_change() { setup_.after_address_book_change(); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnPlayTime(WPARAM wparam, LPARAM lparam);
    // A playback thread's time of its picture: the play time, and the control told.
    void note_play_time(WPARAM wparam, LPARAM lparam);
    // The times the threads of a stopped playback posted that the dialog has not handled yet.
    void take_stopped_play_times();
    // The ends of data the threads of a stopped playback posted, dropped before its restart.
    void drop_stopped_stream_ends();
    afx_msg LRESULT OnStopSearch(WPARAM wparam, LPARAM lparam);
    // What became of an agent's live-saved files changed (a file not made, failed, deleted, moved, not
    // written): the live-save box tells it, and ends as at Stop once no camera is saved.
    afx_msg LRESULT on_live_save_ended(WPARAM agent, LPARAM disk_full);
    afx_msg LRESULT on_alive_lost(WPARAM agent, LPARAM serial);
    afx_msg LRESULT on_sdk_notify(WPARAM wparam, LPARAM lparam);
    afx_msg LRESULT on_device_lost(WPARAM wparam, LPARAM lparam);
    afx_msg LRESULT on_setup_dvr_dropped(WPARAM wparam, LPARAM lparam);
    afx_msg LRESULT on_setup_firmware_request(WPARAM wparam, LPARAM lparam);
    afx_msg LRESULT on_password_check(WPARAM wparam, LPARAM lparam);
    afx_msg LRESULT on_hdd_size_answer(WPARAM wparam, LPARAM lparam);
    afx_msg LRESULT on_deferred_restart(WPARAM wparam, LPARAM lparam);
    afx_msg LRESULT on_deferred_ptz(WPARAM wparam, LPARAM lparam);
    afx_msg LRESULT on_group_check(WPARAM wparam, LPARAM lparam);
    DECLARE_MESSAGE_MAP()

private:
    // Operator commands (operator_commands.cpp).
    void print_wall();

    // The setup commands work on the dialog's address book, settings and parts.
    friend class setup_commands;

    // After the settings were read: a save folder this user cannot use gives way to the user's own.
    void settle_save_folder();
    void complete_unfinished_saves();
    void handle_loss(int agent);
    // A live-status notification (kind 19): the change as events and relay marks, nothing asked.
    void tell_live_status(zuDVRAgent& a, WPARAM wparam, LPARAM lparam);
    // The losses reported while the busy box's starts ran, handled now.
    void handle_deferred_losses();
    void forward_backup_notify(int agent, WPARAM wparam, LPARAM lparam);
    // The running archive download dialog's window, or null.
    HWND archive_window() const;
    // Tells the running archive download dialog that its recorder went (2024 (0, 0)) and ends it.
    void end_archive_download();
    // The archive's recorder was lost: its dialog tells the person now, before the recorder is
    // brought back, what its files hold, and ends.
    void fail_archive_download();
    void stop_all_live_saving();
    void message(UINT text_id);
    void message_text(const std::u16string& text);
    bool in_use(int i) const { return pool_.in_use(i); }
    bool connected_agent(int i) { return pool_.connected(i); }
    // One recorder's live start: what the busy box's worker asks of it, then what the dialog's
    // thread makes of the answer.
    struct live_request {
        int recorder = -1;
        int wall_mask = 0; // the channels the wall's tiles show
        int audio = 0;
        bool asked = false; // false: no tile shows a channel it has, nothing was asked of it
        int result = -1;
        dvr_datetime_format format{};
        unsigned char novideo[16] = {};
    };
    void run_live_start(live_request& s);
    void apply_live_start(const live_request& s);
    // One playback start of the selected recorder, in the same three steps.
    struct playback_request {
        int recorder = -1;
        int mask = 0;
        bool forward = true;
        int speed = 1;
        bool titles = false; // read the camera titles once it plays
        bool asked = false;  // false: not connected or no tile to show, nothing was asked
        _sDVR_DTIME from{}, to{};
        int result = -1;
        dvr_datetime_format format{};
    };
    playback_request prepare_playback(int recorder, int channel_mask);
    void run_playback(playback_request& r);
    int apply_playback(const playback_request& r);

    // --- Actions (recorder_wait.cpp) ---
    // One operator action runs at a time: its questions to the recorders, the pauses between them and
    // what it makes of the answers. Whatever arrives meanwhile that would act on the recorders (their
    // notices and losses, restarts, the group's loss) waits until it is done, and another action is
    // refused or queued. A person can always end its wait: the wait box's button gives the wait up
    // (the recorder waited for is told and handled as lost), and Exit leaves it for the quit question;
    // either way the action asks nothing more. Actions nest (a restart inside a start); the outermost
    // one's end releases what waited. No action spans a dialog a person answers.
    struct action_state {
        int depth = 0;           // scopes open
        bool given_up = false;   // its wait given up or left: nothing more is asked in it
        bool leaving = false;    // left by Exit: the loss is not told before the quit question
        bool restarting = false; // a playback restart runs: its own start sets the play time
        int untold = -1;         // the recorder whose wait was given up, told once the action is done
    };
    class action_scope {
    public:
        explicit action_scope(zumain_dlg& dialog);
        ~action_scope();
        action_scope(const action_scope&) = delete;
        action_scope& operator=(const action_scope&) = delete;

    private:
        zumain_dlg& d_;
    };
    // Whether the running action may go on: not given up, left or ended by the program's end.
    bool action_goes_on() const;
    // The recorders' questions of an action, asked on a worker while the window goes on painting
    // behind the wait box (its text `what`, shown once they take more than a moment); a person's input
    // waits meanwhile. `recorder` is the one asked, or -1 when the worker asks several (each named by
    // an agent_pool::asking scope). True once they are answered; false with nothing asked while
    // another action waits or this one may not go on, and false when the wait was given up (the
    // recorder waited for is then held as lost and told, unless the person left). Work of the window's
    // own that the worker does (reading a file) may be given `stop`: it is set as the wait is given up,
    // so that work ends at once, as do the worker's name lookups. A wait given up gives the window back
    // at once: its loop runs on until the worker is back, whatever that still waits on.
    bool ask_recorders(const std::u16string& what, int recorder, const std::function<void()>& ask,
                       std::atomic<bool>* stop = nullptr);
    // The wait box's text for a language text naming recorder i ("%s").
    std::u16string waiting_text(UINT text_id, int recorder) const;
    // A message that acts on the recorders, kept while an action runs and posted again once it is
    // done: true when kept.
    bool defer_while_asking(UINT message, WPARAM wparam, LPARAM lparam);
    void release_deferred();
    // The person pressed Exit while the action waited: it ends, asking nothing more.
    void leave_wait();
    // Recorder i did not answer an action's question: the operator is told (the text, naming it; 0
    // when a message told already) and it is handled as lost once the action is done; until then
    // nothing more is asked of it. False when it is not held (being brought back, or given up).
    bool recorder_silent(int i, UINT text_id);
    // Its two halves: the loss held (false when it is not), and told once per loss.
    bool hold_silent(int i);
    void tell_silent(int i, UINT text_id);
    bool silent(int i) const;
    // The window's loop runs for `ms` within the action (a spacing between commands to the recorders,
    // never a frozen window); false when the action may not go on.
    bool pause_pumping(DWORD ms);

    const _GROUP_INFO* group() const;
    // Removes the group found at `index` (none: nothing), keeping the connected group's place.
    pelsar::dvr_result remove_group(std::optional<WORD> index, const std::function<void()>& remove);

    // Layout.
    void assign_group_tiles();
    void assign_single_dvr_tiles(int recorder);
    nZuLib::nZuDraw::tile_info* new_record(int position, int recorder, int channel);

    // Streams.
    void start_group_live(int group);
    int start_dvr_live(int group, int recorder);
    int start_dvr_playback(int group, int recorder, int channel_mask);
    int playback_mask(int recorder);
    void do_stop_search(bool fire);
    // The search (live) streams of every connected recorder stopped, on the action's worker; false
    // when its wait was given up or nothing was asked.
    bool stop_all_search_streams();
    bool stop_all_live_streams();
    // The playback (or live video) restarted; a failed start ends the playback and tells why.
    void restart_streams();
    int restart_dvr_streams(int recorder);
    // Picks the recorder for search mode; -1 when cancelled or refused (the message shown).
    int choose_search_recorder(bool repeat_on_refusal, bool& cancelled);

    // The window's thread never waits on a recorder: the builds for tests check it for the dialog's
    // whole life.
    win::no_waits_here no_waits_;
    const viewer::module_settings& module_;
    float placement_[4] = {0, 0, 0, 0};
    HWND parent_ = nullptr;
    std::string module_folder_;
    // The modes the stream threads read, and the collaborators. The agents go first when the
    // dialog is destroyed, before the sound device and the wall their threads used.
    stream_modes modes_;
    wall_controller wall_ctl_;
    audio_link audio_;
    agent_pool pool_;
    setup_commands setup_{*this};
    std::vector<_GROUP_INFO> groups_;
    client_settings settings_{};
    mutex_holder events_;
    // Made once with the dialog; their windows come and go with the commands that open them.
    std::unique_ptr<zuevent_viewer_dlg> event_viewer_;
    std::unique_ptr<zulog_search_dlg> log_search_;
    std::unique_ptr<zuArchivingProgressDlg> archive_progress_; // made by the first archive
    HWND backup_receiver_ = nullptr;
    std::u16string archive_name_; // the last name typed for an archive file
    pelsar::zumain_control* control_ = nullptr;
    viewer::web_connect_info web_;
    bool web_mode_ = false;
    bool tirvan_entered_ = false; // counted among the network library's users

    // Stored properties.
    // (play mode, search direction: modes_; talk and mute: audio_; the camera: the wall's selection)
    LONG live_division_ = 4;
    LONG search_division_ = 4;
    bool connected_property_ = false;
    bool auto_sequence_ = false;
    SHORT focus_ = 0;
    SHORT zoom_ = 0;
    SHORT speed_ = 1;
    bool full_screen_ = false;

    // Connection state (search active and state, busy, busy box: modes_; the slots: pool_).
    bool connected_ = false;
    int group_ = -1;
    int selected_dvr_ = -1;
    int backup_dvr_ = -1;
    int setup_dvr_ = -1;
    int last_setup_dvr_ = -1; // the recorder last chosen for remote setup
    bool live_running_ = false;
    int losses_ = 0;
    bool alarm_popup_ = false;
    int alarm_popups_ = 0;
    HWND archive_dialog_ = nullptr;
    HWND live_save_box_ = nullptr;
    connection_dialog_timing connection_timing_;
    SYSTEMTIME play_time_{2000, 1, 0, 1, 0, 0, 0, 0};
    // The start of the day the search panel's time line last asked of the selected recorder (0: none
    // this session): the day it shows.
    std::int32_t timeline_day_ = 0;

    // The action that runs, what waits for it, and the state of its questions: whether the window's
    // loop runs inside it (a wait for answers or a pause: what enters then is another action), the
    // answers, and the wait box while it shows.
    action_state action_;
    bool waiting_ = false;
    bool pausing_ = false;
    std::atomic<bool> answered_{true};
    CMessageDlg* wait_box_ = nullptr;
    // Whether the operator was told of each recorder's held loss (once a loss).
    std::array<bool, agent_count> loss_told_{};
    std::vector<MSG> deferred_;
    bool group_check_deferred_ = false;
    struct ptz_command {
        LONG command;
        ULONG param1, param2;
    };
    std::vector<ptz_command> ptz_waiting_;
    // A continuing restart's stop: the stopped stream's last times are the play time it goes on from.
    bool taking_stopped_times_ = false;
    // The time a seek put while an action's questions ran: its restart, kept until they are answered,
    // plays from there, whatever the running playback's pictures told meanwhile.
    std::optional<SYSTEMTIME> sought_;
    // The disk size: one worker per recorder, and the recorder whose answer is told (the selected
    // tile's when last asked).
    std::array<GThread, agent_count> hdd_workers_;
    int hdd_wanted_ = -1;
};

} // namespace maindlg
