#pragma once
// The playback engine: its thread reads the samples of a backup file in the playing direction,
// feeds the sound a second at a time to the audio output, decodes each picture in its channel's
// decoder slot, puts it with its frame_descriptor into the controller's one-item output ring and
// waits until the picture is due. Pictures are due at their own times on a clock that runs at the
// reader's step times real time, forward or backward; a pause in the recording plays in one frame
// interval.

#include "ostrel/avi_backup_reader.h"
#include "channel_decoder_set.h"
#include "gthread/GThread.h"
#include "gthread/ring_buffer.h"
#include "player_clock.h"
#include "wake_event.h"
#include "win/windef.h"
#include "xtime/dtime.h"
#include "xtime/zuXTime.h"
#include "zuAudio.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

constexpr UINT WM_PLAYER_DRIFT = 1027;

// In front of every picture of the output ring.
#pragma pack(push, 1)
struct frame_descriptor {
    BYTE channel;
    BYTE frame_kind;
    BYTE rate_code;
    BYTE kind_four; // always 4
    WORD width;
    WORD height;
    DWORD picture_bytes;
    _sDVR_DTIME time;
    std::uint64_t frame_number;
    BYTE kind_twelve; // always 12
    BYTE flags;       // header flags & 3
    DWORD gmt_seconds;
    BYTE subsecond; // units of 5 ms
    BYTE stream_type;
};
#pragma pack(pop)
static_assert(sizeof(_sDVR_DTIME) == 20);
static_assert(sizeof(frame_descriptor) == 48);
static_assert(offsetof(frame_descriptor, width) == 4 && offsetof(frame_descriptor, height) == 6);
static_assert(offsetof(frame_descriptor, picture_bytes) == 8 && offsetof(frame_descriptor, time) == 12);
static_assert(offsetof(frame_descriptor, frame_number) == 32 &&
              offsetof(frame_descriptor, kind_twelve) == 40);
static_assert(offsetof(frame_descriptor, flags) == 41 && offsetof(frame_descriptor, gmt_seconds) == 42);
static_assert(offsetof(frame_descriptor, subsecond) == 46 && offsetof(frame_descriptor, stream_type) == 47);

class playback_engine {
public:
    // `from_playback_thread` is true when the playback thread itself reached the end of the file.
    using callback = void (*)(void* user, bool from_playback_thread);

    static constexpr std::size_t max_picture_bytes = 704 * 576 * 3;
    static constexpr std::size_t output_item_bytes = sizeof(frame_descriptor) + max_picture_bytes;
    static constexpr std::size_t sample_buffer_bytes = backup_file_reader::largest_sample;
    static constexpr DWORD audio_block = 8000;
    static constexpr int audio_blocks = 10;
    static constexpr int drift_limit_ms = 35;
    // Pictures further apart than this (in wall-clock time at the playing speed) lie on either side
    // of a pause in the recording: the later one follows after one frame interval.
    static constexpr int longest_wait_ms = 2000;
    // Backward play decodes a group once, from its key frame on, and shows its pictures from the
    // decoded set, newest first. The set holds at most this many bytes of pictures (counted at the
    // size of the group's key frame): 68 D1 pictures, 330 CIF ones. A group with more pictures to
    // show goes in stretches of that many, each decoded from the key frame again.
    static constexpr std::size_t backward_set_bytes = std::size_t{40} << 20;

    enum state_kind { forward = 0, backward = 1, step_forward = 2, step_backward = 3, stopped = 4 };

    explicit playback_engine(player_clock& clock = system_player_clock());
    ~playback_engine();
    playback_engine(const playback_engine&) = delete;
    playback_engine& operator=(const playback_engine&) = delete;

    void set_callbacks(callback first, callback second, callback stopped_callback, void* user);
    // The controller's output ring: one item of output_item_bytes; `committed` (when given) is set
    // whenever a picture has been put there.
    void set_output_ring(mutex_holder* ring, HANDLE committed = nullptr) {
        m_output = ring;
        m_committed = committed;
    }
    // The reader of the output ring took a picture out (or emptied the ring): the playback thread,
    // waiting for room, goes on.
    void picture_taken() { m_room.set(); }
    void set_drift_window(HWND window) { m_drift_window = window; }
    // 1 weaves the two fields of interlaced pictures; anything else doubles the first field's lines.
    void set_interlace(int choice) { m_interlace = choice; }

    bool open(LPCWSTR path);
    bool start_from_time(std::int32_t seconds, int direction, int step);
    bool start_from_dtime(const _sDVR_DTIME& dtime, int direction, int step);
    // Starts at step 1 from the picture beside sample `shown` (the one on the screen), the next one
    // in the direction, decoded onto the pictures of its group before it.
    bool start_beside(LONG shown, int direction);
    bool stop();
    void flush();
    bool seek_seconds(std::int32_t seconds);
    // Moves the reader to its first or last picture; the reader's time there.
    std::int32_t go_to_end(bool last);
    // With the playback thread stopped: decodes the picture at the reader's position (from the key
    // frame of its group on) and puts it into the output ring. Given a time (ms of the recording),
    // the first picture from the position on at or after that time instead, where the reader's
    // position then goes. False when there is none.
    bool put_still(std::int64_t at_ms = -1);
    // The video sample of the picture in the output ring; read under the ring's lock.
    LONG ring_sample() const { return m_ring_sample; }

    // Every reader call of either thread holds the reader lock, and no other lock with it.
    template <class F> auto with_reader(F f) {
        std::lock_guard lock(m_reader_lock);
        return f(m_reader);
    }

    std::atomic<int> state{stopped};
    std::atomic<int> busy{0}; // set while the main window handles a slider click

    // Copies a decoded w x h picture into the output ring: types 4 and 20 hold their two fields one
    // above the other and come out interleaved (interlace 1) or line-doubled (otherwise).
    static void copy_picture(BYTE* out, const BYTE* src, std::size_t w, std::size_t h, int video_type,
                             int interlace);

    zuAudio& audio() { return m_audio; }
    mutex_holder& audio_ring() { return m_audio_ring; }
    bool is_playing() const { return m_thread.threadId() != 0; }
    DWORD playback_thread_id() const { return m_thread.threadId(); }
    int drift_notices() const { return m_drift_notices; }
    // Samples decoded since construction.
    std::uint64_t decodes() const { return m_decodes; }
    // The bound of the backward set, for the next play (at least one picture is always held).
    void set_backward_set_bytes(std::size_t bytes) { m_backward_bytes = bytes; }

private:
    struct frame_info {
        frame_descriptor d;
        std::int64_t media_ms;
        int video_type;
        std::uint32_t payload;
    };
    // One picture of the backward set: the sample it comes from and, when it has one, its picture.
    struct backward_picture {
        LONG sample = 0;
        bool shown = false;
        frame_info f{};
        std::array<BYTE, 24> header{};
        std::vector<BYTE> picture;
    };
    static int thread_entry(GThread* thread, void* data);
    // Starts the playback thread after `place` (with the reader lock held) has put the reader's
    // position for the direction and step.
    template <class Place> bool start(int direction, int step, Place place);
    void playback_loop();
    void feed_audio();
    bool describe(const BYTE* sample, LONG got, frame_info& out);
    // Decodes the sample in m_sample into its channel's slot; false when there is no picture.
    bool decode_sample(frame_info& f);
    // Puts out the picture of video sample `sample`.
    void put_picture(const frame_info& f, LONG sample);
    void put_picture(const frame_info& f, LONG sample, const BYTE* picture, std::size_t bytes);
    // Backward: the next picture of the set (decoding the next group when the set is used up) is
    // put out (`put`: into `f`), and the reader's position follows it. False at the start of the
    // file.
    bool backward_next(frame_info& f, bool& put);
    // Decodes the group at the reader's position into the set: false at the start of the file, an
    // empty set when the position moved meanwhile.
    bool fill_backward_set();
    void wait_for_room();
    void wait_frame_due(const frame_info& f);
    // Milliseconds until the picture is due; 0 releases it.
    DWORD due_in(const frame_info& f);
    // Looks at the drift of the picture of media time t against the sound when the sound is in the
    // first 10 ms of a second; the milliseconds to wait at most, so that the next such moment is met.
    DWORD drift_check(std::int64_t t);
    void empty_rings();
    void set_interval();

    player_clock& m_clock;
    std::mutex m_reader_lock; // the reader and m_jumped, for both threads
    backup_file_reader m_reader;
    // The reader was moved by a jump: the picture read next starts the pacing clock again.
    bool m_jumped = false;
    zuXTime m_time{0, -1, -1};
    GThread m_thread;
    channel_decoder_set m_decoders;
    mutex_holder* m_output = nullptr;
    HANDLE m_committed = nullptr;
    LONG m_ring_sample = -1; // guarded by the output ring's lock
    wake_event m_room;       // set when the output ring may have room
    mutex_holder m_audio_ring;
    zuAudio m_audio;
    int m_audio_on = 1;
    HWND m_drift_window = nullptr;
    int m_interlace = -1;
    callback m_callbacks[3] = {nullptr, nullptr, nullptr};
    void* m_user = nullptr;
    std::vector<BYTE> m_sample;
    std::vector<BYTE> m_audio_block;
    // Set by start before the thread runs: the pacing clock runs at the step, in the direction.
    int m_step = 1;
    bool m_forward = true;

    // Pacing, used by the playback thread only (and reset before it starts).
    int m_rate_x100 = 2997;
    int m_interval = -1;
    std::int64_t m_base = 0; // the clock's media time at the base tick
    DWORD m_base_tick = 0;
    DWORD m_last_release_tick = 0;
    std::int64_t m_last_released = 0;
    bool m_resync = true;
    std::atomic<int> m_drift_notices{0};
    std::atomic<std::uint64_t> m_decodes{0};

    // The backward set (playback thread only): its pictures newest first, the next one to show,
    // and the reader's moves when it was decoded.
    std::vector<backward_picture> m_backward;
    std::size_t m_backward_count = 0; // the pictures of m_backward in use
    std::size_t m_backward_next = 0;
    std::uint32_t m_backward_moves = 0;
    bool m_backward_at_start = false; // the last decode of a set met the start of the file
    std::size_t m_backward_bytes = backward_set_bytes;
};
