/*
 * Offers a single built-in codec, G.711 mu-law to and from 16-bit PCM, through the ACM driver,
 * format and stream calls. Open drivers and streams are heap objects whose addresses serve as
 * handles, and two sets under one mutex record which are open, so calls look a handle up before
 * using it. A conversion runs from acmStreamOpen through acmStreamPrepareHeader, acmStreamConvert
 * and acmStreamUnprepareHeader to acmStreamClose. The stream fixes the direction, while the header
 * carries the buffers, the byte counts and the prepared and done flags.
 */
#include "media/g711.h"
#include "media/msacm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

// The one codec driver: G.711 mu-law to and from 16-bit linear PCM.
struct HACMDRIVERID__ {};
// Carries no state: its address is the handle, and being listed in g_drivers is what makes it
// open.
struct HACMDRIVER__ {};
// Holds copies of both formats, so the caller's structures may go away once acmStreamOpen returns.
struct HACMSTREAM__ {
    WAVEFORMATEX source;
    WAVEFORMATEX destination;
};

namespace {

// Its address is the driver id: acmDriverEnum hands it out, and acmDriverOpen compares against it.
HACMDRIVERID__ g_codec;

std::mutex g_handles_mutex; // guards both sets
std::set<const void*> g_drivers;
std::set<const void*> g_streams;

// Forgets an open handle and frees it; false when it was not open.
template <typename T> bool forget(std::set<const void*>& set, T* h) {
    {
        // Lookup and erase happen under one lock, so of two threads closing the same handle one
        // erases it and goes on to delete, and the other gets false.
        std::lock_guard lock(g_handles_mutex);
        if (h == nullptr || set.erase(h) == 0)
            return false;
    }
    delete h;
    return true;
}

// Compares the address without dereferencing it, so a handle already closed or never issued can be
// asked about. Null counts as not open.
bool is_open(const std::set<const void*>& set, const void* h) {
    std::lock_guard lock(g_handles_mutex);
    return h != nullptr && set.count(h) != 0;
}

// Ascending, because format_at turns an index into a rate by position; format_count follows the
// array's length.
constexpr DWORD rates[] = {8000, 11025, 22050, 44100};

// The driver's formats in the order it lists them: mu-law, then PCM, each from 8 kHz mono up.
constexpr DWORD format_count = 2 * std::size(rates) * 2;

// The upper half of the index range is PCM; within a half, the lowest bit picks mono or stereo and
// the rest picks the rate. Index 11 is PCM with i = 3: stereo, rates[1] = 11025 Hz, 16 bits, 4
// bytes per block, 44100 bytes per second.
WAVEFORMATEX format_at(DWORD index) {
    const bool pcm = index >= format_count / 2;
    const DWORD i = index % (format_count / 2);
    WAVEFORMATEX f{};
    f.wFormatTag = pcm ? WAVE_FORMAT_PCM : WAVE_FORMAT_MULAW;
    f.nChannels = static_cast<WORD>(1 + i % 2);
    f.nSamplesPerSec = rates[i / 2];
    f.wBitsPerSample = pcm ? 16 : 8;
    f.nBlockAlign = static_cast<WORD>(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    f.cbSize = 0;
    return f;
}

// Looks at tag and sample width alone; acmStreamOpen compares rates and channels itself.
bool is_mulaw(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_MULAW && f.wBitsPerSample == 8;
}
bool is_pcm16(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && f.wBitsPerSample == 16;
}

} // namespace

MMRESULT acmDriverEnum(ACMDRIVERENUMCB callback, DWORD_PTR instance, DWORD) {
    if (callback == nullptr)
        return MMSYSERR_INVALPARAM;
    // With one driver to report, the callback's answer changes nothing and is ignored.
    callback(&g_codec, instance, ACMDRIVERDETAILS_SUPPORTF_CODEC);
    return MMSYSERR_NOERROR;
}

MMRESULT acmDriverOpen(LPHACMDRIVER driver, HACMDRIVERID driver_id, DWORD flags) {
    if (driver == nullptr || flags != 0)
        return MMSYSERR_INVALPARAM;
    *driver = nullptr;
    if (driver_id != &g_codec)
        return MMSYSERR_INVALHANDLE;
    auto* d = new (std::nothrow) HACMDRIVER__;
    if (d == nullptr)
        return MMSYSERR_NOMEM;
    std::lock_guard lock(g_handles_mutex);
    g_drivers.insert(d);
    *driver = d;
    return MMSYSERR_NOERROR;
}

MMRESULT acmDriverClose(HACMDRIVER driver, DWORD) {
    // A second close of the same handle finds it gone from the set and reports an invalid handle.
    return forget(g_drivers, driver) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

// Accepts the driver id or an open driver handle; a stream handle is refused. For the supported
// metric, value must point to a DWORD.
MMRESULT acmMetrics(HACMOBJ object, UINT metric, LPVOID value) {
    if (value == nullptr)
        return MMSYSERR_INVALPARAM;
    const void* o = object;
    if (o != static_cast<const void*>(&g_codec) && !is_open(g_drivers, o))
        return MMSYSERR_INVALHANDLE;
    if (metric != ACM_METRIC_MAX_SIZE_FORMAT)
        return MMSYSERR_NOTSUPPORTED;
    *static_cast<DWORD*>(value) = sizeof(WAVEFORMATEX);
    return MMSYSERR_NOERROR;
}

// Lists formats by overwriting the caller's details and pwfx before each callback, so a callback
// that wants to keep a format must copy it. A null driver is accepted, since there is one codec to
// ask.
MMRESULT acmFormatEnum(HACMDRIVER driver, LPACMFORMATDETAILS details, ACMFORMATENUMCB callback,
                       DWORD_PTR instance, DWORD flags) {
    if (details == nullptr || callback == nullptr || details->cbStruct < sizeof(ACMFORMATDETAILSA) ||
        details->pwfx == nullptr || details->cbwfx < sizeof(WAVEFORMATEX))
        return MMSYSERR_INVALPARAM;
    if (driver != nullptr && !is_open(g_drivers, driver))
        return MMSYSERR_INVALHANDLE;
    const bool by_tag = (flags & ACM_FORMATENUMF_WFORMATTAG) != 0;
    // Taken before the loop, which writes each listed format over pwfx.
    const DWORD tag = details->pwfx->wFormatTag;
    DWORD listed = 0;
    for (DWORD i = 0; i < format_count; ++i) {
        const WAVEFORMATEX f = format_at(i);
        if (by_tag && f.wFormatTag != tag)
            continue;
        std::memcpy(details->pwfx, &f, sizeof f);
        // Counts listed formats, not table positions: filtered to PCM, the first one listed has i
        // = 8 but index 0.
        details->dwFormatIndex = listed++;
        details->dwFormatTag = f.wFormatTag;
        details->fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CODEC;
        std::snprintf(details->szFormat, sizeof details->szFormat, "%u Hz, %u bit, %s",
                      static_cast<unsigned>(f.nSamplesPerSec), static_cast<unsigned>(f.wBitsPerSample),
                      f.nChannels == 1 ? "Mono" : "Stereo");
        // A false answer ends the listing early, and the call still succeeds.
        if (!callback(&g_codec, details, instance, details->fdwSupport))
            break;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamOpen(LPHACMSTREAM stream, HACMDRIVER driver, LPWAVEFORMATEX source,
                       LPWAVEFORMATEX destination, LPWAVEFILTER filter, DWORD_PTR, DWORD_PTR, DWORD flags) {
    if (source == nullptr || destination == nullptr || filter != nullptr)
        return MMSYSERR_INVALPARAM;
    if ((flags & ACM_STREAMOPENF_ASYNC) != 0)
        return MMSYSERR_INVALFLAG;
    if (driver != nullptr && !is_open(g_drivers, driver))
        return MMSYSERR_INVALHANDLE;
    // One side must be mu-law and the other PCM; there is no resampling or channel mixing, so rate
    // and channel count must agree as well.
    const bool decode = is_mulaw(*source) && is_pcm16(*destination);
    const bool encode = is_pcm16(*source) && is_mulaw(*destination);
    if (!(decode || encode) || source->nSamplesPerSec != destination->nSamplesPerSec ||
        source->nChannels != destination->nChannels || source->nChannels < 1 || source->nChannels > 2)
        return ACMERR_NOTPOSSIBLE;
    // A query ends before stream is looked at, so it may be null then, and nothing is allocated.
    if ((flags & ACM_STREAMOPENF_QUERY) != 0)
        return MMSYSERR_NOERROR;
    if (stream == nullptr)
        return MMSYSERR_INVALPARAM;
    auto* s = new (std::nothrow) HACMSTREAM__{*source, *destination};
    if (s == nullptr)
        return MMSYSERR_NOMEM;
    std::lock_guard lock(g_handles_mutex);
    g_streams.insert(s);
    *stream = s;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD) {
    if (!is_open(g_streams, stream))
        return MMSYSERR_INVALHANDLE;
    // Both buffer pointers are checked here; acmStreamConvert relies on the prepared flag and does
    // not check them again.
    if (header == nullptr || header->cbStruct < sizeof(ACMSTREAMHEADER) || header->pbSrc == nullptr ||
        header->pbDst == nullptr)
        return MMSYSERR_INVALPARAM;
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    // Clears the mark of an earlier conversion, so a header can be prepared again.
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD) {
    if (!is_open(g_streams, stream))
        return MMSYSERR_INVALHANDLE;
    if (header == nullptr || header->cbStruct < sizeof(ACMSTREAMHEADER))
        return MMSYSERR_INVALPARAM;
    if ((header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) == 0)
        return ACMERR_UNPREPARED;
    // acmStreamOpen let in just two pairings, so a mu-law source means decoding and otherwise the
    // source is PCM.
    const bool decode = is_mulaw(stream->source);
    const BYTE* in = header->pbSrc;
    BYTE* out = header->pbDst;
    if (decode) {
        // Each mu-law byte grows to two, so the smaller buffer sets the count: 100 source bytes
        // and 150 destination bytes give n = 75, with 75 used and 150 written.
        const DWORD n = std::min(header->cbSrcLength, header->cbDstLength / 2);
        for (DWORD i = 0; i < n; ++i) {
            const int s = media::ulaw_to_linear(in[i]);
            // PCM samples are stored low byte first, whatever the host's byte order.
            out[2 * i] = static_cast<BYTE>(s & 0xFF);
            out[2 * i + 1] = static_cast<BYTE>((s >> 8) & 0xFF);
        }
        header->cbSrcLengthUsed = n;
        header->cbDstLengthUsed = 2 * n;
    } else {
        // Halving drops an odd last byte: 101 source bytes with room for 80 give n = 50, so 100
        // are reported used and the caller can carry the remaining one over.
        const DWORD n = std::min(header->cbSrcLength / 2, header->cbDstLength);
        for (DWORD i = 0; i < n; ++i)
            out[i] = media::linear_to_ulaw(static_cast<std::int16_t>(in[2 * i] | (in[2 * i + 1] << 8)));
        header->cbSrcLengthUsed = 2 * n;
        header->cbDstLengthUsed = n;
    }
    // The work is finished on return, as asynchronous streams are refused at open, so done is set
    // at once.
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD) {
    if (!is_open(g_streams, stream))
        return MMSYSERR_INVALHANDLE;
    if (header == nullptr)
        return MMSYSERR_INVALPARAM;
    if ((header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) == 0)
        return ACMERR_UNPREPARED;
    // Leaves the done flag alone, so the caller can still see that the data was converted.
    header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM stream, DWORD) {
    return forget(g_streams, stream) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}
