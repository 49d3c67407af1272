// Running without a person: the answer each kind of message box gets, the line that tells it, and a
// real MessageBox answered through the process-wide hook.
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/headless.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The answer follows the default button named in the type: MB_YESNO alone gives IDYES, with
// MB_DEFBUTTON2 it gives IDNO. MB_RETRYCANCEL is the exception: Retry is its first button, yet the
// answer is IDCANCEL, as with nobody there a retry could go on for ever.
TEST(Headless, EachKindOfBoxGetsItsDefaultButtonButRetryIsCancelled) {
    const struct {
        UINT type;
        int answer;
    } rows[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_RETRYCANCEL, IDCANCEL},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type);
        EXPECT_EQ(ui::headless_answer(r.type), r.answer);
    }
}

// The line is built from the title, the quoted text, the icon kind in brackets ("none" without an
// icon) and the name of the button that was answered.
TEST(Headless, TheLineNamesTextIconKindAndAnswerOnOneLine) {
    const struct {
        UINT type;
        int answer;
        const char* line;
    } rows[] = {
        {MB_OK | MB_ICONWARNING, IDOK, "P: \"The file has been altered.\" [warning] -> OK"},
        {MB_YESNO | MB_ICONQUESTION, IDYES, "P: \"The file has been altered.\" [question] -> Yes"},
        {MB_OK | MB_ICONERROR, IDOK, "P: \"The file has been altered.\" [error] -> OK"},
        {MB_OK | MB_ICONINFORMATION, IDOK, "P: \"The file has been altered.\" [information] -> OK"},
        {MB_RETRYCANCEL, IDCANCEL, "P: \"The file has been altered.\" [none] -> Cancel"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(ui::answered_box_line("P", u"The file has been altered.", r.type, r.answer), r.line);
    }
    // Carriage return and line feed each become one space, hence the two spaces, and the box still
    // takes a single line of output.
    EXPECT_EQ(ui::answered_box_line("P", u"Two\r\nlines", MB_OK, IDOK), "P: \"Two  lines\" [none] -> OK");
}

TEST(Headless, AMessageBoxIsAnsweredAndToldOnStandardError) {
    ui::answer_message_boxes_on_stderr("Tester");
    testing::internal::CaptureStderr();
    const int answer = MessageBox(nullptr, u"Quit now?", u"Tester", MB_YESNO | MB_ICONQUESTION);
    const std::string said = testing::internal::GetCapturedStderr();
    // The hook holds for the whole process, so it is taken off again before other tests show boxes
    // of their own.
    ui::set_message_box_hook(nullptr);
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(said, "Tester: \"Quit now?\" [question] -> Yes\n");
}

TEST(Headless, TheRuntimeFolderIsSetToAPrivateOneWhenMissing) {
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    // Copied before the variable is unset, because the pointer from getenv need not stay valid
    // after that.
    const std::string saved = before ? before : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    ui::ensure_runtime_folder();
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(set, nullptr);
    // The user's id is part of the name, so each user gets a folder of their own: id 1000 gives
    // /tmp/runtime-1000.
    EXPECT_EQ(std::string(set), "/tmp/runtime-" + std::to_string(::getuid()));
    if (saved.empty())
        ::unsetenv("XDG_RUNTIME_DIR");
    else
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

} // namespace
