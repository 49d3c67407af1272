#pragma once
// Lets HTTP requests be cut short from another thread: a token is installed for a thread (every
// request of that thread), or given to requests themselves (a session's requests from any thread);
// cancel() marks it and shuts down the sockets of the requests in flight, so a blocked connect,
// send or receive returns at once and every later request fails before it starts.

#include "win/winsock.h"

#include <mutex>
#include <vector>

class http_cancel {
public:
    http_cancel() = default;
    http_cancel(const http_cancel&) = delete;
    http_cancel& operator=(const http_cancel&) = delete;

    void cancel();
    bool cancelled() const;

    // Installs the token for the calling thread while it lives.
    class scope {
    public:
        explicit scope(http_cancel& token);
        ~scope();
        scope(const scope&) = delete;
        scope& operator=(const scope&) = delete;

    private:
        http_cancel* previous_;
    };

    // Registers a request's socket with the calling thread's token (if any) and with `own` (if
    // given) while it lives.
    class attachment {
    public:
        explicit attachment(SOCKET s, http_cancel* own = nullptr);
        ~attachment();
        attachment(const attachment&) = delete;
        attachment& operator=(const attachment&) = delete;
        // True when either token was cancelled before or during the request.
        bool cancelled() const;

    private:
        SOCKET socket_;
        http_cancel* thread_token_;
        http_cancel* own_;
    };

private:
    void attach(SOCKET s);
    void detach(SOCKET s);

    mutable std::mutex lock_; // guards cancelled_ and active_
    bool cancelled_ = false;
    std::vector<SOCKET> active_; // sockets of the requests in flight
};
