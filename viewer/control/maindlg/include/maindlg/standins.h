#pragma once
// The setup library's open and close, which the main dialog calls and which is not built yet, and
// the remote-setup launch that is not built yet. The small forms keep the interface the main dialog
// relies on, so the full ones replace them without a change to the caller.

#include "ui/afx.h"

#include <string>

namespace maindlg {

// The setup library's calls of the main dialog.
struct setup_library_state {
    int opens = 0;
    int closes = 0;
    HWND window = nullptr; // the window its firmware-upgrade messages go to
    WORD company = 0;
    WORD language = 0;
};
int stpOpen(const std::string& folder, WORD company, WORD language, HWND window);
void stpClose();
// The setup window that is open (none until the setup library is built).
HWND getWnd();
const setup_library_state& setup_library();

// The remote-setup launch: counts the requests (the command, the full-screen host's button).
void note_remote_setup_request();
int remote_setup_requests();

} // namespace maindlg
