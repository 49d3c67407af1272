#include "search_backup.h"
#include "test_support/cut_writer.h"
#include "test_support/temp_folder.h"

#include "test_support/backup_file.h"

#include "media/avi_file.h"
#include "g726/g726.h"
#include "watermark/file_watermark.h"
#include "xtime/zuXTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace backup_test;

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t gmt = 1700000000;
constexpr int plain_product = 150; // sends mu-law audio as it is stored

struct frame {
    int channel;
    BYTE kind;
    std::vector<BYTE> payload;
    BYTE resolution = 20;
    BYTE rate = 30;
    std::uint32_t after_ms = 0; // the frame's time after the first one's
};

_sZRV_FRAME_HEADER header_of(const frame& f) {
    _sZRV_FRAME_HEADER h{};
    h.channel = static_cast<BYTE>(f.channel);
    h.stream_type = 1;
    h.flags = 0x0D; // replaced by the first-sample flag in the file
    h.reserved0 = 0x33;
    h.payload_size = static_cast<DWORD>(f.payload.size());
    h.frame_kind = f.kind;
    const std::uint64_t ms = std::uint64_t{gmt} * 1000 + 200 + f.after_ms;
    h.count_5ms = static_cast<BYTE>(ms % 1000 / 5);
    h.resolution = f.resolution;
    h.rate = f.rate;
    h.gmt_time = static_cast<DWORD>(ms / 1000);
    h.reserved1 = 0xAABBCCDDu;
    h.sequence = 0x01020304u;
    return h;
}

std::vector<BYTE> payload(std::size_t n, BYTE seed) {
    std::vector<BYTE> p(n);
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = static_cast<BYTE>(seed + i * 3);
    }
    return p;
}

std::u16string wide(const std::string& s) {
    return {s.begin(), s.end()};
}

class SearchBackup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp.path().empty());
        writer = std::make_unique<dvrBackupWriter>();
        writer->setTimezone(13, 0);
    }
    void TearDown() override { writer.reset(); }
    // Selects `channel` with the file `name` in the test folder (or in `folder` when given).
    void select(int channel, const std::string& name, const std::string& folder = "") {
        _sZRV_BACKUP_CHANNEL& e = request.channel[channel];
        e.video_on = 1;
        std::string f = folder.empty() ? dir.string() : folder;
        std::memcpy(e.folder, f.data(), std::min(f.size(), sizeof e.folder));
        std::memcpy(e.file_name, name.data(), std::min(name.size(), sizeof e.file_name));
    }
    int feed(const frame& f, int product = plain_product) {
        return writer->writeFrame(f.payload.data(), f.payload.size(), product, header_of(f));
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) {
            out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    test_support::temp_folder temp{"search_backup"};
    const fs::path dir = temp.fs_path();
    _sZRV_SEARCHBACKUP request{};
    std::unique_ptr<dvrBackupWriter> writer;
};

std::string expected_text(int channel, int w, int h) {
    zuXTime t(static_cast<std::int32_t>(gmt), 13, 0);
    char text[128];
    std::snprintf(text, sizeof text, "CH%d, %dx%d, %04d-%02d-%02d %02d:%02d:%02d", channel, w, h, t.getYear(),
                  t.getMonth(), t.getDay(), t.getHour(), t.getMinute(), t.getSecond());
    return text;
}

// Checks a 64-byte stream header at `at` ("strh" and its size included).
void expect_strh(const bytes& f, std::size_t at, const char* type, std::uint32_t handler, std::uint32_t scale,
                 std::uint32_t rate, std::uint32_t length, std::uint32_t buffer, std::uint32_t sample_size,
                 std::uint32_t w, std::uint32_t h) {
    SCOPED_TRACE(type);
    EXPECT_EQ(id(f, at), "strh");
    EXPECT_EQ(u32(f, at + 4), 64u);
    std::size_t b = at + 8;
    EXPECT_EQ(id(f, b), type);
    EXPECT_EQ(u32(f, b + 4), handler);
    for (std::size_t z : {8u, 12u, 16u, 28u, 48u, 52u}) {
        EXPECT_EQ(u32(f, b + z), 0u) << z;
    }
    EXPECT_EQ(u32(f, b + 20), scale);
    EXPECT_EQ(u32(f, b + 24), rate);
    EXPECT_EQ(u32(f, b + 32), length);
    EXPECT_EQ(u32(f, b + 36), buffer);
    EXPECT_EQ(u32(f, b + 40), 10000u);
    EXPECT_EQ(u32(f, b + 44), sample_size);
    EXPECT_EQ(u32(f, b + 56), w);
    EXPECT_EQ(u32(f, b + 60), h);
}

} // namespace

// One channel through every kind of frame; another selected channel never sees a key frame.
TEST_F(SearchBackup, WritesTheGoldenLayoutFieldByField) {
    select(0, "ch1.avi");
    select(2, "ch3.avi");
    writer->applyRequest(request);

    const auto key = payload(100, 1), inter = payload(50, 2), audio = payload(30, 3);
    EXPECT_EQ(feed({0, 0, payload(20, 9)}), 1) << "inter frame before the first key frame";
    EXPECT_EQ(feed({0, 10, payload(10, 9)}), 1) << "audio before the first key frame";
    EXPECT_EQ(feed({0, 1, key}), 0);
    EXPECT_EQ(feed({0, 0, inter}), 0);
    EXPECT_EQ(feed({0, 10, audio}), 0);
    EXPECT_EQ(feed({0, 2, {}}), 0);
    EXPECT_EQ(feed({0, 9, payload(4, 5)}), 0); // taken, nothing written
    EXPECT_EQ(feed({2, 0, inter}), 1);
    EXPECT_EQ(feed({5, 1, key}), 1); // not selected
    EXPECT_EQ(feed({16, 1, key}), 1);
    writer->finish();

    EXPECT_EQ(files(), std::vector<std::string>{"ch1.avi"}); // no side index left, no file for channel 3
    bytes f = read_file(path("ch1.avi"));
    ASSERT_EQ(f.size(), 3072u + 64u);

    // Header region.
    EXPECT_EQ(id(f, 0), "RIFF");
    EXPECT_EQ(u32(f, 4), 4088u); // 2998 + 8 rounded up to 2048, minus 8
    EXPECT_EQ(id(f, 8), "AVI ");
    EXPECT_EQ(id(f, 12), "LIST");
    EXPECT_EQ(u32(f, 16), 414u);
    EXPECT_EQ(id(f, 20), "hdrl");
    EXPECT_EQ(id(f, 24), "avih");
    EXPECT_EQ(u32(f, 28), 56u);
    const std::uint32_t avih[14] = {40000, 262144, 0, 0x910, 8, 0, 3, 0, 704, 576, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(u32(f, 32 + 4 * i), avih[i]) << "avih word " << i;
    }
    EXPECT_EQ(id(f, 88), "LIST");
    EXPECT_EQ(u32(f, 92), 132u);
    EXPECT_EQ(id(f, 96), "strl");
    expect_strh(f, 100, "vids", 0, 100, 2500, 3, 163224, 0, 704, 576);
    EXPECT_EQ(id(f, 172), "strf");
    EXPECT_EQ(u32(f, 176), 48u);
    EXPECT_EQ(u32(f, 180), 48u);
    EXPECT_EQ(u32(f, 184), 704u);
    EXPECT_EQ(u32(f, 188), 576u);
    EXPECT_EQ(u16(f, 192), 1u);
    EXPECT_EQ(u16(f, 194), 12u);
    EXPECT_EQ(id(f, 196), "IMM5");
    EXPECT_EQ(u32(f, 200), 704u * 576u * 2u);
    for (std::size_t z = 204; z < 220; z += 4) {
        EXPECT_EQ(u32(f, z), 0u) << z;
    }
    EXPECT_EQ(u32(f, 220), 13u); // zone index when the file was opened
    EXPECT_EQ(u32(f, 224), 0u);  // DST flag
    EXPECT_EQ(id(f, 228), "LIST");
    EXPECT_EQ(u32(f, 232), 102u);
    EXPECT_EQ(id(f, 236), "strl");
    expect_strh(f, 240, "auds", 0, 1, 8000, 30, 8000, 1, 0, 0);
    EXPECT_EQ(id(f, 312), "strf");
    EXPECT_EQ(u32(f, 316), 18u);
    EXPECT_EQ(u16(f, 320), 7u);
    EXPECT_EQ(u16(f, 322), 1u);
    EXPECT_EQ(u32(f, 324), 8000u);
    EXPECT_EQ(u32(f, 328), 8000u);
    EXPECT_EQ(u16(f, 332), 1u);
    EXPECT_EQ(u16(f, 334), 8u);
    EXPECT_EQ(u16(f, 336), 0u);
    EXPECT_EQ(id(f, 338), "LIST");
    EXPECT_EQ(u32(f, 342), 88u);
    EXPECT_EQ(id(f, 346), "strl");
    expect_strh(f, 350, "txts", 0x57415244u /* "DRAW" */, 100, 2500, 4, 512, 0, 0, 0);
    EXPECT_EQ(id(f, 422), "strf");
    EXPECT_EQ(u32(f, 426), 4u);
    EXPECT_EQ(u32(f, 430), 4u);
    EXPECT_EQ(id(f, 434), "JUNK");
    EXPECT_EQ(u32(f, 438), 1594u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[442])), "DVR system AVI builder on DSP.");
    for (std::size_t i = 442 + 31; i < 2036; ++i) {
        ASSERT_EQ(f[i], 0) << i;
    }
    EXPECT_EQ(id(f, 2036), "LIST");
    EXPECT_EQ(u32(f, 2040), 4u + 8u * 8u + 750u);
    EXPECT_EQ(id(f, 2044), "movi");

    // Chunks with their rounded sizes, in the order written, and the index that lists them.
    std::size_t idx1_at = 0;
    auto chunks = movi_chunks(f, idx1_at);
    struct want {
        const char* id;
        std::uint32_t size, flags;
    };
    const want wanted[] = {{"00db", 128, 0x10}, {"02dc", 512, 0x10}, {"00dc", 80, 0}, {"02dc", 0, 0},
                           {"01wb", 30, 0x10},  {"02dc", 0, 0},      {"00dc", 0, 0},  {"02dc", 0, 0}};
    ASSERT_EQ(chunks.size(), std::size(wanted));
    auto index = index_entries(f, idx1_at);
    EXPECT_EQ(id(f, idx1_at), "idx1");
    ASSERT_EQ(u32(f, idx1_at + 4), 16u * 8u);
    ASSERT_EQ(index.size(), std::size(wanted));
    std::uint32_t offset = 4;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chunks[i].id, wanted[i].id);
        EXPECT_EQ(chunks[i].size, wanted[i].size);
        EXPECT_EQ(index[i].id, wanted[i].id);
        EXPECT_EQ(index[i].flags, wanted[i].flags);
        EXPECT_EQ(index[i].offset, offset);
        EXPECT_EQ(index[i].size, wanted[i].size);
        EXPECT_EQ(chunks[i].data - 8, 2044 + offset); // counted from "movi"
        offset += 8 + wanted[i].size;
    }

    // Video samples: the received header with the first-sample flag, the payload, zero fill.
    auto expect_video = [&](const chunk& c, const std::vector<BYTE>& p, BYTE flag, BYTE kind) {
        _sZRV_FRAME_HEADER h = header_of({0, kind, p});
        h.flags = flag;
        EXPECT_EQ(0, std::memcmp(&f[c.data], &h, 24));
        EXPECT_EQ(0, std::memcmp(&f[c.data + 24], p.data(), p.size()));
        for (std::size_t i = 24 + p.size(); i < c.size; ++i) {
            EXPECT_EQ(f[c.data + i], 0);
        }
    };
    expect_video(chunks[0], key, 2, 1);
    expect_video(chunks[2], inter, 0, 0);
    EXPECT_EQ(0, std::memcmp(&f[chunks[4].data], audio.data(), audio.size()));
    std::string text(reinterpret_cast<const char*>(&f[chunks[1].data]));
    EXPECT_EQ(text, expected_text(1, 704, 576));
    for (std::size_t i = text.size(); i < 512; ++i) {
        ASSERT_EQ(f[chunks[1].data + i], 0);
    }

    // Closing padding to a multiple of 512, then the trailer.
    std::size_t junk = idx1_at + 8 + 16 * 8;
    EXPECT_EQ(junk, 2998u);
    EXPECT_EQ(id(f, junk), "JUNK");
    EXPECT_EQ(u32(f, junk + 4), 66u);
    for (std::size_t i = junk + 8; i < 3072; ++i) {
        EXPECT_EQ(f[i], 0);
    }
    for (std::size_t i = 0; i < 64; ++i) {
        if (i < 16 || i >= 32) {
            EXPECT_EQ(f[3072 + i], 0) << i;
        }
    }
    EXPECT_TRUE(player_check(f));
    f[3000] ^= 1; // any altered byte is found
    EXPECT_FALSE(player_check(f));
}

TEST_F(SearchBackup, ReadsBackThroughTheAviFunctions) {
    select(3, "read.avi");
    writer->applyRequest(request);
    const auto audio = payload(30, 7);
    ASSERT_EQ(feed({3, 1, payload(100, 1)}), 0);
    ASSERT_EQ(feed({3, 10, audio}), 0);
    ASSERT_EQ(feed({3, 0, payload(60, 2)}), 0);
    ASSERT_EQ(feed({3, 1, payload(40, 3)}), 0);
    writer->finish();

    AVIFileInit();
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpenW(&file, wide(path("read.avi")).c_str(), OF_READ, nullptr), AVIERR_OK);
    AVIFILEINFOW info{};
    ASSERT_EQ(AVIFileInfoW(file, &info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.dwStreams, 3u);
    EXPECT_EQ(info.dwWidth, 704u);
    EXPECT_EQ(info.dwHeight, 576u);
    PAVISTREAM video = nullptr, sound = nullptr;
    ASSERT_EQ(AVIFileGetStream(file, &video, streamtypeVIDEO, 0), AVIERR_OK);
    ASSERT_EQ(AVIFileGetStream(file, &sound, streamtypeAUDIO, 0), AVIERR_OK);
    EXPECT_EQ(AVIStreamLength(video), 3);
    EXPECT_EQ(AVIStreamLength(sound), 30);
    BYTE fmt[48] = {};
    LONG fmt_size = sizeof fmt;
    ASSERT_EQ(AVIStreamReadFormat(video, 0, fmt, &fmt_size), AVIERR_OK);
    EXPECT_EQ(fmt_size, 48);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fmt + 16), 4), "IMM5");

    std::vector<BYTE> buf(4096);
    const BYTE flags[] = {2, 0, 0};
    const LONG sizes[] = {128, 88, 64};
    for (LONG s = 0; s < 3; ++s) {
        LONG got = 0, samples = 0;
        ASSERT_EQ(AVIStreamRead(video, s, 1, buf.data(), static_cast<LONG>(buf.size()), &got, &samples),
                  AVIERR_OK);
        EXPECT_EQ(got, sizes[s]) << s;
        EXPECT_EQ(buf[2], flags[s]) << s;
    }
    EXPECT_EQ(AVIStreamFindSample(video, 1, FIND_PREV | FIND_KEY), 0);
    EXPECT_EQ(AVIStreamFindSample(video, 1, FIND_NEXT | FIND_KEY), 2);
    LONG got = 0, samples = 0;
    ASSERT_EQ(AVIStreamRead(sound, 0, 30, buf.data(), static_cast<LONG>(buf.size()), &got, &samples),
              AVIERR_OK);
    ASSERT_EQ(got, 30);
    EXPECT_EQ(0, std::memcmp(buf.data(), audio.data(), 30));
    AVIStreamRelease(video);
    AVIStreamRelease(sound);
    AVIFileRelease(file);
    AVIFileExit();
}

TEST_F(SearchBackup, FfprobeSeesTheThreeStreams) {
    select(0, "probe.avi");
    writer->applyRequest(request);
    ASSERT_EQ(feed({0, 1, payload(100, 1)}), 0);
    ASSERT_EQ(feed({0, 10, payload(32, 2)}), 0);
    ASSERT_EQ(feed({0, 0, payload(60, 2)}), 0);
    writer->finish();
    std::string cmd =
        "ffprobe -v error -show_entries stream=codec_type,codec_tag_string,codec_name -of csv=p=0 '" +
        path("probe.avi") + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    ASSERT_NE(p, nullptr);
    std::string out;
    char line[256];
    while (std::fgets(line, sizeof line, p.get()) != nullptr) {
        out += line;
    }
    EXPECT_NE(out.find("video,IMM5"), std::string::npos) << out;
    EXPECT_NE(out.find("pcm_mulaw,audio"), std::string::npos) << out;
    EXPECT_NE(out.find("subtitle"), std::string::npos) << out; // the text stream
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
}

TEST_F(SearchBackup, PictureSizeAndRateFollowTheResolutionCode) {
    struct row {
        BYTE code;
        std::uint32_t w, h;
        int shown_w, shown_h;
        std::uint32_t rate, period;
    };
    const row rows[] = {{1, 704, 480, 352, 240, 2997, 33367},
                        {20, 704, 576, 704, 576, 2500, 40000},
                        {133, 640, 480, 640, 240, 2977, 33591},
                        {148, 704, 576, 704, 576, 2500, 40000},
                        {147, 1920, 1080, 1920, 1080, 2977, 33591},
                        // unknown: no size, no rate, and the text keeps the slot's last shown size
                        {99, 0, 0, 1920, 1080, 0, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.code));
        std::string name = "res" + std::to_string(r.code) + ".avi";
        request = {};
        select(1, name);
        writer->applyRequest(request);
        ASSERT_EQ(feed({1, 1, payload(8, 1), r.code, 30}), 0);
        writer->finish();
        bytes f = read_file(path(name));
        ASSERT_GT(f.size(), 2048u);
        EXPECT_EQ(u32(f, 32), r.period);
        EXPECT_EQ(u32(f, 64), r.w);
        EXPECT_EQ(u32(f, 68), r.h);
        EXPECT_EQ(u32(f, 132), r.rate);
        EXPECT_EQ(u32(f, 184), r.w);
        EXPECT_EQ(u32(f, 200), r.w * r.h * 2);
        std::size_t idx1_at = 0;
        auto chunks = movi_chunks(f, idx1_at);
        ASSERT_GE(chunks.size(), 2u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[chunks[1].data])),
                  expected_text(2, r.shown_w, r.shown_h));
        EXPECT_TRUE(player_check(f));
    }
}

// The empty pairs that keep a file at its pictures' times come before each picture: as many as the time
// since the first picture takes at the file's rate (here 25 a second), whatever rate code the frame
// headers carry, less what was written since. A recorder's empty frame is a sample of that time.
TEST_F(SearchBackup, EmptyPairsBeforeEachPictureKeepItAtItsTime) {
    select(0, "pad.avi");
    writer->applyRequest(request);
    ASSERT_EQ(feed({0, 1, payload(16, 1), 20, 1}), 0);
    ASSERT_EQ(feed({0, 0, payload(16, 2), 20, 30, 1000}), 0);
    ASSERT_EQ(feed({0, 2, {}, 20, 30, 1000}), 0);
    ASSERT_EQ(feed({0, 0, payload(16, 3), 20, 2, 2000}), 0);
    ASSERT_EQ(feed({0, 0, payload(16, 4), 20, 1, 2040}), 0);
    writer->finish();
    bytes f = read_file(path("pad.avi"));
    std::size_t idx1_at = 0;
    std::string video; // K a key picture, P another, e an empty sample; each followed by its text sample
    const auto chunks = movi_chunks(f, idx1_at);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].id == "02dc")
            continue;
        video += chunks[i].size == 0 ? 'e' : chunks[i].id == "00db" ? 'K' : 'P';
        ASSERT_LT(i + 1, chunks.size());
        EXPECT_EQ(chunks[i + 1].id, "02dc") << i;
    }
    EXPECT_EQ(video, "K" + std::string(24, 'e') + "Pe" + std::string(23, 'e') + "PP");
    const backup_test::video_timing timing = backup_test::timing_of(f);
    EXPECT_EQ(timing.header_frames, 52u); // 2.04 s at 25 a second, and the last picture's own sample
    EXPECT_EQ(u32(f, 48), 104u);          // total frames: the video and text samples
    EXPECT_EQ(timing.empty_after, (std::vector<std::uint32_t>{24, 24, 0, 0}));
    EXPECT_TRUE(player_check(f));
}

TEST_F(SearchBackup, G726ProductsStoreDecodedMuLaw) {
    select(0, "g726.avi");
    select(1, "plain.avi");
    writer->applyRequest(request);
    const auto code = payload(30, 11);
    ASSERT_EQ(writer->writeFrame(payload(100, 1).data(), 100, 162, header_of({0, 1, payload(100, 1)})), 0);
    ASSERT_EQ(writer->writeFrame(code.data(), code.size(), 162, header_of({0, 10, code})), 0);
    ASSERT_EQ(feed({1, 1, payload(100, 1)}), 0);
    ASSERT_EQ(feed({1, 10, code}), 0);
    writer->finish();

    g726::decoder reference;
    std::vector<BYTE> mulaw(g726::decoder::max_samples(code.size()));
    ASSERT_EQ(reference.decode(code.data(), code.size(), mulaw.data()), 80u);
    bytes g = read_file(path("g726.avi"));
    std::size_t idx1_at = 0;
    auto chunks = movi_chunks(g, idx1_at);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[2].id, "01wb");
    ASSERT_EQ(chunks[2].size, 80u);
    EXPECT_EQ(0, std::memcmp(&g[chunks[2].data], mulaw.data(), 80));
    EXPECT_EQ(u32(g, 280), 80u); // audio length in samples

    bytes p = read_file(path("plain.avi"));
    chunks = movi_chunks(p, idx1_at);
    ASSERT_EQ(chunks.size(), 4u);
    ASSERT_EQ(chunks[2].size, 30u);
    EXPECT_EQ(0, std::memcmp(&p[chunks[2].data], code.data(), 30));
}

TEST_F(SearchBackup, UnsafeOrUnfitEntriesAndFramesAreSkipped) {
    // A folder of 250 characters is fine alone; with the name the joined path is too long.
    const std::string long_name(250 - dir.string().size() - 1, 'd');
    const std::string long_folder = (dir / long_name).string();
    fs::create_directories(long_folder);
    struct row {
        std::string folder, name;
    };
    const row rows[] = {{"", "../up.avi"}, {"", "sub/x.avi"}, {"", "sub\\x.avi"},
                        {"", "x..avi"},    {"", ""},          {long_folder, std::string(30, 'n')}};
    int channel = 0;
    for (const row& r : rows) {
        select(channel++, r.name, r.folder);
    }
    writer->applyRequest(request);
    for (int c = 0; c < channel; ++c) {
        EXPECT_EQ(feed({c, 1, payload(10, 1)}), 1) << c;
        EXPECT_EQ(writer->filePath(c), "") << c;
    }
    // An unterminated folder field is not read past its end.
    request = {};
    request.channel[0].video_on = 1;
    std::memset(request.channel[0].folder, 'a', sizeof request.channel[0].folder);
    std::memcpy(request.channel[0].file_name, "x.avi", 5);
    writer->applyRequest(request);
    EXPECT_EQ(feed({0, 1, payload(10, 1)}), 1);

    // Frames that do not fit or disagree with their size word.
    request = {};
    select(0, "ok.avi");
    writer->applyRequest(request);
    frame big{0, 1, payload(dvrBackupWriter::sample_buffer_size - 23, 1)};
    EXPECT_EQ(feed(big), 1);
    frame fits{0, 1, payload(dvrBackupWriter::sample_buffer_size - 24, 1)};
    frame lying{0, 1, payload(10, 1)};
    _sZRV_FRAME_HEADER h = header_of(lying);
    h.payload_size = 11;
    EXPECT_EQ(writer->writeFrame(lying.payload.data(), lying.payload.size(), plain_product, h), 1);
    EXPECT_EQ(feed(fits), 0);
    writer->finish();
    EXPECT_EQ(files(), (std::vector<std::string>{long_name, "ok.avi"}));
    bytes f = read_file(path("ok.avi"));
    EXPECT_TRUE(player_check(f));
    EXPECT_FALSE(fs::exists(dir.parent_path() / "up.avi"));
}

TEST_F(SearchBackup, FolderWithTrailingSeparatorNamesTheSameFile) {
    select(0, "slash.avi", dir.string() + "/");
    writer->applyRequest(request);
    EXPECT_EQ(writer->filePath(0), dir.string() + "//slash.avi");
    ASSERT_EQ(feed({0, 1, payload(10, 1)}), 0);
    writer->finish();
    EXPECT_TRUE(player_check(read_file(path("slash.avi"))));
}

// A stop part-way closes and signs what was written; later frames are ignored. A new request
// while a file is open completes that file first.
TEST_F(SearchBackup, FinishPartWayAndNewRequestsLeaveWholeSignedFiles) {
    select(0, "first.avi");
    writer->applyRequest(request);
    ASSERT_EQ(feed({0, 1, payload(10, 1)}), 0);
    writer->finish();
    EXPECT_EQ(feed({0, 0, payload(10, 1)}), 1);
    EXPECT_EQ(feed({0, 1, payload(10, 1)}), 1);
    bytes first = read_file(path("first.avi"));
    EXPECT_EQ(first.size() % 512, 64u);
    EXPECT_TRUE(player_check(first));

    select(0, "second.avi");
    writer->applyRequest(request);
    ASSERT_EQ(feed({0, 1, payload(10, 1)}), 0);
    request = {};
    select(0, "third.avi");
    writer->applyRequest(request); // second.avi is completed here
    ASSERT_EQ(feed({0, 1, payload(10, 1)}), 0);
    writer->finish();
    // A session that goes mid-backup completes its file too.
    request = {};
    select(0, "fourth.avi");
    writer->applyRequest(request);
    ASSERT_EQ(feed({0, 1, payload(10, 1)}), 0);
    writer.reset();
    // Each file says whether it holds its whole span: one that a new request or the session's end
    // cut short, whose end never came, says it ended early.
    const struct {
        const char* name;
        avi_backup::file_state state;
    } files[] = {{"second.avi", avi_backup::file_state::ended_early},
                 {"third.avi", avi_backup::file_state::complete},
                 {"fourth.avi", avi_backup::file_state::ended_early}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        bytes f = read_file(path(file.name));
        EXPECT_EQ(f.size() % 512, 64u);
        EXPECT_TRUE(player_check(f));
        EXPECT_EQ(avi_backup::read_state(path(file.name).c_str()), file.state);
    }
    EXPECT_EQ(read_file(path("first.avi")), first);
}

// Writes that the file system refuses (here a file size limit) end the file: what fits is kept whole
// and signed, its header saying it ended early; a file with no room for a picture stays unsigned and
// never says it is whole.
TEST_F(SearchBackup, ShortWritesAreFailuresNeverSignedFiles) {
    for (rlim_t limit : {rlim_t{1000}, rlim_t{2048 + 300}, rlim_t{8192}}) {
        SCOPED_TRACE(limit);
        std::string name = "full" + std::to_string(limit) + ".avi";
        request = {};
        select(0, name);
        writer->applyRequest(request);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        feed({0, 1, payload(3000, 1)});
        for (int i = 0; i < 4; ++i) {
            feed({0, 0, payload(2000, 2)});
        }
        writer->finish();
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
        bytes f = read_file(path(name));
        EXPECT_LE(f.size(), limit);
        const avi_backup::file_state state = avi_backup::read_state(path(name).c_str());
        if (limit < 8192) {
            EXPECT_FALSE(player_check(f));
            EXPECT_NE(state, avi_backup::file_state::complete);
            EXPECT_NE(state, avi_backup::file_state::ended_early);
        } else {
            // The key frame fits, the frames after it did not.
            EXPECT_EQ(state, avi_backup::file_state::ended_early);
            EXPECT_TRUE(player_check(f)) << "said to have ended early, but not signed";
        }
    }
}

// A backup's end cut off at every step of its files' completion, for real: the process killed just
// before each change it makes to them (index, padding, header, signed trailer, syncs), one run per
// step, for an end the recorder sent and for a stop. Every file is then either whole and signed, or
// still marked as being written; never marked whole without its signature, which the player calls
// changed after it was written.
TEST_F(SearchBackup, AnEndCutAtAnyStepLeavesNoFileThePlayerCallsChanged) {
    for (const bool stopped : {false, true}) {
        for (std::size_t step = 1;; ++step) {
            SCOPED_TRACE(std::string(stopped ? "stopped" : "ended by the recorder") +
                         ", killed before change " + std::to_string(step));
            for (const std::string& name : files())
                fs::remove(dir / name);
            request = {};
            select(0, "cut0.avi");
            select(1, "cut1.avi");
            const test_support::cut_writer cut =
                test_support::cut_before_change(step, [&](const std::function<void()>& begin) {
                    writer->applyRequest(request);
                    for (int c : {0, 1}) {
                        feed({c, 1, payload(3000, 1)});
                        for (int i = 0; i < 3; ++i)
                            feed({c, 0, payload(1500, 2)});
                        feed({c, 10, payload(400, 3)});
                    }
                    begin();
                    if (stopped)
                        writer->finish(true);
                    else
                        writer->backupEnded(nullptr, 1000);
                });
            ASSERT_EQ(cut.failure, "");
            for (const char* name : {"cut0.avi", "cut1.avi"}) {
                SCOPED_TRACE(name);
                const avi_backup::file_state state = avi_backup::read_state(path(name).c_str());
                if (state == avi_backup::file_state::writing || state == avi_backup::file_state::not_backup)
                    continue; // unfinished: nothing vouches for it, and it says so
                EXPECT_TRUE(player_check(read_file(path(name))))
                    << "marked " << static_cast<int>(state) << " but not signed";
                if (!cut.cut) {
                    EXPECT_EQ(state, stopped ? avi_backup::file_state::ended_early
                                             : avi_backup::file_state::complete);
                }
            }
            if (!cut.cut)
                break;
            ASSERT_LT(step, 500u) << "the end never finished";
        }
    }
}

TEST_F(SearchBackup, EndOfBackupIsReportedAndFinishes) {
    select(0, "end.avi");
    writer->applyRequest(request);
    ASSERT_EQ(feed({0, 1, payload(10, 1)}), 0);
    writer->backupEnded(nullptr, 1000);
    EXPECT_TRUE(player_check(read_file(path("end.avi"))));
    EXPECT_EQ(feed({0, 1, payload(10, 1)}), 1);
}

// The viewer's appender signs a closed file exactly as the backup writer does.
TEST_F(SearchBackup, WatermarkAppenderGivesTheSameTrailer) {
    select(0, "signed.avi");
    writer->applyRequest(request);
    ASSERT_EQ(feed({0, 1, payload(700, 1)}), 0);
    ASSERT_EQ(feed({0, 10, payload(30, 2)}), 0);
    writer->finish();
    bytes signed_file = read_file(path("signed.avi"));
    ASSERT_EQ(signed_file.size() % 512, 64u);
    std::string copy = path("appended.avi");
    fs::copy_file(path("signed.avi"), copy);
    fs::resize_file(copy, signed_file.size() - 64);
    file_watermark appender;
    ASSERT_TRUE(appender.append(copy.c_str()));
    EXPECT_EQ(read_file(copy), signed_file);
}
