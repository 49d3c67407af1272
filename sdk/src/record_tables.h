#pragma once
// The recorder and player tables behind the record exports, each with its own lock and ids.

#include "dvrsession.h"
#include "local_player.h"
#include "record_writer.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace tirvan::recset {

// A recorder's live stream stored into a record-file set: the frame hook hands each completed
// frame to the writer on the receive thread.
class dvrRecSession : public dvrsession {
public:
    dvrRecSession() { setRecordHook(true); }
    // The receive thread uses the writer: it is joined before the writer goes.
    ~dvrRecSession() override;
    record_writer& writer() { return writer_; }
    int onFrame(const BYTE* block, int length) override;

private:
    record_writer writer_;
};

// Recorders get 30000 + a counter; a freed id is handed out again before the counter grows.
class recorder_table {
public:
    struct entry {
        int id = 0;
        int product = 0;
        int channels = 0;
        std::unique_ptr<record_writer> writer;
        std::unique_ptr<dvrRecSession> session; // owns its writer
    };
    static recorder_table& instance();
    int add(entry e);
    // Removes and frees the recorder; false for an unknown id.
    bool remove(int id);
    std::mutex& lock() { return lock_; }

private:
    std::mutex lock_;
    std::map<int, entry> entries_;
    std::deque<int> free_;
    int counter_ = 0;
};

// Players get 31000 + a counter that only grows.
class player_table {
public:
    struct entry {
        std::mutex lock; // one call at a time on a player
        local_player player;
    };
    static player_table& instance();
    int add(std::shared_ptr<entry> e);
    std::shared_ptr<entry> find(int id);
    std::shared_ptr<entry> take(int id);

private:
    std::mutex lock_;
    std::map<int, std::shared_ptr<entry>> entries_;
    int counter_ = 0;
};

// Channels of a recorder by product code; 0 for a code this library does not record.
int recorder_channels(int productCode);

} // namespace tirvan::recset
