// The viewer's own answers to what a person does, on a real desktop: a camera button after a click on the
// wall, a recorder refused for a wrong password named as such, MODIFY in Local Setup keeping the recorder
// it changed, and a group whose every recorder went and was given up leaving the window disconnected.
#include "steps.h"

#include "dialogs_connection/connection_dialogs.h"
#include "desktop_support/screen_text.h"
#include "test_support/picture_measures.h"

#include <signal.h>

#include <chrono>
#include <map>
#include <thread>

namespace desktop_test::control_steps {

using desktop::face_disabled;
using desktop::face_down;
using desktop::face_down_hover;
using desktop::face_hover;
using desktop::face_normal;

namespace {

// The connection page's tree, password field and MODIFY button.
constexpr int IDC_TREE = 215, IDC_PASSWORD = 290, IDC_MODIFY = 204;
// The connection-state list and its Cancel.
constexpr int IDC_STATUS_LIST = 275, IDC_STATUS_CANCEL = 253;

// Whether a tile of a columns x columns wall is framed in the selection's cyan: the rows along its top and
// bottom edges (one of the two lines each side of the grid line) nearly all cyan.
bool framed(const QImage& s, const QRect& area, int columns, int position) {
    const int w = area.width() / columns, h = area.height() / columns;
    const int x0 = area.x() + (position % columns) * w, y0 = area.y() + (position / columns) * h;
    const auto cyan_row = [&](int y) {
        int cyan = 0;
        for (int x = x0 + 4; x < x0 + w - 4; ++x) {
            const QRgb p = s.pixel(x, y);
            cyan += qRed(p) < 100 && qGreen(p) > 200 && qBlue(p) > 200;
        }
        return cyan * 10 >= (w - 8) * 9;
    };
    const auto edge = [&](int y) {
        for (int dy = -2; dy <= 2; ++dy)
            if (y + dy >= area.top() && y + dy <= area.bottom() && cyan_row(y + dy))
                return true;
        return false;
    };
    return edge(y0) && edge(y0 + h - 1);
}

// The one tile of the wall framed as selected; -1 when none or more than one is.
int framed_tile(const QImage& s, const QRect& area, int columns) {
    int found = -1;
    for (int p = 0; p < columns * columns; ++p)
        if (framed(s, area, columns, p)) {
            if (found >= 0)
                return -1;
            found = p;
        }
    return found;
}

// The middle row of the tree's marked (selected) line: a band of rows with a run of one colour other
// than the tree's white behind the item; -1 when none shows.
int marked_row(const QImage& s, const QRect& tree) {
    const QRect inside = tree.adjusted(3, 3, -20, -3); // clear of the frame and a scroll bar
    int first = -1, last = -1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        std::map<QRgb, int> colours;
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++colours[s.pixel(x, y)];
        int most = 0;
        QRgb colour = 0;
        for (const auto& [c, n] : colours)
            if (n > most) {
                most = n;
                colour = c;
            }
        // The mark's colour over the item (not the text's black, nor a small picture beside it).
        const bool marked = colour != qRgb(255, 255, 255) && qGray(colour) > 40 && most >= 25;
        if (marked && first < 0)
            first = y;
        if (marked)
            last = y;
        else if (first >= 0)
            break;
    }
    return first < 0 ? -1 : (first + last) / 2;
}

// Local Setup opened by DV Setup, on its connection page.
struct local_setup {
    desktop::dialog_layout frame;
    desktop::dialog_layout page;
};
std::optional<local_setup> open_local_setup(operator_window& durvel, const std::string& step) {
    durvel.click(live_panel, dv_setup_button);
    std::optional<desktop::dialog_layout> frame;
    if (!durvel.dialog(step, "^Local Setup$", durvel.templates().find("libpelsar.so", u"Local Setup"), frame,
                       start_limit))
        return std::nullopt;
    const std::optional<desktop::dialog_layout> page = connection_page(durvel, *frame);
    if (!page)
        return std::nullopt;
    return local_setup{*frame, *page};
}

// Each recorder of the group (the tree's rows below the group) given `password` with MODIFY, chosen by
// the keys from the tree's first row. MODIFY keeps the changed recorder chosen: the tree's mark stays on
// its row, and Down then goes on to the next one.
void give_passwords(operator_window& durvel, const local_setup& setup, const std::string& password,
                    const std::string& step) {
    desktop::desk& person = durvel.person();
    const QRect tree = setup.page.control(IDC_TREE);
    // Each Down is seen to move the mark below the last row seen marked before the next key: a busy
    // machine may show the last row's mark still, and the password would be given to another recorder
    // than the one taken as chosen.
    const QPoint first_row(tree.center().x(), tree.top() + 10);
    person.click(first_row);
    person.look();
    int previous = -1;
    ASSERT_TRUE(person.see(
        step + "_first_row", "the tree's first row marked",
        [&](const QImage& s) {
            previous = marked_row(s, tree);
            return previous >= 0 && std::abs(previous - first_row.y()) <= 8;
        },
        answer_limit));
    const auto down = [&](const std::string& at, const char* what, int& chosen) {
        person.key("Down");
        person.look();
        return person.see(
            at, what, [&](const QImage& s) { return (chosen = marked_row(s, tree)) > previous + 2; },
            answer_limit);
    };
    int group = -1;
    ASSERT_TRUE(down(step + "_group", "the group's row marked", group));
    previous = group;
    for (int recorder = 0; recorder < recorder_count; ++recorder) {
        SCOPED_TRACE(recorder);
        const std::string at = step + "_" + std::to_string(recorder + 1);
        int chosen = -1;
        ASSERT_TRUE(down(at + "_chosen", "the recorder's row marked in the tree", chosen));
        person.click(setup.page.control(IDC_PASSWORD).center());
        person.key("End");
        for (int k = 0; k < 12; ++k)
            person.key("BackSpace");
        person.type(password);
        person.click(setup.page.control(IDC_MODIFY).center());
        person.look();
        ASSERT_TRUE(person.see(
            at + "_modified", "the changed recorder's row still marked",
            [&](const QImage& s) { return std::abs(marked_row(s, tree) - chosen) <= 2; }, answer_limit));
        previous = chosen;
    }
    ASSERT_TRUE(close_by(person, step + "_ok", "^Local Setup$", setup.frame, IDOK));
}

// The error column of the connection-state rows, read as the list draws it (black on white, the
// dialog's face); the spaces are not read.
std::optional<QString> error_of(const QImage& s, const QRect& list, const QRect& row) {
    static const desktop::screen_text reader(
        desktop::layer_face(11, QFont::Normal), qRgb(0, 0, 0),
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,'"));
    const QRect error(list.left() + list.width() * 60 / 100, row.top(), list.width() * 40 / 100 - 4,
                      row.height());
    return reader.read(s, error);
}

} // namespace

void camera_after_a_click_on_the_wall(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    const QRect area = durvel.wall_area(search_panel);
    ASSERT_EQ(columns_shown(person.grab(), area), 4);
    // The second camera's button, a click on the seventh tile, and the second camera's button again: its
    // tile is the selected one again.
    const struct {
        const char* step;
        std::uint16_t button; // 0: the click on the wall
        int tile;
    } presses[] = {{"36_click_camera2", s_cam1 + 1, 1},
                   {"36_click_tile7", 0, 6},
                   {"36_click_camera2_again", s_cam1 + 1, 1}};
    for (const auto& p : presses) {
        SCOPED_TRACE(p.step);
        if (p.button != 0)
            durvel.click(search_panel, p.button);
        else
            person.click(tile_inside(area, 4, p.tile).center());
        person.look();
        const auto button = static_cast<std::uint16_t>(s_cam1 + p.tile);
        ASSERT_TRUE(person.see(
            p.step, "the tile framed as selected and its camera's button held down",
            [&](const QImage& s) {
                return framed_tile(s, area, 4) == p.tile &&
                       durvel.shows_face(s, search_panel, button, {face_down, face_down_hover});
            },
            answer_limit));
    }
}

void wrong_passwords_named(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    const std::optional<local_setup> setup = open_local_setup(durvel, "03_wrong_passwords");
    ASSERT_TRUE(setup) << "Local Setup's connection page is not seen";
    give_passwords(durvel, *setup, "9876", "03_wrong_passwords");
    if (testing::Test::HasFatalFailure())
        return;

    // Connect: both recorders refuse the login, and the connection state stays with the reason on each
    // row.
    durvel.click(live_panel, connect_button);
    std::optional<desktop::dialog_layout> state;
    ASSERT_TRUE(durvel.dialog("04_wrong_passwords_refused", "^Connection State$",
                              durvel.templates().find("libpelsar.so", IDD_CONNECTION_STATUS), state,
                              picture_limit));
    const QRect list = state->control(IDC_STATUS_LIST);
    const QString wrong = QStringLiteral("WronguserIDorpassword.");
    std::vector<QString> read(recorder_count);
    const bool named = static_cast<bool>(person.see(
        "04_wrong_passwords_refused", "each recorder's row naming the wrong user id or password",
        [&](const QImage& s) {
            const std::vector<QRect> rows = list_rows(s, list);
            if (rows.size() < static_cast<std::size_t>(recorder_count))
                return false;
            bool all = true;
            for (int r = 0; r < recorder_count; ++r) {
                read[static_cast<std::size_t>(r)] =
                    error_of(s, list, rows[static_cast<std::size_t>(r)]).value_or(QStringLiteral("?"));
                all = all && read[static_cast<std::size_t>(r)] == wrong;
            }
            return all;
        },
        picture_limit));
    EXPECT_TRUE(named) << "the rows read \"" << read[0].toStdString() << "\" and \"" << read[1].toStdString()
                       << "\"";
    ASSERT_TRUE(
        close_by(person, "04_wrong_passwords_closed", "^Connection State$", *state, IDC_STATUS_CANCEL));
    // Nothing connected: the panel ready to connect again.
    person.look();
    ASSERT_TRUE(person.see(
        "04_wrong_passwords_not_connected", "Connect and DV Setup ready",
        [&](const QImage& s) {
            return durvel.shows_face(s, live_panel, connect_button, {face_normal, face_hover}) &&
                   durvel.shows_face(s, live_panel, dv_setup_button, {face_normal, face_hover});
        },
        answer_limit));

    // The right passwords again.
    const std::optional<local_setup> again = open_local_setup(durvel, "04_right_passwords");
    ASSERT_TRUE(again) << "Local Setup's connection page is not seen";
    give_passwords(durvel, *again, "1234", "04_right_passwords");
}

void every_recorder_given_up(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    durvel.click(live_panel, connect_button);
    person.look();
    ASSERT_TRUE(person.see(
        "63_connected_again", "the group connected",
        [&](const QImage& s) {
            return durvel.shows_face(s, live_panel, disconnect_button, {face_normal, face_hover});
        },
        picture_limit));
    // Both recorders go; each one's countdown to the next try is given up with Escape as it comes (the
    // second one's may follow the first at once).
    for (int r = 0; r < recorder_count; ++r) {
        test_support::child_process& recorder = durvel.machine().recorder(static_cast<std::size_t>(r));
        ASSERT_EQ(::kill(recorder.pid(), SIGKILL), 0);
        ASSERT_TRUE(recorder.wait_for_exit(30s).has_value());
    }
    const auto disconnected = [&](const QImage& s) {
        return durvel.shows_face(s, live_panel, connect_button, {face_normal, face_hover}) &&
               durvel.shows_face(s, live_panel, disconnect_button, {face_disabled}) &&
               operator_window::tiles_show(s, durvel.wall_area(), 2, 0);
    };
    int answered = 0;
    const auto until = std::chrono::steady_clock::now() + 2 * picture_limit;
    while (std::chrono::steady_clock::now() < until && durvel.process().ended().empty()) {
        if (person.window("^Connection Recovery$")) {
            person.keep("64_recovery_" + std::to_string(answered + 1));
            person.key("Escape");
            ++answered;
            std::this_thread::sleep_for(1s);
            continue;
        }
        person.look();
        if (answered >= recorder_count && disconnected(person.grab()))
            break;
        std::this_thread::sleep_for(500ms);
    }
    EXPECT_GE(answered, recorder_count) << "a countdown to the next try for each recorder";
    // The window back to disconnected by itself: Connect ready, Disconnect not, the tiles empty.
    ASSERT_TRUE(
        person.see("65_every_recorder_given_up", "the group disconnected", disconnected, answer_limit));
}

} // namespace desktop_test::control_steps
