/*
 * Checks the weaving of a planar 4:2:0 picture whose planes each hold one field's rows followed by
 * the other's. Accepted pictures must come out with the rows alternating in all three planes;
 * refused ones must return 1 and leave the destination as it was.
 */
#include "tirvan/decode_slots.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Interlace, WeavesTheFieldsOfEveryPlane) {
    for (const int height : {480, 576}) {
        const int width = 352;
        const std::size_t size = static_cast<std::size_t>(width * height * 3 / 2);
        std::vector<char> source(size), destination(size, 0x55);
        // Each row holds its field and row number so the woven order can be read back.
        auto fill_plane = [&](std::size_t offset, int w, int rows, char tag) {
            // Values repeat every 50 rows; the tags keep the planes apart, at 0-49, 60-109 and
            // 120-169 before the cast to char.
            for (int r = 0; r < rows; ++r)
                for (int x = 0; x < w; ++x)
                    source[offset + static_cast<std::size_t>(r * w + x)] = static_cast<char>(tag + r % 50);
        };
        fill_plane(0, width, height, 0);
        fill_plane(static_cast<std::size_t>(width * height), width / 2, height / 2, 60);
        fill_plane(static_cast<std::size_t>(width * height * 5 / 4), width / 2, height / 2, 120);
        ASSERT_EQ(tirvan::interlace(source.data(), width, height, destination.data()), 0);

        auto check_plane = [&](std::size_t offset, int w, int rows) {
            for (int r = 0; r < rows; ++r) {
                // Even rows come from the first half, odd ones from the second: of 480 rows, row 1
                // is source row 240 and row 2 is source row 1.
                const int from = r % 2 == 0 ? r / 2 : rows / 2 + r / 2;
                // The step of w - 1 visits just the first and last pixel of a row.
                for (int x = 0; x < w; x += w - 1)
                    ASSERT_EQ(destination[offset + static_cast<std::size_t>(r * w + x)],
                              source[offset + static_cast<std::size_t>(from * w + x)])
                        << "height " << height << " row " << r;
            }
        };
        check_plane(0, width, height);
        check_plane(static_cast<std::size_t>(width * height), width / 2, height / 2);
        check_plane(static_cast<std::size_t>(width * height * 5 / 4), width / 2, height / 2);
    }
}

TEST(Interlace, RefusesOtherHeightsAndPicturesBeyondTheBuffer) {
    std::vector<char> source(tirvan::max_picture_bytes, 1), destination(tirvan::max_picture_bytes, 7);
    EXPECT_EQ(tirvan::interlace(source.data(), 704, 240, destination.data()), 1);
    // 576 is an accepted height, but 720 x 576 x 3/2 is 622,080 bytes against 608,256 for 704 x
    // 576.
    EXPECT_EQ(tirvan::interlace(source.data(), 720, 576, destination.data()), 1);
    EXPECT_EQ(tirvan::interlace(source.data(), 0, 480, destination.data()), 1);
    EXPECT_EQ(tirvan::interlace(source.data(), 704, 480, nullptr), 1);
    for (char c : destination)
        ASSERT_EQ(c, 7) << "nothing written on refusal";
    // Comes last because it overwrites the destination checked above.
    EXPECT_EQ(tirvan::interlace(source.data(), 704, 576, destination.data()), 0);
}

} // namespace
