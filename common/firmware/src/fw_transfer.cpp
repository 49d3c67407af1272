/*
 * Carries out one firmware job on a non-blocking TCP socket: connect, command word, length,
 * payload, acknowledgements. fw_upload_thread keeps the job alive and runs an upload, whose
 * transfer() returns 0 or an error code that run() posts to the dialog. Sending and reading try
 * the socket first and call wait() only when it would block, with quiet_left() bounding the time
 * since a byte last moved. Another thread can stop the job through abort(), which shares the
 * cancel flag and, under socket_lock, the socket with the worker.
 */
#include "firmware/fw_transfer.h"

#include "firmware/fw_protocol.h"
#include "win/sync.h"
#include "win/trace.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <cerrno>

// A manual-reset event, initially unset: once the worker has ended it stays set, so a wait that
// begins later still returns at once.
fw_upgrade_job::fw_upgrade_job() : finished(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

fw_upgrade_job::~fw_upgrade_job() {
    if (finished)
        CloseHandle(finished);
}

void fw_upgrade_job::abort() {
    // The flag is set before the lock is taken. Either the worker has yet to open its socket and
    // sees the flag under the same lock, or the socket exists and is shut down here. Closing it is
    // left to the worker, which may still be using the descriptor.
    cancel = true;
    std::lock_guard<std::mutex> hold(socket_lock);
    if (socket != INVALID_SOCKET)
        ::shutdown(socket, SHUT_RDWR);
}

namespace {

// Socket waits are cut into slices so that a cancel is seen even where a shutdown does not wake them.
constexpr DWORD wait_slice_ms = 200;

enum class wait_result { ready, timeout, failed, cancelled };
enum class io_result { done, closed, timeout, failed, cancelled };

class upload {
public:
    explicit upload(fw_upgrade_job& job) : job_(job), silence_(job.settings.silence_ms) {}
    ~upload() { close(); }

    void run() {
        // After a cancel no error is posted, since the shutdown itself makes socket calls fail.
        int error = transfer();
        if (error != 0 && !job_.cancel)
            post(WM_FW_ERROR, static_cast<WPARAM>(error));
    }

private:
    int transfer() {
        {
            // Checking the flag and publishing the socket under one lock leaves no gap in which
            // abort() could find no socket and the worker still go on to connect.
            std::lock_guard<std::mutex> hold(job_.socket_lock);
            if (job_.cancel)
                return 0;
            job_.socket = ::socket(AF_INET, SOCK_STREAM, 0);
            if (job_.socket == INVALID_SOCKET)
                return static_cast<int>(fw_error_socket);
            // The worker's own copy, used without the lock; job_.socket is the one abort() looks
            // at.
            socket_ = job_.socket;
        }
        u_long on = 1;
        if (ioctlsocket(socket_, FIONBIO, &on) != 0)
            return static_cast<int>(fw_error_socket);
        keep_alive();

        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(job_.port);
        if (inet_pton(AF_INET, job_.address, &to.sin_addr) != 1)
            return static_cast<int>(fw_error_connect);
        // On a non-blocking socket a connect normally only starts here; the wait below sees it
        // finish.
        if (::connect(socket_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
            errno != EINPROGRESS)
            return static_cast<int>(fw_error_connect);
        switch (wait(false, true, job_.settings.writable_ms)) {
            case wait_result::ready:
                break;
            case wait_result::timeout:
                return static_cast<int>(fw_error_connect);
            case wait_result::cancelled:
                return 0;
            case wait_result::failed:
                return static_cast<int>(fw_error_socket);
        }
        // A socket also becomes ready when its connect has failed, so the real outcome has to be
        // fetched from SO_ERROR.
        int so_error = 0;
        socklen_t n = sizeof so_error;
        if (::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &so_error, &n) != 0 || so_error != 0)
            return static_cast<int>(fw_error_connect);

        // Handshake: the command word and its check value, then the length and its echo.
        if (!send_word(job_.command) || read_word() != fw::handshake_answer(job_.command))
            return job_.cancel ? 0 : static_cast<int>(fw_error_handshake);
        // The peer must echo the length before any payload goes out. A short read yields -1, which
        // matches no 32-bit length.
        if (!send_word(job_.length) || read_word() != job_.length)
            return job_.cancel ? 0 : static_cast<int>(fw_error_length);

        post(WM_FW_SENDING, 1);
        post(WM_FW_STATE, fw_state_sending);
        if (int error = send_payload())
            return job_.cancel ? 0 : error;
        return wait_acks();
    }

    int send_payload() {
        int buffer = 0;
        socklen_t n = sizeof buffer;
        if (::getsockopt(socket_, SOL_SOCKET, SO_SNDBUF, &buffer, &n) != 0 || buffer <= 0)
            buffer = 8192;
        // Chunks follow the send buffer's size. With a buffer of 8192 and a payload of 20000 bytes
        // they are 8192, 8192 and 3616, and the posted progress is 40, 81 and 100.
        const std::uint32_t chunk = std::min<std::uint32_t>(static_cast<std::uint32_t>(buffer), job_.length);
        for (std::uint32_t sent = 0; sent < job_.length;) {
            const std::uint32_t size = std::min(chunk, job_.length - sent);
            // A chunk that is not writable in time waits again, while the connection's silence lasts.
            wait_result w = wait_result::timeout;
            while (w == wait_result::timeout && quiet_left() > 0)
                w = wait(false, true, std::min(job_.settings.writable_ms, quiet_left()));
            if (w == wait_result::failed)
                return static_cast<int>(fw_error_socket);
            // A cancelled wait also ends here; transfer() turns the error into 0 when the flag is
            // set.
            if (w != wait_result::ready || send_all(job_.payload + sent, size) != io_result::done)
                return static_cast<int>(fw_error_send);
            sent += size;
            // Multiplied in 64 bits, because sent * 100 would overflow 32 bits from 42949673 bytes
            // on.
            post(WM_FW_PROGRESS, static_cast<WPARAM>(std::uint64_t(sent) * 100 / job_.length));
        }
        return 0;
    }

    int wait_acks() {
        // Kept in 64 bits so that the -1 of a failed read differs from every word the peer can
        // send. In an image job the error word counts as a wrong acknowledgement; only other jobs
        // report it as a refusal.
        const std::int64_t first = read_word();
        if (job_.command == fw::cmd_image) {
            if (first != fw::ack)
                return job_.cancel ? 0 : static_cast<int>(fw_error_ack);
            post(WM_FW_STATE, fw_state_writing);
            // The recorder writes its flash: however long that takes, only the socket ends the wait.
            silence_ = INFINITE;
            if (read_word() != fw::ack)
                return job_.cancel ? 0 : static_cast<int>(fw_error_ack);
        } else if (first == fw::error) {
            return static_cast<int>(fw_error_refused);
        } else if (first != fw::ack) {
            return job_.cancel ? 0 : static_cast<int>(fw_error_ack);
        }
        post(WM_FW_STATE, fw_state_done);
        // The finished event is set only after this pause, so whoever waits for it must allow for
        // the pause too.
        gthread_sleep(job_.settings.done_pause_ms);
        return 0;
    }

    void post(UINT message, WPARAM value) { PostMessage(job_.dialog, message, value, 0); }

    // A peer that vanishes without a word is found by the system's keep-alive probes.
    void keep_alive() {
        const int on = 1;
        const fw_transfer_settings& s = job_.settings;
        ::setsockopt(socket_, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
        ::setsockopt(socket_, IPPROTO_TCP, TCP_KEEPIDLE, reinterpret_cast<const char*>(&s.keepalive_idle_s),
                     sizeof s.keepalive_idle_s);
        ::setsockopt(socket_, IPPROTO_TCP, TCP_KEEPINTVL,
                     reinterpret_cast<const char*>(&s.keepalive_interval_s), sizeof s.keepalive_interval_s);
        ::setsockopt(socket_, IPPROTO_TCP, TCP_KEEPCNT, reinterpret_cast<const char*>(&s.keepalive_count),
                     sizeof s.keepalive_count);
    }

    // What is left of the silence the current phase allows since a byte last moved.
    DWORD quiet_left() const {
        if (silence_ == INFINITE)
            return INFINITE;
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        const DWORD quiet = gthread_tick() - moved_;
        return quiet >= silence_ ? 0 : silence_ - quiet;
    }

    // Waits for the socket in slices, so 450 ms become 200, 200 and 50 unless it is ready earlier.
    // A limit of 0 times out without a select, and INFINITE still checks the cancel flag on each
    // pass.
    wait_result wait(bool readable, bool writable, DWORD ms) {
        const DWORD begin = gthread_tick();
        while (true) {
            if (job_.cancel)
                return wait_result::cancelled;
            const DWORD spent = gthread_tick() - begin;
            if (ms != INFINITE && spent >= ms)
                return wait_result::timeout;
            const DWORD slice = ms == INFINITE ? wait_slice_ms : std::min(ms - spent, wait_slice_ms);
            // Rebuilt on each pass because select overwrites the sets.
            fd_set r, w, e;
            FD_ZERO(&r);
            FD_ZERO(&w);
            FD_ZERO(&e);
            if (readable)
                FD_SET(socket_, &r);
            if (writable)
                FD_SET(socket_, &w);
            FD_SET(socket_, &e);
            const timeval tv{static_cast<long>(slice / 1000), static_cast<long>(slice % 1000) * 1000};
            const int ready = ::select(0, &r, &w, &e, static_cast<const timeval*>(&tv));
            if (ready < 0)
                return wait_result::failed;
            // A shutdown by abort() can itself wake the select, so the flag is read again before
            // the socket is called ready.
            if (ready > 0)
                return job_.cancel ? wait_result::cancelled : wait_result::ready;
        }
    }

    // Sends every byte, continuing after partial sends, while the silence allows.
    io_result send_all(const std::uint8_t* data, std::uint32_t size) {
        for (std::uint32_t done = 0; done < size;) {
            // The size is capped at 2^30 to fit the int parameter; the loop sends the rest.
            const int n = ::send(socket_, reinterpret_cast<const char*>(data + done),
                                 static_cast<int>(std::min<std::uint32_t>(size - done, 1u << 30)), 0);
            if (n > 0) {
                done += static_cast<std::uint32_t>(n);
                moved_ = gthread_tick();
                continue;
            }
            if (WSAGetLastError() != WSAEWOULDBLOCK)
                return io_result::failed;
            const DWORD left = quiet_left();
            if (left == 0)
                return io_result::timeout;
            const wait_result w = wait(false, true, left);
            // A failed select is reported as a timeout here; the callers only ask whether the
            // result is done.
            if (w != wait_result::ready)
                return w == wait_result::cancelled ? io_result::cancelled : io_result::timeout;
        }
        return io_result::done;
    }

    // Reads exactly size bytes, however the peer splits them, while the silence allows.
    io_result read_all(std::uint8_t* data, std::uint32_t size) {
        for (std::uint32_t done = 0; done < size;) {
            const int n =
                ::recv(socket_, reinterpret_cast<char*>(data + done), static_cast<int>(size - done), 0);
            if (n > 0) {
                done += static_cast<std::uint32_t>(n);
                moved_ = gthread_tick();
                continue;
            }
            // Zero bytes means the peer closed its side, so the rest of the word cannot come.
            if (n == 0)
                return io_result::closed;
            if (WSAGetLastError() != WSAEWOULDBLOCK)
                return io_result::failed;
            const DWORD left = quiet_left();
            if (left == 0)
                return io_result::timeout;
            const wait_result w = wait(true, false, left);
            if (w != wait_result::ready)
                return w == wait_result::cancelled ? io_result::cancelled : io_result::timeout;
        }
        return io_result::done;
    }

    bool send_word(std::uint32_t value) {
        // Network order: 0x44564601 leaves as the bytes 44 56 46 01.
        const std::uint32_t wire = htonl(value);
        return send_all(reinterpret_cast<const std::uint8_t*>(&wire), 4) == io_result::done;
    }

    // The next 4-byte word in host order; -1 when it did not come whole.
    std::int64_t read_word() {
        std::uint32_t wire = 0;
        if (read_all(reinterpret_cast<std::uint8_t*>(&wire), 4) != io_result::done)
            return -1;
        return ntohl(wire);
    }

    void close() {
        // Under the lock, so that abort() cannot shut down a descriptor number that was already
        // closed and perhaps given to another socket.
        std::lock_guard<std::mutex> hold(job_.socket_lock);
        if (job_.socket != INVALID_SOCKET) {
            closesocket(job_.socket);
            job_.socket = INVALID_SOCKET;
        }
    }

    fw_upgrade_job& job_;
    DWORD silence_;                // INFINITE once the recorder writes its flash
    // Starts at construction, so time spent connecting counts towards the silence allowed to the
    // handshake.
    DWORD moved_ = gthread_tick(); // when a byte last went out or came in
    SOCKET socket_ = INVALID_SOCKET;
};

// Marks the job's end however the worker leaves, a stop's unwinding included.
struct finished_mark {
    fw_upgrade_job& job;
    ~finished_mark() { SetEvent(job.finished); }
};

} // namespace

int fw_upload_thread(GThread*, void* data) {
    // Takes over the heap-allocated shared_ptr, so it is freed on every way out.
    std::unique_ptr<std::shared_ptr<fw_upgrade_job>> held(
        static_cast<std::shared_ptr<fw_upgrade_job>*>(data));
    const std::shared_ptr<fw_upgrade_job> job = *held;
    // Declared after job, so it is destroyed first and the event still exists when it is set. The
    // upload below is a temporary, which closes the socket before that.
    finished_mark mark{*job};
    upload(*job).run();
    return 0;
}
