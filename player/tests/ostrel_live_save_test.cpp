// A file the viewer's live recorder saved is one the player reads: its index and its first picture
// with the frame's own time.
#include "ostrel/avi_backup_reader.h"

#include "test_support/backup_file.h"
#include "test_support/live_frames.h"
#include "test_support/temp_folder.h"
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace live_frames;

TEST(OstrelLiveSave, ThePlayerReadsALiveSavedFile) {
    test_support::temp_folder dir("ostrel_live_save");
    live_avi_recorder r;
    items_t req = request(dir.path(), {0});
    ASSERT_EQ(r.start(1, req.item), 0);
    ASSERT_EQ(write_recording(r, 0, base_gmt, 3, 8, 132), 0);
    ASSERT_EQ(r.request_stop(), 0);

    backup_file_reader reader;
    const std::u16string wide = win::utf8_to_u16(dir / req.item[0].file_name);
    ASSERT_TRUE(reader.open_backup_avi(reinterpret_cast<LPCWSTR>(wide.c_str())));
    EXPECT_GT(reader.index_count(), 0);
    std::vector<BYTE> buffer(backup_file_reader::scratch_size);
    LONG got = 0;
    ASSERT_TRUE(reader.read_next(buffer.data(), static_cast<LONG>(buffer.size()), &got));
    EXPECT_GE(got, 24);
    EXPECT_EQ(backup_test::u32(backup_test::bytes(buffer.begin(), buffer.begin() + 24), 12), base_gmt);
}

} // namespace
