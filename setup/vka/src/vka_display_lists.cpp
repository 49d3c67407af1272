#include "vka/vka_display_lists.h"

#include "vka/slot_chain.h"

namespace vka {

std::vector<std::size_t> ListChain(const setup::record_view& record, const setup::layout_block& head,
                                   const setup::layout_block& entries, std::size_t limit) {
    std::vector<std::size_t> chain;
    if (record.null())
        return chain;
    for (int slot : slot_chain(record, head, entries).walk()) {
        if (chain.size() >= limit)
            break;
        chain.push_back(static_cast<std::size_t>(slot));
    }
    return chain;
}

} // namespace vka
