/*
 * Gives the system pages their common behaviour: guarded loading, saving only after an edit, a sub
 * menu of buttons whose clicks go to the owner, and the link between the page's window and its
 * event sinks. Two free helpers check port texts and select stored combo box entries.
 */
#include "qx/qx_system_page.h"

#include <cstring>

void qx_system_page::setFirmwareVersion(const char* text) {
    if (text != nullptr)
        std::memcpy(m_firmwareText, text, sizeof(m_firmwareText));
}

void qx_system_page::load() {
    load_guard guard(*this);
    LoadVal();
}

void qx_system_page::save() {
    if (edited())
        SaveVal();
}

void qx_system_page::setSubMenu(UINT message, std::initializer_list<int> ids) {
    m_subMenuMessage = message;
    m_subMenuIds.assign(ids.begin(), ids.end());
    not_an_edit(ids);
    for (int id : ids) {
        auto button = std::make_unique<CShadeButtonST>();
        if (button->SubclassDlgItem(static_cast<UINT>(id), this)) {
            SetSubMenuButtonLook(*button);
            m_subMenuButtons.push_back(std::move(button));
        }
    }
}

BOOL qx_system_page::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) == BN_CLICKED) {
        // The number sent counts from 1 in the order given to setSubMenu, so the second id sends
        // 2.
        for (std::size_t i = 0; i < m_subMenuIds.size(); ++i)
            if (m_subMenuIds[i] == LOWORD(wp)) {
                ::SendMessage(m_owner, m_subMenuMessage, i + 1, 0);
                return TRUE;
            }
    }
    return setup_page::OnCommand(wp, lp);
}

// The limit of five digits keeps the value far from overflow. The text 65535 passes, 65536 fails,
// and 00080 passes as 80.
bool IsValidPortText(std::u16string_view text) {
    if (text.empty() || text.size() > 5)
        return false;
    long value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return value <= 65535;
}

void SelectStoredIndex(CWnd* page, int id, std::int32_t index) {
    const LRESULT count = page->SendDlgItemMessage(id, CB_GETCOUNT, 0, 0);
    // An index outside the box sends -1, which clears the selection.
    page->SendDlgItemMessage(id, CB_SETCURSEL, index >= 0 && index < count ? static_cast<WPARAM>(index) : -1,
                             0);
}

void qx_system_page::listenToGrids() {
    com::set_event_sink_map(m_hWnd, &m_sinks);
}

bool qx_system_page::cellOf(const std::vector<VARIANT>& args, int& col, int& row) {
    if (args.size() < 2 || args[0].vt != VT_I4 || args[1].vt != VT_I4)
        return false;
    col = static_cast<int>(args[0].lVal);
    row = static_cast<int>(args[1].lVal);
    return true;
}

LRESULT qx_system_page::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // The sink map is taken off before the base class handles the destruction, while the window
    // handle is still valid.
    if (msg == WM_DESTROY)
        com::set_event_sink_map(m_hWnd, nullptr);
    return setup_page::WindowProc(msg, wp, lp);
}
