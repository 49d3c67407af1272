/*
 * Helpers shared by the desktop tests: one runs a list of named steps and times them, the others
 * read a grabbed screen picture against a dialog's template. The picture helpers know only where
 * the template puts a control, so they measure the pixels there to tell whether it is drawn. They
 * work on the picture handed in and take none themselves, so a caller needs a new grab after the
 * screen changes.
 */
#include "steps.h"

#include "test_support/file_contents.h"
#include "test_support/picture_measures.h"
#include "ui/controls.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace desktop_test {

namespace {

// Counts the failures the running test has recorded so far, fatal or not; it needs a test in
// progress, as there is no current test info outside one.
int failed_parts() {
    const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        failed += result->GetTestPartResult(i).failed();
    return failed;
}

} // namespace

void take_steps(const std::vector<step>& steps) {
    for (const step& s : steps) {
        // A fatal failure from before this call also counts, and then no step is taken. Non-fatal
        // failures let the next step run.
        if (testing::Test::HasFatalFailure())
            return;
        SCOPED_TRACE("step " + s.name);
        const auto start = std::chrono::steady_clock::now();
        // Compared with the count after the step, so that only the step that added a failure is
        // marked, even a non-fatal one.
        const int failed_before = failed_parts();
        s.take();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("[ step ] %-28s %6.1f s%s\n", s.name.c_str(), took.count(),
                    failed_parts() > failed_before ? "  (failed)" : "");
        // Keeps the line in a redirected log even if the next step hangs or crashes.
        std::fflush(stdout);
    }
}

std::vector<fs::path> avi_files(const fs::path& folder) {
    return test_support::files_ending(folder, ".avi");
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
        // The button type is a number in the low style bits, not a flag, so it is masked out and
        // compared whole.
        const DWORD type = i.style & BS_TYPEMASK;
        return desktop::is_class(i, WC_BUTTON) && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
    };
    // Ends at the first empty rectangle, past the last match; a hidden button still has its
    // template rectangle and is only passed over.
    for (int n = 0;; ++n) {
        const QRect place = layout.nth(n, push_button);
        if (place.isEmpty())
            return drawn;
        if (test_support::grey_spread(screen, place, 1) >= 4)
            drawn.push_back(place);
    }
}

std::vector<QRect> list_rows(const QImage& screen, const QRect& list) {
    // Leaves out the list's border and keeps every pixel read within the picture.
    const QRect inside = list.adjusted(3, 2, -3, -2).intersected(screen.rect());
    // A line across the list: one colour over nearly the whole row, darker than the rows beside it (the
    // header's bottom edge and the grid lines; not the header's shading nor a highlighted row).
    const auto level = [&](int y) {
        std::map<QRgb, int> colours;
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++colours[screen.pixel(x, y)];
        const auto most = std::max_element(colours.begin(), colours.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        // At least nine tenths in one colour: 175 pixels of a width of 194.
        return std::pair{qGray(most->first), most->second * 10 >= inside.width() * 9};
    };
    std::vector<int> lines;
    // The first and last rows are left out because each row is compared with both neighbours.
    for (int y = inside.top() + 1; y < inside.bottom(); ++y) {
        const auto [grey, even] = level(y);
        if (even && grey < level(y - 1).first && grey < level(y + 1).first)
            lines.push_back(y);
    }
    std::vector<QRect> rows;
    // Lines at 20 and 37 give a row from 21 to 36, 16 high. Fewer than two lines give no rows.
    for (std::size_t i = 1; i < lines.size(); ++i)
        rows.push_back(QRect(inside.left(), lines[i - 1] + 1, inside.width(), lines[i] - lines[i - 1] - 1));
    return rows;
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
