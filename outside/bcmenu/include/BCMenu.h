#pragma once
// Stand-in for the control kit's owner-drawn menu class: a pop-up menu that is built item by item and
// tracked at a point. Drawing is the window layer's own; what the suite relies on is the items and the
// command that tracking answers or posts.

#include "ui/afx.h"
#include "ui/menu.h"

class BCMenu {
public:
    BCMenu() = default;
    ~BCMenu();
    BCMenu(const BCMenu&) = delete;
    BCMenu& operator=(const BCMenu&) = delete;

    // A new, empty pop-up menu; false while one exists.
    BOOL CreatePopupMenu();
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr);
    // Opens the menu at a screen point for the owner. With TPM_RETURNCMD answers the chosen command (0
    // for none); otherwise the choice reaches the owner as WM_COMMAND and the answer says whether the
    // menu was shown.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr) const;
    BOOL DestroyMenu();

    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }

    HMENU m_hMenu = nullptr;
};
