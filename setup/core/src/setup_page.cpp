#include "setup/setup_page.h"

BOOL setup_page::OnCommand(WPARAM wp, LPARAM lp) {
    // Only what a control tells: menu and accelerator commands carry no window.
    const UINT code = HIWORD(wp);
    const int id = LOWORD(wp);
    if (lp != 0 && !loading() && !m_notEdits.contains(id) &&
        (code == EN_CHANGE || code == CBN_SELCHANGE || code == BN_CLICKED))
        mark_edited();
    return CDialog::OnCommand(wp, lp);
}
