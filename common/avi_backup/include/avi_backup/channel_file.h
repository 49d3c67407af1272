#pragma once
// One channel's AVI backup file written from frames as they arrive, padded by the frames' own times
// (avi_backup/time_padding.h):
// the viewer's live recorder and the MPEG-4 recorder SDK's backups write theirs with it. The file is
// opened at a key frame with the zone and DST mode the recorder reported; its video format records
// them and the text of every key frame shows the frame's local date and time in that zone, so the
// backup player shows the recorder's local time of every picture.

#include "avi_backup/avi_writer.h"
#include "avi_backup/frame_header.h"
#include "avi_backup/time_padding.h"
#include "xtime/dtime.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace avi_backup {

// The frame header's resolution code of a picture size: model codes 132 and 133 mark their
// channels 12 to 15 apart; an unknown size has code 0.
int resolution_code(int width, int height, int model, int channel);

class channel_file {
public:
    channel_file() = default;
    channel_file(const channel_file&) = delete;
    channel_file& operator=(const channel_file&) = delete;

    // Creates `path` for a file opened by a key frame of this resolution code: picture size, rate
    // and FourCC ("IMM5" for an H.264 recorder's standard sizes, "IMM4" for an MPEG-4 one's, "IMM6"
    // for every other size) follow from the code, the zone goes into the video format.
    bool open(const std::string& path, int resolution, bool h264, const _sDVR_TIMEZONE& zone);
    bool is_open() const { return avi_.isOpen(); }
    // One frame. Video (kinds 0, 1, 2): `sample` is the 24-byte frame header and `length` - 24
    // payload bytes, its first-sample flag is set here. Audio (kind 10): the payload alone. A picture
    // is preceded by the empty sample pairs that keep it at its time in the file.
    void write(BYTE kind, BYTE* sample, std::size_t length);
    // Index, closing padding and header (see aviBuilder::close); failed when no file is open.
    aviBuilder::closed close(bool ended_early = false);
    // The same, signed as aviBuilder::closeSigned signs it.
    aviBuilder::closed closeSigned(bool ended_early = false);
    // A write failed: the file ends before it (diskFull: the file system is full).
    bool failed() const { return avi_.failed(); }
    bool diskFull() const { return avi_.diskFull(); }
    // The system's error number of the failed open or write.
    int error() const { return avi_.error(); }
    // Video samples holding a picture the file has (after a close: those it kept).
    DWORD pictures() const { return avi_.pictures(); }
    // How often the file's data was forced to the disk.
    std::uint64_t syncs() const { return avi_.syncs(); }
    // Whether the open file is still where its path says (see aviBuilder::stillAtPath).
    bool stillAtPath() const { return avi_.stillAtPath(); }

private:
    aviBuilder avi_;
    _sDVR_TIMEZONE zone_{-1, -1};
    bool first_ = true;
    int shown_width_ = 0; // kept for a later file of an unknown size
    int shown_height_ = 0;
    time_padding padding_;
};

} // namespace avi_backup
