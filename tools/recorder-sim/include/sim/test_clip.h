#pragma once
// The recorders' pictures and sound: a moving test picture with the channel's number, encoded once per
// channel and process with libavcodec's MPEG-4 part 2 encoder or libx264, and a tone encoded as 8 kHz
// mu-law.

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct test_clip {
    int width = 0;
    int height = 0;
    int key_interval = 0;            // every key_interval-th frame is a key frame, the first one too
    std::vector<std::string> frames; // one encoded picture each, no B-frames
    std::vector<bool> key;
    std::string audio; // 100 ms of mu-law (800 bytes)
};

constexpr int max_clip_channels = 16;

// A channel's clip (channels 0..15): its pictures carry the channel's number (channel + 1) in large
// digits. Read at the first call for that channel from the file the build wrote (write_test_clips), or
// encoded when there is no such file of this shape; later calls return the same clip. Empty frames
// when there is no encoder.
// Two seconds of 352 x 240 MPEG-4 part 2 at 10 pictures a second, a key frame every second, and
// 100 ms of sound.
const test_clip& mpeg4_test_clip(int channel = 0);
// One second of 704 x 480 H.264 (libx264, baseline, 30 pictures, a key frame first), no sound. As the
// recorders of its stream type send it, every inter picture predicts from the key picture.
const test_clip& h264_test_clip(int channel = 0);
// Encodes the H.264 clips of channels 0..channels-1 all at once (each takes a while), so a recorder
// that sends them later sends at once.
void encode_h264_clips(int channels);

enum class clip_kind { mpeg4, h264 };

// The channel's clip of the kind encoded now, whatever the build kept.
test_clip encode_test_clip(clip_kind kind, int channel);

// The file the build keeps the channel's clip of the kind in (read by the calls above); empty where
// the code was built without one.
std::string kept_clip_file(clip_kind kind, int channel);

// Encodes every channel's clip of both kinds and writes them into the folder as the files the calls
// above read (none for a kind without its encoder); false when one could not be written.
bool write_test_clips(const std::string& folder);

// The most the H.264 clip's encoding loses on a 16 x 16 block of luma (mean absolute difference from
// the camera's picture; its pictures lose up to about 25), far below what a picture predicted from
// the wrong reference shows (over 100).
constexpr int h264_clip_block_loss = 40;

// The picture the H.264 clip of a channel shows at an index, as the camera saw it before encoding:
// planar 4:2:0 (Y, then U, then V), 704 x 480, tightly packed. Empty without a picture buffer.
std::vector<std::uint8_t> h264_test_picture(int channel, int index);

// The H.264 clip as a recorder plays it back on channel 0: whole Annex B units at 704 x 480, ten
// pictures a second from `first_gmt` on, then the end of the playback (kind 8) at `first_gmt` + 4;
// interleaved packets for a media script. Empty when there is no encoder.
std::string h264_playback_script(std::uint32_t first_gmt);

} // namespace sim
