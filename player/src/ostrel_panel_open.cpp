#include "ostrel_panel.h"
#include "ostrel_panel_util.h"

#include "display_setup.h"
#include "ostrel_settings.h"
#include "watermark_check.h"

#include "avi_backup/avi_writer.h"
#include "md5/file_signature.h"
#include "ui/commdlg.h"
#include "viewer_settings/setup_file.h"
#include "win/file.h"
#include "win/regular_file.h"
#include "win/strconv.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ostrel_panel_util;

namespace {

std::u16string folder_of(const std::u16string& path) {
    const std::size_t cut = path.find_last_of(u"\\/");
    return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1);
}

} // namespace

void ostrel_panel::pos_fields(const std::u16string& name, std::u16string& a, std::u16string& b) {
    a.clear();
    b.clear();
    const std::size_t first = name.find(u'_');
    if (first == std::u16string::npos)
        return;
    const std::size_t second = name.find(u'_', first + 1);
    if (second == std::u16string::npos)
        return;
    a = name.substr(first + 1, second - first - 1);
    const std::size_t third = name.find(u'_', second + 1);
    if (third == std::u16string::npos)
        return;
    b = name.substr(second + 1, third - second - 1);
}

DWORD ostrel_panel::read_video_flag(const std::u16string& path) {
    // Never waits on what is not a regular file (a FIFO would hold the window for ever).
    unsigned char head[2048] = {}; // bytes past the end of a short file count as 0
    if (win::read_file_head(to_local(path).c_str(), head, sizeof head) <= 0)
        return 0;
    return static_cast<DWORD>(head[512] | (head[513] << 8) | (head[514] << 16) |
                              (static_cast<DWORD>(head[515]) << 24));
}

std::u16string ostrel_panel::unusable_file(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {}; // the open says it cannot be opened
    // Only a regular file is read at all; the player has no text of its own for this: plain words.
    if (!S_ISREG(st.st_mode))
        return win::displayable(win::file_name_to_u16(path)) +
               u" is not a file of recorded video (it is a folder, a device or a pipe): only backup files "
               u"can be "
               u"played.";
    // Every size field of a backup file is 32 bits and its header alone takes 2048 bytes; the data a
    // backup file holds takes disk room, so a large file of mostly holes is none either.
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const bool holes =
        size > 64ull * 1024 * 1024 && static_cast<std::uint64_t>(st.st_blocks) * 512 < size / 16;
    if (size < aviBuilder::header_size + 8 || size > 0xFFFFFFFFull + md5::trailer_size || holes)
        return ostrel_program().text(30095);
    return {};
}

void ostrel_panel::on_file_open() {
    const std::string saved = current_folder();
    std::vector<WCHAR> file(4096, 0);
    // The viewer's save folder, from the setup.bin the viewer reads for this user.
    std::u16string initial = setup_bin_folder(viewer::setup_file_to_read(m_folder));
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = u"AVI Files (*.avi)\0*.avi\0All Files (*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrDefExt = u"avi";
    ofn.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
    ofn.Flags = OFN_EXPLORER;
    if (!GetOpenFileName(&ofn))
        return;
    SetCurrentDirectory(saved.c_str());
    const std::u16string path(file.data());
    m_path = path;
    m_name = win::displayable(after_last_separator(path));
    open_file(path, false);
}

bool ostrel_panel::open_file(const std::u16string& path, bool from_command_line) {
    ostrel_settings& program = ostrel_program();
    if (from_command_line) {
        // The point-of-sale fields come first, from the name without its extension.
        std::u16string stem = after_last_separator(path);
        if (const std::size_t dot = stem.find_last_of(u'.'); dot != std::u16string::npos)
            stem.resize(dot);
        std::u16string a, b;
        pos_fields(stem, a, b);
        m_pos_file = folder_of(path) + u"pos_log_" + a + u"_" + b + u".txt";
        m_pos.clear();
        m_pos.load(m_pos_file.c_str());
        m_impl.clear_pos_lines();
    }
    CWaitCursor wait;
    const std::string local = to_local(path);
    // What is wrong with a path it names, before anything of it is read. The player has no texts
    // for these: plain words.
    std::u16string refusal = unusable_file(local);
    // A file its writer never finished is completed first: its index is rebuilt from what reached
    // the disk, and its header says it was.
    avi_backup::file_state state = avi_backup::read_state(local.c_str());
    if (refusal.empty() && state == avi_backup::file_state::writing) {
        switch (aviBuilder::recover(local.c_str())) {
            case avi_backup::recovery::completed:
                state = avi_backup::file_state::recovered;
                break;
            case avi_backup::recovery::in_use:
                refusal = u"This file is still being written: it can be played once its saving has stopped.";
                break;
            case avi_backup::recovery::failed:
                refusal = u"This file was left unfinished when its saving was interrupted, and it cannot be "
                          u"completed where it is (is the folder read-only?). Copy it to a folder you can "
                          u"write to and open the copy.";
                break;
            case avi_backup::recovery::not_needed:
                break;
        }
    }
    m_incomplete = avi_backup::is_incomplete(state);
    bool opened = false;
    if (refusal.empty()) {
        m_impl.set_video_flag(read_video_flag(path));
        opened = m_impl.open_file(path.c_str());
    }
    if (!refusal.empty()) {
        message_box(m_hWnd, refusal, MB_OK | MB_ICONERROR);
    } else if (!opened) {
        message_box(m_hWnd, 30095, MB_OK | MB_ICONERROR);
    } else {
        if (state == avi_backup::file_state::recovered)
            message_box(m_hWnd,
                        u"This file is incomplete: its saving was interrupted (the program was stopped or "
                        u"the computer lost power) and it was completed afterwards from what had reached the "
                        u"disk. It plays what was saved.",
                        MB_OK | MB_ICONWARNING);
        else if (!avi_backup::index_whole(local.c_str()))
            // A copy that stopped short or a damaged disk cuts the index, not the saving: the pictures
            // are found from the data.
            message_box(m_hWnd,
                        state == avi_backup::file_state::ended_early
                            ? u"This file is incomplete: its saving ended early (it was stopped before its "
                              u"end, the disk was full or the recorder was lost), and its index is cut short "
                              u"or damaged. Every whole picture it holds plays."
                            : u"This file's index is cut short or damaged (a copy that stopped short, or a "
                              u"damaged disk). Every whole picture it holds plays.",
                        MB_OK | MB_ICONWARNING);
        else if (state == avi_backup::file_state::ended_early)
            message_box(m_hWnd,
                        u"This file is incomplete: its saving ended early (it was stopped before its end, "
                        u"the disk was full or the recorder was lost). It plays what was saved.",
                        MB_OK | MB_ICONWARNING);
        on_pause();
        if (program.company_code != 24 && program.watermark_switch > 0 &&
            message_box(m_hWnd, 30101, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            zuWatermarkCheckDlg check(this, program.company_code);
            check.setFilePath(path);
            if (check.DoModal() == IDOK) {
                const int result = check.result();
                m_watermark_result = result;
                if (result == watermark_result_intact)
                    message_box(m_hWnd, 30097, MB_OK | MB_ICONINFORMATION);
                else if (result == watermark_result_altered)
                    message_box(m_hWnd, 30098, MB_OK | MB_ICONEXCLAMATION);
                else if (result == watermark_result_incomplete)
                    message_box(
                        m_hWnd,
                        u"The watermark cannot vouch for this file: it is incomplete, its writer never "
                        u"finished it.",
                        MB_OK | MB_ICONEXCLAMATION);
                else
                    message_box(m_hWnd, 30099, MB_OK | MB_ICONEXCLAMATION);
            }
        }
        DisplaySetup setup(this);
        if (setup.DoModal() == IDOK)
            program.interlace = setup.result;
        m_impl.set_interlace(program.interlace);
        m_date.ShowWindow(m_maximized ? SW_HIDE : SW_SHOW);
        m_time.ShowWindow(m_maximized ? SW_HIDE : SW_SHOW);
        _sDVR_TIMEZONE tz{};
        if (m_impl.file_timezone(tz))
            m_xtime.setTimezone(tz);
        m_segments.clear();
        for (int n = 0; n < m_impl.segment_count(); ++n) {
            index_segment seg{};
            if (m_impl.segment_at(n, seg))
                m_segments.add(seg);
        }
        const std::int64_t total = m_segments.total();
        char text[64];
        // An incomplete file says so wherever its length shows.
        std::snprintf(text, sizeof text, "Total: %02d:%02d:%02d%s", static_cast<int>(total / 3600),
                      static_cast<int>((total / 60) % 60), static_cast<int>(total % 60),
                      m_incomplete ? " (incomplete)" : "");
        m_total = std::u16string(text, text + std::strlen(text));
        m_position.SetRange(static_cast<int>(m_segments.minimum()), static_cast<int>(m_segments.maximum()),
                            TRUE);
        show_time(static_cast<std::int32_t>(m_segments.position_to_time(0)));
        m_impl.go_first();
        if (!from_command_line) {
            std::u16string a, b;
            pos_fields(after_last_separator(path), a, b);
            m_pos_file = folder_of(path) + u"pos_log_" + a + u"_" + b + u".txt";
            m_pos.clear();
            m_pos.load(m_pos_file.c_str());
            m_impl.clear_pos_lines();
        }
        enable_controls(true);
        m_opened_once = true;
        on_play(1);
    }
    repaint_texts();
    Invalidate(TRUE);
    return opened;
}
