/*
 * Lets a program run without a display: it recognises Qt's offscreen and minimal platforms,
 * answers message boxes by itself and prepares a runtime folder. The installed hook picks an
 * answer from the box's type, writes one line about it to stderr and returns that answer.
 */
#include "ui/headless.h"

#include "ui/controls.h"
#include "win/strconv.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ui {

bool headless() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// Retry is never the answer: MB_ABORTRETRYIGNORE with MB_DEFBUTTON2 gives IDABORT, and
// MB_RETRYCANCEL gives IDCANCEL whatever its default, so a caller that loops on Retry comes to an
// end.
int headless_answer(UINT type) {
    const UINT buttons = type & MB_TYPEMASK;
    const UINT second = (type & MB_DEFMASK) == MB_DEFBUTTON2;
    const UINT third = (type & MB_DEFMASK) == MB_DEFBUTTON3;
    switch (buttons) {
    case MB_OKCANCEL:
        return second ? IDCANCEL : IDOK;
    case MB_YESNO:
        return second ? IDNO : IDYES;
    case MB_YESNOCANCEL:
        return third ? IDCANCEL : second ? IDNO : IDYES;
    case MB_ABORTRETRYIGNORE:
        return third ? IDIGNORE : IDABORT;
    case MB_RETRYCANCEL:
        return IDCANCEL;
    default:
        return IDOK;
    }
}

std::string answered_box_line(const std::string& program, const std::u16string& text, UINT type, int answer) {
    const char* kind = "none";
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        kind = "error";
        break;
    case MB_ICONQUESTION:
        kind = "question";
        break;
    case MB_ICONWARNING:
        kind = "warning";
        break;
    case MB_ICONINFORMATION:
        kind = "information";
        break;
    default:
        break;
    }
    const char* name = "OK";
    switch (answer) {
    case IDCANCEL:
        name = "Cancel";
        break;
    case IDABORT:
        name = "Abort";
        break;
    case IDRETRY:
        name = "Retry";
        break;
    case IDIGNORE:
        name = "Ignore";
        break;
    case IDYES:
        name = "Yes";
        break;
    case IDNO:
        name = "No";
        break;
    default:
        break;
    }
    // One line per box: the text's own line breaks become spaces.
    std::string shown = win::u16_to_utf8(text);
    // Going byte by byte cannot split a character, as UTF-8 uses only bytes from 0x80 up inside
    // longer sequences. A "\r\n" becomes two spaces.
    for (char& c : shown)
        if (c == '\r' || c == '\n')
            c = ' ';
    return program + ": \"" + shown + "\" [" + kind + "] -> " + name;
}

void answer_message_boxes_on_stderr(const std::string& program) {
    // The name is captured by copy because the hook outlives this call.
    set_message_box_hook([program](HWND, const std::u16string& text, const std::u16string&, UINT type) {
        const int answer = headless_answer(type);
        std::fprintf(stderr, "%s\n", answered_box_line(program, text, type, answer).c_str());
        std::fflush(stderr);
        return answer;
    });
}

void ensure_runtime_folder() {
    // A variable that is set but empty counts as unset.
    if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set)
        return;
    const std::string folder = "/tmp/runtime-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    // The result of mkdir is ignored, since the folder may remain from an earlier run; these
    // checks decide instead. lstat does not follow a symbolic link, so a link fails S_ISDIR, and a
    // mode of 0755 fails because 0755 & 077 is 055.
    struct stat st {};
    // Only a private folder of this user; otherwise Qt's own warning stays, which says why.
    if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 077) == 0)
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

} // namespace ui
