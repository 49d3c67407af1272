#pragma once
// A tile's first text line: the recorder's name and the camera's title, "name [ title ]", fitted to the
// wall's line. Each text is the recorder's or the operator's and may hold anything: each is isolated
// for the bidirectional algorithm (a right-to-left text, or an override the title leaves open, turns
// only itself, never the brackets or the other text), and what does not fit the line is cut from the
// texts, never from the brackets.

#include <string>
#include <string_view>

namespace agent_caption {

constexpr char16_t first_strong_isolate = u'\u2068';
constexpr char16_t pop_directional_isolate = u'\u2069';

// At most `units` UTF-16 units (63, the wall's line, by default); an empty text stays empty.
std::u16string tile_caption(std::u16string_view name, std::u16string_view title, std::size_t units = 63);

} // namespace agent_caption
