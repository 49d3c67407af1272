#include "steps.h"

#include "test_support/picture_measures.h"
#include "ui/controls.h"

#include <chrono>
#include <cstdio>

namespace desktop_test {

void take_steps(const std::vector<step>& steps) {
    for (const step& s : steps) {
        if (testing::Test::HasFatalFailure())
            return;
        SCOPED_TRACE("step " + s.name);
        const auto start = std::chrono::steady_clock::now();
        s.take();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("[ step ] %-28s %6.1f s%s\n", s.name.c_str(), took.count(),
                    testing::Test::HasFailure() ? "  (failed)" : "");
        std::fflush(stdout);
    }
}

std::vector<recorder_spec> two_mpeg4_recorders() {
    return {{"North", recorder_kind::mpeg4, cameras_per_recorder},
            {"South", recorder_kind::mpeg4, cameras_per_recorder}};
}

testing::AssertionResult controls_drawn(const QImage& screen, const desktop::dialog_layout& layout,
                                        std::initializer_list<int> ids) {
    for (const int id : ids) {
        const QRect place = layout.control(id);
        if (place.isEmpty())
            return testing::AssertionFailure() << "the dialog's template has no control " << id;
        // A button or field is drawn with its frame and text: no flat rectangle.
        if (test_support::grey_spread(screen, place, 1) < 4)
            return testing::AssertionFailure()
                   << "control " << id << " is not drawn where its template puts it (" << place.x() << ","
                   << place.y() << " " << place.width() << " x " << place.height() << ")";
    }
    return testing::AssertionSuccess();
}

std::vector<QRect> drawn_push_buttons(const QImage& screen, const desktop::dialog_layout& layout) {
    std::vector<QRect> drawn;
    const auto push_button = [](const ui::dialog_item& i) {
        const DWORD type = i.style & BS_TYPEMASK;
        return desktop::is_class(i, WC_BUTTON) && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
    };
    for (int n = 0;; ++n) {
        const QRect place = layout.nth(n, push_button);
        if (place.isEmpty())
            return drawn;
        if (test_support::grey_spread(screen, place, 1) >= 4)
            drawn.push_back(place);
    }
}

testing::AssertionResult close_by(desktop::desk& person, const std::string& step, const std::string& title,
                                  const desktop::dialog_layout& layout, int id) {
    const QRect place = layout.control(id);
    if (place.isEmpty())
        return testing::AssertionFailure() << "step " << step << ": the dialog has no control " << id;
    person.click(place.center());
    return person.window_gone(step, title, answer_limit);
}

} // namespace desktop_test
