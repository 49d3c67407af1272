/*
 * Turns a picked time span and ticked channels into a search-backup request, runs it through the
 * main dialog and tells what the files hold at the end. The first dialog makes one job per
 * channel; the second copies the jobs, fills the request, starts it and counts completion notices
 * until the jobs are done. After a failure or a stop the backup is stopped first and the files
 * read next, so that their headers are finished. Times travel as GMT seconds and become local
 * through the recorder's clock object, which callers share and which keeps the last time set.
 */
#include "dialogs_archive/archive_dialogs.h"

#include "avi_backup/avi_writer.h"
#include "lang/text_format.h"
#include "livesave/unfinished_saves.h"
#include "ui/animate.h"
#include "ui/commctrl.h"
#include "ui/dialog.h"
#include "viewer_settings/module_settings.h"
#include "win/strconv.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// The ids of the channel boxes are not listed here: channel_box computes them as 1024-1032 and
// 1038-1044, so a new control must stay out of both runs.
enum : int {
    IDC_SELECT_ALL = 1000,
    IDC_DESELECT_ALL = 1001,
    IDC_END_DATE = 1035,
    IDC_START_DATE = 1037,
    IDC_START_TIME = 1048,
    IDC_END_TIME = 1049,
    IDC_AUDIO = 1235,
    IDC_START_LABEL = 21,
    IDC_RANGE_BOX = 22,
    IDC_END_LABEL = 23,
    IDC_CHANNEL_BOX = 24,
    // Progress.
    IDC_STATUS = 219,
    IDC_HIDDEN = 236,
    IDC_ANIMATION = 288,
};

// Channel numbers index the request's entries and pick bits of archive_outcome::not_whole, so this
// count must not pass the 32 bits of that mask.
constexpr int channel_count = 16;
// Less room than this where the files go: the disk is full, for the failure's words.
constexpr std::uint64_t archive_full_bytes = 1 << 20;
constexpr std::uint16_t request_constant = 600;
// The longest name in bytes, leaving one byte of the field for the closing zero.
constexpr std::size_t name_bytes = sizeof(_sZRV_BACKUP_CHANNEL::file_name) - 1;
// A longer path is refused by archive_folder_bytes instead of being shortened, because a cut path
// would name another folder.
constexpr std::size_t folder_bytes = 255;

// Channels 1-9 and 10-16 have two runs of control ids.
int channel_box(int channel) {
    // Channel 8 gives 1032 and channel 9 gives 1038, up to 1044 for channel 15. The two
    // ON_CONTROL_RANGE entries of the message map repeat these limits and must change with them.
    return channel < 9 ? 1024 + channel : 1038 + (channel - 9);
}

constexpr DWORD dialog_style = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD tab = WS_VISIBLE | WS_TABSTOP;

// Captions are left empty here and set in OnInitDialog from the language texts, so a control added
// here needs an entry there as well.
std::vector<ui::dialog_item> archiving_items() {
    std::vector<ui::dialog_item> items = {
        {IDC_RANGE_BOX, WC_BUTTON, WS_VISIBLE | BS_GROUPBOX, 0, u"", 7, 4, 216, 52},
        {IDC_START_LABEL, WC_STATIC, WS_VISIBLE | SS_LEFT, 0, u"", 14, 18, 52, 8},
        {IDC_START_DATE, DATETIMEPICK_CLASS, tab | DTS_SHORTDATEFORMAT, 0, u"", 70, 16, 78, 13},
        {IDC_START_TIME, DATETIMEPICK_CLASS, tab | DTS_TIMEFORMAT, 0, u"", 152, 16, 64, 13},
        {IDC_END_LABEL, WC_STATIC, WS_VISIBLE | SS_LEFT, 0, u"", 14, 37, 52, 8},
        {IDC_END_DATE, DATETIMEPICK_CLASS, tab | DTS_SHORTDATEFORMAT, 0, u"", 70, 35, 78, 13},
        {IDC_END_TIME, DATETIMEPICK_CLASS, tab | DTS_TIMEFORMAT, 0, u"", 152, 35, 64, 13},
        {IDC_CHANNEL_BOX, WC_BUTTON, WS_VISIBLE | BS_GROUPBOX, 0, u"", 7, 60, 216, 90},
    };
    // Four boxes to a row, 52 units apart, with rows 15 units apart: channel 5 lands in column 1
    // of row 1, at x = 14 + 52 = 66 and y = 73 + 15 = 88.
    for (int ch = 0; ch < channel_count; ++ch)
        items.push_back({channel_box(ch), WC_BUTTON, tab | BS_AUTOCHECKBOX, 0, u"",
                         static_cast<short>(14 + 52 * (ch % 4)), static_cast<short>(73 + 15 * (ch / 4)), 48,
                         10});
    items.push_back({IDC_AUDIO, WC_BUTTON, tab | BS_AUTOCHECKBOX, 0, u"", 14, 134, 140, 10});
    items.push_back({IDC_SELECT_ALL, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 7, 158, 50, 14});
    items.push_back({IDC_DESELECT_ALL, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 61, 158, 50, 14});
    items.push_back({IDOK, WC_BUTTON, tab | BS_DEFPUSHBUTTON, 0, u"", 119, 158, 50, 14});
    items.push_back({IDCANCEL, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 173, 158, 50, 14});
    return items;
}

const ui::dialog_template_registration archiving_template{
    {IDD_ARCHIVING, dialog_style, 0, 0, 0, 230, 179, u"", u"MS Shell Dlg", 8, archiving_items()}};

// IDOK is the only button and OnInitDialog gives it the Cancel caption, so pressing it arrives in
// OnOK. IDC_HIDDEN has no WS_VISIBLE and stays unseen.
const ui::dialog_template_registration progress_template{
    {IDD_ARCHIVING_PROGRESS,
     dialog_style,
     0,
     0,
     0,
     250,
     122,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_ANIMATION, ANIMATE_CLASS, WS_VISIBLE | ACS_CENTER | ACS_TRANSPARENT, 0, u"", 7, 7, 236, 30},
         {IDC_STATUS, WC_EDIT, WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE,
          u"", 7, 42, 236, 52},
         {IDC_HIDDEN, WC_STATIC, SS_LEFT, 0, u"", 7, 100, 20, 8},
         {IDOK, WC_BUTTON, tab | BS_DEFPUSHBUTTON, 0, u"", 193, 101, 50, 14},
     }}};

CString text_of(lang::text_id id) {
    return CString(viewer::language_text(id));
}

// One failure box for every progress dialog of the module: notifications that come while it is
// open are not shown again.
bool g_failure_box_open = false;

constexpr char16_t time_format[] = u"%04d/%02d/%02d %02d:%02d:%02d";

// Leaves the shared clock set to `time`, so a caller must not count on what the clock held before.
std::u16string local_text(zuXTime& clock, std::int32_t time) {
    clock.setTime(time);
    return lang::format_text(time_format, {clock.getYear(), clock.getMonth(), clock.getDay(), clock.getHour(),
                                           clock.getMinute(), clock.getSecond()});
}

// A date-time of the request, already the recorder's local time.
std::u16string dtime_text(const _sZRV_DTIME& t) {
    // Needs no clock: build_search_backup_request already converted these fields, and converting
    // them again would shift them by the zone twice.
    return lang::format_text(time_format, {t.year, t.month, t.day, t.hour, t.minute, t.second});
}

// A name field's text: cut at the field, never inside a UTF-8 sequence.
void put_text(char* field, std::size_t capacity, const std::string& text) {
    std::size_t n = std::min(text.size(), capacity - 1);
    // If the first byte left out is a continuation byte (10xxxxxx), the cut falls inside a
    // character, so it moves back to that character's start. With capacity 4, "abé" (61 62 C3 A9)
    // begins at n = 3, sees A9, steps to 2 and keeps "ab".
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    // Clearing the whole field ends the text with a zero, since n is at most capacity - 1, and
    // leaves no old bytes behind it.
    std::memset(field, 0, capacity);
    std::memcpy(field, text.data(), n);
}

SYSTEMTIME picker_time(CWnd& dlg, int id) {
    SYSTEMTIME st{};
    dlg.SendDlgItemMessage(id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    return st;
}

// The save folder with the separator its file names follow.
std::string folder_base(const std::string& folder) {
    // An empty folder stays empty, so the file names are then relative to the current directory;
    // adding "/" would point them at the root instead.
    return folder.empty() || folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/";
}

} // namespace

bool archive_folder_bytes(const client_settings& settings, std::string& folder) {
    const std::u16string text = viewer::field_text(settings.save_folder, viewer::save_folder_units + 1);
    // An empty folder is valid and must be handled first: WideCharToMultiByte returns 0 for a zero
    // length, which the test below takes for invalid text.
    if (text.empty()) {
        folder.clear();
        return true;
    }
    // The first call only measures. WC_ERR_INVALID_CHARS makes an unpaired surrogate fail with 0
    // instead of being replaced, and because the length is passed explicitly, n counts no closing
    // zero.
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    // On refusal `folder` keeps its former content, so the caller has to look at the result before
    // using it.
    if (n <= 0 || static_cast<std::size_t>(n) > folder_bytes)
        return false;
    folder.assign(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        folder.data(), n, nullptr, nullptr);
    return true;
}

// Recorder 0, channel 3, from 14:07 to 15:30 on 5 March 2024 in a zone called GMT gives
// "NB_D01_C04_2403051407_2403051530_(GMT).avi"; edition 65 writes the first stamp as 240305140700.
std::string archive_file_name(const archive_job& job, zuXTime& clock, WORD company_code) {
    const bool seconds = company_code == 65;
    auto stamp = [&](std::int32_t time) {
        clock.setTime(time);
        char text[32];
        if (seconds)
            std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d", clock.getYear() % 100,
                          clock.getMonth(), clock.getDay(), clock.getHour(), clock.getMinute(),
                          clock.getSecond());
        else
            std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d", clock.getYear() % 100, clock.getMonth(),
                          clock.getDay(), clock.getHour(), clock.getMinute());
        return std::string(text);
    };
    // The zone text becomes part of a file name: no separators or control characters in it.
    const WCHAR* zone16 = clock.getTimezoneString();
    std::string zone = win::u16_to_utf8(zone16 ? std::u16string_view(zone16) : std::u16string_view());
    for (char& c : zone)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    char head[64];
    std::snprintf(head, sizeof head, "NB_D%02d_C%02d_", job.recorder + 1, job.channel + 1);
    std::string name = head + stamp(job.start) + "_" + stamp(job.end) + "_(" + zone + ").avi";
    // The cut takes four bytes more than the excess to make place for ".avi" again, so that a long
    // zone text cannot cost the file its extension.
    if (name.size() > name_bytes)
        name = name.substr(0, name_bytes - 4) + ".avi";
    return name;
}

// Entries are indexed by channel alone, so two jobs with the same channel share one entry and the
// later one wins. The archiving dialog avoids this by making its jobs for a single recorder.
void build_search_backup_request(const std::vector<archive_job>& jobs, archive_main_link& main,
                                 const std::string& folder, WORD company_code, _sZRV_SEARCHBACKUP& request) {
    // The zeros carry meaning: an entry whose video_on stays 0 was not asked for, and
    // keep_incomplete_archives passes over it.
    std::memset(&request, 0, sizeof request);
    for (const archive_job& job : jobs) {
        // A job outside the ranges is dropped without notice, since its numbers would index past
        // the entries or ask the main dialog for a slot it lacks.
        if (job.channel < 0 || job.channel >= channel_count || job.recorder < 0 ||
            job.recorder >= viewer_main_link::slot_count)
            continue;
        _sZRV_BACKUP_CHANNEL& e = request.channel[job.channel];
        // Each job uses the clock of its own recorder, so the start and end written here are in
        // that recorder's local time.
        zuXTime& clock = main.agent(job.recorder).time();
        clock.toTime(job.start, e.start, 0);
        clock.toTime(job.end, e.end, 0);
        e.video_on = 1;
        e.audio_on = static_cast<BYTE>(job.audio & 0xFF);
        put_text(e.folder, sizeof e.folder, folder);
        // For edition 32 the name stays empty until ask_archive_file_names fills it, so that call
        // has to come between this function and the start of the backup.
        if (company_code != 32)
            put_text(e.file_name, sizeof e.file_name, archive_file_name(job, clock, company_code));
        e.unused = request_constant;
    }
}

// Sorts each requested file into one of four cases: held by another writer, without pictures,
// whole, or cut short. Only the last is renamed. It is meant to run once the backup has ended or
// been stopped, as a file still growing would be judged too early.
archive_outcome keep_incomplete_archives(const _sZRV_SEARCHBACKUP& request, const std::string& folder,
                                         zuXTime& clock) {
    archive_outcome out;
    const std::string base = folder_base(folder);
    // A save folder removed or moved while the files grew took what they held with it: a file not found
    // there was not necessarily never written.
    std::error_code gone;
    // Asked once for all channels; it only chooses the wording for files without pictures. An
    // empty folder means the current directory and is not counted as gone.
    const bool folder_gone = !folder.empty() && !std::filesystem::is_directory(folder, gone);
    for (const _sZRV_BACKUP_CHANNEL& e : request.channel) {
        if (!e.video_on)
            continue;
        const std::string name(e.file_name, strnlen(e.file_name, sizeof e.file_name));
        if (name.empty())
            continue;
        // The bit number is the entry's position, which is the channel: entry 5 gives 32.
        // zuArchivingProgressDlg::fail tests the same bit by job.channel.
        const std::uint32_t bit = 1u << (&e - request.channel);
        // Another program's file of that name (another archive of the same span) is its own: neither
        // renamed nor told as this archive's.
        if (avi_backup::being_written((base + name).c_str())) {
            out.missing = true;
            out.not_whole |= bit;
            out.lines +=
                u"\r\n" + lang::format_text(viewer::language_text(30247), {win::utf8_to_u16(base + name)});
            continue;
        }
        const avi_backup::file_summary held = avi_backup::summarize((base + name).c_str());
        // A file that exists but holds no pictures counts as missing too: it has no span to tell,
        // and it keeps its name.
        if (held.state == avi_backup::file_state::not_backup || held.pictures == 0) {
            out.missing = true;
            out.not_whole |= bit;
            out.lines += u"\r\n" + lang::format_text(viewer::language_text(folder_gone ? 30246 : 30215),
                                                     {win::utf8_to_u16(base + name)});
            continue;
        }
        // Reached only with at least one picture, so both times are real. They are milliseconds
        // and lose their fraction here: 1700000000999 becomes 1700000000.
        const std::u16string from = local_text(clock, static_cast<std::int32_t>(held.earliest_ms / 1000));
        const std::u16string to = local_text(clock, static_cast<std::int32_t>(held.latest_ms / 1000));
        // A whole file adds its line but sets no flag or bit, which lets stop_backup stay silent
        // when nothing was lost.
        if (!avi_backup::is_incomplete(held.state)) {
            out.lines += u"\r\n" + lang::format_text(viewer::language_text(30214),
                                                     {win::utf8_to_u16(base + name), from, to});
            continue;
        }
        out.cut = true;
        out.not_whole |= bit;
        std::string now = name;
        const std::string renamed = live_save::incomplete_name(base, name);
        std::error_code error;
        // The existence test is needed because rename replaces an existing target on POSIX
        // systems. If the new name is empty or taken, or the rename fails, `now` keeps the old
        // name, so the line names the file as it really stands on the disk.
        if (!renamed.empty() && !std::filesystem::exists(base + renamed, error)) {
            std::filesystem::rename(base + name, base + renamed, error);
            if (!error)
                now = renamed;
        }
        out.lines += u"\r\n" + lang::format_text(viewer::language_text(30213),
                                                 {win::utf8_to_u16(base + now), from, to, dtime_text(e.start),
                                                  dtime_text(e.end)});
    }
    return out;
}

// The tests run from the broadest cause to the narrowest and the first hit is returned, so a
// folder that is both unwritable and full is told as unwritable.
int save_folder_fault(const std::string& folder, std::uint64_t room) {
    struct statvfs disk {};
    std::error_code gone;
    if (folder.empty() || !std::filesystem::is_directory(folder, gone))
        return ENOENT;
    // Must come before the access test, which also fails on a read-only disk and would then report
    // EACCES instead.
    if (::statvfs(folder.c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0)
        return EROFS;
    if (::access(folder.c_str(), W_OK) != 0)
        return EACCES;
    // f_bavail counts the blocks an ordinary user may take, in units of f_frsize; the cast to 64
    // bits keeps the product from overflowing. If statvfs fails, the space stays unknown and no
    // fault is reported, and a `room` of 0 never gives ENOSPC.
    if (::statvfs(folder.c_str(), &disk) == 0 &&
        static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize < room)
        return ENOSPC;
    return 0;
}

std::u16string archive_refusal(const std::string& folder, std::uint64_t room) {
    const std::u16string folder16 = win::utf8_to_u16(folder);
    switch (save_folder_fault(folder, room)) {
        case ENOENT:
            return lang::format_text(viewer::language_text(30248), {folder16});
        case ENOSPC:
            // Rounds up to whole mebibytes, so the figure is never less than what is needed:
            // 1048576 bytes give 1, and 1048577 give 2.
            return lang::format_text(viewer::language_text(30249),
                                     {folder16, static_cast<std::int64_t>((room + (1 << 20) - 1) >> 20)});
        default:
            // A folder it cannot write to fails the archive as it starts, each camera told in its own
            // words.
            return {};
    }
}

std::u16string archive_failure_line(int error, const std::string& folder, const std::u16string& recorder,
                                    int camera) {
    // Told by what the folder is now: the reason a file could not be made or kept there.
    if (error == 0)
        error = save_folder_fault(folder.empty() ? std::string(".") : folder, archive_full_bytes);
    const std::u16string folder16 = win::utf8_to_u16(folder);
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return lang::format_text(viewer::language_text(30241), {camera, recorder, folder16});
        case EROFS:
        case EACCES:
        case EPERM:
            return lang::format_text(viewer::language_text(30240), {camera, recorder, folder16});
        case ENOSPC:
        case EDQUOT:
            return lang::format_text(viewer::language_text(30242), {camera, recorder, folder16});
        case EWOULDBLOCK: // another writer holds a file of that name and is left alone
            return lang::format_text(viewer::language_text(30245), {camera, recorder, folder16});
        // A 0 is still here only if save_folder_fault found nothing wrong with the folder, which
        // leaves the recorder as the cause, in the same words as a broken connection.
        case 0:
        case ETIMEDOUT:
        case ECONNRESET:
        case EPIPE:
        case EPROTO:
            return lang::format_text(viewer::language_text(30244), {camera, recorder});
        // Other error numbers have no text of their own, so the system's description goes into the
        // line in place of the folder.
        default:
            return lang::format_text(viewer::language_text(30243),
                                     {camera, recorder, win::utf8_to_u16(std::strerror(error))});
    }
}

// --- Archiving dialog -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuarchving_dlg, CDialog)
ON_BN_CLICKED(IDC_SELECT_ALL, &zuarchving_dlg::OnSelectAll)
ON_BN_CLICKED(IDC_DESELECT_ALL, &zuarchving_dlg::OnDeselectAll)
ON_CONTROL_RANGE(BN_CLICKED, 1024, 1032, &zuarchving_dlg::OnChannel)
ON_CONTROL_RANGE(BN_CLICKED, 1038, 1044, &zuarchving_dlg::OnChannel)
END_MESSAGE_MAP()

zuarchving_dlg::zuarchving_dlg(dvr_connection* agent, CWnd* pParent)
    : CDialog(IDD_ARCHIVING, pParent), m_agent(agent) {}

BOOL zuarchving_dlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(text_of(10028));
    static const std::pair<int, lang::text_id> texts[] = {
        {IDC_RANGE_BOX, 20456}, {IDC_START_LABEL, 20457}, {IDC_END_LABEL, 20458},    {IDC_CHANNEL_BOX, 10103},
        {IDC_AUDIO, 20461},     {IDC_SELECT_ALL, 20459},  {IDC_DESELECT_ALL, 20460}, {IDOK, 10002},
        {IDCANCEL, 10003},
    };
    for (auto [id, text] : texts)
        SetDlgItemText(id, text_of(text));
    for (int ch = 0; ch < channel_count; ++ch)
        SetDlgItemText(channel_box(ch), CString(lang::format_text(viewer::language_text(20565), {ch + 1})));

    // Editions other than 65 show no seconds, and OnOK sets the seconds of their end time to 0, so
    // what is hidden cannot move the span.
    const WCHAR* time_format = m_company_code == 65 ? u"HH:mm:ss" : u"HH:mm";
    for (int id : {IDC_START_TIME, IDC_END_TIME})
        SendDlgItemMessage(id, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(time_format));

    const int channels = m_agent ? m_agent->toChannel(m_model) : channel_count;
    // Any count other than 4 or 8 leaves all 16 boxes enabled, as does a missing connection.
    const int usable = channels == 4 ? 4 : channels == 8 ? 8 : channel_count;
    for (int ch = 0; ch < channel_count; ++ch)
        GetDlgItem(channel_box(ch))->EnableWindow(ch < usable ? TRUE : FALSE);
    // No box is ticked yet, so this starts the dialog with OK disabled.
    update_ok();

    if (m_company_code == 71) {
        // The third field of a SYSTEMTIME is the weekday, left 0 here; the range runs from 1
        // January 2008 to 31 December 2032, 23:59:59.
        SYSTEMTIME range[2] = {{2008, 1, 0, 1, 0, 0, 0, 0}, {2032, 12, 0, 31, 23, 59, 59, 0}};
        for (int id : {IDC_START_DATE, IDC_END_DATE})
            SendDlgItemMessage(id, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
    }

    // Every picker starts at the recorder's own local time.
    if (m_agent) {
        std::int32_t now = 0;
        m_agent->getCurrentTime(&now);
        m_agent->time().setTime(now);
        SYSTEMTIME st{};
        m_agent->time().getTime(st);
        for (int id : {IDC_START_DATE, IDC_START_TIME, IDC_END_DATE, IDC_END_TIME})
            SendDlgItemMessage(id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    }
    return TRUE;
}

// Keeps OK disabled while no channel is ticked. OnOK does not test for an empty list itself, so
// each change of the boxes has to end in a call of this method.
void zuarchving_dlg::update_ok() {
    bool any = false;
    for (int ch = 0; ch < channel_count; ++ch)
        any = any || IsDlgButtonChecked(channel_box(ch)) == BST_CHECKED;
    GetDlgItem(IDOK)->EnableWindow(any ? TRUE : FALSE);
}

// Covers `from` up to but not including `to`. CheckDlgButton sends no BN_CLICKED, so OnChannel
// does not run and the caller must call update_ok afterwards.
void zuarchving_dlg::set_channels(int from, int to, bool on) {
    for (int ch = from; ch < to; ++ch)
        CheckDlgButton(channel_box(ch), on ? BST_CHECKED : BST_UNCHECKED);
}

void zuarchving_dlg::OnChannel(UINT) {
    update_ok();
}

void zuarchving_dlg::OnSelectAll() {
    const int channels = m_agent ? m_agent->getChannelCount() : channel_count;
    // The first four are ticked whatever the count; 8 adds the next four and 16 adds all the rest.
    // A count such as 12 therefore ticks only four.
    set_channels(0, 4, true);
    if (channels == 8 || channels == 16)
        set_channels(4, 8, true);
    if (channels == 16)
        set_channels(8, 16, true);
    CheckDlgButton(IDC_AUDIO, BST_CHECKED);
    update_ok();
}

void zuarchving_dlg::OnDeselectAll() {
    set_channels(0, channel_count, false);
    CheckDlgButton(IDC_AUDIO, BST_UNCHECKED);
    update_ok();
}

void zuarchving_dlg::OnOK() {
    // Without a connection there is no recorder clock to turn the picked local times into GMT
    // seconds, so the dialog simply stays open.
    if (!m_agent)
        return;
    // The date of one picker with the time of day of the other, in the recorder's zone.
    auto moment = [&](int date_id, int time_id, bool with_seconds) {
        SYSTEMTIME at = picker_time(*this, date_id);
        const SYSTEMTIME t = picker_time(*this, time_id);
        at.wHour = t.wHour;
        at.wMinute = t.wMinute;
        at.wSecond = with_seconds ? t.wSecond : 0;
        return m_agent->time().toTime(at, 0);
    };
    const std::int32_t start = moment(IDC_START_DATE, IDC_START_TIME, false);
    const std::int32_t end = moment(IDC_END_DATE, IDC_END_TIME, m_company_code == 65);
    // Equal moments are refused as well, since the span would be empty. The dialog stays open and
    // m_jobs keeps its former content.
    if (start >= end) {
        MessageBox(text_of(30018), text_of(10058), MB_ICONWARNING);
        return;
    }
    const std::int32_t audio = IsDlgButtonChecked(IDC_AUDIO) == BST_CHECKED ? 1 : 0;
    m_jobs.clear();
    // The jobs come out in rising channel order and share recorder, span and sound; the progress
    // dialog counts through them in this order.
    for (int ch = 0; ch < channel_count; ++ch)
        if (IsDlgButtonChecked(channel_box(ch)) == BST_CHECKED)
            m_jobs.push_back({m_recorder, ch, start, end, audio});
    EndDialog(IDOK);
}

// --- Progress dialog --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuArchivingProgressDlg, CDialog)
ON_WM_CLOSE()
ON_MESSAGE(WM_ARCHIVE_NOTIFY, &zuArchivingProgressDlg::OnNotify2024)
END_MESSAGE_MAP()

zuArchivingProgressDlg::zuArchivingProgressDlg(CWnd* pParent) : CDialog(IDD_ARCHIVING_PROGRESS, pParent) {}

// Needs the main dialog, the archiving dialog and the company code set beforehand. A step that
// fails ends the dialog with IDCANCEL, before any backup runs.
BOOL zuArchivingProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_job = 0;
    m_told = false;
    m_ended = false;
    m_jobs = m_archive ? m_archive->jobs() : std::vector<archive_job>();
    SetWindowText(text_of(20483));
    SetDlgItemText(IDOK, text_of(10003));
    const CString animation(m_animation.c_str());
    SendDlgItemMessage(IDC_ANIMATION, ACM_OPEN, 0, reinterpret_cast<LPARAM>(animation.GetString()));
    // Repeat count -1 plays without end; the range from frame 0 to 0xFFFF means up to the last
    // frame. finish stops it.
    SendDlgItemMessage(IDC_ANIMATION, ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF));
    if (!m_main) {
        finish(IDCANCEL);
        return TRUE;
    }
    // Set before the start, so that even the first notice finds its window.
    m_main->set_backup_receiver(m_hWnd);

    client_settings settings{};
    m_main->get_settings(settings);
    if (!archive_folder_bytes(settings, m_folder)) {
        MessageBox(text_of(30062), text_of(10058), MB_ICONWARNING);
        finish(IDCANCEL);
        return TRUE;
    }
    _sZRV_SEARCHBACKUP request{};
    build_search_backup_request(m_jobs, *m_main, m_folder, m_company_code, request);
    if (!m_main->ask_archive_file_names(request)) {
        finish(IDCANCEL);
        return TRUE;
    }
    // Copied once the names are final and before show_status, which reads them from m_request. The
    // start below gets the local request, so anything it changes there does not reach the kept
    // copy.
    m_request = request;
    show_status();
    if (!m_main->start_archive_download(request)) {
        finish(IDCANCEL);
        return TRUE;
    }
    CenterWindow();
    SetFocus();
    return TRUE;
}

// Shows the job at m_job, counted from 1: with two jobs, m_job 1 reads as 2 of 2. Past the last
// job it returns early and leaves the last text standing.
void zuArchivingProgressDlg::show_status() {
    if (m_job >= static_cast<int>(m_jobs.size()))
        return;
    const archive_job& job = m_jobs[static_cast<std::size_t>(m_job)];
    zuXTime& clock = m_main->agent(job.recorder).time();
    const char* name = m_request.channel[job.channel].file_name;
    const std::u16string lines[3] = {
        lang::format_text(viewer::language_text(30146), {m_job + 1, static_cast<int>(m_jobs.size())}),
        lang::format_text(
            viewer::language_text(30147),
            {job.recorder + 1, job.channel + 1, local_text(clock, job.start), local_text(clock, job.end)}),
        lang::format_text(viewer::language_text(30148),
                          {win::utf8_to_u16(std::string_view(
                              name, strnlen(name, sizeof(_sZRV_BACKUP_CHANNEL::file_name))))}),
    };
    SetDlgItemText(IDC_STATUS, CString(lines[0] + u"\r\n" + lines[1] + u"\r\n" + lines[2]));
}

LRESULT zuArchivingProgressDlg::OnNotify2024(WPARAM kind, LPARAM lparam) {
    // m_ended drops notices that come after a failure or the end; the box flag drops those
    // delivered while a warning box is open.
    if (kind == 0 || g_failure_box_open || m_ended)
        return 0;
    // The low word of wParam is the kind and its high word the error: 0x001C0004 is a failure with
    // error 28. An lParam of 0x00050000 names channel 5, and archive_every_camera yields 65535,
    // which fail takes as every camera.
    if ((kind & 0xFFFF) == archive_notify_failed) {
        fail(static_cast<int>((kind >> 16) & 0xFFFF),
             static_cast<int>((static_cast<std::uint64_t>(lparam) >> 16) & 0xFFFF));
        return 0;
    }
    if (m_job >= static_cast<int>(m_jobs.size()))
        return 0;
    // Read before m_job moves on, because after the last job there would be no entry to ask. Any
    // kind other than a failure counts as one finished job; the notice itself is not matched to a
    // channel.
    const bool whole =
        m_main && m_main->agent(m_jobs[static_cast<std::size_t>(m_job)].recorder).wholeArchiveStream();
    ++m_job;
    show_status();
    // Where one connection carries every channel, its first completion is the end.
    if (whole || m_job >= static_cast<int>(m_jobs.size()))
        finish(IDOK);
    return 0;
}

void zuArchivingProgressDlg::OnOK() {
    // The button reads Cancel: it stops the backup.
    stop_backup();
    // IDOK is also the result after the last completion, so the result alone does not tell the
    // caller a stop from a finished backup. The close box ends with IDCANCEL instead.
    finish(IDOK);
}

void zuArchivingProgressDlg::OnClose() {
    stop_backup();
    finish(IDCANCEL);
}

void zuArchivingProgressDlg::fail(int error, int channel) {
    m_ended = true; // the notices the stop lets through meanwhile change nothing
    // What the backup got is completed, then read: the box tells why and what each file holds.
    if (m_main)
        m_main->stop_search_backup(0);
    archive_outcome kept = keptFiles();
    std::u16string why;
    for (const archive_job& job : m_jobs) {
        const bool named = channel >= 0 && channel < channel_count;
        // A named channel picks only its own job. For every camera, the jobs with a bit in
        // not_whole are picked, so a camera whose file is complete gets no failure line.
        if (named ? job.channel != channel : (kept.not_whole & (1u << job.channel)) == 0)
            continue;
        const std::u16string recorder =
            m_main ? m_main->agent(job.recorder).dvrInfo().name : std::u16string();
        // The MPEG-4 library gives no reason: a file of that name another program holds is one.
        const std::string file(m_request.channel[job.channel].file_name,
                               strnlen(m_request.channel[job.channel].file_name, name_bytes + 1));
        // Asked only when the recorder gave no error number, as a known cause goes first. The
        // result is passed on as EWOULDBLOCK to get the wording for a file in use.
        const bool held =
            error == 0 && !file.empty() && avi_backup::being_written((folder_base(m_folder) + file).c_str());
        why +=
            u"\r\n" + archive_failure_line(held ? EWOULDBLOCK : error, m_folder, recorder, job.channel + 1);
    }
    // The reasons go first, then the file lines; both begin with a line break, so they can be
    // joined directly.
    kept.lines = why + kept.lines;
    tell_kept_files(30079, kept);
    finish(IDCANCEL);
}

void zuArchivingProgressDlg::stop_backup() {
    if (!m_main)
        return;
    // The stop completes the files; one it cut short, or a channel not reached, is told at once.
    m_main->stop_search_backup(0);
    const archive_outcome kept = keptFiles();
    // No box appears when every file is whole, and incompleteFilesTold() then stays false.
    if (kept.cut || kept.missing)
        tell_kept_files(30212, kept);
}

// One clock serves all files, which fits because the archiving dialog gives its jobs a single
// recorder. Each call reads the disk again and may rename, while m_request keeps the first names;
// fail and stop_backup therefore call it once and pass the outcome on.
archive_outcome zuArchivingProgressDlg::keptFiles() {
    if (!m_main || m_jobs.empty())
        return {};
    return keep_incomplete_archives(m_request, m_folder, m_main->agent(m_jobs.front().recorder).time());
}

void zuArchivingProgressDlg::tell_kept_files(std::int32_t heading) {
    tell_kept_files(heading, keptFiles());
}

void zuArchivingProgressDlg::tell_kept_files(std::int32_t heading, const archive_outcome& kept) {
    // MessageBox runs its own message loop, so notices still arrive while it is open. The flag
    // must be up before it opens and down after it closes, or later failures would be dropped.
    g_failure_box_open = true;
    m_told = true;
    MessageBox(CString(viewer::language_text(heading) + kept.lines), text_of(10058), MB_ICONWARNING);
    g_failure_box_open = false;
}

void zuArchivingProgressDlg::finish(int result) {
    // EndDialog only marks the dialog for closing, so notices already queued may still be
    // delivered; m_ended makes OnNotify2024 ignore them.
    m_ended = true;
    SendDlgItemMessage(IDC_ANIMATION, ACM_STOP, 0, 0);
    EndDialog(result);
}
