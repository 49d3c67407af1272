// The H.264 recorder beside the MPEG-4 one, on a real desktop: the group holds the MPEG-4 recorder as
// the installer entered it, and the person adds the H.264 recorder in Local Setup (its cameras on the
// wall's positions 5 to 8). Then, as a person does and only through X input and the screen: live
// pictures with each camera's text line on its tile, the day's recordings searched and played forward and
// back, a recorded minute backed up (an IMM5 file whose trailer the suite's digest finds intact), the
// recorder's web page opened through the desktop's opener (a recording opener first on PATH, as a desktop
// without a browser needs one anyway), live video saved and stopped, and disconnecting. Its pictures are
// desktop_h264_<step>.png.
#include "steps.h"

#include "dialogs_archive/avi_dialogs.h"
#include "md5/file_signature.h"
#include "test_support/picture_measures.h"
#include "ui/commctrl.h"

#include <QTransform>

#include <algorithm>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <thread>

namespace desktop_test {
namespace {

using desktop::face_normal;
using test_support::changed_share;

// The Local Setup dialog's tab control and its connection page, with the page's controls.
constexpr int IDC_LOCAL_SETUP_TAB = 285;
constexpr UINT IDD_CONNECTION_PAGE = 178;
constexpr int IDC_TREE = 215, IDC_DVR_GRID = 237, IDC_H264 = 257, IDC_NAME = 219, IDC_HOST = 233,
              IDC_PORT = 282, IDC_USER = 235, IDC_PASSWORD = 290, IDC_ADD = 203;

// The data cells of a grid's first row, told by its lines: its rows from a slice across the middle of
// the grid (clear of the row numbers and the scroll bar), from the column letters' bottom edge; its
// columns along the first row (the picture turned over its diagonal), from the row numbers' right edge.
std::vector<QRect> first_row_cells(const QImage& screen, const QRect& grid) {
    const QRect slice(grid.left() + grid.width() / 4, grid.top(), grid.width() * 6 / 10, grid.height());
    const std::vector<QRect> rows = list_rows(screen, slice);
    if (rows.empty())
        return {};
    const QRect band(grid.left(), rows.front().top() + 2, grid.width(), rows.front().height() - 4);
    const QImage turned = screen.copy(band).transformed(QTransform(0, 1, 1, 0, 0, 0));
    std::vector<QRect> cells;
    for (const QRect& r : list_rows(turned, turned.rect()))
        cells.push_back(QRect(band.left() + r.top(), rows.front().top(), r.height(), rows.front().height()));
    return cells;
}

// What the person types into a field: a click into it, then the keys.
void type_into(desktop::desk& person, const QRect& field, const std::string& text) {
    person.click(field.center());
    person.type(text);
}

} // namespace

// The connection page where the tab control shows it: below the row of tabs, found by the tree's white
// inside (the page's first control lies at the template's place from there).
std::optional<desktop::dialog_layout> connection_page(operator_window& durvel,
                                                      const desktop::dialog_layout& setup) {
    const ui::dialog_template* page = durvel.templates().find("libpelsar.so", IDD_CONNECTION_PAGE);
    if (page == nullptr)
        return std::nullopt;
    const QRect tabs = setup.control(IDC_LOCAL_SETUP_TAB);
    const QSize size = desktop::dialog_layout(*page, QRect(0, 0, 1, 1)).template_size();
    const desktop::dialog_layout at_top(*page, QRect(QPoint(tabs.left() + 2, tabs.top()), size));
    const QRect tree = at_top.control(IDC_TREE);
    const QImage s = durvel.person().grab();
    for (int y = tabs.top(); y < tabs.top() + 80; ++y) {
        bool white = true;
        for (int x = tree.left() + 4; x <= tree.right() - 4 && white; ++x)
            white = s.pixel(x, y) == qRgb(255, 255, 255);
        if (white) // the tree's inside, one line of frame below its top
            return desktop::dialog_layout(
                *page, QRect(QPoint(tabs.left() + 2, tabs.top() + (y - 1 - tree.top())), size));
    }
    return std::nullopt;
}

namespace h264_steps {

void add_the_h264_recorder(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    durvel.click(live_panel, dv_setup_button);
    std::optional<desktop::dialog_layout> setup;
    ASSERT_TRUE(durvel.dialog("02_local_setup", "^Local Setup$",
                              durvel.templates().find("libpelsar.so", u"Local Setup"), setup, start_limit));
    const std::optional<desktop::dialog_layout> page = connection_page(durvel, *setup);
    ASSERT_TRUE(page.has_value()) << "the connection page's tree is not seen";
    const QRect tree = page->control(IDC_TREE);
    // The group: the tree's first row is the list of groups, the group below it.
    person.click(QPoint(tree.center().x(), tree.top() + 10));
    person.key("Down");
    person.look();
    person.keep("02_local_setup_group");
    const QImage before = person.grab();
    // The recorder: H.264, its address, port and account.
    const QRect h264 = page->control(IDC_H264);
    person.click(QPoint(h264.left() + h264.height() / 2, h264.center().y()));
    type_into(person, page->control(IDC_NAME), h264_name);
    type_into(person, page->control(IDC_HOST), "127.0.0.1");
    type_into(person, page->control(IDC_PORT), std::to_string(durvel.machine().port_of(h264_name)));
    type_into(person, page->control(IDC_USER), "admin");
    type_into(person, page->control(IDC_PASSWORD), "1234");
    // Its cameras 1 to 4 on the wall's positions 5 to 8: the first row's cells 5 to 8 of the recorder's
    // grid, each clicked and given its camera's number.
    const QRect grid = page->control(IDC_DVR_GRID);
    const std::vector<QRect> cells = first_row_cells(person.grab(), grid);
    ASSERT_GE(cells.size(), 8u) << "the recorder's grid shows " << cells.size() << " cells in its first row";
    for (int camera = 1; camera <= 4; ++camera) {
        person.click(cells[static_cast<std::size_t>(3 + camera)].center());
        person.type(std::to_string(camera));
    }
    person.key("Tab");
    person.look();
    person.keep("02_local_setup_entered");
    person.click(page->control(IDC_ADD).center());
    person.look();
    // The recorder under the group in the tree: a short line of text in it.
    ASSERT_TRUE(person.see(
        "02_local_setup_added", "the new recorder in the tree",
        [&](const QImage& s) { return changed_share(before, s, tree) > 0.001; }, answer_limit));
    ASSERT_TRUE(close_by(person, "02_local_setup_ok", "^Local Setup$", *setup, IDOK));
}

} // namespace h264_steps

namespace {

// The first text line of a tile of a columns x columns wall: the strip at the tile's top left.
QRect label_strip(const QRect& area, int columns, int position) {
    const int w = area.width() / columns, h = area.height() / columns;
    return QRect(area.x() + (position % columns) * w + 2, area.y() + (position / columns) * h + 2,
                 std::min(90, w - 4), 14);
}

std::vector<bool> white_of(const QImage& s, const QRect& strip) {
    std::vector<bool> white;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
            white.push_back(s.pixel(x, y) == qRgb(255, 255, 255));
    return white;
}

} // namespace

namespace h264_steps {

void live_on_nine_tiles(operator_window& durvel, const std::string& step) {
    desktop::desk& person = durvel.person();
    durvel.click(live_panel, div9_button);
    person.look();
    // Both recorders' cameras on positions 1 to 8: the H.264 recorder's on the second row and beyond.
    ASSERT_TRUE(durvel.live_wall(step, durvel.wall_area(), 3, 8));
    // Each H.264 camera's tile with its text line (the recorder and the camera's title), each line its
    // own.
    std::vector<std::vector<bool>> lines;
    ASSERT_TRUE(person.see(
        step + "_titles", "a text line of its own on each H.264 camera's tile",
        [&](const QImage& s) {
            lines.clear();
            for (int p = 4; p < 8; ++p) {
                lines.push_back(white_of(s, label_strip(durvel.wall_area(), 3, p)));
                if (std::count(lines.back().begin(), lines.back().end(), true) < 15)
                    return false;
            }
            for (std::size_t a = 0; a < lines.size(); ++a)
                for (std::size_t b = a + 1; b < lines.size(); ++b) {
                    int differ = 0;
                    for (std::size_t i = 0; i < lines[a].size(); ++i)
                        differ += lines[a][i] != lines[b][i];
                    if (differ < 4)
                        return false;
                }
            return true;
        },
        picture_limit));
}

} // namespace h264_steps

namespace {

using h264_steps::live_on_nine_tiles;

void connect_with_both(operator_window& durvel) {
    durvel.click(live_panel, connect_button);
    durvel.person().look();
    ASSERT_TRUE(durvel.live_wall("05_connected_live", durvel.wall_area(), 2, 4));
    live_on_nine_tiles(durvel, "06_h264_live");
}

void search_the_h264_recorder(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    durvel.click(live_panel, search_button);
    ASSERT_TRUE(search_steps::choose_recorder(durvel, "30_search_which_recorder", 1)); // East
    person.look();
    const search_steps::time_line t = search_steps::time_line_of(durvel);
    ASSERT_TRUE(person.see(
        "31_search_today", "a recorded block on today's time line",
        [&](const QImage& s) { return search_steps::first_block(s, t) >= 0; }, picture_limit));
}

// The backed-up minute: an H.264 file (IMM5) whose trailer holds the digest of the rest.
void backup_is_h264_and_signed(const saved_files& saved) {
    ASSERT_FALSE(saved.backup.empty());
    const std::string file = read_file(saved.backup);
    ASSERT_GT(file.size(), 2048u);
    EXPECT_NE(file.substr(0, 2048).find("IMM5"), std::string::npos) << saved.backup << " is no H.264 file";
    const std::string path = saved.backup.string();
    md5::digest_bytes digest{};
    ASSERT_TRUE(md5::file_digest(path.c_str(), md5::signature_words(0),
                                 md5::swapped_input(reinterpret_cast<const std::uint8_t*>(file.data()), 2048),
                                 md5::trailer_size, digest));
    EXPECT_EQ(std::memcmp(digest.data(),
                          file.data() + file.size() - md5::trailer_size + md5::trailer_digest_offset,
                          digest.size()),
              0)
        << "the trailer of " << saved.backup << " does not hold the file's digest";
}

void back_to_live(operator_window& durvel) {
    durvel.click(search_panel, s_live);
    durvel.person().look();
    // The wall comes back at a page of nine from the tenth position on (the search's sixteen tiles'
    // second page); four tiles, then nine, bring it back to the first page.
    durvel.click(live_panel, div4_button);
    durvel.person().look();
    live_on_nine_tiles(durvel, "53_live_again");
}

// DVR Setup of the H.264 recorder hands its page to the desktop's opener.
void recorders_page(operator_window& durvel, const fs::path& opened) {
    durvel.click(live_panel, dvr_setup_button);
    ASSERT_TRUE(search_steps::choose_recorder(durvel, "56_setup_which_recorder", 1)); // East
    const std::string page = "http://127.0.0.1:" + std::to_string(durvel.machine().port_of(h264_name)) +
                             "/html/setup_cam_cam.htm?no_frame\n";
    ASSERT_TRUE(durvel.person().wait(
        "56_setup_page_opened", "the opener asked to open " + page, [&] { return read_file(opened) == page; },
        answer_limit))
        << "the opener was asked: " << read_file(opened);
    durvel.person().look();
    ASSERT_TRUE(durvel.live_wall("56_setup_page_opened", durvel.wall_area(), 3, 8));
}

// Save AVI and Stop: a file per H.264 camera on the wall, each an IMM5 file.
void save_live_h264(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    const fs::path folder = durvel.machine().save_folder();
    durvel.click(live_panel, save_avi_button);
    std::optional<desktop::dialog_layout> box;
    ASSERT_TRUE(durvel.dialog("54_saving", "^Live Save$",
                              durvel.templates().find("libpelsar.so", IDD_SAVE_AVI), box));
    std::this_thread::sleep_for(6s);
    ASSERT_TRUE(close_by(person, "54_saving_stopped", "^Live Save$", *box, IDOK)); // Stop
    std::optional<desktop::dialog_layout> result;
    ASSERT_TRUE(durvel.dialog("55_saved_files", "^Saved AVI Files$",
                              durvel.templates().find("libpelsar.so", IDD_AVI_RESULT), result));
    for (int camera = 0; camera < cameras_per_recorder; ++camera) {
        const std::string head = "LV_D01_C0" + std::to_string(camera) + "_";
        SCOPED_TRACE(head);
        fs::path written;
        std::error_code e;
        for (const auto& f : fs::directory_iterator(folder, e))
            if (f.path().filename().string().starts_with(head))
                written = f.path();
        ASSERT_FALSE(written.empty()) << "no file " << head << "* in " << folder;
        const std::string file = read_file(written);
        EXPECT_GT(file.size(), 2048u);
        EXPECT_NE(file.substr(0, 2048).find("IMM5"), std::string::npos) << written << " is no H.264 file";
    }
    ASSERT_TRUE(close_by(person, "55_saved_files_closed", "^Saved AVI Files$", *result, IDOK));
}

TEST(OperatorDesktop, TheH264RecorderBesideTheMpeg4One) {
    desktop_machine machine(true, "h264");
    // The desktop's opener: a program named as the desktop's, first on PATH, that writes down what it is
    // asked to open.
    const fs::path tools = machine.home() / "desktop-bin";
    const fs::path opened = machine.home() / "opened.txt";
    fs::create_directories(tools);
    {
        std::ofstream opener(tools / "xdg-open");
        opener << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << opened.string() << "'\n";
    }
    fs::permissions(tools / "xdg-open",
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    machine.put_first_on_path(tools);
    ASSERT_TRUE(machine.start(group_name, {{mpeg4_name, recorder_kind::mpeg4, cameras_per_recorder},
                                           {h264_name, recorder_kind::h264, cameras_per_recorder, false}}));
    operator_window durvel(machine);
    saved_files saved;
    using namespace live_steps;
    take_steps({
        {"start", [&] { start_and_see_the_window(durvel); }},
        {"add the H.264 recorder", [&] { h264_steps::add_the_h264_recorder(durvel); }},
        {"group", [&] { pick_the_group(durvel); }},
        {"wrong passwords", [&] { control_steps::wrong_passwords_named(durvel); }},
        {"connect", [&] { connect_with_both(durvel); }},
        {"search", [&] { search_the_h264_recorder(durvel); }},
        {"play", [&] { search_steps::play_and_speeds(durvel); }},
        {"backup", [&] { search_steps::backup_a_minute(durvel, saved, 1); }},
        {"backup file", [&] { backup_is_h264_and_signed(saved); }},
        {"live", [&] { back_to_live(durvel); }},
        {"setup page", [&] { recorders_page(durvel, opened); }},
        {"save live", [&] { save_live_h264(durvel); }},
        {"disconnect",
         [&] {
             durvel.click(live_panel, div4_button);
             disconnect(durvel);
         }},
        {"every recorder given up", [&] { control_steps::every_recorder_given_up(durvel); }},
        {"quit", [&] { quit_by_return(durvel); }},
    });
}

} // namespace
} // namespace desktop_test
