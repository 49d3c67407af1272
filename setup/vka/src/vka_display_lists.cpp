#include "vka/vka_display_lists.h"

namespace vka {

std::vector<std::size_t> ListChain(const setup::record_view& record, std::size_t head,
                                   const setup::layout_block& next, std::size_t limit) {
    std::vector<std::size_t> chain;
    if (record.null())
        return chain;
    std::size_t current = record.u8(head);
    // An index past the list's room would read another list's bytes: the walk ends there.
    while (current != LIST_END && current < next.count && chain.size() < limit) {
        chain.push_back(current);
        current = record.u8(record.at(next, current));
    }
    return chain;
}

} // namespace vka
