// Feeds arbitrary bytes to the AVI reader and walks every stream through the AVI file functions.

#include "media/avi_file.h"
#include "riff/avi_riff.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Input that does not open as an AVI ends the run early with 0, the same value as a full walk;
// only a crash or the trap below counts as a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PAVIFILE file = nullptr;
    if (media::open_avi_source(std::make_unique<media::memory_source>(data, size), &file) != AVIERR_OK)
        return 0;
    AVIFILEINFOW fi{};
    AVIFileInfoW(file, &fi, sizeof fi);
    std::vector<std::uint8_t> buf(4096);
    for (LONG n = 0; n < static_cast<LONG>(fi.dwStreams); ++n) {
        PAVISTREAM s = nullptr;
        if (AVIFileGetStream(file, &s, 0, n) != AVIERR_OK)
            continue;
        AVISTREAMINFOW si{};
        AVIStreamInfoW(s, &si, sizeof si);
        // Goes in as the room in fmt and comes back as the format's full size, which may be larger
        // than 64.
        LONG fmt_size = 64;
        std::uint8_t fmt[64];
        AVIStreamReadFormat(s, 0, fmt, &fmt_size);
        LONG start = AVIStreamStart(s), end = start + AVIStreamLength(s);
        // Starts one before the first sample and includes the end position, so both edges are
        // tried: a stream of 10 samples from 0 gives -1 to 10. The second limit keeps long streams
        // to 65 positions.
        for (LONG p = start - 1; p <= end && p < start + 64; ++p) {
            LONG bytes = 0, samples = 0;
            HRESULT hr =
                AVIStreamRead(s, p, 1000, buf.data(), static_cast<LONG>(buf.size()), &bytes, &samples);
            // A successful read never claims more than the buffer holds.
            if (hr == AVIERR_OK && (bytes < 0 || bytes > static_cast<LONG>(buf.size())))
                __builtin_trap();
            AVIStreamFindSample(s, p, FIND_PREV | FIND_KEY);
            AVIStreamFindSample(s, p, FIND_NEXT | FIND_ANY);
            AVIStreamTimeToSample(s, AVIStreamSampleToTime(s, p));
        }
        // A stream keeps its file alive, so each one is released before the file's own reference
        // goes.
        AVIStreamRelease(s);
    }
    AVIFileRelease(file);
    return 0;
}
