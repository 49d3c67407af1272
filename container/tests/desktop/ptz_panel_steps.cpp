// The operator's steps in the PTZ panel: opened by the live panel's PTZ button over the wall, every
// button of it pressed (the movement buttons held and let go, Swing on and off), and Hide PTZ; Auto pan
// and Sequence, another edition's, not shown.
#include "steps.h"

namespace desktop_test::ptz_steps {

using desktop::face_down;
using desktop::face_down_hover;
using desktop::face_hover;
using desktop::face_normal;

void every_button(operator_window& durvel) {
    desktop::desk& person = durvel.person();
    durvel.click(live_panel, ptz_button);
    person.look();
    // The panel over the wall's corner, its buttons ready.
    ASSERT_TRUE(person.see(
        "13_ptz_panel", "the PTZ panel with its buttons",
        [&](const QImage& s) {
            for (const std::uint16_t id : {p_up, p_down, p_left, p_right, p_hide, p_swing, p_run, p_set})
                if (!durvel.shows_face(s, ptz_panel, id, {face_normal, face_hover}))
                    return false;
            return true;
        },
        answer_limit));
    // Auto pan and Sequence stand in Swing's place in another edition only: nothing for a person to press.
    const QImage shown = person.grab();
    for (const std::uint16_t id : {p_auto_pan, p_sequence})
        EXPECT_EQ(durvel.face_of(shown, ptz_panel, id), -1) << "the PTZ panel shows button " << id;
    // The buttons that move the camera while held, and the lens (Focus or Zoom) + and - act on.
    const std::pair<std::uint16_t, const char*> held[] = {
        {p_left_up, "lu"},   {p_up, "up"},     {p_right_up, "ru"},   {p_left, "left"}, {p_right, "right"},
        {p_left_down, "ld"}, {p_down, "down"}, {p_right_down, "rd"}, {p_plus, "plus"}, {p_minus, "minus"}};
    for (const auto& [id, name] : held) {
        const std::string step = std::string("13_ptz_") + name;
        person.press(durvel.button(ptz_panel, id).center());
        const testing::AssertionResult down = person.see(
            step, std::string("PTZ ") + name + " held down",
            [&](const QImage& s) {
                return durvel.shows_face(s, ptz_panel, id, {face_down, face_down_hover});
            },
            answer_limit);
        person.release();
        person.look();
        ASSERT_TRUE(down);
        ASSERT_TRUE(person.see(
            step + "_let_go", std::string("PTZ ") + name + " up again",
            [&](const QImage& s) {
                return durvel.shows_face(s, ptz_panel, id, {face_normal, face_hover});
            },
            answer_limit));
    }
    // Focus and Zoom: one of them held down.
    for (const auto& [chosen, other, step] :
         {std::tuple{p_zoom, p_focus, "13_ptz_zoom"}, std::tuple{p_focus, p_zoom, "13_ptz_focus"}}) {
        durvel.click(ptz_panel, chosen);
        person.look();
        ASSERT_TRUE(person.see(
            step, "one of Focus and Zoom held down",
            [&](const QImage& s) {
                return durvel.shows_face(s, ptz_panel, chosen, {face_down}) &&
                       durvel.shows_face(s, ptz_panel, other, {face_normal});
            },
            answer_limit));
    }
    // Swing runs between the two presets of its lists while held down; a second press stops it.
    ASSERT_TRUE(live_steps::switch_twice(durvel, ptz_panel, p_swing, "13_ptz_swing"));
    // Run and Set go to and store the preset of the list.
    for (const auto& [id, step] :
         {std::pair{p_run, "13_ptz_preset_run"}, std::pair{p_set, "13_ptz_preset_set"}}) {
        durvel.click(ptz_panel, id);
        person.look();
        ASSERT_TRUE(person.see(
            step, "the preset button up again",
            [&](const QImage& s) { return durvel.shows_face(s, ptz_panel, id, {face_normal}); },
            answer_limit));
    }
    // Hide PTZ: the panel goes, the wall's tiles show whole again.
    durvel.click(ptz_panel, p_hide);
    person.look();
    ASSERT_TRUE(durvel.live_wall("13_ptz_hidden", durvel.wall_area(), 2, 4));
}

} // namespace desktop_test::ptz_steps
