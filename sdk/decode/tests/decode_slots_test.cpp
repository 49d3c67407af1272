#include "tirvan/annexb.h"
#include "tirvan/decode_slots.h"
#include "test_support/x264_fixture.h"

#include "win/trace.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/cpu.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <thread>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using fixture::bytes;
using tirvan::decode_option;

decode_option option_for(int width, int height, bool key, int host, std::size_t size) {
    decode_option o;
    o.width = static_cast<std::uint16_t>(width);
    o.height = static_cast<std::uint16_t>(height);
    o.size = static_cast<std::uint32_t>(size);
    o.frame_type = key ? 1 : 0;
    o.host_type = static_cast<std::uint8_t>(host);
    return o;
}

// Decodes one recorder frame on a session channel; the picture, or nothing.
std::optional<bytes> decode_on(tirvan::session_decoders& d, int channel, int width, int height, bool key,
                               int host, const bytes& payload) {
    bytes out(tirvan::max_picture_bytes);
    const int r = d.decode(channel, option_for(width, height, key, host, payload.size()), payload.data(),
                           out.data(), out.size());
    if (r != tirvan::decode_picture)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(width * height * 3 / 2));
    return out;
}

struct host_stream {
    std::vector<bytes> payloads;  // what the recorder sends, per frame
    std::vector<bytes> reference; // Annex B units a plain decoder gets for the same frames
};

// Turns an x264 stream into what a recorder of the host type sends. frame_indices give frame_num
// and POC of each frame in the recorder's stream.
host_stream for_host(const std::vector<fixture::coded_frame>& frames, int host, int index,
                     const std::vector<int>& frame_indices) {
    host_stream s;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (host == 1 || host == 3) {
            s.payloads.push_back(frames[i].annexb);
            s.reference.push_back(frames[i].annexb);
            continue;
        }
        const bytes nal = fixture::rewrite_for_host(frames[0].annexb, fixture::slice_nal(frames[i].annexb),
                                                    host, index, frame_indices[i]);
        s.payloads.push_back(fixture::recorder_payload(host, nal));
        bytes unit;
        if (i == 0) {
            const auto sps = tirvan::sequence_parameter_set(host, index);
            const auto pps = tirvan::picture_parameter_set(host);
            unit.assign(sps.begin(), sps.end());
            unit.insert(unit.end(), pps.begin(), pps.end());
        }
        const bytes coded = fixture::with_start_code(nal);
        unit.insert(unit.end(), coded.begin(), coded.end());
        s.reference.push_back(unit);
    }
    return s;
}

std::string x264_params_for(int host) {
    // Host 2's picture parameters carry a chroma offset of 2 and constrained intra prediction.
    return host == 2 ? "chroma-qp-offset=2:constrained-intra=1" : "";
}

class PictureSizes : public ::testing::TestWithParam<int> {};

// Hosts 2 and 3 decode every frame plainly: the SDK's pictures equal libavcodec's decode of the
// same stream, and for host 2 the completed stream keeps x264's own pictures.
TEST_P(PictureSizes, PlainHostsDecodeLikeLibavcodec) {
    const int index = GetParam();
    const auto [width, height] = tirvan::picture_sizes[index];
    for (int host : {3, 2}) {
        const auto frames = fixture::encode(width, height, {0, 1, 2, 3, 4}, x264_params_for(host));
        ASSERT_EQ(frames.size(), 5u);
        ASSERT_TRUE(frames[0].key);
        const auto stream = for_host(frames, host, index, {0, 1, 2, 3, 4});
        const auto reference = fixture::reference_decode(stream.reference);
        ASSERT_EQ(reference.size(), frames.size());
        if (host == 2) {
            std::vector<bytes> original;
            for (const auto& f : frames)
                original.push_back(f.annexb);
            ASSERT_EQ(fixture::reference_decode(original), reference) << "fixture rewriting changed pictures";
        }
        tirvan::session_decoders d;
        d.allocDecoderSlots();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const auto picture = decode_on(d, 3, width, height, frames[i].key, host, stream.payloads[i]);
            ASSERT_TRUE(picture) << "host " << host << " frame " << i;
            EXPECT_TRUE(*picture == reference[i]) << "host " << host << " frame " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Decoder, PictureSizes, ::testing::Range(0, tirvan::picture_size_count));

class KeyFramePrediction : public ::testing::TestWithParam<std::tuple<int, int>> {};

// Hosts 0, 1 and 4 predict every inter frame from the last key picture: in the stream
// K, P1, P2, ... the picture of Pi equals the decode of [K, Pi] alone.
TEST_P(KeyFramePrediction, InterFramesPredictFromTheKeyPicture) {
    const auto [host, index] = GetParam();
    const auto [width, height] = tirvan::picture_sizes[index];
    std::vector<host_stream> pairs;
    std::vector<std::vector<fixture::coded_frame>> coded;
    for (int i = 1; i <= 4; ++i) {
        coded.push_back(fixture::encode(width, height, {0, i}));
        ASSERT_EQ(coded.back().size(), 2u);
        ASSERT_EQ(coded.back()[0].annexb, coded[0][0].annexb) << "x264 must make the same key frame";
        pairs.push_back(for_host(coded.back(), host, index, {0, 1}));
    }
    tirvan::session_decoders d;
    d.allocDecoderSlots();
    ASSERT_TRUE(decode_on(d, 0, width, height, true, host, pairs[0].payloads[0]));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto expected = fixture::reference_decode(pairs[i].reference);
        ASSERT_EQ(expected.size(), 2u);
        const auto picture = decode_on(d, 0, width, height, false, host, pairs[i].payloads[1]);
        ASSERT_TRUE(picture) << "P" << i + 1;
        EXPECT_TRUE(*picture == expected[1]) << "host " << host << " P" << i + 1;
    }
    // The fixture tells the two predictions apart: chained decoding gives another picture.
    const auto chained =
        fixture::reference_decode({pairs[0].reference[0], pairs[0].reference[1], pairs[1].reference[1]});
    ASSERT_EQ(chained.size(), 3u);
    EXPECT_NE(chained[2], fixture::reference_decode(pairs[1].reference)[1]);
}

INSTANTIATE_TEST_SUITE_P(Decoder, KeyFramePrediction,
                         ::testing::Combine(::testing::Values(0, 1, 4), ::testing::Values(5, 0)));

class DecoderSlots : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        small = fixture::encode(352, 240, {0, 1, 2});
        large = fixture::encode(704, 480, {0, 1, 2});
    }
    static inline std::vector<fixture::coded_frame> small, large;
};

TEST_F(DecoderSlots, InterFrameNeedsAKeyFrameOfItsSize) {
    const auto owner = tirvan::device_decode_owner(1004);
    const int slot = tirvan::norvane_decode_create(owner);
    ASSERT_GE(slot, 0);
    auto run = [&](int width, int height, const fixture::coded_frame& f) -> std::optional<bytes> {
        bytes out(tirvan::max_picture_bytes);
        if (tirvan::norvane_decode_process(owner, slot, option_for(width, height, f.key, 3, f.annexb.size()),
                                           f.annexb.data(), out.data(), out.size()) != tirvan::decode_picture)
            return std::nullopt;
        out.resize(static_cast<std::size_t>(width * height * 3 / 2));
        return out;
    };
    EXPECT_FALSE(run(704, 480, large[1]));
    ASSERT_TRUE(run(704, 480, large[0]));
    ASSERT_TRUE(run(704, 480, large[1]));
    // A new size gets its own decoder, which waits for its own key frame...
    EXPECT_FALSE(run(352, 240, small[1]));
    ASSERT_TRUE(run(352, 240, small[0]));
    ASSERT_TRUE(run(352, 240, small[1]));
    // ... while the first size's decoder stays open.
    const auto reference = fixture::reference_decode({large[0].annexb, large[1].annexb, large[2].annexb});
    const auto picture = run(704, 480, large[2]);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(*picture == reference[2]);
    EXPECT_EQ(tirvan::norvane_decode_delete(owner, slot), 0);
}

TEST_F(DecoderSlots, RefusalsLeaveOrReplaceTheSlotAsDesigned) {
    tirvan::session_decoders d;
    d.allocDecoderSlots();
    const int slot = d.slot(2);
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(decode_on(d, 2, 352, 240, true, 3, small[0].annexb));
    bytes out(tirvan::max_picture_bytes);
    const bytes& p = small[1].annexb;

    // An unknown size is refused with 1 and the slot keeps its decoders.
    EXPECT_EQ(d.decode(2, option_for(640, 480, false, 3, p.size()), p.data(), out.data(), out.size()),
              tirvan::decode_unknown_size);
    EXPECT_EQ(d.slot(2), slot);
    ASSERT_TRUE(decode_on(d, 2, 352, 240, false, 3, p));

    // A too small picture buffer gets nothing written.
    bytes tiny(100, 0xAB);
    EXPECT_EQ(d.decode(2, option_for(352, 240, false, 3, small[2].annexb.size()), small[2].annexb.data(),
                       tiny.data(), tiny.size()),
              tirvan::decode_no_picture);
    EXPECT_EQ(tiny, bytes(100, 0xAB));

    // Other refusals start the channel again from its next key frame.
    ASSERT_TRUE(decode_on(d, 3, 352, 240, true, 3, small[0].annexb));
    auto bad = option_for(352, 240, false, 3, p.size());
    for (const auto& [frame_type, host_type] : {std::pair{2, 3}, std::pair{0, 5}}) {
        ASSERT_TRUE(decode_on(d, 3, 352, 240, true, 3, small[0].annexb));
        bad.frame_type = static_cast<std::uint8_t>(frame_type);
        bad.host_type = static_cast<std::uint8_t>(host_type);
        EXPECT_EQ(d.decode(3, bad, p.data(), out.data(), out.size()), tirvan::decode_no_picture);
        EXPECT_FALSE(decode_on(d, 3, 352, 240, false, 3, p)) << "a fresh slot waits for a key frame";
    }
    EXPECT_EQ(d.decode(16, option_for(352, 240, true, 3, p.size()), p.data(), out.data(), out.size()),
              tirvan::decode_no_picture);
}

// A stream that carries its own parameter sets (host 3) claims its picture size there; a size
// above the largest resolution code is refused before the decoder allocates for it, even when the
// caller's option names a size that exists.
TEST(DecoderSlotsClaimedSize, SizesAboveTheLargestCodeAreRefused) {
    struct claim {
        int width;
        int height;
        bool decoded;
    };
    for (const claim c : {claim{704, 576, true}, claim{720, 576, false}, claim{704, 592, false},
                          claim{1920, 1088, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto frames = fixture::encode(c.width, c.height, {0});
        tirvan::session_decoders d;
        d.allocDecoderSlots();
        EXPECT_EQ(decode_on(d, 0, 704, 576, true, 3, frames[0].annexb).has_value(), c.decoded);
    }
}

TEST_F(DecoderSlots, ExportWorkersKeepSlotsToTheirOwner) {
    const int before = tirvan::norvane_decode_in_use();
    const int slot = tirvan::decode_create(1000);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(tirvan::norvane_decode_in_use(), before + 1);

    const bytes& key = small[0].annexb;
    auto raw = tirvan::encode_decode_option(option_for(352, 240, true, 3, key.size()));
    auto* option = reinterpret_cast<_norvane_decode_option_str*>(raw.data());
    bytes in = key;
    bytes out(tirvan::max_picture_bytes);
    EXPECT_EQ(tirvan::decode(1001, slot, option, in.data(), out.data()), -1) << "another device's slot";
    EXPECT_EQ(tirvan::decode_delete(1001, slot), 0);
    EXPECT_EQ(tirvan::decode(1000, slot, nullptr, in.data(), out.data()), -1);
    EXPECT_EQ(tirvan::decode(1000, slot, option, in.data(), out.data()), 0);
    EXPECT_EQ(bytes(out.begin(), out.begin() + 352 * 240 * 3 / 2), fixture::reference_decode({key})[0]);

    EXPECT_EQ(tirvan::decode_delete(1000, slot), 1);
    EXPECT_EQ(tirvan::decode_delete(1000, slot), 0) << "deleted twice";
    EXPECT_EQ(tirvan::norvane_decode_delete(tirvan::device_decode_owner(1000), -1), -1);
    EXPECT_EQ(tirvan::norvane_decode_delete(tirvan::device_decode_owner(1000), 1024), -1);
    EXPECT_EQ(tirvan::norvane_decode_in_use(), before);
    EXPECT_EQ(tirvan::decode(1000, slot, option, in.data(), out.data()), -1);
}

TEST_F(DecoderSlots, TableHoldsAtMost1024Slots) {
    std::vector<int> taken;
    for (int slot; (slot = tirvan::decode_create(1002)) >= 0;)
        taken.push_back(slot);
    EXPECT_EQ(tirvan::norvane_decode_in_use(), tirvan::decode_slot_count);
    EXPECT_EQ(tirvan::decode_create(1003), -1);
    {
        // A session connecting now holds no slots, and its frames are refused; the decoders it
        // could not start are traced.
        std::vector<std::string> traces;
        auto const previous = win::set_trace_hook([&](std::string_view t) { traces.emplace_back(t); });
        tirvan::session_decoders d;
        d.allocDecoderSlots();
        EXPECT_EQ(d.slot(0), -1);
        EXPECT_FALSE(decode_on(d, 0, 352, 240, true, 3, small[0].annexb));
        win::set_trace_hook(previous);
        ASSERT_EQ(traces.size(), 1u) << ::testing::PrintToString(traces);
        EXPECT_NE(traces[0].find("16 of 16 channels"), std::string::npos) << traces[0];
    }
    ASSERT_EQ(tirvan::decode_delete(1002, taken[10]), 1);
    EXPECT_EQ(tirvan::decode_create(1003), taken[10]) << "the lowest free slot is taken";
    tirvan::norvane_decode_release(tirvan::device_decode_owner(1002));
    tirvan::norvane_decode_release(tirvan::device_decode_owner(1003));
    EXPECT_EQ(tirvan::norvane_decode_in_use(), 0);
}

// Sessions decode on their own threads at the same time; each gets its own pictures.
TEST_F(DecoderSlots, SessionsDecodeInParallel) {
    const auto small_reference =
        fixture::reference_decode({small[0].annexb, small[1].annexb, small[2].annexb});
    const auto large_reference =
        fixture::reference_decode({large[0].annexb, large[1].annexb, large[2].annexb});
    auto run = [](const std::vector<fixture::coded_frame>* frames, int width, int height,
                  const std::vector<bytes>* reference, int* mismatches) {
        tirvan::session_decoders d;
        d.allocDecoderSlots();
        for (int round = 0; round < 4; ++round) // a fresh channel each round
            for (std::size_t i = 0; i < frames->size(); ++i) {
                const auto picture =
                    decode_on(d, round % 16, width, height, (*frames)[i].key, 3, (*frames)[i].annexb);
                if (!picture || *picture != (*reference)[i])
                    ++*mismatches;
            }
    };
    int mismatches[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(run, t % 2 == 0 ? &small : &large, t % 2 == 0 ? 352 : 704,
                             t % 2 == 0 ? 240 : 480, t % 2 == 0 ? &small_reference : &large_reference,
                             &mismatches[t]);
    for (auto& t : threads)
        t.join();
    for (int m : mismatches)
        EXPECT_EQ(m, 0);
}

// Picture memory of its own pages: access to it can be taken away once a call is over.
class page_buffer {
public:
    explicit page_buffer(std::size_t bytes) {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        size_ = (bytes + page - 1) / page * page;
        void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data_ = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
    }
    ~page_buffer() {
        if (data_ != nullptr)
            ::munmap(data_, size_);
    }
    page_buffer(const page_buffer&) = delete;
    page_buffer& operator=(const page_buffer&) = delete;
    std::uint8_t* data() const { return data_; }
    bool revoke() const { return ::mprotect(data_, size_, PROT_NONE) == 0; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// The CPU flags libavcodec runs under: the machine's own and, when it has AVX-512, its own without
// them (never a flag the machine lacks). AVX-512 makes the decoder align picture rows to 64 bytes,
// which leaves the 352-byte chroma rows of a 704-wide picture unpacked; without it they are 32-byte
// aligned, as the caller's layout is.
struct cpu_case {
    std::string name;
    int flags;
};
std::vector<cpu_case> cpu_cases() {
    const int own = av_get_cpu_flags();
    std::vector<cpu_case> cases{{"the machine's own flags", own}};
    constexpr int avx512 = AV_CPU_FLAG_AVX512 | AV_CPU_FLAG_AVX512ICL;
    if ((own & avx512) != 0)
        cases.push_back({"without AVX-512", own & ~avx512});
    return cases;
}

// Decoders opened meanwhile run under the flags; the machine's own are found again afterwards.
class forced_cpu_flags {
public:
    explicit forced_cpu_flags(int flags) { av_force_cpu_flags(flags); }
    ~forced_cpu_flags() { av_force_cpu_flags(-1); }
    forced_cpu_flags(const forced_cpu_flags&) = delete;
    forced_cpu_flags& operator=(const forced_cpu_flags&) = delete;
};

// Whether a picture of this width can lie in the caller's layout (rows of width and width / 2 bytes)
// with every row aligned as libavcodec wants it under the flags in force.
bool rows_fit_the_decoder(int width) {
    const std::size_t alignment = std::max<std::size_t>(16, av_cpu_max_align());
    const auto w = static_cast<std::size_t>(width);
    return w % alignment == 0 && w / 2 % alignment == 0;
}

// Hosts 0, 1 and 4 make every inter frame a picture nothing predicts from: given a buffer aligned
// for the decoder, the picture is decoded straight into it when its rows fit the decoder's alignment
// (else copied there), and it is the same picture a copy gives.
TEST(DecoderSlotsInPlace, InterPicturesAreDecodedIntoAnAlignedCallerBuffer) {
    constexpr int width = 704, height = 480, index = 0;
    constexpr std::size_t picture = width * height * 3 / 2;
    std::vector<std::pair<cpu_case, int>> cases;
    for (const cpu_case& cpu : cpu_cases())
        for (int host : {1, 0, 4})
            cases.push_back({cpu, host});
    for (const auto& [cpu, host] : cases) {
        SCOPED_TRACE(cpu.name + ", host " + std::to_string(host));
        const forced_cpu_flags flags(cpu.flags);
        const bool fits = rows_fit_the_decoder(width);
        std::vector<host_stream> pairs;
        for (int i = 1; i <= 3; ++i)
            pairs.push_back(for_host(fixture::encode(width, height, {0, i}), host, index, {0, 1}));
        const auto owner = tirvan::device_decode_owner(1010);
        // 64-aligned, and 8 bytes off that: no decoder can use the second.
        bytes store(tirvan::max_picture_bytes + 128);
        auto* aligned = store.data() + (64 - reinterpret_cast<std::uintptr_t>(store.data()) % 64);
        for (unsigned char* out : {aligned, aligned + 8}) {
            const int slot = tirvan::norvane_decode_create(owner);
            ASSERT_GE(slot, 0);
            auto run = [&](bool key, const bytes& payload) -> std::optional<bytes> {
                if (tirvan::norvane_decode_process(owner, slot, option_for(width, height, key, host, payload.size()),
                                                   payload.data(), out, tirvan::max_picture_bytes) !=
                    tirvan::decode_picture)
                    return std::nullopt;
                return bytes(out, out + picture);
            };
            ASSERT_TRUE(run(true, pairs[0].payloads[0]));
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                const auto expected = fixture::reference_decode(pairs[i].reference);
                ASSERT_EQ(expected.size(), 2u);
                const auto got = run(false, pairs[i].payloads[1]);
                ASSERT_TRUE(got) << "P" << i + 1;
                EXPECT_TRUE(*got == expected[1]) << "P" << i + 1;
            }
            EXPECT_EQ(tirvan::norvane_decode_in_place(owner, slot), out == aligned && fits ? 3 : 0);
            EXPECT_EQ(tirvan::norvane_decode_delete(owner, slot), 0);
        }
    }
}

// The decoder keeps a picture decoded in the caller's buffer among its pictures until its next
// frame; it must never read or write it once the call is over, whatever follows: good frames,
// damaged inter and key frames (concealed from other pictures), a new key frame, the slot's end.
// Each buffer is made inaccessible after its call, so any later access faults. Run under CPU flags
// whose alignment lets the decoder use the caller's buffer.
TEST(DecoderSlotsInPlace, ALentBufferIsNotTouchedAfterTheCall) {
    constexpr int width = 704, height = 480, index = 0, host = 1;
    std::optional<forced_cpu_flags> flags;
    for (const cpu_case& cpu : cpu_cases()) {
        flags.emplace(cpu.flags);
        if (rows_fit_the_decoder(width))
            break;
        flags.reset();
    }
    if (!flags)
        GTEST_SKIP()
            << "no CPU flags of this machine let the decoder align 704-wide pictures as the caller's";
    std::vector<host_stream> pairs;
    for (int i = 1; i <= 4; ++i)
        pairs.push_back(for_host(fixture::encode(width, height, {0, i}), host, index, {0, 1}));
    const bytes& key = pairs[0].payloads[0];
    auto damaged = [](bytes b, std::size_t keep, std::size_t flip_from) {
        b.resize(std::min(b.size(), keep));
        for (std::size_t i = flip_from; i < b.size(); i += 7)
            b[i] ^= 0x5A;
        return b;
    };
    struct step {
        bool key;
        bytes payload;
    };
    std::vector<step> steps{{true, key}};
    for (const auto& p : pairs)
        steps.push_back({false, p.payloads[1]});
    const bytes& inter = pairs[1].payloads[1];
    steps.push_back({false, damaged(inter, inter.size() / 2, inter.size())}); // cut short
    steps.push_back({false, damaged(inter, inter.size(), inter.size() / 3)}); // garbled
    steps.push_back({false, pairs[2].payloads[1]});
    steps.push_back({true, damaged(key, key.size() / 2, key.size())}); // a key frame cut short
    steps.push_back({false, pairs[3].payloads[1]});
    steps.push_back({true, damaged(key, key.size(), key.size() * 2 / 3)}); // a garbled key frame
    steps.push_back({false, pairs[0].payloads[1]});
    steps.push_back({true, key});
    for (const auto& p : pairs)
        steps.push_back({false, p.payloads[1]});

    const auto owner = tirvan::device_decode_owner(1011);
    const int slot = tirvan::norvane_decode_create(owner);
    ASSERT_GE(slot, 0);
    std::vector<std::unique_ptr<page_buffer>> buffers;
    int pictures = 0;
    for (const auto& s : steps) {
        buffers.push_back(std::make_unique<page_buffer>(tirvan::max_picture_bytes));
        ASSERT_NE(buffers.back()->data(), nullptr);
        pictures += tirvan::norvane_decode_process(owner, slot, option_for(width, height, s.key, host, s.payload.size()),
                                                   s.payload.data(), buffers.back()->data(),
                                                   tirvan::max_picture_bytes) == tirvan::decode_picture;
        ASSERT_TRUE(buffers.back()->revoke());
    }
    EXPECT_GE(tirvan::norvane_decode_in_place(owner, slot), 6);
    EXPECT_GE(pictures, 12);
    EXPECT_EQ(tirvan::norvane_decode_delete(owner, slot), 0);
}

TEST(DecodeOption, RecordLayoutAndHostTypes) {
    decode_option o = option_for(704, 576, true, 4, 0x01020304);
    o.codec_type = 9;
    const auto raw = tirvan::encode_decode_option(o);
    const std::array<unsigned char, 16> expected{0xC0, 0x02, 0x40, 0x02, 0x04, 0x03, 0x02, 0x01,
                                                 0,    0,    0,    0,    1,    4,    9,    0};
    EXPECT_EQ(raw, expected);
    const auto back =
        tirvan::read_decode_option(reinterpret_cast<const _norvane_decode_option_str*>(raw.data()));
    EXPECT_EQ(back.width, 704);
    EXPECT_EQ(back.height, 576);
    EXPECT_EQ(back.size, 0x01020304u);
    EXPECT_EQ(back.codec_type, 9);
    const std::pair<int, int> hosts[] = {{1, 2}, {4, 1}, {6, 3}, {0, 0}, {2, 0}, {7, 0}};
    for (const auto& [stream_type, host] : hosts)
        EXPECT_EQ(tirvan::host_type_from_stream_type(stream_type), host) << stream_type;
}

} // namespace
