#pragma once
// What a page's controls showed when the page last met the record: after its load and after each of
// its saves. A save writes a field only where its control now shows something else, so a stored value
// no control can show keeps its bytes; and since every save moves the baseline to what the controls
// then show, an edit undone after a save in the middle of a session (Backup, Apply, a group change) is
// written back by the next one.

#include <map>
#include <utility>

namespace setup {

// One baseline for a page's values (a struct of them, or a single one).
template <class T> class edit_baseline {
public:
    // After a load: what the controls show.
    void take(const T& shown) { m_shown = shown; }
    const T& shown() const { return m_shown; }

    // A save: `write` gets the baseline, writes what differs from it and answers what the controls show
    // once it is done (numbers it clamped included), which becomes the baseline.
    template <class Write> void save(Write&& write) {
        T now = std::forward<Write>(write)(static_cast<const T&>(m_shown));
        m_shown = std::move(now);
    }

private:
    T m_shown{};
};

// Baselines of cells or controls that a page shows and saves one by one.
template <class Key, class T> class edit_baselines {
public:
    // After a load: what the cell shows.
    void take(const Key& key, const T& shown) { m_shown[key] = shown; }

    // At a save: whether the cell now shows something else than its baseline (a cell never shown
    // counts as changed). A changed value becomes the baseline, since the caller writes it.
    bool changed(const Key& key, const T& now) {
        const auto it = m_shown.find(key);
        if (it != m_shown.end() && it->second == now)
            return false;
        m_shown[key] = now;
        return true;
    }

private:
    std::map<Key, T> m_shown;
};

} // namespace setup
