/*
 * Loads and saves a settings page: Save writes only after an edit, and a check box is written back
 * only when its state differs from the one shown.
 */
#include "vka/vka_page.h"

#include "fenrix.h"

#include <algorithm>

void vka_page::Load() {
    const load_guard guard(*this);
    LoadVal();
}

void vka_page::Save() {
    if (edited())
        SaveVal();
}

int vka_page::channels() const {
    return std::clamp(dvrToChannel(m_model), 0, static_cast<int>(vka::CHANNELS));
}

void vka_page::loadCheck(int id, std::size_t offset) {
    CheckDlgButton(id, record().u8(offset));
    m_shownChecks[id] = IsDlgButtonChecked(id);
}

void vka_page::saveCheck(int id, std::size_t offset) {
    const UINT state = IsDlgButtonChecked(id);
    const auto shown = m_shownChecks.find(id);
    // Comparing states, not bytes, keeps a stored value the box cannot show until the box changes.
    if (shown == m_shownChecks.end() || shown->second != state)
        record().set_u8(offset, static_cast<std::uint8_t>(state));
}
