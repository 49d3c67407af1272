#pragma once
// Lets a thread that runs HTTP requests be cut short from another thread: the owner installs a
// token for its thread; cancel() marks it and shuts down the socket of the request in flight, so a
// blocked connect, send or receive returns at once and every later request fails before it starts.

#include "win/winsock.h"

#include <mutex>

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

    // Registers a request's socket with the calling thread's token (if any) while it lives.
    class attachment {
    public:
        explicit attachment(SOCKET s);
        ~attachment();
        attachment(const attachment&) = delete;
        attachment& operator=(const attachment&) = delete;
        // True when the thread's token was cancelled before or during the request.
        bool cancelled() const;

    private:
        http_cancel* token_;
    };

private:
    mutable std::mutex lock_; // guards cancelled_ and active_
    bool cancelled_ = false;
    SOCKET active_ = INVALID_SOCKET;
};
