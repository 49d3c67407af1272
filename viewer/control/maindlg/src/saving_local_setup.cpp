// The main dialog's live saving, Local Setup with its viewer password, the refresh after the address
// book changed, and the password-expiry warning of the edition that has it.
#include "maindlg/setup_commands.h"

#include "maindlg/zumain_dlg.h"

#include "command_support.h"
#include "live_save_texts.h"

#include "avi_backup/avi_writer.h"
#include "dialogs_archive/avi_dialogs.h"
#include "dialogs_input/input_dialogs.h"
#include "lang/text_format.h"
#include "livesave/live_save_holes.h"
#include "livesave/live_save_names.h"
#include "localsetup/localsetup.h"
#include "ui/window.h"
#include "viewer_settings/module_settings.h"
#include "viewer_settings/password_protect.h"
#include "viewer_settings/setup_file.h"
#include "win/strconv.h"
#include "win/trace.h"

#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <unistd.h>

namespace maindlg {

namespace {

using pelsar::dvr_result;

constexpr WORD edition_own_names = 32;
constexpr UINT text_unusable_name = 30150;
constexpr UINT text_save_folder_unusable = 30062;
constexpr UINT text_key_missing = 30132;
constexpr UINT text_settings_not_saved = 30175;
constexpr UINT text_not_sending = 30209;
constexpr UINT text_waiting_live_save = 30210;
constexpr UINT text_waiting_password_age = 30220;
constexpr UINT text_pictures_missing = 30225;
constexpr UINT text_not_everything_saved = 30313;
constexpr UINT text_nothing_saved = 30316;
constexpr UINT text_saving = 30103;
// A recorder that sent nothing this long while saving is named in the live-save box.
constexpr std::int64_t not_sending_seconds = 5;
constexpr int no_password_limit = 0xFFFF;

// A warning of files that ended early, and the live-save box, name this many of them and count the rest, so
// that they fit a small screen however many cameras are saved; the saved files' box that follows Stop lists
// every file.
constexpr std::size_t files_named_in_a_warning = 4;

// The first `most` of `lines` (each ending in a line break), and how many more there are in `rest` (a
// text with one %d).
std::u16string first_lines(const std::u16string& lines, std::size_t most, const char16_t* rest) {
    std::u16string named;
    std::size_t count = 0;
    for (std::size_t at = 0, end = lines.find(u"\r\n"); end != std::u16string::npos;
         at = end + 2, end = lines.find(u"\r\n", at)) {
        if (count++ < most)
            named.append(lines, at, end + 2 - at);
    }
    if (count > most)
        named += lang::format_text(rest, {static_cast<int>(count - most)});
    return named;
}

bool edition_asks_password(WORD company, std::initializer_list<WORD> editions) {
    for (WORD e : editions)
        if (e == company)
            return true;
    return false;
}

// The live-save box, which names its window to the main dialog while it runs, so the recorders'
// notifications reach it, and names each saving recorder whose pictures stopped coming, or come with
// pictures missing between them, with since when: what does not come is not written. Its Stop stops the
// saving at once: a box shown over it meanwhile (a lost recorder's reconnect) may hold its caller for a
// minute.
class live_save_box final : public zuSaveAviDlg {
public:
    live_save_box(zumain_dlg& owner, std::vector<int> saving, std::u16string folder,
                  std::function<void()> stop)
        : zuSaveAviDlg(&owner), owner_(owner), saving_(std::move(saving)), folder_(std::move(folder)),
          stop_(std::move(stop)) {}

protected:
    BOOL OnInitDialog() override {
        const BOOL result = zuSaveAviDlg::OnInitDialog();
        owner_.set_live_save_box(m_hWnd);
        SetTimer(watch_timer, 1000);
        return result;
    }
    BOOL OnWndMsg(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override {
        // The recorder library's notice that it ended a camera's saving does not end the box: a lost
        // connection ends every file, and the saving goes on after the reconnect. What became of the files
        // is read from them.
        if ((message == WM_TIMER && wparam == watch_timer) || message == zumain_dlg::WM_LIVE_SAVE_REPORT ||
            message == zumain_dlg::WM_LIVE_SAVE_NOTIFY) {
            tell_not_sending();
            tell_nothing_saved();
            return TRUE;
        }
        return zuSaveAviDlg::OnWndMsg(message, wparam, lparam, result);
    }
    void OnOK() override {
        zuSaveAviDlg::OnOK();
        stop_();
    }

private:
    static constexpr UINT_PTR watch_timer = 7;

    void tell_not_sending() {
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        std::u16string text;
        for (int i : saving_) {
            const zuDVRAgent& a = owner_.dvr_agent(i);
            const std::int64_t arrived = a.lastLiveArrival();
            const std::int64_t missing = a.liveMissingSince();
            const bool silent = arrived > 0 && now - arrived >= not_sending_seconds;
            if (!silent && (missing <= 0 || now - missing < not_sending_seconds))
                continue;
            const std::time_t at = static_cast<std::time_t>(silent ? arrived : missing);
            std::tm local{};
            localtime_r(&at, &local);
            const std::u16string clock =
                lang::format_text(u"%02d:%02d:%02d", {local.tm_hour, local.tm_min, local.tm_sec});
            text +=
                (text.empty() ? u"" : u"\r\n") +
                lang::format_text(viewer::language_text(silent ? text_not_sending : text_pictures_missing),
                                  {a.dvrInfo().name, clock});
        }
        // What became of the files, as the files themselves say.
        std::vector<std::u16string> reports{text};
        for (int i : saving_) {
            reports.push_back(live_resume_refused_text(owner_.dvr_agent(i)));
            for (int c = 0; c < zuSaveAviDlg::channels; ++c)
                reports.push_back(live_report_text(owner_.dvr_agent(i), c, folder_, false));
        }
        text = joined_lines(reports);
        if (!text.empty()) {
            text = first_lines(text + u"\r\n", files_named_in_a_warning, u"... and %d more.\r\n");
            text.resize(text.size() - 2);
        }
        if (text != shown_) {
            shown_ = text;
            setStalledText(CString(text));
        }
    }

    // While no camera's file grows (each one's could not be made, failed or was deleted, its pictures come
    // and are not written, or none come), the box does not say it saves; its lines say why, and Stop lists
    // what was kept. Its files wait for a key picture at the start.
    void tell_nothing_saved() {
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        const bool starting = now - opened_ < not_sending_seconds;
        bool writing = false;
        for (int i : saving_) {
            const zuDVRAgent& a = owner_.dvr_agent(i);
            for (int c = 0; c < zuSaveAviDlg::channels && !writing; ++c) {
                const live_save::channel_report r = a.liveReport(c);
                writing = table()[i][c] != 0 && a.liveChannelSaved(c) && !live_save::ends_saving(r.what) &&
                          r.what != live_save::trouble::not_written &&
                          (starting || (r.grew != 0 && now - r.grew < not_sending_seconds));
            }
        }
        if (writing == !nothing_saved_)
            return;
        nothing_saved_ = !writing;
        setSavingText(CString(viewer::language_text(writing ? text_saving : text_nothing_saved)));
    }

    zumain_dlg& owner_;
    std::vector<int> saving_;
    std::u16string folder_;
    std::function<void()> stop_;
    bool nothing_saved_ = false;
    const std::int64_t opened_ = static_cast<std::int64_t>(std::time(nullptr));
    std::u16string shown_;
};

// The spans of each saving recorder's cameras that its files hold no pictures of, in the recorder's own
// time: what the person does not have although the saving went on ("" when nothing is missing).
std::u16string missing_pictures_text(zumain_dlg& d, const std::array<bool, agent_count>& started) {
    constexpr std::size_t most_lines = 8; // with the lines before it, a box that still fits the screen
    std::u16string lines;
    std::size_t told = 0, missing = 0;
    for (int i = 0; i < agent_count; ++i) {
        if (!started[static_cast<std::size_t>(i)])
            continue;
        const zuDVRAgent& a = d.dvr_agent(i);
        for (const live_save::picture_hole& h : a.liveHoles()) {
            if (++missing > most_lines)
                continue;
            ++told;
            const std::string from = live_save::local_time_text(h.from_ms, h.zone, h.dst);
            std::string to = live_save::local_time_text(h.to_ms, h.zone, h.dst);
            // "YYYY-MM-DD hh:mm:ss": the day once when both are of one day, so a line fits the box.
            if (to.compare(0, 11, from, 0, 11) == 0)
                to.erase(0, 11);
            lines += lang::format_text(
                u"DVR %s, camera %d: %s to %s\r\n",
                {a.dvrInfo().name, h.channel + 1, win::utf8_to_u16(from), win::utf8_to_u16(to)});
        }
    }
    if (missing == 0)
        return {};
    if (missing > told)
        lines += lang::format_text(u"and %d more\r\n", {static_cast<int>(missing - told)});
    return u"Pictures are missing from the saving: nothing of these cameras was saved between these times "
           u"of the DVR's clock:\r\n" +
           lines;
}

} // namespace

bool archive_file_name_usable(const std::u16string& name) {
    const std::string bytes = win::u16_to_utf8(name);
    // The recorder SDK's field holds 255 bytes and the terminator.
    return bytes.size() < 256 && live_save::name_is_safe(bytes);
}

// --- Live saving ----------------------------------------------------------------------------------

dvr_result setup_commands::show_live_backup() {
    if (!d_.connected_)
        return dvr_result(pelsar::dvrERROR_NOT_CONNECTED);
    // The files of the last Stop are still being closed: nothing new starts on them.
    if (closing_live_)
        return std::nullopt;
    const _GROUP_INFO* g = d_.group();
    if (g == nullptr || !d_.wall_ctl_.draw())
        return dvr_result(pelsar::dvrERROR_NOT_CONNECTED);

    if (d_.module_.company_code == edition_own_names) {
        struct named_tile {
            int recorder;
            int channel;
        };
        std::vector<named_tile> tiles;
        const int count = d_.wall_ctl_.draw()->tileCount(d_.wall_ctl_.draw()->getDivision());
        for (;;) {
            zuAviFileNameDlg names;
            tiles.clear();
            for (int p = 0; p < count; ++p) {
                const nZuLib::nZuDraw::tile_info* record = d_.wall_ctl_.draw()->getTileInfo(p);
                if (record == nullptr || !d_.connected_agent(record->dvr_key) || record->channel < 0 ||
                    record->channel >= 16)
                    continue;
                names.addEntry(static_cast<int>(tiles.size()), CString(record->recorder_name.get()),
                               CString(record->camera_title.get()));
                tiles.push_back({record->dvr_key, record->channel});
            }
            if (names.DoModal() != IDOK)
                return std::nullopt;
            bool usable = true;
            for (std::size_t row = 0; row < tiles.size(); ++row)
                usable = usable && archive_file_name_usable(names.getFileName(static_cast<int>(row)).str());
            if (!usable) {
                d_.message(text_unusable_name);
                continue;
            }
            for (std::size_t row = 0; row < tiles.size(); ++row)
                d_.pool_.agent(tiles[row].recorder)
                    .setBackupChannelName(
                        tiles[row].channel,
                        win::u16_to_utf8(names.getFileName(static_cast<int>(row)).str()).c_str());
            break;
        }
    }

    const std::u16string folder = viewer::field_text(d_.settings_.save_folder, viewer::save_folder_units + 1);
    BYTE table[zuSaveAviDlg::slots][zuSaveAviDlg::channels] = {};
    std::array<bool, agent_count> started{};
    bool any = false;
    std::array<std::uint32_t, agent_count> masks{};
    for (int i = 0; i < static_cast<int>(g->dvrs.size()) && i < agent_count; ++i)
        if (d_.connected_agent(i) && !d_.silent(i))
            masks[static_cast<std::size_t>(i)] = d_.wall_ctl_.wall().channelMaskOf(i, true);
    // A start asks the recorder its time.
    std::array<int, agent_count> results{};
    if (!d_.ask_recorders(viewer::language_text(text_waiting_live_save), -1, [&] {
            for (int i = 0; i < agent_count; ++i) {
                if (masks[static_cast<std::size_t>(i)] == 0)
                    continue;
                const agent_pool::asking asked(d_.pool_, i);
                if (!asked)
                    return;
                results[static_cast<std::size_t>(i)] = d_.pool_.agent(i).startLiveBackup(
                    folder, static_cast<int>(masks[static_cast<std::size_t>(i)]));
            }
        })) {
        // Given up: what started already is stopped and its files completed, and nothing is shown.
        stop_live_saving();
        return dvr_result(pelsar::dvrERROR_CANCEL);
    }
    std::vector<int> saving;
    std::vector<std::u16string> refused;
    for (int i = 0; i < agent_count; ++i) {
        const std::uint32_t mask = masks[static_cast<std::size_t>(i)];
        if (mask == 0)
            continue;
        zuDVRAgent& a = d_.pool_.agent(i);
        if (results[static_cast<std::size_t>(i)] != 0) {
            refused.push_back(live_refusal_text(a, folder));
            continue;
        }
        started[static_cast<std::size_t>(i)] = true;
        saving.push_back(i);
        any = true;
        for (int c = 0; c < zuSaveAviDlg::channels; ++c)
            table[i][c] = static_cast<BYTE>((mask >> c) & 1);
    }
    // Each refusal says why, before anything is saved (a saving that could not begin is never shown as
    // going on); the others save.
    if (!refused.empty())
        d_.message_text(joined_lines(refused));
    if (!any) {
        if (refused.empty())
            d_.message(text_save_folder_unusable);
        return std::nullopt;
    }

    {
        live_save_box box(d_, saving, folder, [this] { stop_live_saving(); });
        box.setTable(table);
        box.setCompanyCode(d_.module_.company_code);
        box.DoModal();
        d_.set_live_save_box(nullptr);
    }
    // Stopped already by Stop, or by an alarm (its names are kept); otherwise the box ended as the last
    // channel's saving ended.
    stop_live_saving();
    std::u16string written, ended_early;
    std::vector<std::u16string> reports;
    bool disk_full = false;
    for (int i = 0; i < agent_count; ++i) {
        if (!started[static_cast<std::size_t>(i)])
            continue;
        zuDVRAgent& a = d_.pool_.agent(i);
        disk_full = disk_full || a.liveDiskFull();
        reports.push_back(live_resume_refused_text(a));
        for (int c = 0; c < 16; ++c) {
            const std::u16string report = live_report_text(a, c, folder, true);
            reports.push_back(report);
            // Only a file that is there is listed, where it is now.
            std::vector<std::string> files = a.savedFiles(c);
            std::erase_if(files, [](const std::string& name) { return ::access(name.c_str(), F_OK) != 0; });
            for (const std::string& name : files)
                written += win::displayable(win::file_name_to_u16(name)) + u"\r\n";
            // A saving that went on after a reconnect in a new file did not end with the file before.
            if (report.empty() && !files.empty() &&
                avi_backup::read_state(files.back().c_str()) == avi_backup::file_state::ended_early)
                ended_early += win::displayable(win::file_name_to_u16(files.back())) + u"\r\n";
        }
    }
    // What became of each camera's file that did not keep every picture, then the files that ended
    // early for another reason (a lost recorder). A few of each are named and the rest counted, so that
    // the box keeps its OK on a small screen however many cameras were saved.
    std::u16string told = joined_lines(reports);
    if (!told.empty())
        told = first_lines(told + u"\r\n", files_named_in_a_warning,
                           u"... and %d more, all listed in the next box.\r\n");
    const std::u16string ended_named = first_lines(ended_early, files_named_in_a_warning,
                                                   u"... and %d more, all listed in the next box.\r\n");
    // Nothing of this has a text of the suite's own: plain words.
    std::u16string warning;
    if (disk_full)
        warning = u"The disk of the save folder is full: live saving stopped.\r\nThe files keep what was "
                  u"saved until then:\r\n" +
                  told + ended_named;
    else if (!told.empty())
        warning = viewer::language_text(text_not_everything_saved) + u"\r\n" + told +
                  (ended_named.empty() ? u"" : u"\r\n" + ended_named);
    else if (!ended_early.empty())
        warning =
            u"Live saving of these files ended early; they keep what was saved until then:\r\n" + ended_named;
    if (const std::u16string missing = missing_pictures_text(d_, started); !missing.empty())
        warning += (warning.empty() ? u"" : u"\r\n") + missing;
    if (!warning.empty())
        d_.message_text(warning);
    // Over the window, as every box of the viewer: without an owner it would open over whatever was
    // active last (nothing, once a warning box closed) and be centred on the screen.
    zuAVIResultDlg result(&d_);
    result.setResultText(CString(written));
    result.DoModal();
    return dvr_result(pelsar::dvrERROR_NO);
}

// The agents complete, sign and name their files on threads of their own (seconds for a large saving),
// asking no recorder: the window goes on answering meanwhile, and the names are taken once they are done.
void setup_commands::stop_live_saving() {
    std::vector<int> agents;
    for (int i = 0; i < agent_count; ++i)
        if (d_.pool_.agent(i).liveSaving() || d_.pool_.agent(i).liveClosing())
            agents.push_back(i);
    if (agents.empty())
        return;
    const HWND window = d_.m_hWnd;
    for (int i : agents)
        d_.pool_.agent(i).beginStopLiveBackup([window] { ::PostMessage(window, WM_NULL, 0, 0); });
    const auto closed = [&] {
        for (int i : agents)
            if (d_.pool_.agent(i).liveClosing())
                return false;
        return true;
    };
    {
        CWaitCursor wait;
        const bool outer = !closing_live_;
        closing_live_ = true;
        {
            // The window goes on; what a person presses meanwhile waits, Exit too, until the files are
            // complete.
            const ui::input_hold hold;
            ui::run_loop_until(closed);
        }
        if (outer)
            closing_live_ = false;
    }
    for (int i : agents)
        d_.pool_.agent(i).stopLiveBackup();
}

// --- Local Setup ------------------------------------------------------------------------------------

bool setup_commands::ask_viewer_password() {
    const std::u16string stored =
        viewer::field_text(d_.settings_.client_password, viewer::client_password_units + 1);
    if (stored.empty())
        return true;
    for (;;) {
        zuinput_password_dlg prompt;
        if (prompt.DoModal() != IDOK)
            return false;
        if (viewer::verify_client_password(stored, prompt.getPassword().str()))
            return true;
    }
}

bool setup_commands::login() {
    if (!edition_asks_password(d_.module_.company_code, {32, 33, 233}))
        return true;
    return ask_viewer_password();
}

dvr_result setup_commands::show_local_setup() {
    if (edition_asks_password(d_.module_.company_code, {32, 33, 49, 233}) && !ask_viewer_password())
        return std::nullopt;
    zusetup_main_dlg setup(&d_);
    setup.setWebMode(d_.web_mode_ ? TRUE : FALSE);
    // The pages edit copies; OK writes them back here, Cancel leaves these untouched.
    setup.setAddressBook(&d_.groups_, &d_.settings_);
    setup.setSetupFile(viewer::user_setup_file_path(), d_.module_.company_code,
                       viewer::setup_file_to_read(d_.module_.module_folder));
    setup.setVersionText(CString(d_.module_.dvr_version_text));
    setup.setFollowedGroup(d_.connected_ ? d_.group_ : -1);
    if (setup.DoModal() != IDOK)
        return dvr_result(pelsar::dvrERROR_CANCEL);
    if (d_.connected_) {
        // The connected group keeps its place among the groups the operator left; deleted, it is no
        // longer connected.
        const int kept = setup.followedGroup();
        if (kept < 0) {
            if (d_.control_)
                d_.control_->fire_dvrOnGroupDisconnect(static_cast<ULONG>(d_.group_));
            d_.disconnect();
        } else {
            d_.group_ = kept;
        }
    }
    apply_display_settings();
    after_address_book_change();
    return dvr_result(pelsar::dvrERROR_NO);
}

// The agents read the text switches at every new second of a tile, so a change shows at once; the
// drawing back end changes only at the next start. A line the agents no longer write would keep its
// last text, so a line whose every switch went off is cleared on every tile.
void setup_commands::apply_display_settings() {
    const unsigned now = (d_.settings_.osd_name ? osd_name : 0u) | (d_.settings_.osd_title ? osd_title : 0u) |
                         (d_.settings_.osd_date ? osd_date : 0u) | (d_.settings_.osd_time ? osd_time : 0u) |
                         (d_.settings_.osd_resolution ? osd_resolution : 0u);
    const unsigned before = d_.modes_.osd_flags.exchange(now);
    if (!d_.wall_ctl_.draw())
        return;
    const struct {
        unsigned switches;
        int line;
    } lines[] = {{osd_name | osd_title, 0}, {osd_date | osd_time, 1}, {osd_resolution, 3}};
    for (const auto& l : lines) {
        if ((before & l.switches) == 0 || (now & l.switches) != 0)
            continue;
        for (int p = 0; p < nZuLib::nZuDraw::wall_positions; ++p)
            d_.wall_ctl_.draw()->setText(p, l.line, u"", 0xFFFFFF);
    }
}

bool setup_commands::save_settings() {
    // In web mode the groups in hand are the page's web group, its password with it: the address book
    // this user reads stays as it is.
    const viewer::setup_saved saved = viewer::save_user_setup_file(
        d_.settings_, d_.web_mode_ ? nullptr : &d_.groups_, d_.module_.module_folder);
    if (saved)
        return true;
    if (saved.result == viewer::setup_saved::outcome::no_key) {
        d_.message(text_key_missing);
    } else if (saved.result == viewer::setup_saved::outcome::book_unread) {
        d_.message_text(viewer::unread_setup_text(viewer::setup_file_to_read(d_.module_.module_folder),
                                                  saved.book, saved.error) +
                        u" The settings were not saved.");
    } else {
        const std::string why = std::strerror(saved.error);
        d_.message_text(
            lang::format_text(viewer::language_text(text_settings_not_saved),
                              {win::utf8_to_u16(viewer::user_setup_file_path()), win::utf8_to_u16(why)}));
    }
    return false;
}

void setup_commands::after_address_book_change() {
    save_settings();
    const _GROUP_INFO* g = d_.group();
    if (!d_.connected_ || g == nullptr)
        return;
    for (int i = 0; i < static_cast<int>(g->dvrs.size()) && i < agent_count; ++i) {
        if (!d_.in_use(i))
            continue;
        const _DVR_INFO& entry = g->dvrs[static_cast<std::size_t>(i)];
        zuDVRAgent& a = d_.pool_.agent(i);
        // An open connection keeps the library it was opened with; a changed kind takes effect at
        // the next connect.
        if (a.state() != zuDVRAgent::STATE_IDLE && a.dvrInfo().stream_kind != entry.stream_kind)
            continue;
        a.setDvrInfo(entry);
    }
    // While another action runs, the entries take effect at the next start.
    if (d_.modes_.play_mode != 0 || d_.action_running())
        return;
    const zumain_dlg::action_scope action(d_);
    if (d_.live_running_) {
        // Stopped and started on workers: a recorder that does not answer holds them, not the window.
        if (d_.stop_all_live_streams())
            d_.start_group_live(d_.group_);
    }
}

// --- Password expiry ----------------------------------------------------------------------------------

int setup_commands::check_password_expiry(int i) {
    if (i < 0 || i >= agent_count || !d_.connected_agent(i) || d_.silent(i))
        return -2;
    zuDVRAgent& a = d_.pool_.agent(i);
    int days = 0;
    int checked = -1;
    // The recorder tells, on the action's worker: one that does not answer holds the worker, not the
    // window, and the person may give its wait up.
    if (!d_.ask_recorders(d_.waiting_text(text_waiting_password_age, i), i,
                          [&] { checked = a.checkPasswordExpiry(&days); }))
        return -1;
    if (checked != 0)
        return checked;
    if (days == no_password_limit)
        return 0;
    if (days != 0)
        d_.message_text(lang::format_text(viewer::language_text(30121), {a.dvrInfo().user_id, days}));
    else
        d_.message(30122);
    return 0;
}

} // namespace maindlg
