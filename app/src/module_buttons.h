#pragma once
// The panels' skinned buttons: the kit's button with the module's options (press and release told
// with WM_USER + 26, a release without a press ignored, a double click doing nothing), the group of
// such buttons of which one is checked, and the map of a panel's buttons by control id.

#include "skin/hover_button.h"
#include "skin/memory_dc.h"
#include "skin/radio_group.h"

#include <map>
#include <memory>

namespace app {

class hover_button : public suit::hover_button {
public:
    hover_button() : suit::hover_button(suit::panel_buttons) {}
};

using button_group = radio_group<hover_button>;

// The buttons of a panel by control id, each subclassed to its template button.
class button_map {
public:
    // Makes a button for every id in [first, last].
    void create(int first, int last) {
        for (int id = first; id <= last; ++id)
            buttons_.try_emplace(id, std::make_unique<hover_button>());
    }
    hover_button* find(int id) const {
        const auto it = buttons_.find(id);
        return it == buttons_.end() ? nullptr : it->second.get();
    }
    hover_button& operator[](int id) { return *buttons_.at(id); }
    // Subclasses each button to the dialog's control of its id; controls the template lacks stay unbound.
    void bind(CWnd* dialog) {
        for (auto& [id, button] : buttons_)
            if (!button->m_hWnd && ::GetDlgItem(dialog->m_hWnd, id))
                button->SubclassDlgItem(static_cast<UINT>(id), dialog);
    }
    // Each button with a skin record of its own id takes its place and frames from the record.
    void set_skin(const skin_file& skin, const memory_dc* surface) {
        for (auto& [id, button] : buttons_) {
            skin_layout_record record{};
            if (button->m_hWnd && skin.find_control(static_cast<std::uint16_t>(id), record))
                button->set_skin(record, surface);
        }
    }
    auto begin() { return buttons_.begin(); }
    auto end() { return buttons_.end(); }

private:
    std::map<int, std::unique_ptr<hover_button>> buttons_;
};

} // namespace app
