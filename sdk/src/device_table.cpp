/*
 * Turns a connect into a table entry with an integer id, finds entries by that id and takes them
 * out on disconnect. A session is queried and prepared before it enters the table, so a lookup
 * finds none that is still connecting. Removal takes the entry out under the table lock, then ends
 * its requests, poll threads and stream outside it, so a slow recorder does not hold up lookups of
 * other devices.
 */
#include "device_table.h"

#include "connect_cancel.h"

#include "win/trace.h"

#include "tirvan/decode_slots.h"

#include <algorithm>

NORVANE_TIRVAN& NORVANE_TIRVAN::instance() {
    static NORVANE_TIRVAN table;
    return table;
}

NORVANE_TIRVAN::~NORVANE_TIRVAN() {
    removeAll();
}

int NORVANE_TIRVAN::CreateSession(HWND window, const std::string& host, int port, const std::string& user,
                                  const std::string& password, int product, int* reason) {
    win::trace("[RECONNECT] NORVANE_TIRVAN::CreateSession() %s\n", host.c_str());
    win::trace("[RECONNECT] NORVANE_TIRVAN::CreateSession() nProductcode = %d\n", product);
    // Another thread may cut the connect short (tirvan_cancelConnect).
    const tirvan::connect_scope cancellable;
    auto session = std::make_shared<dvrsession>();
    session->setWindow(window);
    session->setTransportMode(1);

    int rc = session->queryNetworkSetup(host, port, user, password, reason);
    // Any failure gets one more try; after a cancelled connect that try fails before it starts,
    // because the token stays marked.
    if (rc != 0) {
        rc = session->queryNetworkSetup(host, port, user, password, reason);
    }
    win::trace("[RECONNECT] NORVANE_TIRVAN::CreateSession() GetDeviceNetworkInfo return = %d\n", rc);
    if (rc != 0) {
        win::trace("[RECONNECT] NORVANE_TIRVAN::CreateSession() Create fail deviceID= %d\n", -1);
        return -1;
    }
    session->updateDateTime();
    session->setConnectProduct(product);
    session->allocDecoderSlots();

    auto entry = std::make_shared<dvrDeviceEntry>();
    entry->session = session;
    entry->product = product;
    entry->host = host;
    int id = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (!free_ids_.empty()) {
            // Freed ids are reused oldest first, and the counter grows only when none is free: the
            // first connects get 1000 and 1001, and after 1000 is deleted the next gets 1000
            // again.
            id = free_ids_.front();
            free_ids_.pop_front();
        } else {
            id = 1000 + counter_;
            ++counter_;
        }
        entry->id = id;
        // The id is the lParam of the session's messages: set before anyone can find it.
        session->setId(id);
        table_.push_back(entry);
    }
    win::trace("[RECONNECT] NORVANE_TIRVAN::CreateSession() Create ok deviceID= %d\n", id);
    if (reason != nullptr) {
        *reason = 0;
    }
    return id;
}

int NORVANE_TIRVAN::DeleteSession(int id) {
    std::shared_ptr<dvrDeviceEntry> entry;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        auto it = std::find_if(table_.begin(), table_.end(), [id](const auto& e) { return e->id == id; });
        if (it == table_.end()) {
            return 1;
        }
        entry = *it;
        // Calls that already hold the entry learn of the disconnect through this flag; erasing it
        // from the table does not reach them.
        entry->stop = 1;
        table_.erase(it);
        free_ids_.push_back(id);
    }
    // The slots the caller took through the decoding exports go with the device.
    tirvan::norvane_decode_release(tirvan::device_decode_owner(id));
    // Queries in flight end now, whichever thread waits on them; the poll threads end and the
    // stream is torn down outside the table lock; the session object ends when the last call using
    // it returns.
    entry->session->cancelRequests();
    entry->session->stopNotify();
    {
        // The inner block gives up the session's own lock before the entry is dropped, which may
        // destroy the session.
        auto guard = entry->session->lockForStop();
        entry->session->teardown();
    }
    entry.reset();
    return 0;
}

std::shared_ptr<dvrDeviceEntry> NORVANE_TIRVAN::FindDevice(int id) {
    if (id <= 0) {
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (const auto& e : table_) {
        if (e->id == id) {
            return e;
        }
    }
    return nullptr;
}

void NORVANE_TIRVAN::initialize() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (counter_ == 0) {
        table_.clear();
    }
}

void NORVANE_TIRVAN::removeAll() {
    std::vector<std::shared_ptr<dvrDeviceEntry>> gone;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        for (auto& e : table_) {
            e->stop = 1;
            free_ids_.push_back(e->id);
        }
        gone.swap(table_);
    }
    // Every session's requests are cancelled before the first teardown, so none keeps running
    // while earlier sessions are stopped.
    for (auto& e : gone) {
        e->session->cancelRequests();
    }
    for (auto& e : gone) {
        e->session->stopNotify();
        auto guard = e->session->lockForStop();
        e->session->teardown();
    }
    gone.clear();
}

void NORVANE_TIRVAN::reset() {
    removeAll();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // removeAll has just put the old ids in the free list; resetting the counter without clearing
    // that list could issue 1000 twice.
    counter_ = 0;
    free_ids_.clear();
}
