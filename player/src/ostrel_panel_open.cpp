#include "ostrel_panel.h"
#include "ostrel_panel_util.h"

#include "display_setup.h"
#include "ostrel_settings.h"
#include "watermark_check.h"

#include "ui/commdlg.h"
#include "viewer_settings/setup_file.h"
#include "win/file.h"

#include <cstdio>
#include <cstring>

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
    std::FILE* f = std::fopen(to_local(path).c_str(), "rb");
    if (!f)
        return 0;
    unsigned char head[2048] = {}; // bytes past the end of a short file count as 0
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got == 0)
        return 0;
    return static_cast<DWORD>(head[512] | (head[513] << 8) | (head[514] << 16) |
                              (static_cast<DWORD>(head[515]) << 24));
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
    m_name = after_last_separator(path);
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
    m_impl.set_video_flag(read_video_flag(path));
    bool opened = m_impl.open_file(path.c_str());
    if (!opened) {
        message_box(m_hWnd, 30095, MB_OK | MB_ICONERROR);
    } else {
        on_pause();
        if (program.company_code != 24 && program.watermark_switch > 0 &&
            message_box(m_hWnd, 30101, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            zuWatermarkCheckDlg check(this, program.company_code);
            check.setFilePath(path);
            if (check.DoModal() == IDOK) {
                const int result = check.result();
                m_watermark_result = result;
                if (result == 1)
                    message_box(m_hWnd, 30097, MB_OK | MB_ICONINFORMATION);
                else if (result == 0)
                    message_box(m_hWnd, 30098, MB_OK | MB_ICONEXCLAMATION);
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
        std::snprintf(text, sizeof text, "Total: %02d:%02d:%02d", static_cast<int>(total / 3600),
                      static_cast<int>((total / 60) % 60), static_cast<int>(total % 60));
        m_total = std::u16string(text, text + std::strlen(text));
        m_position.SetRange(static_cast<int>(m_segments.minimum()), static_cast<int>(m_segments.maximum()),
                            TRUE);
        show_time(static_cast<std::int32_t>(m_segments.position_to_time(0)));
        m_impl.go_first();
        if (!from_command_line) {
            std::u16string a, b;
            pos_fields(m_name, a, b);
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
