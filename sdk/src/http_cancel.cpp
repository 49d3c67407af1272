/*
 * Lets one thread break off another's blocking socket calls: cancelling a token shuts down every
 * socket attached to it, and an attachment registers its socket with the thread's current token
 * and an optional second one.
 */
#include "http_cancel.h"

#include <sys/socket.h>

#include <algorithm>

namespace {
// Null outside any scope; a scope opened on one thread does not affect attachments made on
// another.
thread_local http_cancel* current_token = nullptr;
} // namespace

void http_cancel::cancel() {
    std::lock_guard<std::mutex> guard(lock_);
    cancelled_ = true;
    for (SOCKET s : active_) {
        // The socket stays open (its owner closes it); this only wakes the blocked call.
        ::shutdown(s, SHUT_RDWR);
    }
}

bool http_cancel::cancelled() const {
    std::lock_guard<std::mutex> guard(lock_);
    return cancelled_;
}

void http_cancel::attach(SOCKET s) {
    std::lock_guard<std::mutex> guard(lock_);
    active_.push_back(s);
    // A socket attached after the cancel missed its loop, so it is shut down here.
    if (cancelled_) {
        ::shutdown(s, SHUT_RDWR);
    }
}

void http_cancel::detach(SOCKET s) {
    // Detached before the socket is closed, so a late cancel never touches a reused descriptor.
    std::lock_guard<std::mutex> guard(lock_);
    auto it = std::find(active_.begin(), active_.end(), s);
    if (it != active_.end()) {
        active_.erase(it);
    }
}

// Scopes nest: each restores the token it found, so they must end in reverse order.
http_cancel::scope::scope(http_cancel& token) : previous_(current_token) {
    current_token = &token;
}

http_cancel::scope::~scope() {
    current_token = previous_;
}

// If own is already the thread's token it becomes null, so the socket is listed there once.
http_cancel::attachment::attachment(SOCKET s, http_cancel* own)
    : socket_(s), thread_token_(current_token), own_(own == current_token ? nullptr : own) {
    for (http_cancel* t : {thread_token_, own_}) {
        if (t != nullptr) {
            t->attach(socket_);
        }
    }
}

http_cancel::attachment::~attachment() {
    for (http_cancel* t : {thread_token_, own_}) {
        if (t != nullptr) {
            t->detach(socket_);
        }
    }
}

bool http_cancel::attachment::cancelled() const {
    return (thread_token_ != nullptr && thread_token_->cancelled()) || (own_ != nullptr && own_->cancelled());
}
