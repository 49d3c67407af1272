// Feeds arbitrary bytes to the skin reader as a skin file: indexing, every lookup and every picture.
#include "skin/skin_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader keeps pointers into the block, as a window keeps its loaded file.
    skin_block block(data, data + size);
    skin_file skin;
    if (!skin.index(&block))
        return 0;
    skin_layout_record out{};
    for (std::uint16_t id : {0, 1, 1000, 1001, 0xFFFF})
        skin.find_control(id, out);
    for (std::uint32_t i = 0; i <= skin.entry_count() && i < 8; ++i) {
        const ui::picture* picture = nullptr;
        skin.load_image(i, picture);
        skin.release_stream();
    }
    const ui::picture* none = nullptr;
    skin.load_image(0xFFFFFFFFu, none);
    return 0;
}
