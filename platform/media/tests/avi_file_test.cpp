/*
 * Tests the AVI reader against files made by ffmpeg, which must be installed together with
 * ffprobe. The FfmpegFile tests open files on disk and compare streams, packets, key frames and
 * times with what ffprobe reports. The DamagedFile tests make one file per suite, change or cut
 * copies of its bytes in memory and open those through media::open_avi_source. There examine walks
 * all the streams it can get and reports how opening and reading went. Expected counts follow from
 * the fixture: 3 seconds at 10 frames and 8000 audio samples per second.
 */
#include "avi_test_util.h"
#include "media/avi_file.h"
#include "riff/avi_riff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

namespace {

using avi_test::run;
using avi_test::temp_dir;
using avi_test::wide;

struct probe_stream {
    std::string type; // "video" or "audio"
    std::string tag;
    // Seconds per pts unit as a fraction: with 1/10, pts 5 lies at 0.5 s.
    int tb_num = 0, tb_den = 1;
};

struct probe_packet {
    int stream;
    // Counted in units of the stream's time base, which the tests use as the sample number: a
    // frame for video, a mu-law byte for audio.
    long long pts;
    long long size;
    bool key;
};

struct probe {
    std::vector<probe_stream> streams;
    std::vector<probe_packet> packets;
};

// Empty fields between separators are kept, but one at the end is lost: "a,,b" gives three fields
// and "a," gives one.
std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    std::string f;
    while (std::getline(ss, f, sep))
        out.push_back(f);
    return out;
}

// Runs ffprobe once for the streams and once for the packets, and takes the fields by their
// position in each line. A number that cannot be parsed, such as a missing pts, makes stoi or
// stoll throw.
bool run_ffprobe(const std::string& path, probe& out) {
    std::string text;
    if (!run("ffprobe -v error -show_entries stream=codec_type,codec_tag_string,time_base -of csv=p=0 '" +
                 path + "'",
             &text))
        return false;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        auto f = split(line, ',');
        // Blank or short lines are passed over, so the indexes below stay in range.
        if (f.size() < 3)
            continue;
        probe_stream s;
        s.type = f[0];
        s.tag = f[1];
        auto tb = split(f[2], '/');
        s.tb_num = std::stoi(tb[0]);
        s.tb_den = std::stoi(tb[1]);
        out.streams.push_back(s);
    }
    text.clear();
    if (!run("ffprobe -v error -show_entries packet=stream_index,pts,size,flags -of csv=p=0 '" + path + "'",
             &text))
        return false;
    std::stringstream plines(text);
    while (std::getline(plines, line)) {
        auto f = split(line, ',');
        if (f.size() < 4)
            continue;
        // The flags field begins with K for a key frame.
        out.packets.push_back({std::stoi(f[0]), std::stoll(f[1]), std::stoll(f[2]), f[3][0] == 'K'});
    }
    return true;
}

struct fixture_kind {
    const char* name;
    const char* video_args; // encoder options
    const char* tag;        // FourCC the file must carry
    bool audio;
};

// ffmpeg refuses to write a FourCC that it knows for another codec, so such a tag is put in
// place afterwards over the one ffmpeg wrote.
void retag(const std::string& path, const char* from, const char* to) {
    auto bytes = avi_test::read_file(path);
    // Only the first 4096 bytes are searched, to stay near the headers. The loop does not stop at
    // the first match, since the tag stands both in the stream header's handler and in the bitmap
    // format's compression field.
    for (std::size_t i = 0; i + 4 <= std::min<std::size_t>(bytes.size(), 4096); ++i)
        if (std::memcmp(&bytes[i], from, 4) == 0)
            std::memcpy(&bytes[i], to, 4);
    avi_test::write_file(path, bytes);
}

// Makes a file of 30 frames of 64x48 and, if asked, 24000 one-byte mu-law samples. Returns an
// empty path when ffmpeg fails.
std::string make_fixture(const temp_dir& dir, const fixture_kind& k) {
    std::string path = dir.file(std::string(k.name) + ".avi");
    std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=10:duration=3 ";
    if (k.audio)
        cmd += "-f lavfi -i sine=frequency=440:sample_rate=8000:duration=3 -c:a pcm_mulaw -ar 8000 -ac 1 ";
    cmd += std::string(k.video_args) + " -strict unofficial '" + path + "'";
    if (!run(cmd))
        return "";
    return path;
}

class FfmpegFile : public testing::TestWithParam<fixture_kind> {
protected:
    void SetUp() override {
        path = make_fixture(dir, GetParam());
        ASSERT_FALSE(path.empty()) << "ffmpeg failed";
        // Has to come before ffprobe and the open, so that both see the final tag. The other
        // fixtures get IMM6 from ffmpeg directly.
        if (std::strcmp(GetParam().tag, "IMM4") == 0)
            retag(path, "MJPG", "IMM4");
        ASSERT_TRUE(run_ffprobe(path, pr));
        ASSERT_EQ(AVIFileOpenW(&file, wide(path).c_str(), OF_READ, nullptr), AVIERR_OK);
    }
    void TearDown() override {
        // gtest calls TearDown even after a fatal failure in SetUp, when the file may never have
        // been opened.
        if (file != nullptr) {
            EXPECT_EQ(AVIFileRelease(file), 0u);
        }
    }
    temp_dir dir;
    std::string path;
    probe pr;
    PAVIFILE file = nullptr;
};

TEST_P(FfmpegFile, StreamsAgreeWithFfprobe) {
    AVIFILEINFOW fi{};
    ASSERT_EQ(AVIFileInfoW(file, &fi, sizeof fi), AVIERR_OK);
    // Fatal, because the loop below uses the same index for both lists of streams.
    ASSERT_EQ(fi.dwStreams, pr.streams.size());
    EXPECT_EQ(fi.dwWidth, 64u);
    EXPECT_EQ(fi.dwHeight, 48u);

    for (std::size_t n = 0; n < pr.streams.size(); ++n) {
        SCOPED_TRACE("stream " + std::to_string(n));
        PAVISTREAM s = nullptr;
        // Type 0 matches any stream, so n counts video and audio together, as ffprobe's index
        // does.
        ASSERT_EQ(AVIFileGetStream(file, &s, 0, static_cast<LONG>(n)), AVIERR_OK);
        AVISTREAMINFOW si{};
        ASSERT_EQ(AVIStreamInfoW(s, &si, sizeof si), AVIERR_OK);
        const probe_stream& ps = pr.streams[n];
        std::vector<probe_packet> packets;
        // ffprobe lists the packets of all streams interleaved; the ones of this stream keep their
        // order.
        for (const probe_packet& p : pr.packets)
            if (p.stream == static_cast<int>(n))
                packets.push_back(p);
        ASSERT_FALSE(packets.empty());
        // The stream's time base is ffprobe's.
        EXPECT_EQ(static_cast<long long>(si.dwScale) * ps.tb_den,
                  static_cast<long long>(si.dwRate) * ps.tb_num);

        if (ps.type == "video") {
            EXPECT_EQ(si.fccType, streamtypeVIDEO);
            EXPECT_EQ(si.fccHandler,
                      mmioFOURCC(GetParam().tag[0], GetParam().tag[1], GetParam().tag[2], GetParam().tag[3]));
            // Each video packet is one sample.
            EXPECT_EQ(AVIStreamLength(s), static_cast<LONG>(packets.size()));
            BYTE fmt[64];
            LONG fmt_size = sizeof fmt;
            ASSERT_EQ(AVIStreamReadFormat(s, 0, fmt, &fmt_size), AVIERR_OK);
            // The size goes in as the room available and comes back as the size of the format,
            // here a BITMAPINFOHEADER of 40 bytes with biCompression at offset 16.
            EXPECT_EQ(fmt_size, 40);
            EXPECT_EQ(std::memcmp(fmt + 16, GetParam().tag, 4), 0);

            std::vector<BYTE> buf(1 << 16);
            for (const probe_packet& p : packets) {
                LONG sample = static_cast<LONG>(p.pts);
                LONG bytes = -1, got = -1;
                ASSERT_EQ(
                    AVIStreamRead(s, sample, 1, buf.data(), static_cast<LONG>(buf.size()), &bytes, &got),
                    AVIERR_OK);
                EXPECT_EQ(bytes, p.size);
                EXPECT_EQ(got, 1);
                // A search in either direction stops at its starting sample only if that is a key
                // frame, so comparing the result with sample tests the key flag.
                EXPECT_EQ(AVIStreamFindSample(s, sample, FIND_PREV | FIND_KEY) == sample, p.key) << sample;
                EXPECT_EQ(AVIStreamFindSample(s, sample, FIND_NEXT | FIND_KEY) == sample, p.key) << sample;
                // Exact start of the frame in milliseconds: pts 29 at 1/10 gives 2900.
                double ms = 1000.0 * static_cast<double>(p.pts) * ps.tb_num / ps.tb_den;
                LONG t = AVIStreamSampleToTime(s, sample);
                // The time must be the exact one rounded up to a whole millisecond; 1e-6 allows
                // for floating-point error. Rounding down could name a moment before the frame
                // starts, and the way back would then find the previous frame.
                EXPECT_GE(t, ms - 1e-6);
                EXPECT_LT(t, ms + 1);
                EXPECT_EQ(AVIStreamTimeToSample(s, t), sample);
            }
            // A too small buffer fails the read and names the size wanted.
            LONG bytes = 0;
            EXPECT_EQ(AVIStreamRead(s, 0, 1, buf.data(), 10, &bytes, nullptr), AVIERR_BUFFERTOOSMALL);
            // At the end of the stream the missing data is reported, not the small buffer.
            EXPECT_EQ(AVIStreamRead(s, AVIStreamLength(s), 1, buf.data(), 10, &bytes, nullptr),
                      AVIERR_NODATA);
        } else {
            EXPECT_EQ(si.fccType, streamtypeAUDIO);
            // With one byte per sample, byte counts and sample counts are the same number, which
            // the sums below rely on.
            EXPECT_EQ(si.dwSampleSize, 1u);
            long long total = 0;
            for (const probe_packet& p : packets) {
                EXPECT_EQ(p.pts, total); // each chunk starts where the previous ended
                // There are 8 samples per millisecond and times round up: sample 1001 is at
                // 125.125 ms and gives 126.
                EXPECT_EQ(AVIStreamSampleToTime(s, static_cast<LONG>(p.pts)),
                          static_cast<LONG>(std::ceil(p.pts / 8.0)));
                total += p.size;
            }
            EXPECT_EQ(AVIStreamLength(s), total);
            // Room for a WAVEFORMATEX; the format tag is at offset 0 and the sample rate at offset
            // 4, of which the low 16 bits are enough for 8000.
            BYTE fmt[18];
            LONG fmt_size = sizeof fmt;
            ASSERT_EQ(AVIStreamReadFormat(s, 0, fmt, &fmt_size), AVIERR_OK);
            EXPECT_EQ(fmt[0] | (fmt[1] << 8), 7); // mu-law
            EXPECT_EQ(fmt[4] | (fmt[5] << 8), 8000);

            // Reads of 8000 samples cross chunks and stop at the end of the stream.
            std::vector<BYTE> buf(8000);
            LONG pos = 0, bytes = 0, got = 0;
            // Any result other than AVIERR_OK ends the loop, so the check of pos afterwards is
            // what shows that it ended at the end of the stream. 24000 samples take three reads,
            // and the fourth fails.
            while (AVIStreamRead(s, pos, 8000, buf.data(), 8000, &bytes, &got) == AVIERR_OK) {
                EXPECT_EQ(bytes, std::min<LONG>(8000, static_cast<LONG>(total) - pos));
                pos += bytes;
            }
            EXPECT_EQ(pos, total);
            EXPECT_EQ(AVIStreamTimeToSample(s, 1000), 8000);
        }
        EXPECT_EQ(AVIStreamRelease(s), 0u);
    }
}

// A suite of its own, so that its tests run only with the fixtures that have audio.
class FfmpegAudio : public FfmpegFile {};

TEST_P(FfmpegAudio, BytesMatchTheChunks) {
    // ffmpeg's own copy of the audio stream holds the same bytes that the reads return.
    std::string raw = dir.file("audio.raw");
    ASSERT_TRUE(run("ffmpeg -nostdin -v error -y -i '" + path + "' -map 0:a -c copy -f mulaw '" + raw + "'"));
    auto want = avi_test::read_file(raw);
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIFileGetStream(file, &s, streamtypeAUDIO, 0), AVIERR_OK);
    // The 100 spare bytes let a read that returns too much show up as a difference in length.
    std::vector<BYTE> got(want.size() + 100);
    LONG bytes = 0;
    // The reader picks the number of samples itself here, and the comparison below requires that
    // to be the whole stream.
    ASSERT_EQ(AVIStreamRead(s, 0, AVISTREAMREAD_CONVENIENT, got.data(), static_cast<LONG>(got.size()), &bytes,
                            nullptr),
              AVIERR_OK);
    got.resize(static_cast<std::size_t>(bytes));
    EXPECT_EQ(got, want);
    AVIStreamRelease(s);
}

const fixture_kind with_audio[] = {
    {"mjpeg_imm4", "-c:v mjpeg -vtag MJPG", "IMM4", true},
    {"mjpeg_imm6", "-c:v mjpeg -vtag IMM6", "IMM6", true},
};
// A key frame interval of 4 puts frames between the key frames, which Motion JPEG, coding each
// frame by itself, does not have.
const fixture_kind without_audio[] = {{"mpeg4_gop4", "-c:v mpeg4 -g 4 -vtag IMM6", "IMM6", false}};
// gtest accepts only letters, digits and underscores here, so the names in the tables have to keep
// to those.
auto fixture_name = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Audio, FfmpegFile, testing::ValuesIn(with_audio), fixture_name);
INSTANTIATE_TEST_SUITE_P(NoAudio, FfmpegFile, testing::ValuesIn(without_audio), fixture_name);
INSTANTIATE_TEST_SUITE_P(Audio, FfmpegAudio, testing::ValuesIn(with_audio), fixture_name);

TEST(AviFile, OpenErrors) {
    temp_dir dir;
    // Starts as a non-null value to prove that a failed open sets it to null.
    PAVIFILE f = reinterpret_cast<PAVIFILE>(1);
    EXPECT_EQ(AVIFileOpenW(&f, wide(dir.file("missing.avi")).c_str(), OF_READ, nullptr), AVIERR_FILEOPEN);
    EXPECT_EQ(f, nullptr);
    avi_test::write_file(dir.file("text.avi"), {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(AVIFileOpenW(&f, wide(dir.file("text.avi")).c_str(), OF_READ, nullptr), AVIERR_BADFORMAT);
    // The same file gave AVIERR_BADFORMAT for reading, so the write mode must be refused ahead of
    // any complaint about the contents.
    EXPECT_EQ(AVIFileOpenW(&f, wide(dir.file("text.avi")).c_str(), OF_CREATE | OF_WRITE, nullptr),
              AVIERR_READONLY);
    EXPECT_EQ(AVIFileOpenW(nullptr, u"x", OF_READ, nullptr), AVIERR_BADPARAM);
}

// --- damaged files ------------------------------------------------------------------------------

class DamagedFile : public testing::Test {
protected:
    // ffmpeg runs once for the whole suite. The tests share original and must change copies of it
    // only.
    static void SetUpTestSuite() {
        dir = new temp_dir;
        std::string path = make_fixture(*dir, {"base", "-c:v mpeg4 -g 4 -vtag IMM6", "IMM6", true});
        ASSERT_FALSE(path.empty());
        original = avi_test::read_file(path);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    // Compares at every byte offset without following the chunk structure and returns the first
    // match, so "strh" finds the header of the first stream. Gives npos if there is none.
    static std::size_t find(const std::vector<BYTE>& b, const char* id) {
        for (std::size_t i = 0; i + 4 <= b.size(); ++i)
            if (std::memcmp(&b[i], id, 4) == 0)
                return i;
        return std::string::npos;
    }
    // Writes low byte first, as RIFF does, without changing the length; at + 3 must lie inside the
    // vector.
    static void put32(std::vector<BYTE>& b, std::size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<BYTE>(v >> (8 * i));
    }
    // The top byte is widened to DWORD before the shift, since shifting it as an int could reach
    // the sign bit.
    static DWORD get32(const std::vector<BYTE>& b, std::size_t at) {
        return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<DWORD>(b[at + 3]) << 24);
    }

    struct outcome {
        HRESULT open;
        // One entry for each stream that could be fetched, in file order; empty if the open
        // failed.
        std::vector<LONG> lengths;
        int failed_reads = 0;
    };

    // Opens the bytes and reads every sample of every stream; the sanitizers watch the rest.
    static outcome examine(const std::vector<BYTE>& bytes) {
        outcome r;
        PAVIFILE f = nullptr;
        r.open =
            media::open_avi_source(std::make_unique<media::memory_source>(bytes.data(), bytes.size()), &f);
        if (r.open != AVIERR_OK)
            return r;
        AVIFILEINFOW fi{};
        AVIFileInfoW(f, &fi, sizeof fi);
        std::vector<BYTE> buf(1 << 16);
        for (LONG n = 0; n < static_cast<LONG>(fi.dwStreams); ++n) {
            PAVISTREAM s = nullptr;
            if (AVIFileGetStream(f, &s, 0, n) != AVIERR_OK)
                continue;
            r.lengths.push_back(AVIStreamLength(s));
            // Audio goes forward by up to 8000 samples a read, so 24000 take three rounds; other
            // streams go by the count the read returns.
            for (LONG p = AVIStreamStart(s); p < AVIStreamStart(s) + AVIStreamLength(s);) {
                LONG bytes = 0, samples = 0;
                if (AVIStreamRead(s, p, 8000, buf.data(), static_cast<LONG>(buf.size()), &bytes, &samples) !=
                    AVIERR_OK)
                    ++r.failed_reads;
                // The result is not used; the call is there to run the index search on damaged
                // data too.
                AVIStreamFindSample(s, p, FIND_PREV | FIND_KEY);
                // At least one, so a failed read that leaves samples at 0 cannot hold the loop in
                // place.
                p += std::max<LONG>(samples, 1);
            }
            AVIStreamRelease(s);
        }
        AVIFileRelease(f);
        return r;
    }

    static temp_dir* dir;
    static std::vector<BYTE> original;
};

temp_dir* DamagedFile::dir = nullptr;
std::vector<BYTE> DamagedFile::original;

// The baseline for the tests below: 3 s x 10 frames and 3 s x 8000 samples, with no failed read.
TEST_F(DamagedFile, Intact) {
    outcome r = examine(original);
    ASSERT_EQ(r.open, AVIERR_OK);
    ASSERT_EQ(r.lengths.size(), 2u);
    EXPECT_EQ(r.lengths[0], 30);
    EXPECT_EQ(r.lengths[1], 24000);
    EXPECT_EQ(r.failed_reads, 0);
}

TEST_F(DamagedFile, CutShort) {
    const std::size_t movi = find(original, "movi");
    ASSERT_NE(movi, std::string::npos);
    // Lengths 11 and 12 lie on either side of the 12-byte RIFF header, and movi + 4 ends right
    // after the list's type, before its first chunk.
    for (std::size_t len :
         {std::size_t{0}, std::size_t{11}, std::size_t{12}, std::size_t{100}, movi - 20, movi + 4,
          movi + 3000, original.size() / 2, original.size() - 17, original.size() - 1}) {
        SCOPED_TRACE("length " + std::to_string(len));
        std::vector<BYTE> cut(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(len));
        outcome r = examine(cut);
        // Cut before the movi list, a file may be refused or opened, but an opened one must not
        // list samples it does not have.
        if (len < movi) {
            if (r.open == AVIERR_OK) { // headers complete: streams without samples
                for (LONG n : r.lengths)
                    EXPECT_EQ(n, 0);
            }
        } else {
            // With the headers and the start of the list present, the open has to succeed and the
            // video may only get shorter.
            ASSERT_EQ(r.open, AVIERR_OK);
            EXPECT_LE(r.lengths[0], 30);
            EXPECT_EQ(r.failed_reads, 0); // whatever is listed is there
        }
    }
    // The loop lets a cut before movi go either way; at 100 bytes the headers are incomplete, and
    // the open must fail.
    EXPECT_NE(examine(std::vector<BYTE>(original.begin(), original.begin() + 100)).open, AVIERR_OK);
}

TEST_F(DamagedFile, RiffSizeBeyondTheFile) {
    auto b = original;
    // The RIFF size is at offset 4. The value claims nearly 4 GiB, and the reader must still find
    // the same samples as in the intact file.
    put32(b, 4, 0xFFFFFFF0u);
    outcome r = examine(b);
    ASSERT_EQ(r.open, AVIERR_OK);
    EXPECT_EQ(r.lengths, examine(original).lengths);
    EXPECT_EQ(r.failed_reads, 0);
}

TEST_F(DamagedFile, BadIndex) {
    const std::size_t idx = find(original, "idx1");
    ASSERT_NE(idx, std::string::npos);
    // Skips the chunk's id and size. Each entry takes 16 bytes: id, flags at 4, offset at 8 and
    // size at 12.
    const std::size_t first = idx + 8;

    auto past_end = original;
    put32(past_end, first + 8, 0x7FFFFFF0u); // first entry's offset far past the file
    outcome r = examine(past_end);
    ASSERT_EQ(r.open, AVIERR_OK);
    // Makes sure the damaged entry belongs to the video stream, which the count below is about.
    ASSERT_EQ(std::memcmp(&original[first], "00dc", 4), 0);
    EXPECT_EQ(r.lengths[0], 30); // that chunk is read from the movi list
    EXPECT_EQ(r.lengths[1], 24000);
    EXPECT_EQ(r.failed_reads, 0);

    auto huge_size = original;
    // Only a successful open and readable samples are asked for here; the number of samples is
    // left open.
    put32(huge_size, first + 12, 0xFFFFFFF0u);
    r = examine(huge_size);
    ASSERT_EQ(r.open, AVIERR_OK);
    EXPECT_EQ(r.failed_reads, 0);

    auto swapped = original; // the first entry names the second's chunk: both are read from the list
    // Entry 1 starts 16 bytes after entry 0, and its offset field is 8 bytes further on.
    put32(swapped, first + 8, get32(original, first + 16 + 8));
    r = examine(swapped);
    ASSERT_EQ(r.open, AVIERR_OK);
    EXPECT_EQ(r.lengths, examine(original).lengths);
    EXPECT_EQ(r.failed_reads, 0);

    auto idx_size = original;
    // This is the size of the index chunk itself, which now reaches far beyond the end of the
    // file.
    put32(idx_size, idx + 4, 0xFFFFFFF0u);
    r = examine(idx_size);
    ASSERT_EQ(r.open, AVIERR_OK);
    EXPECT_EQ(r.failed_reads, 0);

    auto no_index = original; // without idx1 the movi list is scanned
    // Only the id changes. The size stays, so the chunk can still be stepped over as padding.
    std::memcpy(&no_index[idx], "JUNK", 4);
    r = examine(no_index);
    ASSERT_EQ(r.open, AVIERR_OK);
    EXPECT_EQ(r.lengths, examine(original).lengths);
}

// Another writer's file (padded chunks, key frames only in the index) whose index is cut short: every
// sample is still there with its bytes, the key frames the index kept stay key frames, and no sample
// the index no longer vouches for is taken for one.
TEST_F(DamagedFile, ACutIndexLosesNoSample) {
    struct sample {
        std::vector<BYTE> bytes;
        bool key;
        bool operator==(const sample&) const = default;
    };
    // Reads the video one sample at a time, with its bytes and key flag. A file that does not open
    // gives an empty list, which the size checks below turn into a failure.
    const auto video_of = [](const std::vector<BYTE>& file) {
        std::vector<sample> out;
        PAVIFILE f = nullptr;
        if (media::open_avi_source(std::make_unique<media::memory_source>(file.data(), file.size()), &f) !=
            AVIERR_OK)
            return out;
        PAVISTREAM s = nullptr;
        if (AVIFileGetStream(f, &s, streamtypeVIDEO, 0) == AVIERR_OK) {
            for (LONG p = AVIStreamStart(s); p < AVIStreamStart(s) + AVIStreamLength(s); ++p) {
                std::vector<BYTE> b(1 << 16);
                LONG bytes = 0;
                EXPECT_EQ(AVIStreamRead(s, p, 1, b.data(), static_cast<LONG>(b.size()), &bytes, nullptr),
                          AVIERR_OK);
                // The size is held at 0 or above before the cast, as a negative one would become a
                // huge unsigned number.
                b.resize(static_cast<std::size_t>(std::max<LONG>(bytes, 0)));
                out.push_back({b, AVIStreamFindSample(s, p, FIND_PREV | FIND_KEY) == p});
            }
            AVIStreamRelease(s);
        }
        AVIFileRelease(f);
        return out;
    };
    const std::vector<sample> whole = video_of(original);
    ASSERT_EQ(whole.size(), 30u);
    const std::size_t idx = find(original, "idx1");
    const std::size_t entries = get32(original, idx + 4) / 16;
    for (std::size_t kept : {std::size_t{0}, std::size_t{1}, entries / 3, entries / 2, entries - 1}) {
        SCOPED_TRACE("entries kept " + std::to_string(kept));
        // Keeps the index header, the whole entries and 5 bytes of the next, so the cut falls
        // inside an entry. With two entries kept, the file would end 8 + 32 + 5 = 45 bytes after
        // the start of idx1.
        const std::vector<BYTE> cut(original.begin(),
                                    original.begin() + static_cast<std::ptrdiff_t>(idx + 8 + kept * 16 + 5));
        const std::vector<sample> got = video_of(cut);
        ASSERT_EQ(got.size(), whole.size());
        std::size_t video_entries = 0; // of the kept entries
        // Entry ids begin with the stream number in two digits, and 00 is the video.
        for (std::size_t e = 0; e < kept; ++e)
            video_entries += std::memcmp(&original[idx + 8 + e * 16], "00", 2) == 0 ? 1 : 0;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].bytes, whole[i].bytes);
            // Video sample i belongs to the i-th video entry, so up to this count the key flags
            // must be unchanged.
            if (i < video_entries) {
                EXPECT_EQ(got[i].key, whole[i].key);
            } else if (video_entries > 0) {
                // Past the kept entries a key frame may lose its mark, but an ordinary frame must
                // not gain one. With no video entry kept, key flags are not checked at all.
                EXPECT_FALSE(got[i].key && !whole[i].key);
            }
        }
    }
}

TEST_F(DamagedFile, WrongSizesInTheHeaders) {
    for (const char* id : {"hdrl", "strl", "strh", "strf", "avih", "movi"}) {
        SCOPED_TRACE(id);
        std::size_t at = find(original, id);
        ASSERT_NE(at, std::string::npos);
        // LIST types sit 4 bytes after their size; chunk ids right before theirs.
        std::size_t size_at =
            (std::string(id) == "hdrl" || std::string(id) == "strl" || std::string(id) == "movi") ? at - 4
                                                                                                  : at + 4;
        // Sizes too small for the contents, some of them odd, and the largest signed and unsigned
        // values.
        for (DWORD v : {0u, 1u, 7u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            auto b = original;
            put32(b, size_at, v);
            outcome r = examine(b);
            // Either result is accepted, and failed reads are not counted against it; what matters
            // is that examine gets through with a defined result.
            EXPECT_TRUE(r.open == AVIERR_OK || r.open == AVIERR_BADFORMAT);
        }
    }
}

TEST_F(DamagedFile, ExtremeTimeBase) {
    const std::size_t strh = find(original, "strh");
    ASSERT_NE(strh, std::string::npos);
    // The expected values follow from time = sample x 1000 x scale / rate, rounded up, and from
    // its inverse.
    struct base {
        DWORD scale, rate;
        LONG time_of_sample_29;
        LONG sample_at_1000ms;
    };
    // With 1/10, sample 29 is at 2900 ms and 1000 ms is sample 10. A huge scale overflows the
    // time, which is held at 0x7FFFFFFF. A huge rate puts sample 29 a fraction above 0 ms, rounded
    // up to 1, and 1000 ms beyond the end, held at the length of 30. A zero in either field gives
    // -1 both ways.
    for (base b : {base{0xFFFFFFFFu, 1, 0x7FFFFFFF, 0}, base{1, 0xFFFFFFFFu, 1, 30}, base{0, 10, -1, -1},
                   base{1, 0, -1, -1}, base{1, 10, 2900, 10}}) {
        auto bytes = original;
        // After the 8 bytes of id and size, the stream header has dwScale at offset 20 and dwRate
        // at 24.
        put32(bytes, strh + 8 + 20, b.scale);
        put32(bytes, strh + 8 + 24, b.rate);
        PAVIFILE f = nullptr;
        ASSERT_EQ(
            media::open_avi_source(std::make_unique<media::memory_source>(bytes.data(), bytes.size()), &f),
            AVIERR_OK);
        PAVISTREAM s = nullptr;
        ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK);
        EXPECT_EQ(AVIStreamSampleToTime(s, 29), b.time_of_sample_29) << b.scale << "/" << b.rate;
        EXPECT_EQ(AVIStreamTimeToSample(s, 1000), b.sample_at_1000ms) << b.scale << "/" << b.rate;
        AVIStreamRelease(s);
        AVIFileRelease(f);
    }
}

TEST_F(DamagedFile, EveryHeaderByteFlipped) {
    const std::size_t movi = find(original, "movi");
    // Padding chunks carry nothing to read; every other header byte is tried.
    std::vector<bool> padding(movi + 64, false);
    for (std::size_t at = 0; at + 8 <= movi; ++at) {
        if (std::memcmp(&original[at], "JUNK", 4) != 0)
            continue;
        // Marks only the contents, stopping at movi. The id and size of a padding chunk are still
        // flipped, since the reader needs them to find the next chunk.
        for (std::size_t i = at + 8; i < std::min<std::size_t>(at + 8 + get32(original, at + 4), movi); ++i)
            padding[i] = true;
    }
    // Goes 64 bytes past the start of the movi type, so the first chunk header in the list is
    // covered too.
    for (std::size_t i = 0; i < movi + 64; ++i) {
        if (padding[i])
            continue;
        auto b = original;
        // Inverts all eight bits, so the byte is sure to change; each round starts from a new copy
        // and has just one wrong byte.
        b[i] ^= 0xFF;
        outcome r = examine(b);
        EXPECT_TRUE(r.open == AVIERR_OK || r.open == AVIERR_BADFORMAT) << i;
    }
}

} // namespace
