#include "http_cancel.h"

#include <sys/socket.h>

namespace {
thread_local http_cancel* current_token = nullptr;
} // namespace

void http_cancel::cancel() {
    std::lock_guard<std::mutex> guard(lock_);
    cancelled_ = true;
    if (active_ != INVALID_SOCKET) {
        // The socket stays open (its owner closes it); this only wakes the blocked call.
        ::shutdown(active_, SHUT_RDWR);
    }
}

bool http_cancel::cancelled() const {
    std::lock_guard<std::mutex> guard(lock_);
    return cancelled_;
}

http_cancel::scope::scope(http_cancel& token) : previous_(current_token) {
    current_token = &token;
}

http_cancel::scope::~scope() {
    current_token = previous_;
}

http_cancel::attachment::attachment(SOCKET s) : token_(current_token) {
    if (token_ != nullptr) {
        std::lock_guard<std::mutex> guard(token_->lock_);
        token_->active_ = s;
        if (token_->cancelled_) {
            ::shutdown(s, SHUT_RDWR);
        }
    }
}

http_cancel::attachment::~attachment() {
    if (token_ != nullptr) {
        // Detached before the socket is closed, so a late cancel never touches a reused descriptor.
        std::lock_guard<std::mutex> guard(token_->lock_);
        token_->active_ = INVALID_SOCKET;
    }
}

bool http_cancel::attachment::cancelled() const {
    return token_ != nullptr && token_->cancelled();
}
