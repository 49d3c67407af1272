#include "vka/vka_page.h"

#include "fenrix.h"

#include <algorithm>

void vka_page::Load() {
    m_loading = true;
    LoadVal();
    m_loading = false;
    clear_edited();
}

void vka_page::Save() {
    if (m_edited)
        SaveVal();
}

int vka_page::channels() const {
    return std::clamp(dvrToChannel(m_model), 0, static_cast<int>(vka::CHANNELS));
}

BOOL vka_page::OnCommand(WPARAM wp, LPARAM lp) {
    const UINT code = HIWORD(wp);
    const HWND control = reinterpret_cast<HWND>(lp);
    if (control != nullptr) {
        bool edit = code == CBN_SELCHANGE || code == EN_CHANGE;
        if (code == BN_CLICKED) {
            // Push buttons (the sub-menu) change nothing of the page's values.
            const LONG type = ::GetWindowLong(control, GWL_STYLE) & BS_TYPEMASK;
            edit = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                   type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
        }
        if (edit)
            mark_edited();
    }
    return CDialog::OnCommand(wp, lp);
}

void vka_page::loadCheck(int id, std::size_t offset) {
    CheckDlgButton(id, record().u8(offset));
    m_shownChecks[id] = IsDlgButtonChecked(id);
}

void vka_page::saveCheck(int id, std::size_t offset) {
    const UINT state = IsDlgButtonChecked(id);
    const auto shown = m_shownChecks.find(id);
    if (shown == m_shownChecks.end() || shown->second != state)
        record().set_u8(offset, static_cast<std::uint8_t>(state));
}
