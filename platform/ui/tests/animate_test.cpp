/*
 * Builds small AVI files in memory, writes them to a temporary folder and opens them in an
 * animation control. The helpers work from the inside out: numbers go into chunks, and chunks go
 * into the lists that make up the file. The fixture creates the control anew for each test and
 * passes it its messages, including the timer message, so playing moves one step at a time without
 * waiting.
 */
#include "ui/animate.h"

#include "test_support/temp_folder.h"
#include "ui/commctrl.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/gdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Lowest byte first, as RIFF files store numbers: 0x01020304 is written as 04 03 02 01.
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A RIFF chunk is a four-character code, the length, and the data, padded to an even size. The
// length does not count the padding: 3 bytes of data are stored as length 3, with one zero after
// them.
std::string chunk(const std::string& fourcc, const std::string& data) {
    std::string s = fourcc;
    put32(s, static_cast<std::uint32_t>(data.size()));
    s += data;
    if (data.size() % 2)
        s += '\0';
    return s;
}

// A small AVI file with one video stream of `frames` pictures, 2 x 2 pixels of `bits` each, frame k
// filled with the grey value 40 k.
std::string avi(int frames, int bits, std::uint32_t compression = 0) {
    const int w = 2, h = 2;
    // Bitmap rows are rounded up to a multiple of 4 bytes. Two pixels of 24 bits take 6 bytes and
    // become 8, so a picture has 16; at 16 bits a row is exactly 4 and a picture 8.
    const std::uint32_t stride = ((w * bits / 8) + 3) & ~3u;
    const std::uint32_t size = stride * h;
    std::string avih;
    for (std::uint32_t v : {100000u, 0u, 0u, 0x10u, static_cast<std::uint32_t>(frames), 0u, 1u, size,
                            static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 0u, 0u, 0u, 0u})
        put32(avih, v);
    std::string strh = "vids";
    put32(strh, compression);
    for (std::uint32_t v :
         {0u, 0u, 0u, 1u, 10u, 0u, static_cast<std::uint32_t>(frames), size, 0u, 0u, 0u, 0u})
        put32(strh, v);
    std::string strf;
    put32(strf, 40);
    put32(strf, w);
    put32(strf, h);
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    // This and the next two lines write two 16-bit fields.
    strf += std::string("\x01\x00", 2);
    strf += static_cast<char>(bits);
    strf += '\0';
    put32(strf, compression);
    for (int i = 0; i < 5; ++i)
        put32(strf, i == 0 ? size : 0);
    std::string movi = "movi";
    for (int k = 0; k < frames; ++k)
        movi += chunk("00db", std::string(size, static_cast<char>(40 * k)));
    // The lists are nested strings, and each length is taken from finished content, so the inner
    // chunks must be complete before the outer ones are made.
    const std::string hdrl =
        "hdrl" + chunk("avih", avih) + chunk("LIST", "strl" + chunk("strh", strh) + chunk("strf", strf));
    const std::string body = "AVI " + chunk("LIST", hdrl) + chunk("LIST", movi);
    return chunk("RIFF", body);
}

class Animation : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        parent_ = CreateWindowEx(0, WC_STATIC, u"host", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                 nullptr);
        anim_ = CreateWindowEx(0, ANIMATE_CLASS, u"", WS_CHILD | WS_VISIBLE | ACS_CENTER, 0, 0, 40, 40,
                               parent_, nullptr, nullptr, nullptr);
        ASSERT_NE(anim_, nullptr);
    }
    // Destroying the parent window destroys its child, the animation control, with it.
    void TearDown() override { DestroyWindow(parent_); }
    std::string file(const std::string& name, const std::string& bytes) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the path is used.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return folder_ / name;
    }
    BOOL open(const std::string& path) {
        const std::u16string wide(path.begin(), path.end());
        // The message carries only a pointer; wide lives until SendMessage has returned.
        return static_cast<BOOL>(SendMessage(anim_, ACM_OPEN, 0, reinterpret_cast<LPARAM>(wide.c_str())));
    }
    // Sends the control its timer message directly, one step for each call.
    void tick() { SendMessage(anim_, WM_TIMER, 1, 0); }

    test_support::temp_folder folder_{"animate"};
    HWND parent_ = nullptr;
    HWND anim_ = nullptr;
};

TEST_F(Animation, MissingOrCompressedFilesLeaveItEmpty) {
    struct row {
        const char* name;
        std::string bytes;
    };
    const row rows[] = {
        {"missing.avi", ""},
        {"sixteen_bits.avi", avi(3, 16)},
        {"compressed.avi", avi(3, 24, 0x34504D46)},
        {"not_avi.avi", std::string(300, 'x')},
        {"cut.avi", avi(3, 24).substr(0, 120)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Empty bytes mean that no file is written, so the path leads nowhere.
        const std::string path = r.bytes.empty() ? (folder_ / r.name) : file(r.name, r.bytes);
        EXPECT_FALSE(open(path));
        EXPECT_EQ(ui::animation_frame_count(anim_), 0);
        EXPECT_EQ(ui::animation_frame(anim_), -1);
        // Playing must be refused too when nothing is loaded.
        EXPECT_FALSE(SendMessage(anim_, ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF)));
    }
}

TEST_F(Animation, PlaysTheFramesRepeatingOrAsOftenAsAsked) {
    ASSERT_TRUE(open(file("three.avi", avi(3, 24))));
    EXPECT_EQ(ui::animation_frame_count(anim_), 3);
    EXPECT_EQ(ui::animation_frame(anim_), 0);
    EXPECT_FALSE(SendMessage(anim_, ACM_ISPLAYING, 0, 0));

    ASSERT_TRUE(SendMessage(anim_, ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF)));
    EXPECT_TRUE(SendMessage(anim_, ACM_ISPLAYING, 0, 0));
    std::vector<int> seen;
    // Three frames repeat without end: from frame 0, seven steps give 1, 2, 0, 1, 2, 0, 1.
    for (int i = 0; i < 7; ++i) {
        tick();
        seen.push_back(ui::animation_frame(anim_));
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1, 2, 0, 1}));
    SendMessage(anim_, ACM_STOP, 0, 0);
    EXPECT_FALSE(SendMessage(anim_, ACM_ISPLAYING, 0, 0));

    // Twice over frames 1 to 2, then it stops on the last.
    ASSERT_TRUE(SendMessage(anim_, ACM_PLAY, 2, MAKELONG(1, 2)));
    seen.clear();
    for (int i = 0; i < 5; ++i) {
        tick();
        seen.push_back(ui::animation_frame(anim_));
    }
    // Play begins on frame 1. The first step reaches 2, the second starts the next round at 1, the
    // third reaches 2 again, and the last two steps change nothing.
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 2, 2, 2}));
    EXPECT_FALSE(SendMessage(anim_, ACM_ISPLAYING, 0, 0));

    // Closing empties it.
    EXPECT_TRUE(SendMessage(anim_, ACM_OPEN, 0, 0));
    EXPECT_EQ(ui::animation_frame_count(anim_), 0);
}

} // namespace
