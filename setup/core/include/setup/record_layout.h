#pragma once
// A record's layout as a table of named blocks. Pages reach a record only through these names, and
// each family checks its table at compile time: blocks in order, nested fields inside their block
// (inside one element of an array), nothing overlapping, the last block ending at the record's size.

#include <cstddef>
#include <span>
#include <string_view>

namespace setup {

struct layout_block {
    std::string_view name;
    std::size_t offset = 0; // of element 0
    std::size_t size = 0;   // of one element
    std::size_t stride = 0; // between elements; 0 for a single element
    std::size_t count = 1;

    constexpr std::size_t element(std::size_t i) const { return offset + i * stride; }
    constexpr std::size_t end() const { return count == 0 ? offset : element(count - 1) + size; }
};

namespace detail {

// Whether `inner` lies within one element of `outer` (the same element for every element of a
// field repeated along with its array).
constexpr bool nests_in(const layout_block& inner, const layout_block& outer) {
    if (inner.offset < outer.offset || inner.end() > outer.end())
        return false;
    if (outer.count <= 1)
        return true;
    const std::size_t rel = inner.offset - outer.offset;
    if (inner.stride == outer.stride && inner.count == outer.count)
        return rel + inner.size <= outer.size;
    return rel % outer.stride + (inner.end() - inner.offset) <= outer.size;
}

// Whether no byte of `a` is a byte of `b`. Repeated blocks interleave: a field of every element
// leaves gaps another element's field may fill.
constexpr bool disjoint(const layout_block& a, const layout_block& b) {
    if (a.end() <= b.offset || b.end() <= a.offset)
        return true;
    const bool a_repeats = a.count > 1, b_repeats = b.count > 1;
    if (a_repeats && b_repeats) {
        if (a.stride != b.stride)
            return false;
        const layout_block& first = a.offset <= b.offset ? a : b;
        const layout_block& second = a.offset <= b.offset ? b : a;
        const std::size_t d = (second.offset - first.offset) % first.stride;
        return d >= first.size && d + second.size <= first.stride;
    }
    if (!a_repeats && !b_repeats)
        return false;
    const layout_block& r = a_repeats ? a : b;
    const layout_block& single = a_repeats ? b : a;
    if (single.offset < r.offset)
        return false; // it reaches into element 0
    const std::size_t within = (single.offset - r.offset) % r.stride;
    return within >= r.size && within + single.size <= r.stride;
}

} // namespace detail

// The index of the first block that breaks the layout's rules, or -1 when none does.
constexpr int first_layout_fault(std::span<const layout_block> blocks, std::size_t total) {
    constexpr std::size_t max_depth = 8;
    const layout_block* open[max_depth] = {};
    std::size_t depth = 0;
    std::size_t top_end = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const layout_block& b = blocks[i];
        const bool shape_ok = !b.name.empty() && b.size > 0 && b.count >= 1 &&
                              (b.count == 1 || b.stride >= b.size) && b.end() <= total;
        if (!shape_ok || (i > 0 && b.offset < blocks[i - 1].offset))
            return static_cast<int>(i);
        while (depth > 0 && !detail::nests_in(b, *open[depth - 1])) {
            if (!detail::disjoint(b, *open[depth - 1]))
                return static_cast<int>(i);
            --depth;
        }
        if (depth == 0) {
            if (b.offset < top_end)
                return static_cast<int>(i);
            top_end = b.end();
        }
        if (depth == max_depth)
            return static_cast<int>(i);
        open[depth++] = &b;
    }
    return top_end == total ? -1 : static_cast<int>(blocks.size());
}

// The block of that name; naming a block the table lacks stops the build.
consteval layout_block block_named(std::span<const layout_block> blocks, std::string_view name) {
    for (const layout_block& b : blocks)
        if (b.name == name)
            return b;
    throw "the layout has no block of this name";
}

// The same at run time (tests, diffs): null when the table lacks it.
constexpr const layout_block* find_block(std::span<const layout_block> blocks, std::string_view name) {
    for (const layout_block& b : blocks)
        if (b.name == name)
            return &b;
    return nullptr;
}

} // namespace setup
