#pragma once
// A skin file: a directory of entries over one block of bytes, a layout table of records keyed by
// control or window id, and pictures decoded on demand. The bytes come from outside, so every count,
// offset and size is checked against the block before it is used.

#include "ui/picture.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct skin_entry {
    std::uint32_t kind; // 0: layout table; anything else: an encoded picture
    std::uint32_t offset;
    std::uint32_t size;
};

// The meaning of the eight fields after the id depends on the record's role: a rectangle (x, y,
// width, height), a skinned button (frame 0 at x, y; frame size; frame direction; window position),
// a text label (rectangle, then red, green, blue in direction, spare, window_x), a colour (red,
// green, blue in x, y, width) or a count (x).
struct skin_layout_record {
    std::uint16_t id;
    std::uint16_t unused;
    std::uint16_t x;
    std::uint16_t y;
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t direction; // buttons: 0 frames side by side, otherwise stacked downwards
    std::uint16_t spare;
    std::uint16_t window_x;
    std::uint16_t window_y;
};
#pragma pack(pop)
static_assert(sizeof(skin_entry) == 12);
static_assert(offsetof(skin_entry, offset) == 4 && offsetof(skin_entry, size) == 8);
static_assert(sizeof(skin_layout_record) == 20);
static_assert(offsetof(skin_layout_record, x) == 4 && offsetof(skin_layout_record, height) == 10);
static_assert(offsetof(skin_layout_record, direction) == 12 && offsetof(skin_layout_record, window_y) == 18);

using skin_block = std::vector<std::uint8_t>;

class skin_file {
public:
    static constexpr std::size_t header_size = 12;
    static constexpr std::uint16_t no_id = 0xFFFF;

    skin_file() = default;
    ~skin_file() { free_images(); }
    skin_file(const skin_file&) = delete;
    skin_file& operator=(const skin_file&) = delete;

    // Reads a whole file and indexes it; null when it cannot be read or is no skin file. The caller
    // owns the block and keeps it alive while this object points into it.
    std::unique_ptr<skin_block> load(const std::string& path);
    // The same in two steps, for a caller that owns the block: the file's size (-1 when it cannot
    // be opened), then the read into a block of that size, indexed (1), or 0.
    static long long file_size(const std::string& path);
    int read_into(const std::string& path, skin_block& block);

    // Points at a block and finds its layout table (the last kind-0 entry); false, with no block
    // remembered, when the block is no skin file.
    bool index(const skin_block* block);
    bool index(const std::uint8_t* data, std::size_t size);
    bool loaded() const { return data_ != nullptr; }
    std::uint32_t entry_count() const { return count_; }
    std::size_t record_count() const { return records_; }

    // Copies the first record with this id; 0 when none (out's id then reads 0xFFFF).
    int find_control(std::uint16_t id, skin_layout_record& out) const;

    // The picture of a directory entry, decoded once and kept; 0 when no block is loaded or the entry
    // is missing or lies outside the block. A picture the decoder rejects is kept too and fails to draw.
    int load_image(std::uint32_t index, const ui::picture*& out);
    // Forgets the bytes the last decode read from.
    void release_stream();
    bool has_last_stream() const { return last_stream_ != nullptr; }

    // Draws a picture at (0, 0) in its own size: 1, or 0 when it is missing or cannot be drawn.
    static int draw_image(const ui::picture* picture, HDC surface);
    // Decodes an entry afresh, draws it at (0, 0) and lets it go, leaving the cache alone.
    int draw_image(std::uint32_t index, HDC surface) const;

    // The index of the first picture entry that does not decode, or -1 when every one does: a skin
    // whose file is whole but one of whose pictures is damaged cannot draw its windows either.
    int first_damaged_picture() const;

    // Deletes the cached pictures and the last stream and forgets the block (which is not freed).
    void free_images();

private:
    // The payload of an entry when it lies inside the block.
    bool payload(std::uint32_t index, const std::uint8_t*& bytes, std::size_t& size) const;
    skin_entry entry(std::uint32_t index) const;

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::uint32_t count_ = 0;
    const std::uint8_t* layout_ = nullptr;
    std::size_t records_ = 0;
    std::map<std::uint32_t, std::unique_ptr<ui::picture>> cache_;
    std::unique_ptr<skin_block> last_stream_;
};
