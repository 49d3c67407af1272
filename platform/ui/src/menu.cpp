/*
 * Keeps menus as plain item lists behind Win32-style handles and builds a QMenu from them only for
 * showing. A handle is the address of its HMENU__ and counts as valid while it is in g_menus,
 * which is tested before the menu is touched. Items are looked up by command id or by position,
 * and a found item may belong to a nested submenu. TrackPopupMenu lets the window update the menu
 * first, gets the choice from the hook or the QMenu, then returns it or posts it as WM_COMMAND.
 * The mutex guards the set of handles, not the items.
 */
#include "ui/menu.h"

#include "common_views.h"
#include "view.h"

#include <QAction>
#include <QMenu>

#include <memory>
#include <mutex>
#include <unordered_set>

struct HMENU__ {
    std::vector<ui::menu_entry> items;
};

namespace {

std::mutex g_menus_mutex;
std::unordered_set<HMENU> g_menus; // live menus, so stale handles are refused
// When set, it stands in for the QMenu in TrackPopupMenu and supplies the chosen command id.
ui::popup_menu_hook g_hook;

HMENU checked(HMENU h) {
    // The handle is only compared, not dereferenced, so asking about a freed one is fine. The lock
    // ends with the call and does not keep the menu alive afterwards.
    std::lock_guard lk(g_menus_mutex);
    return g_menus.count(h) ? h : nullptr;
}

HMENU make_menu() {
    auto m = std::make_unique<HMENU__>();
    std::lock_guard lk(g_menus_mutex);
    HMENU raw = m.release(); // handed out; DestroyMenu frees it
    g_menus.insert(raw);
    return raw;
}

// The item a command id or a position names; submenus are searched for ids.
ui::menu_entry* find(HMENU m, UINT which, UINT flags, HMENU* owner = nullptr, size_t* index = nullptr) {
    // Null is accepted so that callers can pass the result of checked() straight in. The pointer
    // returned points into the items vector, so inserting or erasing there invalidates it.
    if (!m)
        return nullptr;
    // A position counts the entries of this menu alone, separators and submenus included.
    if (flags & MF_BYPOSITION) {
        if (which >= m->items.size())
            return nullptr;
        if (owner)
            *owner = m;
        if (index)
            *index = which;
        return &m->items[which];
    }
    // The search is depth first in item order: an id inside a submenu at position 0 is found
    // before the same id at position 1 of this menu. The owner reported is then the submenu.
    for (size_t i = 0; i < m->items.size(); ++i) {
        auto& e = m->items[i];
        if (!(e.flags & (MF_POPUP | MF_SEPARATOR)) && e.id == which) {
            if (owner)
                *owner = m;
            if (index)
                *index = i;
            return &e;
        }
        // A submenu may have been destroyed through its own handle while its entry stayed here, so
        // it is checked before the descent.
        if ((e.flags & MF_POPUP) && checked(e.submenu)) {
            if (auto* sub = find(e.submenu, which, flags, owner, index))
                return sub;
        }
    }
    return nullptr;
}

// With MF_POPUP the id parameter carries the submenu's handle instead of a command. Only state and
// kind flags are kept, so MF_BYPOSITION never ends up in an item.
ui::menu_entry entry_of(UINT flags, UINT_PTR id, LPCWSTR text) {
    ui::menu_entry e{};
    e.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
    if (flags & MF_POPUP)
        e.submenu = reinterpret_cast<HMENU>(id);
    else
        e.id = static_cast<UINT>(id);
    if (text && !(flags & MF_SEPARATOR))
        e.text = text;
    return e;
}

void fill(QMenu* q, HMENU m) {
    for (const auto& e : m->items) {
        if (e.flags & MF_SEPARATOR) {
            q->addSeparator();
            continue;
        }
        // '&' marks the mnemonic in both; a tab separates the accelerator text.
        QString text = ui::detail::to_qt(e.text);
        if (e.flags & MF_POPUP) {
            QMenu* sub = q->addMenu(text);
            if (checked(e.submenu))
                fill(sub, e.submenu);
            sub->setEnabled(!(e.flags & (MF_GRAYED | MF_DISABLED)));
            continue;
        }
        QAction* a = q->addAction(text);
        // TrackPopupMenu reads the command id back from this data.
        a->setData(e.id);
        a->setEnabled(!(e.flags & (MF_GRAYED | MF_DISABLED)));
        if (e.flags & MF_CHECKED) {
            // Qt ignores setChecked on an action that is not checkable, so this comes first.
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
}

} // namespace

namespace ui {

std::vector<menu_entry> menu_entries(HMENU menu) {
    HMENU m = checked(menu);
    return m ? m->items : std::vector<menu_entry>{};
}

void set_popup_menu_hook(popup_menu_hook hook) {
    g_hook = std::move(hook);
}

std::unique_ptr<QMenu> detail::make_popup_menu(HMENU menu, HWND owner) {
    // An unknown handle gives an empty QMenu, not null.
    auto q = std::make_unique<QMenu>(ui::view_of(owner));
    if (HMENU m = checked(menu))
        fill(q.get(), m);
    return q;
}

} // namespace ui

HMENU CreatePopupMenu() {
    return make_menu();
}
HMENU CreateMenu() {
    return make_menu();
}

BOOL DestroyMenu(HMENU hMenu) {
    // Declared outside the locked block because the recursion below takes the same non-recursive
    // mutex again and would deadlock if it were still held.
    std::unique_ptr<HMENU__> gone;
    {
        std::lock_guard lk(g_menus_mutex);
        // The handle leaves the set before its submenus are visited, so a second destroy, or a
        // menu reached again through its own submenus, stops here.
        if (!g_menus.erase(hMenu))
            return FALSE;
        gone.reset(hMenu);
    }
    // Submenus go with their menu.
    for (auto& e : gone->items) {
        if (e.flags & MF_POPUP)
            DestroyMenu(e.submenu);
    }
    return TRUE;
}

BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR id, LPCWSTR text) {
    HMENU m = checked(hMenu);
    if (!m)
        return FALSE;
    m->items.push_back(entry_of(uFlags, id, text));
    return TRUE;
}

BOOL InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR id, LPCWSTR text) {
    HMENU m = checked(hMenu);
    if (!m)
        return FALSE;
    size_t at = m->items.size();
    if (uFlags & MF_BYPOSITION) {
        // A position of -1 or past the end appends: with 3 items, 7 becomes 3.
        if (uPosition != static_cast<UINT>(-1))
            at = std::min<size_t>(uPosition, m->items.size());
    } else {
        HMENU owner = nullptr;
        size_t index = 0;
        if (!find(m, uPosition, MF_BYCOMMAND, &owner, &index))
            return FALSE;
        // The new item goes just before the one found, in the menu that holds it, which may be a
        // submenu of hMenu.
        m = owner;
        at = index;
    }
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at),
                    entry_of(uFlags & ~MF_BYPOSITION, id, text));
    return TRUE;
}

BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    HMENU owner = nullptr;
    size_t index = 0;
    if (!find(checked(hMenu), uPosition, uFlags, &owner, &index))
        return FALSE;
    // Only the entry goes; a submenu it refers to stays alive under its own handle, whereas
    // DeleteMenu destroys it.
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    return TRUE;
}

BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    HMENU owner = nullptr;
    size_t index = 0;
    auto* e = find(checked(hMenu), uPosition, uFlags, &owner, &index);
    if (!e)
        return FALSE;
    // Read before the erase, which leaves e dangling.
    HMENU sub = (e->flags & MF_POPUP) ? e->submenu : nullptr;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (sub)
        DestroyMenu(sub);
    return TRUE;
}

DWORD CheckMenuItem(HMENU hMenu, UINT id, UINT uCheck) {
    auto* e = find(checked(hMenu), id, uCheck & MF_BYPOSITION);
    if (!e)
        return static_cast<DWORD>(-1);
    DWORD old = e->flags & MF_CHECKED;
    e->flags = (e->flags & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU hMenu, UINT id, UINT uEnable) {
    auto* e = find(checked(hMenu), id, uEnable & MF_BYPOSITION);
    if (!e)
        return -1;
    BOOL old = static_cast<BOOL>(e->flags & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so passing neither enables the item.
    e->flags = (e->flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return old;
}

int GetMenuItemCount(HMENU hMenu) {
    HMENU m = checked(hMenu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
    HMENU m = checked(hMenu);
    if (!m || nPos < 0 || nPos >= static_cast<int>(m->items.size()))
        return static_cast<UINT>(-1);
    const auto& e = m->items[static_cast<size_t>(nPos)];
    return (e.flags & MF_POPUP) ? static_cast<UINT>(-1) : (e.flags & MF_SEPARATOR) ? 0 : e.id;
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
    HMENU m = checked(hMenu);
    if (!m || nPos < 0 || nPos >= static_cast<int>(m->items.size()))
        return nullptr;
    const auto& e = m->items[static_cast<size_t>(nPos)];
    return (e.flags & MF_POPUP) ? e.submenu : nullptr;
}

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
    HMENU m = checked(hMenu);
    if (!m)
        return FALSE;
    // Sent, not posted, so the window has updated the items before they are shown or handed to the
    // hook.
    if (hWnd && !(uFlags & TPM_NONOTIFY))
        SendMessage(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
    UINT chosen = 0;
    if (g_hook) {
        chosen = g_hook(m, POINT{x, y}, hWnd);
        // Only a command the menu holds, enabled, can be chosen.
        auto* e = find(m, chosen, MF_BYCOMMAND);
        if (!e || (e->flags & (MF_GRAYED | MF_DISABLED)))
            chosen = 0;
    } else {
        ui::attach_ui_thread();
        std::unique_ptr<QMenu> q = ui::detail::make_popup_menu(hMenu, hWnd);
        QAction* a = q->exec(QPoint(x, y));
        // exec returns null when the menu is dismissed; 0 then stands for no choice.
        chosen = a ? a->data().toUInt() : 0;
    }
    if (uFlags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    // Posting lets this call return before the window handles the command. The id is cut to 16
    // bits here, while TPM_RETURNCMD returns it uncut.
    if (chosen && hWnd)
        PostMessage(hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return TRUE;
}
