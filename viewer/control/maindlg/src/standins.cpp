/*
 * Keeps a record of setup-library calls and remote-setup requests in two file-local globals: opens
 * and closes are counted, the last window, company and language kept, and the accessors hand the
 * totals back.
 */
#include "maindlg/standins.h"

namespace maindlg {

namespace {

setup_library_state g_setup;
int g_remote_setup_requests = 0;

} // namespace

// --- Setup library ---------------------------------------------------------------------------------

int stpOpen(const std::string&, WORD company, WORD language, HWND window) {
    ++g_setup.opens;
    g_setup.window = window;
    g_setup.company = company;
    g_setup.language = language;
    return 1;
}

// Company and language outlive the close; only the window is forgotten.
void stpClose() {
    ++g_setup.closes;
    g_setup.window = nullptr;
}

const setup_library_state& setup_library() {
    return g_setup;
}

// --- Remote-setup launch ---------------------------------------------------------------------------

void note_remote_setup_request() {
    ++g_remote_setup_requests;
}

int remote_setup_requests() {
    return g_remote_setup_requests;
}

HWND getWnd() {
    return nullptr;
}

} // namespace maindlg
