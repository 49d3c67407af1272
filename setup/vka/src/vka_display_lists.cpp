/*
 * Reads chains of slots out of a setup record, and keeps a name's raw bytes so that an unedited
 * name can be written back exactly as loaded.
 */
#include "vka/vka_display_lists.h"

#include "vka/slot_chain.h"

#include <algorithm>

namespace vka {

std::vector<std::size_t> ListChain(const setup::record_view& record, const setup::layout_block& head,
                                   const setup::layout_block& entries, std::size_t limit) {
    std::vector<std::size_t> chain;
    if (record.null())
        return chain;
    for (int slot : slot_chain(record, head, entries).walk()) {
        // Checked before adding: limit 2 on a walk of 5, 3, 7 gives {5, 3}.
        if (chain.size() >= limit)
            break;
        chain.push_back(static_cast<std::size_t>(slot));
    }
    return chain;
}

void loaded_name::take(const setup::record_view& record, std::size_t offset, std::u16string shownText) {
    const auto field = record.bytes(offset, FIELD);
    stored = field.size() == FIELD;
    if (stored)
        std::copy(field.begin(), field.end(), bytes.begin());
    shown = std::move(shownText);
}

// False means the record was left untouched: the text was edited, or take() did not get a full
// field.
bool loaded_name::put_back(setup::record_view& record, std::size_t offset, const std::u16string& text) const {
    if (!stored || text != shown)
        return false;
    const auto field = record.bytes(offset, FIELD);
    std::copy_n(bytes.begin(), field.size(), field.begin());
    return true;
}

} // namespace vka
