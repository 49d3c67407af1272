#pragma once
// Checks of a panel's skinned buttons as the operator sees them.

#include "module_buttons.h"

#include <gtest/gtest.h>

namespace app_test {

// Of the buttons first..last (found through `find`, id -> const app::hover_button*), only `checked`
// (-1: none) is checked, and none is drawn pressed: these buttons are no toggles, which alone show a
// checked state.
template <class Find>
void expect_only_checked_none_drawn_pressed(Find find, int first, int last, int checked) {
    for (int id = first; id <= last; ++id) {
        SCOPED_TRACE(id);
        const app::hover_button* b = find(id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toggle_mode(), 0);
        EXPECT_EQ(b->get_checked(), id == checked ? 1 : 0);
        EXPECT_TRUE(b->state_index() == suit::frame_normal || b->state_index() == suit::frame_hover)
            << "frame " << b->state_index();
    }
}

} // namespace app_test
