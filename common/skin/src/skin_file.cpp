/*
 * Reads a skin held in one memory block: a header, a directory of entries, then the entries'
 * bytes. index must succeed before lookups find anything; it stores pointers into the caller's
 * block, which therefore has to stay in place while the skin is used. Pictures come out through
 * payload, either decoded for one drawing or kept in cache_. free_images ends both the cached
 * pictures and the index.
 */
#include "skin/skin_file.h"

#include <bit>
#include <cstring>
#include <fstream>

static_assert(std::endian::native == std::endian::little, "skin records are read in place as little-endian");

namespace {

// The bytes may lie at any alignment, so they are copied out instead of being read through a cast
// pointer.
std::uint32_t read_u32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

long long skin_file::file_size(const std::string& path) {
    // Opening at the end makes tellg the file's size; -1 stands for a file that can't be opened or
    // measured.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return -1;
    auto end = in.tellg();
    return end < 0 ? -1 : static_cast<long long>(end);
}

int skin_file::read_into(const std::string& path, skin_block& block) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    // The block's size decides how much is read: a shorter file fails, and bytes past that size
    // are ignored. An empty block skips the read and is then refused by index.
    if (!block.empty() &&
        !in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size())))
        return 0;
    return index(&block) ? 1 : 0;
}

std::unique_ptr<skin_block> skin_file::load(const std::string& path) {
    long long size = file_size(path);
    if (size < 0)
        return nullptr;
    auto block = std::make_unique<skin_block>(static_cast<std::size_t>(size));
    if (!read_into(path, *block))
        return nullptr;
    // The index already points into this block, so the caller has to keep it alive.
    return block;
}

bool skin_file::index(const skin_block* block) {
    return block ? index(block->data(), block->size()) : index(nullptr, 0);
}

bool skin_file::index(const std::uint8_t* data, std::size_t size) {
    data_ = nullptr;
    size_ = 0;
    count_ = 0;
    layout_ = nullptr;
    records_ = 0;
    if (!data || size < header_size)
        return false;
    // The entry count sits at byte 8. Dividing the space left by the entry size avoids a product
    // that could overflow for a huge count.
    std::uint32_t count = read_u32(data + 8);
    // The directory must fit in the block.
    if (count > (size - header_size) / sizeof(skin_entry))
        return false;
    // These are set before the scan because entry and payload read them.
    data_ = data;
    size_ = size;
    count_ = count;
    // The last kind-0 entry is the layout table; one that runs past the block leaves no table.
    bool found = false;
    std::uint32_t layout_index = 0;
    for (std::uint32_t i = 0; i < count_; ++i) {
        if (entry(i).kind == 0) {
            found = true;
            layout_index = i;
        }
    }
    const std::uint8_t* bytes = nullptr;
    std::size_t len = 0;
    if (found && payload(layout_index, bytes, len)) {
        layout_ = bytes;
        // The division drops an incomplete record at the table's end.
        records_ = len / sizeof(skin_layout_record);
    }
    return true;
}

skin_entry skin_file::entry(std::uint32_t index) const {
    skin_entry e{};
    std::memcpy(&e, data_ + header_size + static_cast<std::size_t>(index) * sizeof(skin_entry), sizeof e);
    return e;
}

bool skin_file::payload(std::uint32_t index, const std::uint8_t*& bytes, std::size_t& size) const {
    if (!data_ || index >= count_)
        return false;
    skin_entry e = entry(index);
    // The sum is made in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits
    // and seem to fit.
    if (static_cast<std::uint64_t>(e.offset) + e.size > size_)
        return false;
    bytes = data_ + e.offset;
    size = e.size;
    return true;
}

int skin_file::find_control(std::uint16_t id, skin_layout_record& out) const {
    if (!data_)
        return 0;
    // With an index in place, a failed search leaves no_id in out. The first record with the id
    // wins.
    out.id = no_id;
    for (std::size_t i = 0; i < records_; ++i) {
        const std::uint8_t* rec = layout_ + i * sizeof(skin_layout_record);
        std::uint16_t rec_id;
        std::memcpy(&rec_id, rec, sizeof rec_id);
        if (rec_id == id) {
            std::memcpy(&out, rec, sizeof out);
            return 1;
        }
    }
    return 0;
}

int skin_file::load_image(std::uint32_t index, const ui::picture*& out) {
    if (auto it = cache_.find(index); it != cache_.end()) {
        out = it->second.get();
        return 1;
    }
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    if (!payload(index, bytes, size))
        return 0;
    // The decoder reads from a copy of its own, kept until release_stream.
    last_stream_ = std::make_unique<skin_block>(bytes, bytes + size);
    auto pic = ui::picture::from_bytes(last_stream_->data(), last_stream_->size());
    // The plain pointer is taken before the move; cache_ owns the picture, so the pointer is good
    // until free_images.
    out = pic.get();
    cache_[index] = std::move(pic);
    return 1;
}

void skin_file::release_stream() {
    last_stream_.reset();
}

int skin_file::draw_image(const ui::picture* picture, HDC surface) {
    if (!picture || !surface)
        return 0;
    return picture->draw(surface, 0, 0) ? 1 : 0;
}

// Decodes afresh on each call and leaves cache_ alone, which suits a single drawing.
int skin_file::draw_image(std::uint32_t index, HDC surface) const {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    if (!surface || !payload(index, bytes, size))
        return 0;
    auto pic = ui::picture::from_bytes(bytes, size);
    return draw_image(pic.get(), surface);
}

// Returns the directory index of the first picture that runs past the block or doesn't decode, or
// -1 if there is none. Layout entries are skipped.
int skin_file::first_damaged_picture() const {
    for (std::uint32_t i = 0; i < count_; ++i) {
        if (entry(i).kind == 0)
            continue;
        const std::uint8_t* bytes = nullptr;
        std::size_t size = 0;
        if (!payload(i, bytes, size))
            return static_cast<int>(i);
        const std::unique_ptr<ui::picture> picture = ui::picture::from_bytes(bytes, size);
        if (!picture || !picture->ok())
            return static_cast<int>(i);
    }
    return -1;
}

void skin_file::free_images() {
    cache_.clear();
    data_ = nullptr;
    size_ = 0;
    count_ = 0;
    layout_ = nullptr;
    records_ = 0;
    last_stream_.reset();
}
