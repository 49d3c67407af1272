/*
 * Picks and words the messages for a recorder's refusals, and finds or closes the setup library's
 * dialog, keeping no state of its own.
 */
#include "command_support.h"

#include "morvex.h"
#include "ui/afx.h"
#include "viewer_settings/module_settings.h"

namespace maindlg {

namespace {

constexpr WORD edition_own_name = 71;

} // namespace

// start_dvr_playback shows a message only for a nonzero id, so a code with no case here, such as
// 1039, brings up no text.
UINT recorder_error_text(int code) {
    switch (code) {
        case 1014:
            return 20131;
        case 1018:
            return 30035;
        case 1034:
            return 30120;
        case 1035:
            return 30128;
        case 1036:
            return 30129;
        case 1037:
            return 30126;
        case 1038:
            return 30127;
        default:
            return 0;
    }
}

std::u16string edition_text(UINT text_id, WORD company_code) {
    std::u16string text = viewer::language_text(text_id);
    // Only the texts that name the product carry the edition's own name.
    if (company_code != edition_own_name || (text_id != 30120 && text_id != 30127 && text_id != 30129))
        return text;
    constexpr std::u16string_view ours = u"Durvel";
    constexpr std::u16string_view theirs = u"Pravix";
    // Each search resumes behind the name just put in, so replaced text is not scanned again and
    // the loop must end.
    for (std::size_t at = text.find(ours); at != std::u16string::npos;
         at = text.find(ours, at + theirs.size()))
        text.replace(at, ours.size(), theirs);
    return text;
}

HWND open_setup_window() {
    CWnd* open = getWnd();
    // A CWnd object alone is not enough: its handle must still be a live window.
    return open && ::IsWindow(open->m_hWnd) ? open->m_hWnd : nullptr;
}

void close_setup_window() {
    if (open_setup_window())
        stpClose();
}

} // namespace maindlg
