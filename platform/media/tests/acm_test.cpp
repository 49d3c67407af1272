/*
 * Tests the audio compression manager calls with their mu-law and PCM formats. The fixture opens
 * the single driver, formats_of collects the formats it lists, and the tests pass picks from those
 * lists to convert or straight to acmStreamOpen. convert runs a stream through its whole life,
 * from open through prepare, convert and unprepare to close. Several tests rely on the order of
 * the lists, taking entry 0 as the matching 8 kHz pair.
 */
#include "media/g711.h"
#include "media/msacm.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct found {
    HACMDRIVERID id = nullptr;
    std::vector<WAVEFORMATEX> formats;
};

// The instance value carries the address of the caller's vector; returning TRUE keeps the
// enumeration going.
BOOL CALLBACK on_driver(HACMDRIVERID id, DWORD_PTR instance, DWORD) {
    reinterpret_cast<std::vector<HACMDRIVERID>*>(instance)->push_back(id);
    return TRUE;
}

// Stores a copy of the format, so the result does not depend on the buffer behind pwfx after the
// callback returns.
BOOL CALLBACK on_format(HACMDRIVERID, LPACMFORMATDETAILS details, DWORD_PTR instance, DWORD) {
    reinterpret_cast<std::vector<WAVEFORMATEX>*>(instance)->push_back(*details->pwfx);
    return TRUE;
}

// The tag narrows the list only with ACM_FORMATENUMF_WFORMATTAG; with flags 0 the whole list is
// expected.
std::vector<WAVEFORMATEX> formats_of(HACMDRIVER d, WORD tag, DWORD flags) {
    WAVEFORMATEX f{};
    f.wFormatTag = tag;
    ACMFORMATDETAILS details{};
    details.cbStruct = sizeof details;
    details.pwfx = &f;
    details.cbwfx = sizeof f;
    std::vector<WAVEFORMATEX> out;
    EXPECT_EQ(acmFormatEnum(d, &details, on_format, reinterpret_cast<DWORD_PTR>(&out), flags),
              MMSYSERR_NOERROR);
    return out;
}

class Acm : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<HACMDRIVERID> ids;
        ASSERT_EQ(acmDriverEnum(on_driver, reinterpret_cast<DWORD_PTR>(&ids), 0), MMSYSERR_NOERROR);
        // Fatal on purpose: without exactly one driver, ids[0] could be out of range or ambiguous.
        ASSERT_EQ(ids.size(), 1u);
        ASSERT_EQ(acmDriverOpen(&driver, ids[0], 0), MMSYSERR_NOERROR);
    }
    void TearDown() override { EXPECT_EQ(acmDriverClose(driver, 0), MMSYSERR_NOERROR); }
    HACMDRIVER driver = nullptr;
};

// The pair the playback relies on comes first in the driver's lists.
TEST_F(Acm, FirstFormatsAreEightKilohertzMono) {
    DWORD largest = 0;
    ASSERT_EQ(acmMetrics(reinterpret_cast<HACMOBJ>(driver), ACM_METRIC_MAX_SIZE_FORMAT, &largest),
              MMSYSERR_NOERROR);
    // WAVEFORMATEX with its cbSize member takes 18 bytes.
    EXPECT_GE(largest, 18u);
    const auto mulaw = formats_of(driver, WAVE_FORMAT_MULAW, ACM_FORMATENUMF_WFORMATTAG);
    const auto pcm = formats_of(driver, WAVE_FORMAT_PCM, ACM_FORMATENUMF_WFORMATTAG);
    ASSERT_FALSE(mulaw.empty());
    ASSERT_FALSE(pcm.empty());
    EXPECT_EQ(mulaw[0].nSamplesPerSec, 8000u);
    EXPECT_EQ(mulaw[0].nChannels, 1);
    EXPECT_EQ(mulaw[0].nAvgBytesPerSec, 8000u);
    EXPECT_EQ(pcm[0].nSamplesPerSec, 8000u);
    EXPECT_EQ(pcm[0].wBitsPerSample, 16);
    // 8000 samples of two bytes each; mu-law has one byte per sample and so 8000.
    EXPECT_EQ(pcm[0].nAvgBytesPerSec, 16000u);
    for (const auto& f : mulaw)
        EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_MULAW);
    // The unfiltered list must hold these two kinds and nothing else.
    EXPECT_EQ(formats_of(driver, 0, 0).size(), mulaw.size() + pcm.size());
}

// If the stream cannot be opened, that error is returned and produced keeps its old value; after
// that point the stream is closed whatever the conversion returned.
MMRESULT convert(HACMDRIVER driver, WAVEFORMATEX from, WAVEFORMATEX to, const std::vector<BYTE>& in,
                 std::vector<BYTE>& out, DWORD& produced) {
    HACMSTREAM s = nullptr;
    MMRESULT r = acmStreamOpen(&s, driver, &from, &to, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
    if (r != MMSYSERR_NOERROR)
        return r;
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = const_cast<BYTE*>(in.data());
    h.cbSrcLength = static_cast<DWORD>(in.size());
    h.pbDst = out.data();
    h.cbDstLength = static_cast<DWORD>(out.size());
    // An unprepared header must be refused, and the refusal must leave it fit for the prepare and
    // convert that follow.
    EXPECT_EQ(acmStreamConvert(s, &h, 0), ACMERR_UNPREPARED);
    EXPECT_EQ(acmStreamPrepareHeader(s, &h, 0), MMSYSERR_NOERROR);
    r = acmStreamConvert(s, &h, 0);
    produced = h.cbDstLengthUsed;
    EXPECT_EQ(acmStreamUnprepareHeader(s, &h, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamClose(s, 0), MMSYSERR_NOERROR);
    return r;
}

TEST_F(Acm, MuLawToPcmDoublesTheSize) {
    const auto mulaw = formats_of(driver, WAVE_FORMAT_MULAW, ACM_FORMATENUMF_WFORMATTAG)[0];
    const auto pcm = formats_of(driver, WAVE_FORMAT_PCM, ACM_FORMATENUMF_WFORMATTAG)[0];
    // 13 is odd, so i * 13 modulo 256 runs through all 256 codes in each 256 steps; 8160 bytes
    // cover every code at least 31 times.
    std::vector<BYTE> in(8160);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<BYTE>(i * 13);
    std::vector<BYTE> out(16320);
    DWORD produced = 0;
    ASSERT_EQ(convert(driver, mulaw, pcm, in, out, produced), MMSYSERR_NOERROR);
    ASSERT_EQ(produced, 16320u);
    // Output samples are low byte first, and the cast restores the sign: bytes 0x00 0x80 give
    // -32768.
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(static_cast<std::int16_t>(out[2 * i] | (out[2 * i + 1] << 8)), media::ulaw_to_linear(in[i]))
            << i;

    // And back again: every code but negative zero comes back.
    std::vector<BYTE> back(8160);
    ASSERT_EQ(convert(driver, pcm, mulaw, out, back, produced), MMSYSERR_NOERROR);
    ASSERT_EQ(produced, 8160u);
    for (std::size_t i = 0; i < in.size(); ++i) {
        // 0x7F and 0xFF both decode to 0, so encoding that 0 can give back only one of them.
        if (in[i] != 0x7F) {
            ASSERT_EQ(back[i], in[i]) << i;
        }
    }
}

TEST_F(Acm, ShortOutputConvertsWhatFits) {
    auto mulaw = formats_of(driver, WAVE_FORMAT_MULAW, ACM_FORMATENUMF_WFORMATTAG)[0];
    auto pcm = formats_of(driver, WAVE_FORMAT_PCM, ACM_FORMATENUMF_WFORMATTAG)[0];
    // 100 codes would need 200 bytes. In 51 bytes 25 whole samples fit, which is 50 bytes, and the
    // odd last byte stays unused.
    std::vector<BYTE> in(100, 0x80), out(51);
    DWORD produced = 0;
    ASSERT_EQ(convert(driver, mulaw, pcm, in, out, produced), MMSYSERR_NOERROR);
    EXPECT_EQ(produced, 50u);
}

TEST_F(Acm, OnlyMuLawAndSixteenBitPcmOfOneRate) {
    auto mulaw = formats_of(driver, WAVE_FORMAT_MULAW, ACM_FORMATENUMF_WFORMATTAG)[0];
    auto pcm = formats_of(driver, WAVE_FORMAT_PCM, ACM_FORMATENUMF_WFORMATTAG)[0];
    auto pcm8 = pcm;
    pcm8.wBitsPerSample = 8;
    pcm8.nBlockAlign = 1;
    // The rate case below needs this entry to have another rate than the mu-law format.
    auto pcm11k = formats_of(driver, WAVE_FORMAT_PCM, ACM_FORMATENUMF_WFORMATTAG)[2];
    HACMSTREAM s = nullptr;
    EXPECT_EQ(acmStreamOpen(&s, driver, &mulaw, &pcm8, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(acmStreamOpen(&s, driver, &mulaw, &mulaw, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(acmStreamOpen(&s, driver, &mulaw, &pcm11k, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE);
    // A query only asks whether the conversion is possible and opens nothing, hence the close
    // below must fail.
    EXPECT_EQ(acmStreamOpen(&s, driver, &mulaw, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_QUERY),
              MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamClose(s, 0), MMSYSERR_INVALHANDLE);
}

} // namespace
