/*
 * Keeps one TCP connection to a recorder per session, and a locked table that maps integer handles
 * to sessions. Opening connects, starts a receiver thread and logs in. From then on that thread
 * alone reads the socket, handing replies to the request waiting for them and queueing pushed
 * frames, notices and events for callers to take. One mutex guards the queues and the reply slots,
 * and one condition variable wakes both requesters and frame readers. A lost link or a close is
 * final for the session, since neither flag is ever cleared here.
 */
#include "session.h"

#include <algorithm>

#include "win/immortal.h"
#include "win/name_lookup.h"
#include "win/wait_check.h"
#include "win/message.h"
#include "win/trace.h"

#include <chrono>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fenrix {

namespace {

// Frames kept for a slow reader; the oldest go first.
constexpr std::size_t max_frames = 512;
// Bounds the notice queue and the event queue separately; each drops its oldest entry when full.
constexpr std::size_t max_notes = 256;

using clock = std::chrono::steady_clock;

// How often a connect under way looks whether it was cut short.
constexpr int connect_slice_ms = 50;

// Connects in non-blocking mode so that the wait can be bounded and cut short. On success fd is a
// blocking socket owned by the caller. Only the first address found is tried, and it is used as it
// comes, so it must already be in network byte order.
int connect_with_timeout(const char* host, unsigned short port, int timeout_ms, int& fd,
                         const std::atomic<bool>& cut) {
    // The name is looked up within the connect's own time, and a cut ends that wait as well.
    const std::vector<std::uint32_t> found =
        host == nullptr ? std::vector<std::uint32_t>{} : win::lookup_ipv4_within(host, timeout_ms, &cut);
    if (found.empty()) {
        return FENRIX_ERR_NOT_RESOLVED;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = found.front();
    address.sin_port = htons(port);

    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return FENRIX_ERR_UNREACHABLE;
    }
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int r = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    if (r != 0 && errno == EINPROGRESS) {
        r = -1;
        const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            // The remaining time is worked out afresh each round, so a poll broken off by a signal
            // does not stretch the deadline. With 120 ms to go and no answer, the slices are about
            // 50, 50 and 20 ms, and r stays -1.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            if (cut || left <= 0)
                break;
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, connect_slice_ms))) == 1) {
                // A socket also turns writable when its connect has failed, so only SO_ERROR tells
                // success from refusal.
                int error = 0;
                socklen_t len = sizeof(error);
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
                r = error == 0 ? 0 : -1;
                break;
            }
        }
    }
    if (r != 0) {
        ::close(fd);
        // Leaves no stale descriptor behind: close() would otherwise close the same number again,
        // perhaps after another open had been given it.
        fd = -1;
        return FENRIX_ERR_UNREACHABLE;
    }
    // Back to blocking mode, which send_all() relies on: a non-blocking send into a full buffer
    // would return -1 and be taken for a broken link.
    fcntl(fd, F_SETFL, flags);
    int one = 1;
    // Requests are small and wait for an answer, so they must not be held back to be merged with
    // later data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return FENRIX_OK;
}

} // namespace

// Reads the 15-byte frame header in wire order and takes whatever follows as picture data, which
// may be empty. On a short header it returns false and out may be partly filled, so the caller
// must discard it.
bool parse_frame(std::string_view payload, pushed_frame& out) {
    fenrix_wire::reader r(payload);
    if (!(r.u8(out.channel) && r.u8(out.kind) && r.u16(out.width) && r.u16(out.height) && r.u32(out.gmt) &&
          r.u16(out.msec) && r.u8(out.rate) && r.u8(out.stream_type) && r.u8(out.resolution))) {
        return false;
    }
    out.payload.assign(r.rest());
    return true;
}

session::session(int handle, HWND notify_window, int timeout_ms)
    : handle_(handle), notify_window_(notify_window), timeout_ms_(timeout_ms > 0 ? timeout_ms : 5000) {}

session::~session() {
    close();
}

// Runs connect, receiver start, login and time zone query in that order. A code other than
// FENRIX_OK can come from the connection or be the recorder's own login result. If the pipe cannot
// be made, the socket stays in fd_ until close() or the destructor releases it.
int session::open(const char* host, unsigned short port, const char* user, const char* password) {
    const win::peer_wait waiting("a connection to an MPEG-4 recorder");
    int code = connect_with_timeout(host, port, timeout_ms_, fd_, open_cut_);
    if (code != FENRIX_OK) {
        return code;
    }
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        return FENRIX_ERR_UNREACHABLE;
    }
    // Must come after the socket and the pipe exist, as the loop polls both, and before the login,
    // whose reply only this thread can deliver.
    receiver_ = std::thread([this] { receive_loop(); });

    fenrix_wire::writer w;
    w.u32(fenrix_wire::protocol_version).text(user, 32).text(password, 32);
    std::string reply;
    code = request(fenrix_wire::cmd_login, w.take(), &reply);
    if (code != FENRIX_OK) {
        close();
        return code;
    }
    // The reply still begins with the result code request() has already checked, so it is read
    // past again before the model and version.
    fenrix_wire::reader r(reply);
    std::int32_t result = 0, model = 0, version = 0;
    if (!(r.i32(result) && r.i32(model) && r.i32(version))) {
        close();
        return FENRIX_ERR_VERSION;
    }
    model_ = model;
    version_ = version;
    {
        // Stored only once the login has been accepted and its answer read in full.
        std::lock_guard<std::mutex> hold(lock_);
        login_ = {host, port, user, password};
    }
    std::string tz;
    // A recorder that does not answer this properly leaves the zone unset, but the login still
    // counts as a success.
    if (request(fenrix_wire::cmd_timezone, {}, &tz) == FENRIX_OK) {
        fenrix_wire::reader z(tz);
        std::int32_t zone = -1, dst = -1;
        z.i32(result);
        if (z.i32(zone) && z.i32(dst)) {
            set_zone(zone, dst);
        }
    }
    return FENRIX_OK;
}

// Can be called repeatedly, and also after a failed open. The flag is set before the pipe is
// written, so the woken receiver finds it and leaves. It must not run on the receiver thread,
// which cannot join itself.
void session::close() {
    closing_ = true;
    if (wake_[1] >= 0) {
        char c = 1;
        [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
    }
    if (receiver_.joinable()) {
        receiver_.join();
    }
    // The descriptors are closed only after the join, because the receiver polls them until it
    // ends.
    for (int& f : wake_) {
        if (f >= 0) {
            ::close(f);
            f = -1;
        }
    }
    {
        // A caller of request() on another thread may be sending right now.
        std::lock_guard<std::mutex> hold(send_lock_);
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    std::lock_guard<std::mutex> hold(lock_);
    // Overwrites the characters before clearing, since clear() alone would leave them in the
    // string's buffer.
    std::fill(login_.password.begin(), login_.password.end(), '\0');
    login_.password.clear();
    // Releases callers still waiting in request() or next_frame(); both test closing_.
    changed_.notify_all();
}

// Ends an open() running on another thread, whichever stage it has reached: open_cut_ stops the
// lookup and connect, closing_ stops the wait for a reply. The session cannot be opened again
// afterwards.
void session::cut_open() {
    open_cut_ = true;
    {
        // Under the lock the login's wait checks its condition with: the wake-up is not lost.
        std::lock_guard<std::mutex> hold(lock_);
        closing_ = true;
    }
    changed_.notify_all();
}

// Returns a copy made under the lock; after close() its password is empty.
session::login session::credentials() const {
    std::lock_guard<std::mutex> hold(lock_);
    return login_;
}

bool session::send_all(const std::string& bytes) {
    // Held for the whole message, so that messages from two threads cannot interleave on the wire.
    std::lock_guard<std::mutex> hold(send_lock_);
    if (fd_ < 0) {
        return false;
    }
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
        // connection closed by the peer into an error return instead of a SIGPIPE that would end
        // the process.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Sends a command and blocks until deliver() fills the slot under its sequence number, the
// time-out passes or the link ends. Returns the recorder's own result code, or a FENRIX_ERR code
// if no usable answer came. Several threads may have requests under way at once. It must not be
// called on the receiver thread, which would then wait for a reply only it can read.
int session::request(std::uint16_t command, const std::string& payload, std::string* reply) {
    const win::peer_wait waiting("a request to an MPEG-4 recorder");
    if (lost_ || closing_) {
        return FENRIX_ERR_LINK;
    }
    std::uint32_t sequence = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        sequence = next_sequence_++;
        // Zero is skipped when the counter wraps: after 4294967295 comes 1.
        if (next_sequence_ == 0) {
            next_sequence_ = 1;
        }
        // Creates the empty slot before sending, as the reply may arrive before the wait begins
        // and deliver() drops replies that have no slot.
        waiting_[sequence];
    }
    if (!send_all(fenrix_wire::encode({command, sequence, payload}))) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            waiting_.erase(sequence);
        }
        declare_lost();
        return FENRIX_ERR_LINK;
    }
    std::unique_lock<std::mutex> hold(lock_);
    bool answered = changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms_),
                                      [&] { return waiting_[sequence].has_value() || lost_ || closing_; });
    // Taken even if the link was lost meanwhile: an answer that arrived still counts.
    std::optional<std::string> got = std::move(waiting_[sequence]);
    waiting_.erase(sequence);
    // declare_lost() takes the same mutex, so it has to be free before the call below.
    hold.unlock();
    if (!got) {
        if (!answered) {
            // A recorder that stops answering counts as gone.
            declare_lost();
            return FENRIX_ERR_UNREACHABLE;
        }
        return FENRIX_ERR_LINK;
    }
    fenrix_wire::reader r(*got);
    std::int32_t result = 0;
    if (!r.i32(result)) {
        return FENRIX_ERR_VERSION;
    }
    if (reply != nullptr) {
        *reply = std::move(*got);
    }
    return result;
}

// Body of the receiver thread. Bytes gather in buffer across reads, because a read may end in the
// middle of a message or carry several.
void session::receive_loop() {
    std::string buffer;
    char chunk[65536];
    auto last_data = clock::now();
    while (!closing_) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        int ready = ::poll(p, 2, 100);
        if (closing_) {
            break;
        }
        if (ready < 0 && errno != EINTR) {
            declare_lost();
            break;
        }
        if (ready <= 0 || !(p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            // A stream that was started but falls silent for the time-out is a stalled recorder.
            if (streaming_ && clock::now() - last_data > std::chrono::milliseconds(timeout_ms_)) {
                win::trace("fenrix: handle %d: stream silent, connection dropped", handle_);
                declare_lost();
                break;
            }
            continue;
        }
        ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
        // Zero means the recorder closed the connection; it is handled like an error.
        if (n <= 0) {
            declare_lost();
            break;
        }
        // Any bytes count as a sign of life, replies as well as frames.
        last_data = clock::now();
        buffer.append(chunk, static_cast<std::size_t>(n));
        bool bad = false;
        while (auto m = fenrix_wire::take(buffer, bad)) {
            deliver(std::move(*m));
        }
        if (bad) {
            win::trace("fenrix: handle %d: malformed message, connection dropped", handle_);
            declare_lost();
            break;
        }
    }
}

void session::deliver(fenrix_wire::message&& m) {
    if (m.command & fenrix_wire::reply_bit) {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = waiting_.find(m.sequence);
        if (it != waiting_.end()) {
            // A reply arriving after its request gave up finds no slot and is dropped.
            it->second = std::move(m.payload);
            // Requesters and frame readers share this condition, so waking just one could pick a
            // thread that has nothing to collect.
            changed_.notify_all();
        }
        return;
    }
    switch (m.command) {
        case fenrix_wire::push_frame: {
            pushed_frame f;
            if (!parse_frame(m.payload, f)) {
                return;
            }
            std::lock_guard<std::mutex> hold(lock_);
            if (frames_.size() >= max_frames) {
                // The channel's next pictures are predicted from the one dropped: decoded, they
                // would smear. The channel waits for its next key frame instead.
                const pushed_frame& oldest = frames_.front();
                if (oldest.kind == FENRIX_KIND_KEY || oldest.kind == FENRIX_KIND_INTER) {
                    awaiting_key_[oldest.channel] = true;
                }
                frames_.pop_front();
            }
            if (f.kind == FENRIX_KIND_END) {
                streaming_ = false; // nothing more is due after the end of data
            }
            frames_.push_back(std::move(f));
            changed_.notify_all();
            return;
        }
        case fenrix_wire::push_notify: {
            dvr_notify note{};
            fenrix_wire::reader r(m.payload);
            if (!(r.i32(note.code) && r.i32(note.value1) && r.i32(note.value2))) {
                return;
            }
            {
                // The lock ends with this block because set_zone() below takes it again, and the
                // mutex is not recursive.
                std::lock_guard<std::mutex> hold(lock_);
                if (notes_.size() >= max_notes) {
                    notes_.pop_front();
                }
                notes_.push_back(note);
            }
            if (note.code == FENRIX_NOTE_TIMEZONE) {
                set_zone(note.value1, note.value2);
            }
            PostMessage(notify_window_, FENRIX_WM_DVR_NOTIFY, FENRIX_NOTIFY_WAITING,
                        static_cast<LPARAM>(handle_ & 0xFFFF));
            return;
        }
        case fenrix_wire::push_event: {
            dvr_log_record e{};
            fenrix_wire::reader r(m.payload);
            // The payload is copied straight over the struct, so its layout must match the wire
            // format byte for byte. The text is then terminated by force, as the recorder may have
            // filled it to the end.
            if (!r.bytes(&e, sizeof(e))) {
                return;
            }
            e.text[sizeof(e.text) - 1] = '\0';
            std::lock_guard<std::mutex> hold(lock_);
            if (events_.size() >= max_notes) {
                events_.pop_front();
            }
            events_.push_back(e);
            return;
        }
        default:
            return; // a later recorder's push this SDK does not know
    }
}

// Marks the link dead and wakes all waiters. The exchange lets only the first caller through, so
// the window gets one message however many threads notice the loss; during a close it gets none.
// The caller must not hold lock_.
void session::declare_lost() {
    if (closing_ || lost_.exchange(true)) {
        return;
    }
    streaming_ = false;
    {
        // lost_ was set outside the lock. Taking it here means a waiter has either seen the flag
        // or is already asleep and gets the wake-up.
        std::lock_guard<std::mutex> hold(lock_);
        changed_.notify_all();
    }
    if (notify_window_ != nullptr) { // a backup's own connection tells nobody
        PostMessage(notify_window_, FENRIX_WM_DVR_LINKLOST, 0, static_cast<LPARAM>(handle_ & 0xFFFF));
    }
}

// Returns the oldest usable frame, waiting up to wait_ms; zero or less means no wait. Frames
// queued before a loss or close are still handed out. It can return nothing before the time is up
// if all queued frames had to be skipped.
std::optional<pushed_frame> session::next_frame(int wait_ms) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait_for(hold, std::chrono::milliseconds(wait_ms > 0 ? wait_ms : 0),
                      [&] { return !frames_.empty() || lost_ || closing_; });
    while (!frames_.empty()) {
        pushed_frame f = std::move(frames_.front());
        frames_.pop_front();
        if (f.kind == FENRIX_KIND_KEY) {
            // If an inter frame of channel 3 was dropped, that channel's later inter frames are
            // skipped until its key frame arrives here; other channels play on.
            awaiting_key_[f.channel] = false;
        } else if (f.kind == FENRIX_KIND_INTER && awaiting_key_[f.channel]) {
            continue; // its reference was dropped
        }
        return f;
    }
    return std::nullopt;
}

void session::clear_stream() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        frames_.clear();
        awaiting_key_.fill(false);
    }
    // Taken after lock_ has been released, so the two locks are never nested here.
    std::lock_guard<std::mutex> hold(decode_lock_);
    decoders_.clear();
}

// Switches the receiver's silence check on or off; an end-of-data frame or a lost link also
// switches it off.
void session::set_streaming(bool on) {
    streaming_ = on;
}

// Hands out the oldest notice; when there is none, out is left untouched.
bool session::take_notify(dvr_notify& out) {
    std::lock_guard<std::mutex> hold(lock_);
    if (notes_.empty()) {
        return false;
    }
    out = notes_.front();
    notes_.pop_front();
    return true;
}

int session::notify_count() {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(notes_.size());
}

bool session::take_event(dvr_log_record& out) {
    std::lock_guard<std::mutex> hold(lock_);
    if (events_.empty()) {
        return false;
    }
    out = events_.front();
    events_.pop_front();
    return true;
}

int session::event_count() {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(events_.size());
}

_sDVR_TIMEZONE session::zone() const {
    std::lock_guard<std::mutex> hold(lock_);
    return zone_;
}

void session::set_zone(int zone, int dst) {
    std::lock_guard<std::mutex> hold(lock_);
    zone_ = {zone, dst};
}

namespace {

struct session_table {
    std::mutex lock; // guards sessions and next_handle
    std::map<int, std::shared_ptr<session>> sessions;
    int next_handle = first_handle;
};

// Never destroyed: a program that exit() ends from under its own orderly end (its display went away at a
// logout) still has threads calling in while the process's static objects go; they find their recorders
// here, or none, never freed memory.
session_table& table() {
    return win::immortal<session_table>();
}

} // namespace

// The shared pointer keeps the session alive for the caller even if another thread removes it from
// the table meanwhile.
std::shared_ptr<session> find_session(int handle) {
    session_table& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.sessions.find(handle);
    return it == t.sessions.end() ? nullptr : it->second;
}

std::shared_ptr<session> add_session(HWND notify_window, int timeout_ms) {
    session_table& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    // Tries each handle of the range once, then gives up with null. Handles are given out in
    // rotation, so one just freed is not reused until the others have had their turn.
    for (int tries = 0; tries <= last_handle - first_handle; ++tries) {
        int h = t.next_handle;
        t.next_handle = t.next_handle == last_handle ? first_handle : t.next_handle + 1;
        if (!t.sessions.count(h)) {
            auto s = std::make_shared<session>(h, notify_window, timeout_ms);
            t.sessions[h] = s;
            return s;
        }
    }
    return nullptr;
}

// Takes the session out of the table without closing it. Returning the pointer lets the slow part,
// joining the receiver, happen after the table lock is released.
std::shared_ptr<session> remove_session(int handle) {
    session_table& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.sessions.find(handle);
    if (it == t.sessions.end()) {
        return nullptr;
    }
    auto s = it->second;
    t.sessions.erase(it);
    return s;
}

} // namespace fenrix
