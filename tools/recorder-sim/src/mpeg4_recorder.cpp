/*
 * Answers a recorder's binary TCP protocol from state held in memory and streams test clips.
 * start() opens the listening socket and runs accept_loop(), which gives each connection a thread
 * in serve(). That thread cuts received bytes into messages, sends what answer() returns, sends
 * the pushes other threads queued, and calls stream_tick() when pictures are due, so a single
 * thread does all the writing on a socket. lock_ guards the state, setup records, call list and
 * client list; stop() wakes and joins the threads before it closes the descriptors they share.
 */
#include "sim/mpeg4_recorder.h"

#include "fenrix/wire.h"
#include "sim/listener.h"
#include "sim/test_clip.h"
#include "xtime/zuXTime.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

namespace sim {

namespace w = fenrix_wire;

namespace {

using clock_type = std::chrono::steady_clock;

// The 104-byte log record as the SDK hands it out.
constexpr std::size_t log_record_size = 104;
// Only this many leading bytes of a _sDVR_DTIME travel in requests and log records.
constexpr std::size_t dtime_size = 20;
// The recorded clip's pictures lie this far apart (10 a second), whatever pace a test streams at.
constexpr int clip_interval_ms = 100;

// send() may accept only part of the bytes, so it is repeated from where it stopped. MSG_NOSIGNAL
// turns a vanished client into a false result instead of a SIGPIPE that would end the process.
bool send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// A reply that is nothing but its result code: 0 for success, anything else a refusal.
std::string reply_of(std::int32_t result) {
    w::writer out;
    out.i32(result);
    return out.take();
}

// Recorder seconds of a date-time record: in its own zone when it names one, else the recorder's.
std::int64_t seconds_of(const _sDVR_DTIME& t, int zone, int dst) {
    zuXTime x;
    if (t.timezone >= 0) {
        x.setTimezone(t.timezone, t.dst);
    } else {
        x.setTimezone(zone, dst);
    }
    return x.toTime(t, zuXTime::TIME_EXACT);
}

// The reverse of seconds_of, with the zone given by the caller.
_sDVR_DTIME dtime_of(std::int64_t gmt, int zone, int dst) {
    _sDVR_DTIME out{};
    zuXTime x(static_cast<std::int32_t>(gmt), zone, dst);
    x.toTime(static_cast<std::int32_t>(gmt), out, zuXTime::TIME_EXACT);
    return out;
}

// One pushed frame, with sequence 0 because it answers no request. Kind 1 is a key picture and 0
// another picture; 3 opens a scripted playback, 8 closes it and 10 carries the clip's sound. Those
// without a picture pass a width and height of 0.
std::string frame_message(int channel, int kind, int width, int height, std::int64_t gmt, int msec,
                          const std::string& payload) {
    w::writer out;
    out.u8(static_cast<std::uint8_t>(channel)).u8(static_cast<std::uint8_t>(kind));
    out.u16(static_cast<std::uint16_t>(width)).u16(static_cast<std::uint16_t>(height));
    out.u32(static_cast<std::uint32_t>(gmt)).u16(static_cast<std::uint16_t>(msec));
    out.u8(1).u8(0).u8(0); // rate, stream type, resolution
    out.bytes(payload.data(), payload.size());
    return w::encode({w::push_frame, 0, out.take()});
}

// Fills a setup record with bytes that depend on position and family, so a misplaced or mixed-up
// field shows: byte 3 of family 1 would be 21 + 31 = 52. The pattern repeats every 256 bytes.
std::string pattern_record(int family, std::size_t size) {
    std::string r(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        r[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(family) * 31) & 0xFF);
    }
    // A VKB recorder's own record has a rate in every cell of its schedule sets: an hour it does
    // not record is a cleared schedule hour, never a scheduled hour at rate 0.
    if (family == w::family_vkb8 || family == w::family_vkb16) {
        const std::size_t channels = family == w::family_vkb16 ? 16 : 8;
        const std::size_t record = family == w::family_vkb16 ? 43452 : 22844;
        // The schedule offsets count from the start of the record proper, which sits at the end of
        // the blob; head is whatever comes before it.
        const std::size_t head = size - record;
        const std::size_t set_size = 264 * channels;
        for (std::size_t set = 0; set < 8; ++set) {
            // A cell is four bytes with its rate in the second. With 16 channels a set has 768
            // cells, 3072 of its 4224 bytes, and the remainder keeps the plain pattern.
            for (std::size_t cell = 0; cell < 2 * channels * 24; ++cell) {
                const std::size_t rate = head + 20 + set * set_size + 4 * cell + 1;
                if (rate < size && r[rate] == 0) {
                    r[rate] = 1;
                }
            }
        }
    }
    return r;
}

} // namespace

// A non-zero state.clock freezes time at that value and the offset is ignored; with 0 the system
// time runs on, shifted by clock_offset. For the recorder's own state the caller holds lock_.
std::int64_t clock_now(const mpeg4_state& state) {
    return state.clock != 0 ? state.clock
                            : static_cast<std::int64_t>(std::time(nullptr)) + state.clock_offset;
}

// Makes one "Record" entry for each quarter hour a span touches. A span from 1000 to 2000 starts
// in the slot at 900, so it gives entries at 1000 and 1800.
std::vector<mpeg4_log> record_log(const std::vector<recorded_span>& spans) {
    constexpr std::int64_t quarter = 900;
    std::vector<mpeg4_log> out;
    for (const recorded_span& s : spans) {
        // The double remainder rounds down for times before 1970 too, where a plain % would be
        // negative.
        for (std::int64_t slot = s.from - (s.from % quarter + quarter) % quarter; slot < s.to;
             slot += quarter) {
            mpeg4_log e;
            // The first slot usually begins before the span does; its entry must not be earlier
            // than the recording.
            e.gmt = std::max(slot, s.from);
            e.category = 16;
            e.value = s.channel;
            e.text = "Record";
            out.push_back(e);
        }
    }
    // Entries at the same second keep the order of the spans they came from.
    std::stable_sort(out.begin(), out.end(),
                     [](const mpeg4_log& a, const mpeg4_log& b) { return a.gmt < b.gmt; });
    return out;
}

// One connection. clients_ and the serving thread share ownership, so a push can still reach the
// object while the thread is finishing. pending is used under lock_; the connection's thread alone
// touches the stream fields and the descriptor.
struct mpeg4_recorder::client {
    int fd = -1;
    std::string pending; // pushes queued by other threads, sent by the connection's thread
    // Stream state (connection thread only).
    enum class mode { none, live, search } streaming = mode::none;
    int mask = 0;
    int audio = 0;
    std::size_t clip_index = 0;
    // Counts from the start of the current stream and is compared with the fault threshold. Live
    // sound is not counted.
    int sent_in_stream = 0;
    std::deque<std::string> playback;    // a scripted playback's messages still to send, one per tick
    std::unique_ptr<sim::playback> plan; // a playback of the recordings
    // When the next tick may send; serve() shortens its wait to meet it.
    clock_type::time_point due{};
    bool stalled = false;
};

mpeg4_recorder::mpeg4_recorder(mpeg4_options options) : options_(std::move(options)) {
    for (int family = w::family_orb4; family <= w::family_qx; ++family) {
        auto given = options_.setup_records.find(family);
        // A supplied record is used only if its size is exactly the family's, else the pattern
        // stands in. Each record in setups_ thus has its family's size, and later writes keep it
        // so.
        setups_[family] =
            given != options_.setup_records.end() && given->second.size() == w::setup_size(family)
                ? given->second
                : pattern_record(family, w::setup_size(family));
    }
}

mpeg4_recorder::~mpeg4_recorder() {
    stop();
}

bool mpeg4_recorder::start() {
    for (int ch = 0; ch < options_.channels && ch < max_clip_channels; ++ch) {
        mpeg4_test_clip(ch); // encoded before the first client waits for it
    }
    port_ = options_.port;
    // port_ goes in as the wanted port and comes back as the bound one, so with port 0 it holds
    // the system's choice.
    listen_fd_ = listen_tcp(options_.bind_address, port_);
    // After a failure here, whatever was opened stays in the members until stop() closes it.
    if (listen_fd_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        return false;
    }
    acceptor_ = std::thread([this] { accept_loop(); });
    return true;
}

// Works after a failed start and can be repeated: each step looks for something left to do, and
// the descriptors are set to -1 once closed.
void mpeg4_recorder::stop() {
    if (wake_[1] >= 0) {
        char c = 1;
        // No thread reads this byte, so the pipe stays readable and one write wakes the acceptor
        // and all the connection threads.
        [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
    }
    if (acceptor_.joinable()) {
        // The acceptor has to end first; otherwise it could add a worker after the list is taken
        // below.
        acceptor_.join();
    }
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The threads are joined without lock_, because serve() takes it on its way out and would
        // never finish if it were held here.
        workers.swap(workers_);
    }
    for (auto& t : workers) {
        t.join();
    }
    // Closed only after the joins, since the threads poll these descriptors until they end.
    for (int* f : {&listen_fd_, &wake_[0], &wake_[1]}) {
        if (*f >= 0) {
            ::close(*f);
            *f = -1;
        }
    }
    std::lock_guard<std::mutex> hold(lock_);
    clients_.clear();
}

void mpeg4_recorder::accept_loop() {
    while (true) {
        int fd = accept_client(listen_fd_, wake_[0]);
        if (fd < 0) {
            return;
        }
        int one = 1;
        // Small replies and frames leave at once instead of waiting to be merged with later data.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        auto c = std::make_shared<client>();
        c->fd = fd;
        // Held over both additions, so a client and its thread appear together to whoever takes
        // the lock next.
        std::lock_guard<std::mutex> hold(lock_);
        clients_.push_back(c);
        workers_.emplace_back([this, c] { serve(c); });
    }
}

// Runs one connection until the client leaves, sends a malformed message, can't be written to, or
// stop() is called. Within a round the replies go out first, then the pushes, then the stream, so
// no picture comes before the reply to the command that started it.
void mpeg4_recorder::serve(std::shared_ptr<client> c) {
    // Keeps an incomplete message until later reads bring the rest.
    std::string buffer;
    char chunk[65536];
    bool open = true;
    while (open) {
        if (c->stalled) {
            // A stall the recorder no longer plays: the stream goes on where it stood.
            std::lock_guard<std::mutex> hold(lock_);
            c->stalled = fault_ != stream_fault::none;
        }
        // Nothing wakes the poll when a push is queued, so this bound is also the longest a push
        // waits on an idle connection.
        int timeout = 20;
        if (c->streaming != client::mode::none && !c->stalled) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(c->due - clock_type::now()).count();
            // A picture due in 7 ms gives a wait of 7; an overdue one gives 0, and a distant one
            // still waits no more than 20.
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 20));
        }
        pollfd p[2] = {{c->fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        ::poll(p, 2, timeout);
        if (p[1].revents) {
            break;
        }
        // A hang-up or error is read as well: recv() then reports it by returning 0 or less, which
        // ends the loop.
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::recv(c->fd, chunk, sizeof(chunk), 0);
            if (n <= 0) {
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
            bool bad = false;
            while (auto m = w::take(buffer, bad)) {
                // Called without lock_, so the callback may use the public methods that take it.
                if (options_.before_answer)
                    options_.before_answer(m->command);
                std::string reply = answer(*c, m->command, m->payload);
                if (!send_all(c->fd, w::encode({static_cast<std::uint16_t>(m->command | w::reply_bit),
                                                m->sequence, reply}))) {
                    open = false;
                    break;
                }
            }
            // Good messages ahead of the bad one have been answered by now; after it the message
            // boundaries are lost.
            if (bad) {
                break;
            }
        }
        std::string pushes;
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Taken under the lock but sent outside it, so a slow client doesn't hold up the
            // others.
            pushes.swap(c->pending);
        }
        if (!pushes.empty() && !send_all(c->fd, pushes)) {
            break;
        }
        // A stalled stream skips its ticks while commands and pushes go on being served.
        if (c->streaming != client::mode::none && !c->stalled && clock_type::now() >= c->due) {
            stream_tick(*c);
            // stream_tick() closes the socket itself when a fault or failed send ends the stream,
            // and says so with -1.
            if (c->fd < 0) {
                open = false;
            }
        }
    }
    if (c->fd >= 0) {
        ::close(c->fd);
        c->fd = -1;
    }
    std::lock_guard<std::mutex> hold(lock_);
    // The client leaves the list after its socket is closed, so connections() still counts it
    // until then.
    clients_.erase(std::remove(clients_.begin(), clients_.end(), c), clients_.end());
}

// Sends what one tick of the stream holds: a picture per chosen channel when live, a step of a
// plan, or the next scripted message.
void mpeg4_recorder::stream_tick(client& c) {
    const test_clip& clip = mpeg4_test_clip();
    // Counted from now and not from the last due time, so a late tick is not followed by a burst
    // to catch up.
    c.due = clock_type::now() + std::chrono::milliseconds(options_.frame_interval_ms);
    stream_fault fault;
    int after;
    std::int64_t now;
    {
        // The shared values are copied and the lock released, because the send below can block.
        std::lock_guard<std::mutex> hold(lock_);
        fault = fault_;
        after = fault_after_;
        now = clock_now(state_);
    }
    // Tested before sending. With two live channels and a threshold of 4, two ticks bring the
    // count to 4 and the third one faults; a threshold of 0 faults on the first.
    if (fault != stream_fault::none && c.sent_in_stream >= after) {
        if (fault == stream_fault::stall) {
            c.stalled = true;
        } else {
            ::shutdown(c.fd, SHUT_RDWR);
            ::close(c.fd);
            c.fd = -1;
        }
        return;
    }
    std::string out;
    if (c.streaming == client::mode::live) {
        const test_clip& live = options_.live_clip ? *options_.live_clip : clip;
        if (live.frames.empty()) {
            return;
        }
        // The index runs on and wraps over the clip, so live video repeats without end.
        const std::size_t i = c.clip_index % live.frames.size();
        for (int ch = 0; ch < options_.channels && ch < 16; ++ch) {
            if (c.mask & (1 << ch)) {
                // A clip given in the options is shown on all channels; otherwise each channel has
                // its own.
                const test_clip& own = options_.live_clip ? live : mpeg4_test_clip(ch);
                out += frame_message(ch, own.key[i] ? 1 : 0, own.width, own.height, now, 0, own.frames[i]);
                ++c.sent_in_stream;
            }
        }
        if (c.audio != 0 && !clip.audio.empty()) {
            out += frame_message(0, 10, 0, 0, now, 0, clip.audio);
        }
        ++c.clip_index;
    } else if (c.plan != nullptr) {
        // The plan sets its own pause, in microseconds, replacing the fixed interval set above.
        c.due = clock_type::now() +
                std::chrono::microseconds(c.plan->step_us(options_.frame_interval_ms * 1000LL));
        for (const playback_frame& f : c.plan->step()) {
            const int kind = f.kind;
            // The plan counts in milliseconds: 12345 becomes second 12 and 345 ms.
            const std::int64_t gmt = f.ms / 1000;
            const int msec = static_cast<int>(f.ms % 1000);
            if (kind == playback_frame::key || kind == playback_frame::inter) {
                const test_clip& own = mpeg4_test_clip(f.channel);
                out +=
                    frame_message(f.channel, kind, own.width, own.height, gmt, msec, own.frames[f.picture]);
            } else {
                out += frame_message(f.channel, kind, 0, 0, gmt, msec, {});
            }
            ++c.sent_in_stream;
        }
        if (c.plan->ended()) {
            // The last frames are already in out and are still sent below.
            c.plan.reset();
            c.streaming = client::mode::none;
        }
    } else if (!c.playback.empty()) {
        out = std::move(c.playback.front());
        c.playback.pop_front();
        ++c.sent_in_stream;
        if (c.playback.empty()) {
            c.streaming = client::mode::none;
        }
    }
    if (!out.empty()) {
        // Counts ticks that had something to send, not single pictures.
        frames_sent_ += 1;
        if (!send_all(c.fd, out)) {
            ::close(c.fd);
            c.fd = -1;
        }
    }
}

// Builds the reply payload for one command; serve() adds the message header. From the lock onward
// the whole answer is made under lock_, which is why the helpers it calls must not take it
// themselves.
std::string mpeg4_recorder::answer(client& c, std::uint16_t command, const std::string& payload) {
    // Freezes the whole process when the chosen command arrives for the stop_at_count-th time. It
    // comes before the lock and the bookkeeping, so the command is recorded and answered only once
    // the process is continued.
    if (options_.stop_at_command != 0 && command == options_.stop_at_command &&
        ++stop_command_seen_ == options_.stop_at_count)
        ::raise(SIGSTOP);
    w::reader in(payload);
    std::lock_guard<std::mutex> hold(lock_);
    if (command == w::cmd_login) {
        ++logins_;
        std::uint32_t version = 0;
        std::string user, password;
        if (!(in.u32(version) && in.text(user, 32) && in.text(password, 32))) {
            return reply_of(1009);
        }
        int code = 0;
        // Queued results come first and are used up one per login, without comparing version, user
        // or password.
        if (!login_results_.empty()) {
            code = login_results_.front();
            login_results_.pop_front();
        } else if (version != w::protocol_version) {
            code = 1009;
        } else if (user != options_.user) {
            code = 1004;
        } else if (password != options_.password) {
            code = 1005;
        }
        w::writer out;
        // Model and version follow even when the login is refused; only an unreadable request gets
        // the bare code.
        out.i32(code).i32(options_.model).i32(options_.version);
        return out.take();
    }

    mpeg4_call call{command, {}};
    {
        // A second reader, so collecting the numbers leaves in at the start of the payload for the
        // cases below.
        w::reader args(payload);
        std::int32_t v = 0;
        // Reads the leading whole numbers, 16 at most. A payload of 10 bytes gives two, and the
        // last 2 bytes are left out.
        while (args.left() >= 4 && call.args.size() < 16 && args.i32(v)) {
            call.args.push_back(v);
        }
    }
    if (command != w::cmd_setup_get && command != w::cmd_setup_set && command != w::cmd_audio) {
        calls_.push_back(call);
    } else {
        // The rest of these payloads is a password, a record or sound, not numbers, so only the
        // first value is kept; for setup that is the family.
        calls_.push_back({command, call.args.empty() ? std::vector<std::int32_t>{}
                                                     : std::vector<std::int32_t>{call.args[0]}});
    }

    const std::int64_t now = clock_now(state_);
    w::writer out;
    switch (command) {
        case w::cmd_version:
            return out.i32(0).i32(options_.model).i32(options_.version).take();
        case w::cmd_timezone:
            return out.i32(0).i32(state_.timezone).i32(state_.dst).take();
        case w::cmd_clock:
            return out.i32(0).i32(static_cast<std::int32_t>(now)).take();
        case w::cmd_live: {
            std::int32_t mask = 0, audio = 0;
            if (!(in.i32(mask) && in.i32(audio))) {
                return reply_of(1);
            }
            c.streaming = client::mode::live;
            c.plan.reset();
            // One bit per channel, 16 at most, matching the channel loop in stream_tick().
            c.mask = mask & 0xFFFF;
            c.audio = audio;
            c.clip_index = 0;
            c.sent_in_stream = 0;
            c.stalled = false;
            c.due = clock_type::now();
            return reply_of(0);
        }
        case w::cmd_search: {
            _sDVR_DTIME from{}, to{};
            // Direction and speed are optional at the end of the request; without them playback
            // runs forward at speed 1.
            std::int32_t mask = 0, direction = 1, speed = 1;
            if (!(in.bytes(&from, dtime_size) && in.bytes(&to, dtime_size) && in.i32(mask))) {
                return reply_of(1);
            }
            if (in.i32(direction)) {
                in.i32(speed);
            }
            const test_clip& clip = mpeg4_test_clip();
            std::int64_t start = seconds_of(from, state_.timezone, state_.dst);
            c.playback.clear();
            c.plan.reset();
            // With recordings present a plan decides which frames exist; without them a script of
            // fixed length is made below, and the end of the requested range is not used.
            if (!state_.recordings.empty()) {
                playback_request asked;
                // Drops channels the recorder doesn't have: with 4 channels the limit is 15, so
                // 0x33 becomes 0x3. The clamp keeps the shift between 0 and 16.
                asked.mask =
                    static_cast<std::uint32_t>(mask) & ((1u << std::clamp(options_.channels, 0, 16)) - 1);
                asked.from = start;
                asked.to = seconds_of(to, state_.timezone, state_.dst);
                asked.forward = direction != 0;
                asked.speed = speed;
                // The plan gets the clip's true pace, 1000 / 100 = 10 pictures a second, and its
                // key pictures; the speed of sending is set per tick instead.
                c.plan = std::make_unique<sim::playback>(state_.recordings, asked,
                                                         1000 / std::max(1, clip_interval_ms), clip.key);
                c.streaming = client::mode::search;
                c.sent_in_stream = 0;
                c.stalled = false;
                c.due = clock_type::now();
                return reply_of(0);
            }
            std::string markers;
            for (int ch = 0; ch < options_.channels && ch < 16; ++ch) {
                if (mask & (1 << ch)) {
                    markers += frame_message(ch, 3, 0, 0, start, 0, {});
                }
            }
            c.playback.push_back(markers);
            for (int i = 0; i < options_.playback_frames && !clip.frames.empty(); ++i) {
                std::string group;
                const std::size_t k = static_cast<std::size_t>(i) % clip.frames.size();
                // Ten pictures share a second: picture 25 is stamped start + 2 s and 500 ms.
                std::int64_t t = start + i / 10;
                for (int ch = 0; ch < options_.channels && ch < 16; ++ch) {
                    if (mask & (1 << ch)) {
                        const test_clip& own = mpeg4_test_clip(ch);
                        group += frame_message(ch, own.key[k] ? 1 : 0, own.width, own.height, t,
                                               (i % 10) * 100, own.frames[k]);
                    }
                }
                // Sound goes with the first picture of each second.
                if (options_.playback_sound && i % 10 == 0 && !clip.audio.empty()) {
                    group += frame_message(0, 10, 0, 0, t, 0, clip.audio);
                }
                c.playback.push_back(group);
            }
            // The closing message is the last in the queue; once it is taken, stream_tick() ends
            // the stream.
            c.playback.push_back(frame_message(0, 8, 0, 0, start, 0, {}));
            c.streaming = client::mode::search;
            c.sent_in_stream = 0;
            c.stalled = false;
            c.due = clock_type::now();
            return reply_of(0);
        }
        // Succeeds even if nothing was streaming.
        case w::cmd_stop:
            c.streaming = client::mode::none;
            c.playback.clear();
            c.plan.reset();
            return reply_of(0);
        case w::cmd_log: {
            _sDVR_DTIME from{}, to{};
            std::int32_t flags = 0, order = 0, max = 0, channels = 0;
            if (!(in.bytes(&from, dtime_size) && in.bytes(&to, dtime_size) && in.i32(flags) &&
                  in.i32(order) && in.i32(max) && in.i32(channels))) {
                return reply_of(1);
            }
            const std::int64_t a = seconds_of(from, state_.timezone, state_.dst);
            const std::int64_t b = seconds_of(to, state_.timezone, state_.dst);
            std::vector<mpeg4_log> hits;
            for (const auto& e : state_.logs) {
                // Both ends of the range count, and flags 0 accepts all categories.
                if (e.gmt >= a && e.gmt <= b && (flags == 0 || (e.category & flags) != 0)) {
                    hits.push_back(e);
                }
            }
            std::stable_sort(hits.begin(), hits.end(), [&](const mpeg4_log& x, const mpeg4_log& y) {
                // Order 1 puts the oldest first, any other value the newest; equal times keep
                // their stored order.
                return order == 1 ? x.gmt < y.gmt : x.gmt > y.gmt;
            });
            // Cut after sorting, so newest-first with a max of 2 returns the two latest entries. A
            // negative max means no limit, and 0 returns only the count.
            if (max >= 0 && hits.size() > static_cast<std::size_t>(max)) {
                hits.resize(static_cast<std::size_t>(max));
            }
            out.i32(0).i32(static_cast<std::int32_t>(hits.size()));
            for (const auto& e : hits) {
                out.bytes(log_record_bytes(e).data(), log_record_size);
            }
            return out.take();
        }
        case w::cmd_timeline: {
            _sDVR_DTIME day{};
            std::int32_t mask = 0, slot_seconds = 0, slots = 0;
            // Zero or negative sizes are refused, and so are more than 96 * 16 = 1536 slots, which
            // bounds the size of the reply.
            if (!(in.bytes(&day, dtime_size) && in.i32(mask) && in.i32(slot_seconds) && in.i32(slots)) ||
                slot_seconds <= 0 || slots <= 0 || slots > 96 * 16) {
                return reply_of(1);
            }
            const std::int64_t start = seconds_of(day, state_.timezone, state_.dst);
            std::vector<std::string> entries;
            for (int ch = 0; ch < options_.channels && ch < 16; ++ch) {
                if (!(mask & (1 << ch))) {
                    continue;
                }
                for (int s = 0; s < slots; ++s) {
                    // Widened before multiplying, as slot times length can exceed 32 bits. Slot 3
                    // of 900 seconds starts 2700 seconds after the given time.
                    const std::int64_t a = start + static_cast<std::int64_t>(s) * slot_seconds;
                    const int type = recorded_type(state_.recordings, ch, a, a + slot_seconds);
                    w::writer e;
                    e.u8(static_cast<std::uint8_t>(ch))
                        .u8(0)
                        .u8(0)
                        .u32(static_cast<std::uint32_t>(s))
                        .i32(type);
                    // A slot without a recording gets an entry too: two channels of 96 slots make
                    // 192.
                    entries.push_back(e.take());
                }
            }
            out.i32(0).i32(static_cast<std::int32_t>(entries.size()));
            for (const auto& e : entries) {
                out.bytes(e.data(), e.size());
            }
            return out.take();
        }
        case w::cmd_camera: {
            out.i32(0).i32(0x04010001).i32(236).i32(options_.channels);
            // Sixteen entries go out whatever the channel count is; a camera beyond the covert
            // list is sent as 0.
            for (std::size_t ch = 0; ch < 16; ++ch) {
                out.text(camera_title(ch).c_str(), 13);
                out.u8(ch < state_.covert.size() ? state_.covert[ch] : 0);
            }
            return out.take();
        }
        case w::cmd_account:
            return out.i32(0).i32(state_.account_group).take();
        case w::cmd_novideo:
            return out.i32(0).bytes(state_.novideo, 16).take();
        case w::cmd_hdd:
            return out.i32(0).u32(state_.hdd_total_mb).u32(state_.hdd_used_mb).u32(1).u32(0).take();
        case w::cmd_alarm_get:
            return out.i32(0).i32(state_.alarm_bits).take();
        case w::cmd_alarm_set: {
            std::int32_t bits = 0;
            if (!in.i32(bits)) {
                return reply_of(1);
            }
            state_.alarm_bits = bits;
            return reply_of(0);
        }
        case w::cmd_setup_get:
        case w::cmd_setup_set: {
            std::int32_t family = 0;
            std::string password;
            // A short request or an unknown family, whose size is 0, is refused before the
            // password is looked at.
            if (!(in.i32(family) && in.text(password, 32)) || w::setup_size(family) == 0) {
                return reply_of(1);
            }
            if (password != options_.password) {
                return reply_of(1006);
            }
            // Set errors apply only once the password is right, and reading and storing have
            // separate ones.
            if (command == w::cmd_setup_get && state_.setup_error != 0) {
                return reply_of(state_.setup_error);
            }
            if (command == w::cmd_setup_set && state_.store_error != 0) {
                return reply_of(state_.store_error);
            }
            if (command == w::cmd_setup_get) {
                return out.i32(0).bytes(setups_[family].data(), setups_[family].size()).take();
            }
            // Whatever follows the password must be exactly one record. This keeps the sizes in
            // setups_ fixed, on which the title offsets rely.
            if (in.left() != w::setup_size(family)) {
                return reply_of(1);
            }
            setups_[family].assign(in.rest());
            return reply_of(0);
        }
        case w::cmd_audio:
            // Sound from all connections collects in one string, in order of arrival.
            talk_.append(in.rest());
            return reply_of(0);
        case w::cmd_firmware: {
            out.i32(0).text(state_.firmware.c_str(), 256);
            return out.take();
        }
        case w::cmd_date_format:
            return out.i32(0).u16(state_.time_format).u16(state_.date_format).take();
        case w::cmd_expired:
            return out.i32(0).i32(state_.expired).take();
        // These change nothing here, but they have been added to calls_, where a test can look for
        // them.
        case w::cmd_ptz:
        case w::cmd_setup_release:
        case w::cmd_upgrade:
        case w::cmd_reboot:
        case w::cmd_mute:
        case w::cmd_talk:
        case w::cmd_quality:
            return reply_of(0);
        default:
            return reply_of(1032);
    }
}

// Lays out one log record, with unset bytes left zero. It reads the zone from state_, so the
// caller holds lock_.
std::string mpeg4_recorder::log_record_bytes(const mpeg4_log& e) const {
    char record[log_record_size] = {};
    _sDVR_DTIME t = dtime_of(e.gmt, state_.timezone, state_.dst);
    std::memcpy(record, &t, dtime_size);
    std::memcpy(record + 20, &e.value, 4);
    std::memcpy(record + 24, &e.category, 2);
    std::memcpy(record + 26, &e.sub_category, 2);
    std::memcpy(record + 28, &e.detail, 2);
    record[31] = static_cast<char>(options_.model);
    // The text begins at 40 and takes 63 bytes at most, so byte 103, the last, stays zero and ends
    // the string.
    std::memcpy(record + 40, e.text.c_str(), std::min<std::size_t>(e.text.size(), 63));
    return std::string(record, sizeof(record));
}

// The next count logins get this code, after any already queued; then normal checking resumes.
void mpeg4_recorder::push_login_result(int code, int count) {
    std::lock_guard<std::mutex> hold(lock_);
    for (int i = 0; i < count; ++i) {
        login_results_.push_back(code);
    }
}

int mpeg4_recorder::logins() const {
    std::lock_guard<std::mutex> hold(lock_);
    return logins_;
}

// Titles live in one of two places: the state's own list when family is negative, or else inside
// that family's setup record, where a setup command can change them. The caller holds lock_.
std::string mpeg4_recorder::camera_title(std::size_t ch) const {
    const camera_title_source& t = options_.titles;
    if (t.family < 0) {
        return ch < state_.camera_titles.size() ? state_.camera_titles[ch] : std::string();
    }
    const auto record = setups_.find(t.family);
    // With offset 100 and stride 20, camera 2 is at 140.
    const std::size_t at = t.offset + ch * t.stride;
    if (ch >= t.count || record == setups_.end() || at + t.size > record->second.size()) {
        return {};
    }
    const char* field = record->second.data() + at;
    // A title that fills its field has no closing zero, so the length stops at the field's size.
    return std::string(field, ::strnlen(field, t.size));
}

// Writes a title where camera_title() reads it, under the same lock rule. Cameras outside the list
// or the record are ignored.
void mpeg4_recorder::set_camera_title(std::size_t ch, const std::string& title) {
    const camera_title_source& t = options_.titles;
    if (t.family < 0) {
        if (ch < state_.camera_titles.size()) {
            state_.camera_titles[ch] = title;
        }
        return;
    }
    const auto record = setups_.find(t.family);
    const std::size_t at = t.offset + ch * t.stride;
    // A size of 0 must be refused, since size - 1 below would wrap to a huge number.
    if (ch >= t.count || t.size == 0 || record == setups_.end() || at + t.size > record->second.size()) {
        return;
    }
    // The field is built at full size, so old characters are cleared and the record keeps its
    // length. With 13 bytes, a title of 20 characters is cut to 12 and a zero.
    std::string field(t.size, '\0');
    field.replace(0, std::min(title.size(), t.size - 1), title, 0, std::min(title.size(), t.size - 1));
    record->second.replace(at, t.size, field);
}

void mpeg4_recorder::set_state(const mpeg4_state& state) {
    std::lock_guard<std::mutex> hold(lock_);
    // Only a title the caller changed is written where it lives: one the setup changed stays.
    for (std::size_t ch = 0; ch < state.camera_titles.size(); ++ch) {
        if (state.camera_titles[ch] != camera_title(ch)) {
            set_camera_title(ch, state.camera_titles[ch]);
        }
    }
    // Saved after the writes above and put back after the assignment, which would otherwise
    // replace the stored list with the caller's.
    const std::vector<std::string> titles = state_.camera_titles;
    state_ = state;
    state_.camera_titles = titles; // written above where they live
}

// Fills in the titles from where they live, so a caller can take this copy, change a field and
// pass it to set_state() without undoing a title that a setup command wrote.
mpeg4_state mpeg4_recorder::state() const {
    std::lock_guard<std::mutex> hold(lock_);
    mpeg4_state out = state_;
    for (std::size_t ch = 0; ch < out.camera_titles.size(); ++ch) {
        out.camera_titles[ch] = camera_title(ch);
    }
    return out;
}

void mpeg4_recorder::push_notify(int code, int value1, int value2) {
    w::writer out;
    out.i32(code).i32(value1).i32(value2);
    std::string bytes = w::encode({w::push_notify, 0, out.take()});
    std::lock_guard<std::mutex> hold(lock_);
    // Code 110 carries a new zone and daylight setting. They are stored under the same lock that
    // queues the message, so a client that asks after hearing of the change gets the new values.
    if (code == 110) {
        state_.timezone = value1;
        state_.dst = value2;
    }
    // Only clients connected now get the message; it isn't kept for later ones.
    for (auto& c : clients_) {
        c->pending += bytes;
    }
}

// Queues an event and a notification with code 102 right behind it, in one piece so that no other
// push lands between them. The event is not added to state_.logs, so a log request doesn't return
// it.
void mpeg4_recorder::push_event(const mpeg4_log& event) {
    // Taken before encoding, unlike in push_notify(), because the record needs the zone from
    // state_.
    std::lock_guard<std::mutex> hold(lock_);
    std::string bytes = w::encode({w::push_event, 0, log_record_bytes(event)});
    w::writer note;
    note.i32(102).i32(0).i32(0);
    bytes += w::encode({w::push_notify, 0, note.take()});
    for (auto& c : clients_) {
        c->pending += bytes;
    }
}

// Takes effect at the next tick of each running stream. after_frames is compared with the count
// since that stream began, not since this call, and setting none lets stalled streams go on.
void mpeg4_recorder::set_stream_fault(stream_fault fault, int after_frames) {
    std::lock_guard<std::mutex> hold(lock_);
    fault_ = fault;
    fault_after_ = after_frames;
}

// Gives the record as clients last stored it, or an empty string for a family without one.
std::string mpeg4_recorder::setup_record(int family) const {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = setups_.find(family);
    return it == setups_.end() ? std::string() : it->second;
}

std::vector<mpeg4_call> mpeg4_recorder::calls() const {
    std::lock_guard<std::mutex> hold(lock_);
    return calls_;
}

std::string mpeg4_recorder::talk_bytes() const {
    std::lock_guard<std::mutex> hold(lock_);
    return talk_;
}

int mpeg4_recorder::connections() const {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(clients_.size());
}

} // namespace sim
