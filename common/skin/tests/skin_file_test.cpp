/*
 * Checks how skin_file reads a skin from memory: small skins are built from layout and picture
 * entries, some are damaged by editing bytes, and the results of lookups and picture loads are
 * compared with expected values. The indexed helper carries the bytes from skin_gen::build to
 * skin_file::index; after that, find_control searches the layout table and load_image takes a
 * directory index. The byte edits depend on the format: a 12-byte head with the entry count at
 * offset 8, then 12-byte directory entries with the payload's offset at +4 and its size at +8.
 */
#include "skin/skin_file.h"
#include "skin_fixtures.h"
#include "test_support/temp_folder.h"

#include <QImage>

#include <fstream>

#include <gtest/gtest.h>

using namespace skin_test;

namespace {

// Indexes a copy of exactly the file's bytes, so a read past the end is caught by the sanitizer.
struct indexed {
    // index gets the address of the member, not of the parameter, which dies with the constructor.
    // block is declared before skin, so it is destroyed after it.
    explicit indexed(std::vector<std::uint8_t> bytes) : block(std::move(bytes)) { ok = skin.index(&block); }
    skin_block block;
    skin_file skin;
    bool ok = false;
};

// Ids 1 and 2 sit in different tables. The lookup of 1 fails because the earlier table is
// replaced, not merged with the later one.
TEST(SkinFile, LastLayoutTableHoldsTheRecords) {
    indexed f(
        skin_gen::build({layout({record(1, 11)}), picture(solid(4, 4, Qt::red)), layout({record(2, 22)})}));
    ASSERT_TRUE(f.ok);
    skin_layout_record out{};
    EXPECT_EQ(f.skin.find_control(1, out), 0);
    EXPECT_EQ(out.id, skin_file::no_id);
    ASSERT_EQ(f.skin.find_control(2, out), 1);
    EXPECT_EQ(out.x, 22);
}

TEST(SkinFile, ATableOf47BytesHoldsTwoRecords) {
    auto payload = skin_gen::layout_payload({record(7, 1), record(8, 2), record(9, 3)});
    // Leaves two whole 20-byte records (40 bytes) and 7 bytes of the third. The record count
    // rounds down, so id 8 is found and id 9 is not.
    payload.resize(47);
    indexed f(skin_gen::build({{0, payload}}));
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.skin.record_count(), 2u);
    skin_layout_record out{};
    EXPECT_EQ(f.skin.find_control(8, out), 1);
    EXPECT_EQ(f.skin.find_control(9, out), 0);
}

// Both records have id 5, and x 1 rather than 9 shows that the first match ends the search. Since
// a miss leaves old values in out, a caller has to check the result or the id before using the
// other fields.
TEST(SkinFile, FirstRecordOfAnIdWinsAndAMissKeepsTheRest) {
    indexed f(skin_gen::build({layout({record(5, 1, 2, 3, 4, 0, 0, 7, 8), record(5, 9, 9, 9, 9)})}));
    skin_layout_record out{};
    ASSERT_EQ(f.skin.find_control(5, out), 1);
    EXPECT_EQ(out.x, 1);
    EXPECT_EQ(out.window_x, 7);
    EXPECT_EQ(out.window_y, 8);
    // A miss marks the id and leaves the other fields as they were.
    EXPECT_EQ(f.skin.find_control(6, out), 0);
    EXPECT_EQ(out.id, 0xFFFF);
    EXPECT_EQ(out.x, 1);
    EXPECT_EQ(out.window_y, 8);
}

// A missing table does not make index fail. The lookup uses id 0 to show that a zero id matches
// nothing by accident, and the miss is marked with the same id as a miss in a real table.
TEST(SkinFile, WithoutALayoutTableLookupsFailAndPicturesLoad) {
    indexed f(skin_gen::build({picture(solid(3, 2, Qt::blue))}));
    ASSERT_TRUE(f.ok);
    skin_layout_record out{};
    out.x = 42;
    EXPECT_EQ(f.skin.find_control(0, out), 0);
    EXPECT_EQ(out.id, 0xFFFF);
    const ui::picture* pic = nullptr;
    ASSERT_EQ(f.skin.load_image(0, pic), 1);
    EXPECT_EQ(pic->width(), 3);
    EXPECT_EQ(pic->height(), 2);
}

// A count of zero is a valid skin, so index succeeds although picture 0 is already out of range.
TEST(SkinFile, NoEntriesMeansNoTableAndNoPictures) {
    indexed f(skin_gen::build({}));
    ASSERT_TRUE(f.ok);
    skin_layout_record out{};
    EXPECT_EQ(f.skin.find_control(1, out), 0);
    const ui::picture* pic = nullptr;
    EXPECT_EQ(f.skin.load_image(0, pic), 0);
}

TEST(SkinFile, EachPictureIsDecodedOnce) {
    indexed f(skin_gen::build({picture(solid(5, 5, Qt::green)), picture(solid(6, 6, Qt::red), "JPEG")}));
    const ui::picture* first = nullptr;
    ASSERT_EQ(f.skin.load_image(1, first), 1);
    EXPECT_TRUE(f.skin.has_last_stream());
    // Dropping the stream must not drop the picture: the second load returns the same pointer, and
    // its width is still readable below.
    f.skin.release_stream();
    EXPECT_FALSE(f.skin.has_last_stream());
    const ui::picture* again = nullptr;
    ASSERT_EQ(f.skin.load_image(1, again), 1);
    EXPECT_EQ(again, first);
    // The cached answer decodes nothing, so no stream is kept.
    EXPECT_FALSE(f.skin.has_last_stream());
    EXPECT_EQ(first->width(), 6);
}

// The layout table is no picture; a picture entry whose bytes do not decode, or that runs past the
// block, is named by its index.
TEST(SkinFile, TheFirstDamagedPictureIsNamed) {
    const auto good = [] { return picture(solid(2, 2, Qt::red)); };
    auto wiped = good();
    // In a PNG these 16 bytes are the 8-byte signature and the length and type of the first chunk,
    // so no decoder can recognise the data. The payload keeps its size, which leaves the directory
    // sound.
    std::fill(wiped.payload.begin(), wiped.payload.begin() + 16, 0);
    const skin_gen::entry foreign{1, {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}};
    const struct {
        const char* name;
        std::vector<skin_gen::entry> entries;
        // Index of the first bad entry in directory order, or -1 when there is none.
        int damaged;
    } rows[] = {
        {"sound, with its table", {good(), good(), layout({record(1)})}, -1},
        {"no entries", {}, -1},
        {"its head wiped", {good(), wiped, layout({record(1)})}, 1},
        {"bytes of no picture", {foreign, good()}, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        indexed f(skin_gen::build(r.entries));
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.skin.first_damaged_picture(), r.damaged);
    }
    // An entry that runs past the block.
    auto bytes = skin_gen::build({layout({record(1)}), good()});
    // Cuts into the last payload, the picture's. Indexing still succeeds because the directory
    // itself fits; the bad range shows up only when the entry is examined. The result is 1 because
    // the table at index 0 counts as an entry but is not tested as a picture.
    bytes.resize(bytes.size() - 4);
    indexed cut(bytes);
    ASSERT_TRUE(cut.ok);
    EXPECT_EQ(cut.skin.first_damaged_picture(), 1);
}

// A result of 1 from load_image means that the entry's bytes were reached, not that they decoded,
// so ok() has to be asked as well. Drawing such a picture returns 0, as does an index beyond the
// two entries.
TEST(SkinFile, TheLayoutTableAsAPictureFailsToDraw) {
    indexed f(skin_gen::build({layout({record(1)}), picture(solid(2, 2, Qt::red))}));
    const ui::picture* pic = nullptr;
    ASSERT_EQ(f.skin.load_image(0, pic), 1); // kept, though no picture
    ASSERT_NE(pic, nullptr);
    EXPECT_FALSE(pic->ok());
    HDC dc = CreateCompatibleDC(nullptr);
    // A new memory DC holds a 1 x 1 monochrome bitmap, so a 32-bit one is selected before drawing.
    // Pixel (1, 1) is the last one of the 2 x 2 picture, and PNG is lossless, so its red can be
    // compared exactly.
    HBITMAP bmp = CreateBitmap(4, 4, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(skin_file::draw_image(pic, dc), 0);
    EXPECT_EQ(f.skin.draw_image(1u, dc), 1);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(f.skin.draw_image(7u, dc), 0);
    // The bitmap has to be out of the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

// Damaged files: each is refused as a whole, or the damaged entry fails its lookup.
struct damage {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    std::vector<std::uint8_t> (*make)();
    bool indexes;       // the file counts as a skin
    std::uint32_t pick; // the entry asked for as a picture
    int picture_result;
    int lookup_result; // find_control(1)
};

// The order matters to the table below: the picture's directory entry is at byte 12 and the layout
// table's at byte 24.
std::vector<std::uint8_t> good() {
    return skin_gen::build({picture(solid(2, 2, Qt::red)), layout({record(1)})});
}
// Writes the low byte first: 0xFFFFFFF0 is stored as F0 FF FF FF. The four bytes must lie inside
// b, as nothing checks at.
void set_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Damage to the head or directory refuses the file, and then both lookups give 0. Damage to one
// entry costs that entry alone: a bad picture leaves the control lookup at 1, and a bad table
// leaves the picture at 1.
const damage damages[] = {
    {"empty", [] { return std::vector<std::uint8_t>{}; }, false, 0, 0, 0},
    {"eleven bytes", [] { return std::vector<std::uint8_t>(11, 0); }, false, 0, 0, 0},
    {"twelve bytes, no entries", [] { return std::vector<std::uint8_t>(12, 0); }, true, 0, 0, 0},
    {"directory one entry past the end",
     [] {
         auto b = good();
         // The smallest count that does not fit. With 100 bytes, 88 / 12 gives 7 whole entries, so
         // 8 is written and the directory would end at byte 108.
         set_u32(b, 8, static_cast<std::uint32_t>((b.size() - 12) / 12 + 1));
         return b;
     },
     false, 0, 0, 0},
    {"count of four billion",
     [] {
         auto b = good();
         // In 32-bit arithmetic 12 + 12 * 0xFFFFFFFF wraps to 0, which would pass a plain
         // comparison with the file size.
         set_u32(b, 8, 0xFFFFFFFFu);
         return b;
     },
     false, 0, 0, 0},
    {"picture runs past the end",
     [] {
         auto b = good();
         // A size equal to the whole file passes a check of the size alone, but added to any
         // offset above 0 it ends past the block.
         set_u32(b, 12 + 8, static_cast<std::uint32_t>(b.size()));
         return b;
     },
     true, 0, 0, 1},
    {"picture offset plus size wraps in 32 bits",
     [] {
         auto b = good();
         set_u32(b, 12 + 4, 0xFFFFFFF0u);
         // 0xFFFFFFF0 + 0x20 wraps to 0x10, an end that seems to lie well inside the file.
         set_u32(b, 12 + 8, 0x20u);
         return b;
     },
     true, 0, 0, 1},
    {"layout table past the end",
     [] {
         auto b = good();
         // Leaves 10 bytes for a 20-byte record, so the table is unusable while the file still
         // indexes.
         set_u32(b, 24 + 4, static_cast<std::uint32_t>(b.size() - 10));
         return b;
     },
     true, 0, 1, 0},
    {"picture index beyond the directory", [] { return good(); }, true, 2, 0, 1},
    {"picture index of four billion", [] { return good(); }, true, 0xFFFFFFFFu, 0, 1},
};

TEST(SkinFile, DamagedFilesAreRefusedWithoutReadingOutsideTheBlock) {
    for (const damage& d : damages) {
        SCOPED_TRACE(d.name);
        indexed f(d.make());
        EXPECT_EQ(f.ok, d.indexes);
        EXPECT_EQ(f.skin.loaded(), d.indexes);
        const ui::picture* pic = nullptr;
        // Runs for refused files too, since a skin that failed to index must still answer lookups
        // with 0.
        EXPECT_EQ(f.skin.load_image(d.pick, pic), d.picture_result);
        skin_layout_record out{};
        EXPECT_EQ(f.skin.find_control(1, out), d.lookup_result);
    }
}

TEST(SkinFile, LoadsFilesWholeOrNotAtAll) {
    test_support::temp_folder dir;
    auto path = (std::filesystem::path(dir.path()) / "ostrel.skn").string();
    auto bytes = skin_gen::build({picture(solid(8, 4, Qt::yellow)), layout({record(1001, 1, 2, 3, 4)})});
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    skin_file skin;
    auto block = skin.load(path);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->size(), bytes.size());
    skin_layout_record out{};
    EXPECT_EQ(skin.find_control(1001, out), 1);
    EXPECT_EQ(out.height, 4);

    // The two-step form: size, then a read into the caller's block.
    skin_file panel;
    ASSERT_EQ(skin_file::file_size(path), static_cast<long long>(bytes.size()));
    // file_size gives -1 for a missing file, which would become a huge length here; the check
    // above rules that out.
    skin_block mine(static_cast<std::size_t>(skin_file::file_size(path)));
    EXPECT_EQ(panel.read_into(path, mine), 1);
    const ui::picture* pic = nullptr;
    ASSERT_EQ(panel.load_image(0, pic), 1);
    EXPECT_EQ(pic->width(), 8);

    EXPECT_EQ(skin.load((std::filesystem::path(dir.path()) / "missing.skn").string()), nullptr);
    EXPECT_EQ(skin_file::file_size((std::filesystem::path(dir.path()) / "missing.skn").string()), -1);
    // A file that is no skin is no skin.
    auto junk = (std::filesystem::path(dir.path()) / "junk.skn").string();
    // Five bytes, fewer than the 12-byte head.
    std::ofstream(junk, std::ios::binary) << "short";
    EXPECT_EQ(skin.load(junk), nullptr);
    // The skin loaded earlier from the good file is gone too: a failed load does not fall back to
    // it.
    EXPECT_FALSE(skin.loaded());
}

TEST(SkinFile, FreeImagesForgetsTheBlock) {
    indexed f(skin_gen::build({picture(solid(2, 2, Qt::red)), layout({record(1)})}));
    const ui::picture* pic = nullptr;
    ASSERT_EQ(f.skin.load_image(0, pic), 1);
    // The block itself still exists in f, so the failures below come from the skin having let go
    // of it.
    f.skin.free_images();
    EXPECT_FALSE(f.skin.loaded());
    EXPECT_FALSE(f.skin.has_last_stream());
    skin_layout_record out{};
    EXPECT_EQ(f.skin.find_control(1, out), 0);
    EXPECT_EQ(f.skin.load_image(0, pic), 0);
}

} // namespace
