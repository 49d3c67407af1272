#include "playback_engine.h"

#include "video_types.h"
#include "win/message.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t header_bytes = 24;
constexpr BYTE flag_decode_only = 0x01;
constexpr BYTE flag_resync = 0x02;
constexpr BYTE silence = 0x7F; // mu-law

std::uint32_t le32(const BYTE* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// 29.97 frames a second for the NTSC types, 25 for every other one.
int numbering_rate_x100(int video_type) {
    return video_type == 1 || video_type == 2 || video_type == 4 ? 2997 : 2500;
}

bool ring_full(mutex_holder& holder) {
    ring_lock lock(holder);
    ring_buffer* r = holder.ring;
    if (r == nullptr)
        return true;
    DWORD next = r->write + r->record_size;
    if (next >= r->end)
        next = r->begin + (next - r->end);
    return next == r->read;
}

void clear_ring(mutex_holder& holder) {
    ring_lock lock(holder);
    if (holder.ring != nullptr)
        holder.ring->read = holder.ring->write;
}

} // namespace

playback_engine::playback_engine(player_clock& clock)
    : m_clock(clock), m_audio(clock), m_sample(sample_buffer_bytes), m_audio_block(audio_block) {
    m_audio_ring.allocate(audio_block, audio_blocks, true);
    m_audio.set_format(static_cast<int>(audio_block));
    m_audio.attach_ring(&m_audio_ring);
}

playback_engine::~playback_engine() {
    m_thread.stop();
    m_audio.close();
}

void playback_engine::set_callbacks(callback first, callback second, callback stopped_callback, void* user) {
    m_callbacks[0] = first;
    m_callbacks[1] = second;
    m_callbacks[2] = stopped_callback;
    m_user = user;
}

bool playback_engine::open(LPCWSTR path) {
    std::lock_guard lock(m_reader_lock);
    if (!m_reader.open_backup_avi(path))
        return false;
    _sDVR_TIMEZONE tz{};
    m_reader.timezone(tz);
    m_time.setTimezone(tz);
    return true;
}

template <class Place> bool playback_engine::start(int direction, int step, Place place) {
    bool sound = false;
    {
        std::lock_guard lock(m_reader_lock);
        sound = m_reader.has_audio();
        m_reader.set_direction(direction);
        m_reader.set_step(step);
        place(m_reader);
    }
    // The pacing of the thread about to start (a running one keeps its own).
    if (!is_playing()) {
        m_step = step > 0 ? step : 1;
        m_forward = direction != 0;
    }
    empty_rings();
    if (direction != 0) {
        state = forward;
        // A file without sound opens no sound output: it would only play silence.
        if (step == 1 && sound)
            m_audio.open();
    } else {
        state = backward;
    }
    return m_thread.start(&thread_entry, this);
}

// A failed seek leaves the position where it was.
bool playback_engine::start_from_time(std::int32_t seconds, int direction, int step) {
    return start(direction, step, [seconds](backup_file_reader& r) { r.seek_to_time(seconds); });
}

bool playback_engine::start_from_dtime(const _sDVR_DTIME& dtime, int direction, int step) {
    return start(direction, step, [&dtime](backup_file_reader& r) { r.seek_to_datetime(dtime); });
}

bool playback_engine::start_beside(LONG shown, int direction) {
    if (is_playing())
        return false;
    const LONG next = direction != 0 ? shown + 1 : shown - 1;
    LONG key = -1;
    bool inside = false;
    {
        std::lock_guard lock(m_reader_lock);
        inside = m_reader.group_of(next, key);
    }
    LONG decoded = -1;
    if (inside && direction != 0) {
        // Forward the next picture decodes onto the one shown: the decoder takes the group up to it
        // first. (Backward play decodes the group into its set itself.)
        decoded = key;
        frame_info f{};
        for (LONG n = key; n < next && decoded >= 0; ++n) {
            LONG got = 0;
            {
                std::lock_guard lock(m_reader_lock);
                if (!m_reader.read_sample(n, m_sample.data(), static_cast<LONG>(m_sample.size()), &got))
                    decoded = -1;
            }
            if (decoded >= 0 && got >= static_cast<LONG>(header_bytes) && describe(m_sample.data(), got, f))
                decode_sample(f);
        }
    }
    // Past either end the next read finds no picture and the thread ends as at the end of the file.
    return start(direction, 1, [next, decoded](backup_file_reader& r) { r.place(next, decoded); });
}

bool playback_engine::stop() {
    if (m_thread.threadId() == 0)
        return false;
    m_thread.stop();
    empty_rings();
    if (m_callbacks[2] != nullptr)
        m_callbacks[2](m_user, false);
    m_audio.pause();
    state = stopped;
    return true;
}

void playback_engine::flush() {
    empty_rings();
}

void playback_engine::empty_rings() {
    clear_ring(m_audio_ring);
    if (m_output != nullptr)
        clear_ring(*m_output);
    m_room.set();
}

bool playback_engine::seek_seconds(std::int32_t seconds) {
    std::lock_guard lock(m_reader_lock);
    const bool moved = m_reader.seek_to_time(seconds);
    m_jumped = m_jumped || moved;
    return moved;
}

std::int32_t playback_engine::go_to_end(bool last) {
    std::lock_guard lock(m_reader_lock);
    const bool moved = last ? m_reader.go_last() : m_reader.go_first();
    m_jumped = m_jumped || moved;
    return m_reader.current_seconds();
}

int playback_engine::thread_entry(GThread*, void* data) {
    static_cast<playback_engine*>(data)->playback_loop();
    return 0;
}

void playback_engine::set_interval() {
    m_interval = 100000 / m_rate_x100;
}

void playback_engine::feed_audio() {
    if (m_audio_on == 0 || ring_full(m_audio_ring))
        return;
    LONG got = 0;
    {
        std::lock_guard lock(m_reader_lock);
        if (!m_reader.read_audio(m_audio_block.data(), static_cast<LONG>(audio_block), &got))
            got = 0;
    }
    if (got <= 0)
        return;
    {
        ring_lock lock(m_audio_ring);
        ring_buffer* r = m_audio_ring.ring;
        BYTE* item = r->at(r->write);
        const auto n = std::min<std::size_t>(static_cast<std::size_t>(got), audio_block);
        if (n < audio_block)
            std::memset(item, silence, audio_block);
        std::memcpy(item, m_audio_block.data(), n);
        ring_buffer::write_advance(r, 1);
    }
    m_audio.wake();
}

bool playback_engine::describe(const BYTE* sample, LONG got, frame_info& out) {
    frame_descriptor& d = out.d;
    d = frame_descriptor{};
    const BYTE stream_type = sample[1];
    BYTE channel = sample[0];
    // H.264 streams number their channels from 16.
    if (stream_type == 8)
        channel = static_cast<BYTE>(channel - 15);
    if (channel > 15)
        return false;
    out.video_type = sample[10];
    out.payload = std::min<std::uint32_t>(le32(sample + 4), static_cast<std::uint32_t>(got) - header_bytes);
    const video_type_info t = video_type_lookup(out.video_type);
    const std::uint32_t seconds = le32(sample + 12);
    const BYTE subsecond = sample[9];
    d.channel = channel;
    d.frame_kind = sample[8];
    d.rate_code = sample[11];
    d.kind_four = 4;
    d.width = t.shown_width;
    d.height = t.shown_height;
    d.picture_bytes = static_cast<DWORD>(t.shown_width * t.shown_height * 3 / 2);
    m_time.toDTimeWithFraction(static_cast<std::int32_t>(seconds), subsecond, d.time, zuXTime::TIME_EXACT);
    // seconds x rate + units x rate / 200, with the rate in hundredths, exactly.
    const std::uint64_t r = static_cast<std::uint64_t>(numbering_rate_x100(out.video_type));
    d.frame_number = (std::uint64_t{seconds} * r * 200 + std::uint64_t{subsecond} * r) / 20000;
    d.kind_twelve = 12;
    d.flags = static_cast<BYTE>(sample[2] & 3);
    d.gmt_seconds = seconds;
    d.subsecond = subsecond;
    d.stream_type = stream_type;
    out.media_ms = static_cast<std::int64_t>(seconds) * 1000 + subsecond * 5;
    return true;
}

bool playback_engine::decode_sample(frame_info& f) {
    const video_type_info t = video_type_lookup(f.video_type);
    if (t.rate_x100 != 0)
        m_rate_x100 = t.rate_x100;
    const int channel = f.d.channel;
    m_decoders.prepare_slot(channel, f.video_type, t.decode_width, t.decode_height);
    if (t.decode_width == 0)
        return false; // no decoding size: skipped like a failed decode
    ++m_decodes;
    return f.d.stream_type == 8 ? m_decoders.decode_h264_pool(channel, m_sample.data(), f.payload) > 0
                                : m_decoders.decode(channel, m_sample.data(), f.payload);
}

void playback_engine::put_picture(const frame_info& f, LONG sample) {
    put_picture(f, sample, nullptr, 0);
}

// `picture` (null: the channel's decoder slot) is a picture of the backward set, copied already.
void playback_engine::put_picture(const frame_info& f, LONG sample, const BYTE* picture, std::size_t bytes) {
    {
        ring_lock lock(*m_output);
        m_ring_sample = sample;
        ring_buffer* r = m_output->ring;
        BYTE* item = r->at(r->write);
        std::memcpy(item, &f.d, sizeof f.d);
        if (picture != nullptr) {
            std::memcpy(item + sizeof f.d, picture, std::min(bytes, max_picture_bytes));
        } else {
            const decoder_slot& slot = m_decoders.slot(f.d.channel);
            copy_picture(item + sizeof f.d, slot.output.data(), slot.width, slot.height, f.video_type,
                         m_interlace);
        }
        ring_buffer::write_advance(r, 1);
    }
    if (m_committed != nullptr)
        SetEvent(m_committed);
}

void playback_engine::wait_for_room() {
    // The one item is taken by the display side, which then sets the event; a stop ends the wait.
    while (ring_full(*m_output))
        gthread_wait(m_room.handle());
}

void playback_engine::playback_loop() {
    m_interval = -1;
    m_resync = true;
    m_last_release_tick = 0;
    m_last_released = 0;
    m_base = 0;
    m_base_tick = 0;
    m_backward_count = 0;
    m_backward_next = 0;
    m_backward_at_start = false;
    // The backward set's pictures go with the thread, however it ends.
    struct release_set {
        std::vector<backward_picture>& set;
        ~release_set() { std::vector<backward_picture>().swap(set); }
    } release{m_backward};
    frame_info f{};
    for (;;) {
        m_thread.checkCancel();
        if (busy != 0) {
            m_clock.sleep(1);
            continue;
        }
        if (m_output == nullptr)
            return;
        wait_for_room();
        LONG got = 0;
        bool read = false;
        LONG sample = -1;
        bool backward = false;
        {
            std::lock_guard lock(m_reader_lock);
            // After a jump the pictures' times start anew: the clock is set again by the next one,
            // or every picture on the way back to the old time would be due at once. Backward the
            // set decoded before the jump is dropped by backward_next, and the picture shown next
            // comes from the new position.
            m_resync = m_resync || std::exchange(m_jumped, false);
            backward = m_reader.direction() == 0;
            if (!backward) {
                read = m_reader.read_next(m_sample.data(), static_cast<LONG>(m_sample.size()), &got);
                sample = m_reader.picture_sample();
            }
        }
        if (backward) {
            bool put = false;
            if (!backward_next(f, put)) {
                if (m_callbacks[2] != nullptr)
                    m_callbacks[2](m_user, true);
                return;
            }
            if (put)
                wait_frame_due(f);
            continue;
        }
        if (!read) {
            // The end (or start) of the file: the controller hears of it; the thread just ends.
            if (m_callbacks[2] != nullptr)
                m_callbacks[2](m_user, true);
            return;
        }
        feed_audio();
        // A sample without a whole header has nothing to show.
        if (got < static_cast<LONG>(header_bytes) || !describe(m_sample.data(), got, f)) {
            m_clock.sleep(1);
            continue;
        }
        if (!decode_sample(f))
            continue;
        // A sample the decoder needs before the next picture is not shown, and not waited for.
        if ((m_sample[2] & flag_decode_only) != 0)
            continue;
        put_picture(f, sample);
        set_interval();
        wait_frame_due(f);
    }
}

bool playback_engine::backward_next(frame_info& f, bool& put) {
    put = false;
    if (m_backward_next >= m_backward_count) {
        // The start of the file was met already, unless the position moved since.
        if (m_backward_at_start) {
            std::lock_guard lock(m_reader_lock);
            if (m_reader.moves() == m_backward_moves)
                return false;
        }
        if (!fill_backward_set())
            return false;
        if (m_backward_next >= m_backward_count)
            return true; // the position moved while the group was decoded: the next round starts there
    }
    backward_picture& p = m_backward[m_backward_next++];
    {
        std::lock_guard lock(m_reader_lock);
        // A seek (or a new direction or step) since the set was decoded: the set is of no use.
        if (m_reader.moves() != m_backward_moves) {
            m_backward_count = 0;
            return true;
        }
        m_reader.shown_backward(p.sample, p.shown ? p.header.data() : nullptr);
    }
    if (!p.shown)
        return true;
    f = p.f;
    put_picture(f, p.sample, p.picture.data(), p.picture.size());
    put = true;
    set_interval();
    // The set's last picture is out: the next group is decoded while it shows.
    if (m_backward_next == m_backward_count)
        fill_backward_set();
    return true;
}

bool playback_engine::fill_backward_set() {
    m_backward_next = 0;
    m_backward_count = 0;
    LONG key = 0;
    LONG newest = 0;
    int step = 1;
    {
        std::lock_guard lock(m_reader_lock);
        m_backward_at_start = !m_reader.backward_group(key, newest, step);
        m_backward_moves = m_reader.moves();
        if (m_backward_at_start)
            return false;
    }
    // The pictures shown from this group: newest, newest - step, ... down to the key frame, at most
    // as many as the set holds (known once the key frame tells the pictures' size).
    LONG lowest = newest;
    frame_info f{};
    for (LONG n = key; n <= newest; ++n) {
        m_thread.checkCancel(); // a long group: a stop ends the thread here
        LONG got = 0;
        {
            std::lock_guard lock(m_reader_lock);
            if (m_reader.moves() != m_backward_moves) {
                m_backward_count = 0;
                return true;
            }
            if (!m_reader.read_sample(n, m_sample.data(), static_cast<LONG>(m_sample.size()), &got)) {
                m_backward_count = 0;
                return false;
            }
        }
        const bool described = got >= static_cast<LONG>(header_bytes) && describe(m_sample.data(), got, f);
        if (n == key) {
            // A type without a picture size has nothing to show (it is skipped): the set is counted
            // at the largest size.
            const std::size_t picture =
                described && f.d.picture_bytes > 0 ? f.d.picture_bytes : max_picture_bytes;
            const auto most = static_cast<std::int64_t>(std::max<std::size_t>(m_backward_bytes / picture, 1));
            const std::int64_t all = (static_cast<std::int64_t>(newest) - key) / step + 1;
            const std::int64_t kept = std::min(all, most);
            lowest = static_cast<LONG>(newest - (kept - 1) * step);
            // Pictures kept from the set before keep their memory.
            m_backward_count = static_cast<std::size_t>(kept);
            m_backward.resize(m_backward_count);
            for (std::int64_t i = 0; i < kept; ++i) {
                backward_picture& p = m_backward[static_cast<std::size_t>(i)];
                p.sample = static_cast<LONG>(newest - i * step);
                p.shown = false;
            }
        }
        const bool listed = n >= lowest && (newest - n) % step == 0;
        if (!described || !decode_sample(f) || !listed)
            continue;
        backward_picture& p = m_backward[static_cast<std::size_t>((newest - n) / step)];
        const decoder_slot& slot = m_decoders.slot(f.d.channel);
        p.picture.resize(std::size_t{slot.width} * slot.height / 2 * 3);
        copy_picture(p.picture.data(), slot.output.data(), slot.width, slot.height, f.video_type,
                     m_interlace);
        std::memcpy(p.header.data(), m_sample.data(), p.header.size());
        p.f = f;
        p.shown = true;
    }
    return true;
}

bool playback_engine::put_still(std::int64_t at_ms) {
    if (is_playing() || m_output == nullptr)
        return false;
    LONG first = 0;
    LONG last = -1;
    {
        std::lock_guard lock(m_reader_lock);
        if (!m_reader.position_group(first, last))
            return false;
    }
    // The position may lie on empty samples (a live-saved file pads the time to the next picture with
    // them after each one, so it ends with them): the picture is the group's last one up to there. A
    // seek lands on a key frame before the time asked for: the pictures from there are decoded up to
    // the first one of that time (at the latest the next key frame, the seek's walk saw to that).
    frame_info f{};
    bool shown = false;
    bool reached = false;
    LONG picture = -1;
    std::array<BYTE, header_bytes> header{};
    for (LONG n = first; n <= last || (at_ms >= 0 && !reached); ++n) {
        LONG got = 0;
        {
            std::lock_guard lock(m_reader_lock);
            if (!m_reader.read_sample(n, m_sample.data(), static_cast<LONG>(m_sample.size()), &got)) {
                if (n <= last)
                    return false;
                break; // the end of the file
            }
        }
        frame_info described{};
        if (got < static_cast<LONG>(header_bytes) || !describe(m_sample.data(), got, described))
            continue;
        f = described;
        shown = decode_sample(f);
        picture = n;
        reached = f.media_ms >= at_ms;
        std::memcpy(header.data(), m_sample.data(), header.size());
    }
    if (!shown)
        return false;
    if (at_ms >= 0 && picture > last) {
        std::lock_guard lock(m_reader_lock);
        m_reader.still_at(picture, header.data());
    }
    clear_ring(*m_output);
    put_picture(f, picture);
    return true;
}

void playback_engine::copy_picture(BYTE* out, const BYTE* src, std::size_t w, std::size_t h, int video_type,
                                   int interlace) {
    if (video_type != 4 && video_type != 20) {
        std::memcpy(out, src, w * h / 2 * 3);
        return;
    }
    // The two fields lie one above the other: interleave them (or show the first field's lines
    // twice); the chroma rows always alternate between the fields.
    for (std::size_t i = 0; i < h / 2; ++i) {
        std::memcpy(out + 2 * i * w, src + i * w, w);
        std::memcpy(out + (2 * i + 1) * w, src + (interlace == 1 ? h / 2 + i : i) * w, w);
    }
    const std::size_t cw = w / 2;
    const std::size_t ch = h / 2;
    for (int plane = 0; plane < 2; ++plane) {
        const BYTE* s = src + w * h + static_cast<std::size_t>(plane) * cw * ch;
        BYTE* o = out + w * h + static_cast<std::size_t>(plane) * cw * ch;
        for (std::size_t j = 0; j < ch / 2; ++j) {
            std::memcpy(o + 2 * j * cw, s + j * cw, cw);
            std::memcpy(o + (2 * j + 1) * cw, s + (ch / 2 + j) * cw, cw);
        }
    }
}

void playback_engine::wait_frame_due(const frame_info& f) {
    for (DWORD wait = due_in(f); wait != 0; wait = due_in(f))
        m_clock.sleep(wait); // a stop ends the thread here
}

DWORD playback_engine::due_in(const frame_info& f) {
    const std::int64_t t = f.media_ms;
    if (m_forward)
        m_audio.set_media_time(t);
    if (m_resync)
        m_last_released = 0;
    const bool mark = (f.d.flags & flag_resync) != 0;
    if (mark)
        m_resync = true;
    const DWORD now = m_clock.tick();
    const std::int64_t elapsed = static_cast<DWORD>(now - m_base_tick);
    // The clock's media time now: it runs at the step, the way the pictures go.
    const std::int64_t clock = m_base + (m_forward ? 1 : -1) * m_step * elapsed;
    const auto release = [&] {
        m_last_release_tick = now;
        m_last_released = t;
        return DWORD{0};
    };
    if (m_resync) {
        m_base = mark && m_last_released != 0 ? t + clock - m_last_released : t;
        m_resync = false;
        m_base_tick = now;
        return release();
    }
    // Media milliseconds the picture lies ahead of the clock, and beyond the last picture shown.
    const std::int64_t ahead = m_forward ? t - clock : clock - t;
    if (ahead <= 0)
        return release();
    const std::int64_t beyond = m_forward ? t - m_last_released : m_last_released - t;
    if (beyond > static_cast<std::int64_t>(m_step) * longest_wait_ms) {
        // A pause in the recording: one frame interval after the last picture, and the clock
        // goes on from this one.
        const DWORD since = now - m_last_release_tick;
        if (since < static_cast<DWORD>(m_interval))
            return static_cast<DWORD>(m_interval) - since;
        m_base = t;
        m_base_tick = now;
        return release();
    }
    const DWORD wait = static_cast<DWORD>((ahead + m_step - 1) / m_step);
    return m_forward ? std::min(wait, drift_check(t)) : wait;
}

DWORD playback_engine::drift_check(std::int64_t t) {
    // The drift between the pictures' times and the sound heard is looked at in the first 10 ms of
    // each second of sound; the wait ends there so that it is.
    const int heard = m_audio.clock_ms();
    const int into_second = heard % 1000;
    if (into_second >= 10)
        return static_cast<DWORD>(1000 - into_second);
    const std::int64_t d = (t - m_audio.first_media_time()) - heard;
    if (std::llabs(d) > drift_limit_ms) {
        ++m_drift_notices;
        if (m_drift_window != nullptr)
            PostMessage(m_drift_window, WM_PLAYER_DRIFT, 0, 0);
    }
    return static_cast<DWORD>(into_second >= 0 ? 10 - into_second : 10);
}
