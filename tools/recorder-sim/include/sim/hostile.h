#pragma once
// The hostile personality of the simulated H.264 recorder: it breaks, on command, what a client may
// be tempted to take for granted. Its clock jumps forward and back or stands still, its HTTP replies
// trickle in a byte at a time or come without a length on a connection it keeps open, its stream
// carries interleaved messages on channels no client asked for, and it floods large damaged key
// frames that all carry one time. The program selects modes with `--hostile LIST` and changes them
// with console commands; in-process tests set them with recorder::set_hostile.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace sim {

struct hostile_modes {
    // Seconds added to the time of every frame of the looping clip (a jump forward or back).
    std::int64_t clock_shift_s = 0;
    // Every frame carries the time the clock stood at when it stopped.
    bool clock_stands = false;
    // Every HTTP reply goes out one byte at a time, this many milliseconds apart (0: at once).
    int trickle_ms = 0;
    // HTTP replies carry neither Content-Length nor "Connection: close", and the connection stays
    // open after them until the client closes it.
    bool keep_open = false;
    // Every round of the looping clip also carries interleaved messages on channels above 3 whose
    // payloads hold 'R', '/' and '$'.
    bool foreign_channels = false;
    // The next round of the looping clip is followed by this many key frames of channel 0, each
    // flood_size bytes of a damaged picture, all with that round's time. Taken once.
    int key_flood = 0;
    std::size_t flood_size = 400000;
    // Only every this many rounds of the looping clip is sent (a recorder that drops pictures); the
    // others' times pass unsent. 1: every round.
    int thin = 1;
};

// Modes from the program's option: words separated by commas, each one of
//   clock=+S | clock=-S   the clock jumps S seconds forward / back
//   stand                 the clock stands still
//   trickle=MS            HTTP replies one byte each MS milliseconds
//   keepopen              HTTP replies without a length on a connection kept open
//   foreign               '$' messages on channels above 3
//   flood=N[:BYTES]       N damaged key frames with one time (of BYTES each) after the next round
//   thin=N                only every Nth round of the looping clip is sent
// False, and the modes as they were, when a word is not one of these.
bool parse_hostile(const std::string& list, hostile_modes& modes);

// One console command of the hostile personality, applied to the modes:
//   clock +S | clock -S | clock stand | clock run
//   trickle MS | keepopen on|off | foreign on|off | flood N [BYTES] | thin N
// False (the modes untouched) when the line is not one of them.
bool hostile_command(const std::string& line, hostile_modes& modes);

// The stream's clock as the hostile recorder keeps it, one per stream.
class hostile_clock {
public:
    // The time (milliseconds since 1970) stamped on a frame the recorder's own clock puts at `ms`.
    std::int64_t stamp(std::int64_t ms, const hostile_modes& modes);

private:
    std::optional<std::int64_t> stood_; // the time the clock stands at
};

// Interleaved messages on channels above 3 whose payloads look like the start of an RTSP reply and
// of further interleaved messages.
std::string foreign_messages();

// A key frame of channel 0 (H.264 stream type 4, 704 x 480) of `size` bytes of a picture whose
// slices are damaged, stamped `ms`, as interleaved RTP packets. A flood sends it again and again: a
// client reads neither the RTP sequence nor, for this stream type, the frame's.
std::string damaged_key_frame(std::size_t size, std::int64_t ms, std::uint16_t& rtp_sequence);

// An HTTP reply as the hostile recorder sends it: without its length and without announcing the
// close when it keeps the connection open.
std::string hostile_reply(std::string reply, const hostile_modes& modes);

// Sends the bytes one at a time, trickle_ms apart; false when the client went or `wake_fd` became
// readable (the recorder stops).
bool send_trickled(int fd, const std::string& bytes, int trickle_ms, int wake_fd);

} // namespace sim
