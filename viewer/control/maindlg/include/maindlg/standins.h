#pragma once
// The setup library's open and close, which the main dialog calls and which is not built yet. The
// small form keeps the interface the main dialog relies on, so the full one replaces it without a
// change to the caller.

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

} // namespace maindlg
