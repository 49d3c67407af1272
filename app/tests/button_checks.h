#pragma once
// Checks of a panel's skinned buttons as the operator sees them.

#include "module_buttons.h"

#include <gtest/gtest.h>

namespace app_test {

// Of the buttons first..last (found through `find`, id -> const app::hover_button*), only `checked`
// is checked and drawn pressed; the others are drawn up.
template <class Find> void expect_only_checked(Find find, int first, int last, int checked) {
    for (int id = first; id <= last; ++id) {
        SCOPED_TRACE(id);
        const app::hover_button* b = find(id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->get_checked(), id == checked ? 1 : 0);
        if (id == checked)
            EXPECT_TRUE(b->state_index() == suit::frame_down || b->state_index() == suit::frame_down_hover);
        else
            EXPECT_TRUE(b->state_index() == suit::frame_normal || b->state_index() == suit::frame_hover);
    }
}

} // namespace app_test
