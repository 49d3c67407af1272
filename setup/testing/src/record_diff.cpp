/*
 * Compares two byte images of a record and reports the differences by layout field. diff_records
 * walks the common length, asks owner_of which block element each differing byte belongs to, and
 * joins adjacent bytes of one element into a single change. changed_fields and describe reduce
 * that result to distinct names or to text.
 */
#include "setup_testing/record_diff.h"

#include <algorithm>

namespace setup_testing {

namespace {

struct owner {
    const setup::layout_block* block = nullptr;
    std::size_t element = 0;
    bool operator==(const owner&) const = default;
};

// The innermost block with an element holding the byte: the one that starts last (ties: the
// smaller), as the layout lists enclosing blocks before their fields.
owner owner_of(std::span<const setup::layout_block> layout, std::size_t offset) {
    owner found;
    for (const setup::layout_block& b : layout) {
        if (offset < b.offset || offset >= b.end())
            continue;
        const std::size_t rel = offset - b.offset;
        // With offset 100, size 4, stride 16 and count 3, byte 118 has rel 18, so element 1 at its
        // byte 2; byte 105 has rel 5 in element 0, past its 4 bytes, and is skipped as a gap.
        const std::size_t element = b.count > 1 ? rel / b.stride : 0;
        if (element >= b.count || rel - element * b.stride >= b.size)
            continue;
        if (found.block == nullptr || b.offset > found.block->offset ||
            (b.offset == found.block->offset && b.size <= found.block->size))
            found = {&b, element};
    }
    return found;
}

std::string name_of(const owner& o) {
    if (o.block == nullptr)
        return "(unmapped)";
    std::string name(o.block->name);
    if (o.block->count > 1)
        name += "[" + std::to_string(o.element) + "]";
    return name;
}

} // namespace

std::vector<record_change> diff_records(std::span<const std::uint8_t> before,
                                        std::span<const std::uint8_t> after,
                                        std::span<const setup::layout_block> layout) {
    std::vector<record_change> changes;
    // Here first and last carry the two sizes, not positions; bytes past the shorter record are
    // not compared.
    if (before.size() != after.size())
        changes.push_back({"(size)", before.size(), after.size(), 0});
    const std::size_t n = std::min(before.size(), after.size());
    owner current;
    for (std::size_t i = 0; i < n; ++i) {
        if (before[i] == after[i])
            continue;
        const owner o = owner_of(layout, i);
        // Unmapped bytes have no element to count from, so their first and last are record
        // offsets.
        const std::size_t start = o.block != nullptr ? o.block->element(o.element) : 0;
        // A run at offset 40 with first 2 and last 3 is extended by byte 42 only. The "(size)"
        // test matters because `current` starts out equal to an unmapped owner: sizes 4 and 6
        // would otherwise absorb an unmapped byte 3.
        if (!changes.empty() && o == current && changes.back().field != "(size)" &&
            changes.back().offset + (changes.back().last - changes.back().first) + 1 == i) {
            changes.back().last = i - start;
            continue;
        }
        current = o;
        changes.push_back({name_of(o), i - start, i - start, i});
    }
    return changes;
}

std::vector<std::string> changed_fields(std::span<const std::uint8_t> before,
                                        std::span<const std::uint8_t> after,
                                        std::span<const setup::layout_block> layout) {
    std::vector<std::string> fields;
    // Names stay in order of first appearance; array elements count separately, as their index is
    // in the name.
    for (const record_change& c : diff_records(before, after, layout))
        if (std::find(fields.begin(), fields.end(), c.field) == fields.end())
            fields.push_back(c.field);
    return fields;
}

std::string describe(const std::vector<record_change>& changes) {
    std::string text;
    for (const record_change& c : changes)
        text += c.field + "+" + std::to_string(c.first) + ".." + std::to_string(c.last) + " @" +
                std::to_string(c.offset) + "\n";
    return text;
}

} // namespace setup_testing
