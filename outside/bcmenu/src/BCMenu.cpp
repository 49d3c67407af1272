/*
 * Wraps one menu handle per object: CreatePopupMenu has to succeed before items are added or the
 * menu is tracked, and DestroyMenu, which the destructor also runs, makes room for another.
 */
#include "BCMenu.h"

BCMenu::~BCMenu() {
    DestroyMenu();
}

BOOL BCMenu::CreatePopupMenu() {
    if (m_hMenu)
        return FALSE;
    m_hMenu = ::CreatePopupMenu();
    return m_hMenu != nullptr;
}

BOOL BCMenu::AppendMenu(UINT flags, UINT_PTR id, LPCWSTR text) {
    if (!m_hMenu)
        return FALSE;
    return ::AppendMenu(m_hMenu, flags, id, text);
}

BOOL BCMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect) const {
    if (!m_hMenu)
        return FALSE;
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

BOOL BCMenu::DestroyMenu() {
    if (!m_hMenu)
        return FALSE;
    BOOL ok = ::DestroyMenu(m_hMenu);
    // Cleared whatever the result, so the destructor does not destroy the handle again.
    m_hMenu = nullptr;
    return ok;
}
