#include "agent/tile_caption.h"

#include <algorithm>

namespace agent_caption {

namespace {

// The first `n` units of a text, without half of a surrogate pair at the cut.
std::u16string_view cut(std::u16string_view text, std::size_t n) {
    if (text.size() <= n)
        return text;
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
        --n;
    return text.substr(0, n);
}

void append_isolated(std::u16string& out, std::u16string_view text) {
    if (text.empty())
        return;
    out += first_strong_isolate;
    out += text;
    out += pop_directional_isolate;
}

} // namespace

std::u16string tile_caption(std::u16string_view name, std::u16string_view title, std::size_t units) {
    constexpr std::u16string_view open = u" [ ", close = u" ]";
    // What the line holds besides the texts: the brackets, and an isolate pair around each text shown.
    const auto room = [&](std::u16string_view n, std::u16string_view t) -> std::size_t {
        const std::size_t fixed = open.size() + close.size() + (n.empty() ? 0 : 2) + (t.empty() ? 0 : 2);
        return units > fixed ? units - fixed : 0;
    };
    if (units < open.size() + close.size())
        return {};
    if (name.size() + title.size() > room(name, title)) {
        // The title keeps at least half the room; the name takes what the title leaves.
        const std::size_t both = room(name, title);
        std::u16string_view t = cut(title, std::max(both / 2, both - std::min(both, name.size())));
        std::u16string_view n = cut(name, both - t.size());
        // A text cut to nothing takes no isolates: their room goes to the other.
        if (n.empty())
            t = cut(title, room(n, title));
        else if (t.empty())
            n = cut(name, room(name, t));
        name = n;
        title = t;
    }
    std::u16string caption;
    append_isolated(caption, name);
    caption += open;
    append_isolated(caption, title);
    caption += close;
    return caption;
}

} // namespace agent_caption
