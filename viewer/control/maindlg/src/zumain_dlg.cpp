// The main viewer dialog: construction, start-up, the window's behaviour, timers and tear-down.
#include "maindlg/zumain_dlg.h"

#include "TIRVANLIB.h"
#include "dialogs_input/input_dialogs.h"
#include "dialogs_logs/zuevent_viewer_dlg.h"
#include "dialogs_logs/zulog_search_dlg.h"
#include "fenrix.h"
#include "livesave/unfinished_saves.h"
#include "morvex.h"
#include "ui/dialog.h"
#include "ui/quit.h"
#include "lang/text_format.h"
#include "viewer_settings/address_book.h"
#include "viewer_settings/module_settings.h"
#include "viewer_settings/password_protect.h"
#include "viewer_settings/setup_file.h"
#include "win/strconv.h"
#include "win/thread.h"
#include "win/trace.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace maindlg {

namespace {

constexpr UINT_PTR alarm_popup_timer = 100;
constexpr UINT_PTR hdd_timer = 102;
constexpr UINT_PTR idle_timer = 103;
// The edition whose full-screen command shows the full-screen host.
constexpr WORD company_full_screen_host = 29;
constexpr UINT text_password_too_long = 30191;

// The dialog fills the control; its one control is the wall.
const ui::dialog_template_registration main_template{
    {IDD_MAIN,
     WS_CHILD | DS_CONTROL,
     0,
     0,
     0,
     533,
     400,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_WALL, WC_STATIC, WS_CHILD | WS_VISIBLE | SS_BLACKRECT | SS_NOTIFY, 0, u"", 0, 0, 533, 400},
     }}};

// The network library's sessions belong to the whole process: every viewer in it counts itself in,
// and only the last one out removes them, so stopping one viewer leaves the others' recorders.
std::mutex tirvan_users_lock;
int tirvan_users = 0; // guarded by tirvan_users_lock

void enter_tirvan() {
    std::lock_guard<std::mutex> hold(tirvan_users_lock);
    if (tirvan_users++ == 0)
        tirvan_initialize();
}

void leave_tirvan() {
    std::lock_guard<std::mutex> hold(tirvan_users_lock);
    if (tirvan_users > 0 && --tirvan_users == 0)
        tirvan_uninitialize();
}

} // namespace

BEGIN_MESSAGE_MAP(zumain_dlg, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_MESSAGE(WM_AGENT_PLAY_TIME, &zumain_dlg::OnPlayTime)
ON_MESSAGE(WM_AGENT_STOP_SEARCH, &zumain_dlg::OnStopSearch)
ON_MESSAGE(WM_AGENT_LIVE_SAVE_ENDED, &zumain_dlg::on_live_save_ended)
ON_MESSAGE(WM_AGENT_ALIVE_LOST, &zumain_dlg::on_alive_lost)
ON_MESSAGE(WM_DVR_NOTIFY, &zumain_dlg::on_sdk_notify)
ON_MESSAGE(WM_DVR_LINKLOST, &zumain_dlg::on_device_lost)
ON_MESSAGE(WM_AGENT_SETUP_DROPPED, &zumain_dlg::on_setup_dvr_dropped)
ON_MESSAGE(WM_SETUP_FW_UPGRADE, &zumain_dlg::on_setup_firmware_request)
ON_MESSAGE(WM_SETUP_OPEN_FW_UPGRADE, &zumain_dlg::on_setup_firmware_request)
ON_MESSAGE(WM_AGENT_PASSWORD_CHECK, &zumain_dlg::on_password_check)
ON_MESSAGE(WM_HDD_SIZE_ANSWER, &zumain_dlg::on_hdd_size_answer)
ON_MESSAGE(WM_DEFERRED_RESTART, &zumain_dlg::on_deferred_restart)
ON_MESSAGE(WM_DEFERRED_PTZ, &zumain_dlg::on_deferred_ptz)
ON_MESSAGE(WM_GROUP_CHECK, &zumain_dlg::on_group_check)
END_MESSAGE_MAP()

zumain_dlg::zumain_dlg(const float placement[4], HWND parent, const viewer::module_settings& module)
    : CDialog(IDD_MAIN, nullptr), module_(module), parent_(parent),
      wall_ctl_(modes_, wall_controller::hooks{
                            [this](UINT message, WPARAM wparam, LPARAM lparam) {
                                if (control_)
                                    control_->onDisplayMouse(message, wparam, lparam);
                            },
                            [this](int position) {
                                if (control_)
                                    control_->onTileSelected(position);
                            },
                            [this] { return connected_; },
                            [this](int agent) { fire_hdd_size(agent); },
                            [this] { restart_streams(); },
                            [this] { show_remote_setup(); },
                        }),
      audio_(modes_, pool_), pool_(modes_, wall_ctl_, audio_) {
    for (int i = 0; i < 4; ++i)
        placement_[i] = placement[i];
    connection_timing_.wait_box_delay_ms = module_.wait_box_delay_ms;
    // What the secondary dialogs ask a recorder is asked on the actions' worker too.
    pool_.set_asker([this](UINT text, UINT silent, int agent, const std::function<int()>& ask, int& result) {
        if (!ask_recorders(waiting_text(text, agent), agent, [&] { result = ask(); }))
            return false; // given up (told), or nothing asked
        if (dvr_connection::unanswered(result))
            recorder_silent(agent, silent);
        return true;
    });
    wall_ctl_.make_full_screen_host(this);
    m_pParentWnd = parent ? CWnd::FromHandle(parent) : nullptr;
    if (!Create(IDD_MAIN, m_pParentWnd))
        win::trace("zumain_dlg: the dialog window could not be created");

    audio_.open_sound();
    stpOpen(win::utf8_to_u16(module_.module_folder).c_str(), module_.company_code, module_.language_code,
            m_hWnd);
}

zumain_dlg::~zumain_dlg() {
    stpClose();
    wall_ctl_.destroy_full_screen_host();
    if (m_hWnd)
        DestroyWindow();
    // The capture stops before the agents it sends to go.
    audio_.stop_capture();
}

BOOL zumain_dlg::OnInitDialog() {
    CDialog::OnInitDialog();
    web_mode_ = false;
    MoveWindow(static_cast<int>(placement_[0]), static_cast<int>(placement_[1]),
               static_cast<int>(placement_[2]), static_cast<int>(placement_[3]), TRUE);
    ShowWindow(SW_SHOW);
    modes_.initialised = true;

    viewer::set_client_defaults(settings_, module_.company_code);
    viewer::create_save_folder(settings_);
    const std::string setup_file = viewer::setup_file_to_read(module_.module_folder);
    const viewer::setup_read setup_read = viewer::load_setup_file(setup_file, settings_, &groups_);
    const int setup_error = errno;
    settle_save_folder();
    // A damaged address book is left as it is; the user learns why the group list is short or empty.
    if (setup_read != viewer::setup_read::whole && setup_read != viewer::setup_read::missing)
        message_text(viewer::unread_setup_text(setup_file, setup_read, setup_error) +
                     u" Saving the address book in Local Setup replaces it.");
    complete_unfinished_saves();
    modes_.video_output = settings_.video_output;
    setup_.apply_display_settings();
    wall_ctl_.no_data_text() = viewer::language_text(20264);

    // The wall fills the dialog; its back end by the settings, with the fallback.
    RECT client{};
    GetClientRect(&client);
    modes_.video_output = wall_ctl_.open(settings_.video_output, client);

    pool_.attach(read_agent_settings(module_, module_.module_folder), this, m_hWnd);
    dvrSocketStartUp();
    enter_tirvan();
    tirvan_entered_ = true;

    audio_.attach_capture();
    events_.allocate(event_record_bytes, event_records, true);
    event_viewer_ = std::make_unique<zuevent_viewer_dlg>(this, &events_);
    log_search_ = std::make_unique<zulog_search_dlg>(this);

    wall_ctl_.create_full_screen_host();

    SetTimer(hdd_timer, 60000);
    SetTimer(idle_timer, 10000);
    return TRUE;
}

// Files a saving left unfinished when the program last ended without closing them (killed, crashed,
// power lost) are completed from what reached the disk before anything new is saved, and the user is
// told which: their names say they are incomplete.
void zumain_dlg::complete_unfinished_saves() {
    const std::string folder = viewer::save_folder_bytes(settings_);
    if (folder.empty())
        return;
    const std::vector<std::string> completed = live_save::complete_unfinished_files(folder);
    if (completed.empty())
        return;
    std::u16string names;
    for (const std::string& path : completed)
        names += u"\r\n" + win::displayable(win::file_name_to_u16(path));
    // No text of the suite's own says this: plain words.
    message_text(u"These recordings were left unfinished when the program last stopped while saving. They "
                 u"were completed with what had been saved:" +
                 names);
}

// The file read may name no save folder, or one of another user (an administrator's address book
// beside the programs): this user's own takes its place, and the user is told where the videos go.
// It is kept in this user's own setup.bin only, as every save goes there.
void zumain_dlg::settle_save_folder() {
    const std::string stored = viewer::save_folder_bytes(settings_);
    const viewer::save_folder_check found = viewer::settle_save_folder(settings_, module_.company_code);
    if (found == viewer::save_folder_check::usable)
        return;
    const std::string own = viewer::save_folder_bytes(settings_);
    if (found == viewer::save_folder_check::was_empty)
        std::fprintf(stderr, "pelsar: setup.bin names no save folder; videos are saved in %s\n", own.c_str());
    else
        std::fprintf(
            stderr,
            "pelsar: this user cannot write into the save folder %s of setup.bin; videos are saved in %s\n",
            stored.c_str(), own.c_str());
}

void zumain_dlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_WALL, wall_ctl_.wall());
}

BOOL zumain_dlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_ESCAPE && wall_ctl_.draw() && wall_ctl_.draw()->isFullScreen())
            set_full_screen(false, parent_);
        // Enter, Esc and Space never reach a button of the viewer.
        if (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_SPACE)
            return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void zumain_dlg::OnPaint() {
    CPaintDC dc(this); // the wall paints itself
}

BOOL zumain_dlg::OnEraseBkgnd(CDC*) {
    return TRUE; // so the wall does not flicker
}

void zumain_dlg::OnTimer(UINT_PTR id) {
    if (id == alarm_popup_timer) {
        // The pop-up's end stops the live saving, which waits for the recorders' files: not while an
        // action runs. It ends a moment after it.
        if (action_running())
            SetTimer(alarm_popup_timer, 250);
        else
            end_alarm_popup();
        return;
    }
    if (id == wait_box_timer)
        return; // only wakes the loop of a wait
    if (id == deferred_loss_timer) {
        if (!ui::message_box_running() && !action_running()) {
            KillTimer(deferred_loss_timer);
            handle_deferred_losses();
        }
        return;
    }
    if (id == sequence_timer)
        wall_ctl_.sequence_tick();
    if (id == hdd_timer && wall_ctl_.draw()) {
        const int selected = wall_ctl_.draw()->firstSelected();
        if (selected >= 0)
            wall_ctl_.fire_hdd_size(wall_ctl_.draw()->getTileInfo(selected));
    }
}

void zumain_dlg::OnDestroy() {
    modes_.initialised = false;
    for (CDialog* open :
         {static_cast<CDialog*>(event_viewer_.get()), static_cast<CDialog*>(log_search_.get())})
        if (open && open->m_hWnd)
            open->DestroyWindow();
    // Every agent's threads end here, while the wall and the sound device they use still exist; the
    // close also ends a disk-size question a recorder holds.
    pool_.close_all();
    for (GThread& worker : hdd_workers_)
        worker.join();
    connected_ = false;
    live_running_ = false;
    modes_.search_active = false;
    group_ = -1;
    selected_dvr_ = -1;
    wall_ctl_.close();
    KillTimer(hdd_timer);
    KillTimer(idle_timer);
    if (tirvan_entered_) {
        tirvan_entered_ = false;
        leave_tirvan();
    }
    Default();
}

// --- Properties ------------------------------------------------------------------------------------

void zumain_dlg::set_web_connect_info(const viewer::web_connect_info& info) {
    web_ = info;
    web_mode_ = true;
    viewer::build_web_group(groups_, info);
}

void zumain_dlg::show() {
    ShowWindow(SW_SHOW);
}

void zumain_dlg::set_control(pelsar::zumain_control* control) {
    control_ = control;
}

void zumain_dlg::stop() {
    modes_.initialised = false;
    // The live and playback threads read the tile records: every agent's threads are stopped and
    // joined before the records are cleared (the dialog's destruction then frees them). The dialog
    // goes right after, so each agent closes its recorder at once instead of asking it to stop its
    // streams: nothing waits on a recorder that does not answer.
    pool_.close_all();
    live_running_ = false;
    modes_.search_active = false;
    wall_ctl_.wall().resetTiles(0, true);
}

void zumain_dlg::set_connected(bool on) {
    connected_property_ = on;
}

void zumain_dlg::set_focus_value(SHORT value) {
    focus_ = value;
}

void zumain_dlg::set_zoom_value(SHORT value) {
    zoom_ = value;
}

void zumain_dlg::set_search_direction(LONG direction) {
    modes_.search_direction = direction;
}

LONG zumain_dlg::get_play_mode() {
    return modes_.play_mode.load();
}

LONG zumain_dlg::get_screen_division() {
    return modes_.play_mode == 1 ? search_division_ : live_division_;
}

LONG zumain_dlg::get_camera() {
    // The position set_camera puts: the one shown alone in single view, else the selected tile's.
    if (!wall_ctl_.draw())
        return -1;
    return wall_ctl_.draw()->isSingle() ? wall_ctl_.draw()->getSinglePosition()
                                        : wall_ctl_.draw()->firstSelected();
}

void zumain_dlg::set_full_screen(bool on, HWND window) {
    full_screen_ = on;
    wall_ctl_.set_full_screen(on, window, module_.company_code == company_full_screen_host);
    // The dialog holds the wall: it fills the control's window in full screen, or the wall would be
    // cut at the dialog's windowed size, and goes back to that size after.
    if (m_hWnd)
        ShowWindow(on ? SW_SHOWMAXIMIZED : SW_RESTORE);
    wall_ctl_.wall().setFullScreen(on, window);
}

void zumain_dlg::resize(const RECT& client) {
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    MoveWindow(client.left, client.top, w, h, TRUE);
    wall_ctl_.resize(w, h);
}

// --- The setup library's and the agents' requests -----------------------------------------------------

LRESULT zumain_dlg::on_setup_firmware_request(WPARAM wparam, LPARAM lparam) {
    // Sent as the setup closes, while its record is being released: the upgrade waits for that action
    // to end, or its own questions would be refused as another action's.
    if (ui::quit_requested() || defer_while_asking(WM_SETUP_FW_UPGRADE, wparam, lparam))
        return 0;
    setup_.firmware_request();
    return 0;
}

LRESULT zumain_dlg::on_password_check(WPARAM wparam, LPARAM lparam) {
    if (ui::quit_requested() || defer_while_asking(WM_AGENT_PASSWORD_CHECK, wparam, lparam))
        return 0;
    setup_.check_password_expiry(static_cast<int>(wparam));
    return 0;
}

LRESULT zumain_dlg::on_group_check(WPARAM, LPARAM) {
    check_group_disconnected(1);
    return 0;
}

// --- What the agents' threads post ------------------------------------------------------------------

LRESULT zumain_dlg::OnPlayTime(WPARAM wparam, LPARAM lparam) {
    // A restart runs: its own start sets the time, unless it goes on from where the stopped stream's
    // pictures got to.
    if (action_.restarting && !taking_stopped_times_)
        return 0;
    note_play_time(wparam, lparam);
    return 0;
}

void zumain_dlg::note_play_time(WPARAM wparam, LPARAM lparam) {
    const agent_play_time t = unpack_play_time(wparam);
    play_time_ = SYSTEMTIME{static_cast<WORD>(t.year),
                            static_cast<WORD>(t.month),
                            0,
                            static_cast<WORD>(t.day),
                            static_cast<WORD>(t.hour),
                            static_cast<WORD>(t.minute),
                            static_cast<WORD>(t.second),
                            0};
    if (control_ && modes_.play_mode == 1)
        control_->fire_dvrOnPlayTime(static_cast<LONG>(lparam), 0);
}

LRESULT zumain_dlg::on_deferred_restart(WPARAM wparam, LPARAM) {
    // Still waiting: kept again, with the time sought.
    if (defer_while_asking(WM_DEFERRED_RESTART, wparam, 0))
        return 0;
    if (sought_) {
        // Goes to the time sought, at the speed stored, even when a speed change came after the seek.
        play_time_ = *sought_;
        sought_.reset();
        restart_streams();
    } else if (wparam == restart_at_speed) {
        set_speed(speed_);
    } else {
        restart_streams();
    }
    return 0;
}

LRESULT zumain_dlg::on_deferred_ptz(WPARAM, LPARAM) {
    // One message sends the commands waiting then; a command given while they are sent waits again.
    std::vector<ptz_command> waiting;
    waiting.swap(ptz_waiting_);
    for (const ptz_command& c : waiting)
        ptz_control(c.command, c.param1, c.param2);
    return 0;
}

LRESULT zumain_dlg::OnStopSearch(WPARAM wparam, LPARAM lparam) {
    if (defer_while_asking(WM_AGENT_STOP_SEARCH, wparam, lparam))
        return 0;
    do_stop_search(true);
    return 0;
}

// --- What the secondary dialogs call ---------------------------------------------------------------

dvr_connection* zumain_dlg::search_agent() {
    return connected_agent(selected_dvr_) ? &agent(selected_dvr_) : nullptr;
}

void zumain_dlg::fire_move_tl_cursor(std::int32_t time, int flag) {
    if (control_ && modes_.play_mode == 1 && !action_running())
        control_->fire_dvrOnMoveTlCursor(time, flag);
}

void zumain_dlg::fire_event(int a, int b, int c) {
    if (control_)
        control_->fire_dvrOnEvent(a, b, c);
}

void zumain_dlg::fire_log_viewer_enable(int a, int b, int c) {
    if (control_)
        control_->fire_dvrOnLogViewerEnable(a, b, c);
}

int zumain_dlg::selected_channel_count(int model) {
    const int first = first_connected();
    return first < 0 ? 0 : pool_.agent(first).toChannel(model);
}

// --- Address book ----------------------------------------------------------------------------------

pelsar::dvr_result zumain_dlg::get_group_count(SHORT& count) {
    count = static_cast<SHORT>(groups_.size());
    return pelsar::dvr_result(pelsar::dvrERROR_NO);
}

pelsar::dvr_result zumain_dlg::get_group_name(SHORT index, std::u16string& name) {
    if (index < 0 || static_cast<std::size_t>(index) >= groups_.size())
        return pelsar::dvr_result(pelsar::dvrERROR_NOT_GROUP_INDEX);
    name = groups_[static_cast<std::size_t>(index)].name;
    return pelsar::dvr_result(pelsar::dvrERROR_NO);
}

pelsar::dvr_result zumain_dlg::is_connect(bool& connected) {
    connected = connected_;
    return pelsar::dvr_result(pelsar::dvrERROR_NO);
}

// On success these members leave the caller's result as it was.
pelsar::dvr_result zumain_dlg::add_local_setup(std::u16string_view item, std::u16string_view host,
                                               USHORT port, std::u16string_view id,
                                               std::u16string_view password, USHORT channels) {
    if (!viewer::recorder_password_fits(password)) {
        // Refused rather than cut: a recorder would never take it. The page that asked learns it
        // from the result, the operator from the message.
        message_text(lang::format_text(viewer::language_text(text_password_too_long),
                                       {std::u16string(item.empty() ? host : item),
                                        static_cast<int>(viewer::max_recorder_password_bytes)}));
        return pelsar::dvr_result(pelsar::dvrERROR_CANCEL);
    }
    if (address_book::instance(&groups_).add(item, host, port, id, password, channels) == 1)
        after_address_book_change();
    return std::nullopt;
}

pelsar::dvr_result zumain_dlg::exist_local_setup(std::u16string_view item, bool& exists) {
    exists = address_book::instance(&groups_).exists_by_id(item);
    return std::nullopt;
}

pelsar::dvr_result zumain_dlg::exist_local_setups(std::u16string_view host, USHORT port,
                                                  std::u16string_view id, std::u16string_view password,
                                                  USHORT channels, bool& exists) {
    exists = address_book::instance(&groups_).exists_by_address(host, port, id, password, channels);
    return std::nullopt;
}

pelsar::dvr_result zumain_dlg::remove_group(std::optional<WORD> index, const std::function<void()>& remove) {
    if (!index)
        return std::nullopt;
    // The connected group's recorders are in use: it stays until it is disconnected.
    if (connected_ && *index == group_)
        return pelsar::dvr_result(pelsar::dvrERROR_NOT_DISCONNECTED);
    remove();
    // The groups after it move down one place, the connected one with them.
    if (connected_ && *index < group_)
        --group_;
    return std::nullopt;
}

pelsar::dvr_result zumain_dlg::remove_local_setup(std::u16string_view item) {
    address_book& book = address_book::instance(&groups_);
    WORD index = 0;
    return remove_group(book.index_by_id(item, &index) ? std::optional<WORD>(index) : std::nullopt,
                        [&] { book.remove_by_id(item); });
}

pelsar::dvr_result zumain_dlg::remove_local_setups(std::u16string_view host, USHORT port,
                                                   std::u16string_view id, std::u16string_view password,
                                                   USHORT channels) {
    address_book& book = address_book::instance(&groups_);
    WORD index = 0;
    return remove_group(book.index_by_address(host, port, id, password, channels, &index)
                            ? std::optional<WORD>(index)
                            : std::nullopt,
                        [&] { book.remove_by_address(host, port, id, password, channels); });
}

pelsar::dvr_result zumain_dlg::remove_all() {
    if (connected_ && group())
        return pelsar::dvr_result(pelsar::dvrERROR_NOT_DISCONNECTED);
    address_book::instance(&groups_).remove_all();
    return std::nullopt;
}

pelsar::dvr_result zumain_dlg::get_index(std::u16string_view item, SHORT& index) {
    WORD found = 0;
    if (address_book::instance(&groups_).index_by_id(item, &found))
        index = static_cast<SHORT>(found);
    return std::nullopt;
}

pelsar::dvr_result zumain_dlg::get_indexs(std::u16string_view host, USHORT port, std::u16string_view id,
                                          std::u16string_view password, USHORT channels, SHORT& index) {
    WORD found = 0;
    if (address_book::instance(&groups_).index_by_address(host, port, id, password, channels, &found))
        index = static_cast<SHORT>(found);
    return std::nullopt;
}

// --- The module's factory --------------------------------------------------------------------------

pelsar::main_dialog_factory make_main_dialog_factory(const viewer::module_settings& module) {
    return [&module](const float placement[4], HWND parent) -> std::unique_ptr<pelsar::zumain_dialog> {
        return std::make_unique<zumain_dlg>(placement, parent, module);
    };
}

} // namespace maindlg
