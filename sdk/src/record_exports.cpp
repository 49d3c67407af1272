// The exports of the recorder and the local record-file player. No exception leaves them.

#include "TIRVANLIB.h"

#include "export_guard.h"
#include "record_tables.h"
#include "win/trace.h"

#include <sys/stat.h>

namespace tirvan::recset {

// Built on the first call, and the language makes that first call thread-safe. Every export
// reaches the same table through here.
recorder_table& recorder_table::instance() {
    static recorder_table table;
    return table;
}

// Released ids are handed out again, oldest first, before new ones are counted up from 30000.
// After 30000 and 30001 are given out and 30000 is removed, the next recorder is 30000 again, so
// an id must not be used after its stop.
int recorder_table::add(entry e) {
    std::lock_guard<std::mutex> guard(lock_);
    int id = 0;
    if (!free_.empty()) {
        id = free_.front();
        free_.pop_front();
    } else {
        id = 30000 + counter_++;
    }
    e.id = id;
    entries_[id] = std::move(e);
    return id;
}

// The entry leaves the table under the lock, so of two callers with the same id only one gets the
// session and the other gets false.
bool recorder_table::remove(int id) {
    std::unique_ptr<dvrRecSession> session;
    std::unique_ptr<record_writer> writer;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = entries_.find(id);
        if (it == entries_.end()) {
            return false;
        }
        session = std::move(it->second.session);
        writer = std::move(it->second.writer);
        entries_.erase(it);
        free_.push_back(id);
    }
    // Outside the lock: the session's threads are joined before its writer is freed.
    session.reset();
    return true;
}

// onFrame writes to writer_, so the hook is removed and the session torn down here, before the
// members of this class are destroyed.
dvrRecSession::~dvrRecSession() {
    setRecordHook(false);
    teardown();
}

// An empty block is skipped and counts as success. Only a failed write gives -1.
int dvrRecSession::onFrame(const BYTE* block, int length) {
    if (block == nullptr || length <= 0) {
        return 0;
    }
    return writer_.write(block, static_cast<std::size_t>(length)) ? 0 : -1;
}

player_table& player_table::instance() {
    static player_table table;
    return table;
}

// Unlike recorder ids, player ids are not reused. They count up from 31000, so a closed id does
// not come to mean another player.
int player_table::add(std::shared_ptr<entry> e) {
    std::lock_guard<std::mutex> guard(lock_);
    int id = 31000 + counter_++;
    entries_[id] = std::move(e);
    return id;
}

// The caller shares ownership, so the player stays alive during a call even if another thread
// closes it meanwhile. The table lock is released on return, and callers then take the entry's own
// lock.
std::shared_ptr<player_table::entry> player_table::find(int id) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second;
}

std::shared_ptr<player_table::entry> player_table::take(int id) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = entries_.find(id);
    if (it == entries_.end()) {
        return nullptr;
    }
    auto e = std::move(it->second);
    entries_.erase(it);
    return e;
}

// Narrower than the product table: 181, 182, 183 and 191 have rows there but give 0 here, so
// tirvan_deviceRecordStart refuses them.
int recorder_channels(int productCode) {
    switch (productCode) {
        case 141:
        case 151:
        case 155:
        case 171:
            return 4;
        case 142:
        case 152:
        case 156:
        case 162:
        case 172:
            return 8;
        case 143:
        case 153:
        case 154:
        case 163:
        case 173:
            return 16;
        default:
            return 0;
    }
}

} // namespace tirvan::recset

using namespace tirvan::recset;

// The id is given out only after every step has worked. Until then the session belongs to the
// local pointer, so each early return also destroys it, along with whatever it has opened.
int tirvan_deviceRecordStart(const char* host, long port, int, const char* user, const char* password,
                             int productCode, const char* masterPath) {
    return guarded(-1, [&] {
        const int channels = recorder_channels(productCode);
        if (channels == 0 || host == nullptr || *host == 0 || user == nullptr || password == nullptr ||
            masterPath == nullptr || port <= 0 || port > 65535) {
            return -1;
        }
        auto session = std::make_unique<dvrRecSession>();
        session->setTransportMode(1);
        // The setup query is tried a second time before giving up. Its success is needed for the
        // address and stream port used below.
        if (session->queryNetworkSetup(host, static_cast<int>(port), user, password) != 0 &&
            session->queryNetworkSetup(host, static_cast<int>(port), user, password) != 0) {
            win::trace("record start: no network setup from %s", host);
            return -1;
        }
        // Must come before the set is opened, because it fills the zone and daylight setting
        // passed to the writer. A failure is tolerated: the session's present values are then
        // used.
        session->queryDateTime(nullptr);
        // A set that cannot be opened, or has no data file, is refused and nothing is kept.
        if (!session->writer().open(masterPath, channels, session->timezone(), session->dst())) {
            win::trace("record start: set %s cannot be opened", masterPath);
            return -1;
        }
        // Connected last, so the writer is already open when the first frame reaches it.
        if (session->connectLive(session->address(), session->rtspPort(), 1, 0xFFFF, 0xFFFF) != 0) {
            win::trace("record start: no live stream from %s", host);
            return -1;
        }
        recorder_table::entry e;
        e.product = productCode;
        e.channels = channels;
        e.session = std::move(session);
        return recorder_table::instance().add(std::move(e));
    });
}

// The result of remove is dropped, so stopping an unknown or already stopped recorder also returns
// true.
bool tirvan_deviceRecordStop(int recorderId) {
    return guarded(true, [&] {
        recorder_table::instance().remove(recorderId);
        return true;
    });
}

// Three outcomes: -107 for a null path or a file that cannot be found, 0 when the player cannot
// open the set, and otherwise an id from 31000 up.
int tirvan_localRecordOpen(const char* masterPath, int mode) {
    return guarded(0, [&] {
        struct stat st {};
        if (masterPath == nullptr || ::stat(masterPath, &st) != 0) {
            return -107;
        }
        auto e = std::make_shared<player_table::entry>();
        if (!e->player.open(masterPath, mode)) {
            return 0;
        }
        return player_table::instance().add(std::move(e));
    });
}

int tirvan_localRecordClose(int playerId) {
    return guarded(0, [&] {
        // Taken out of the table first, so no new call can find the player. The entry's lock then
        // waits for a call still running before the player is closed. An unknown id returns 0 as
        // well.
        auto e = player_table::instance().take(playerId);
        if (e) {
            std::lock_guard<std::mutex> guard(e->lock);
            e->player.close();
        }
        return 0;
    });
}

// Pattern of the player calls below: find the entry, then hold its own lock for the whole
// operation. Calls on one player run one at a time, while other players are not held up.
int tirvan_localRecordStartTime(int playerId, _sZRV_DTIME* out) {
    return guarded(1, [&] {
        auto e = player_table::instance().find(playerId);
        if (!e) {
            return 1;
        }
        std::lock_guard<std::mutex> guard(e->lock);
        return e->player.start_time(out);
    });
}

int tirvan_localGetTimeLine(int playerId, unsigned long fromGmt, unsigned long slotSeconds,
                            unsigned short slots, unsigned char channels, unsigned long, void* out) {
    return guarded(-1, [&] {
        auto e = player_table::instance().find(playerId);
        if (!e) {
            return -1;
        }
        // The times are cut to 32 bits, and out is taken as an array of 16-bit values, so the
        // caller's buffer must be laid out and aligned that way.
        std::lock_guard<std::mutex> guard(e->lock);
        return e->player.time_line(static_cast<std::uint32_t>(fromGmt),
                                   static_cast<std::uint32_t>(slotSeconds), slots, channels,
                                   static_cast<std::uint16_t*>(out));
    });
}

int tirvan_localSetMovePos(int playerId, unsigned long gmt, short, short) {
    return guarded(-1, [&] {
        auto e = player_table::instance().find(playerId);
        if (!e) {
            return -1;
        }
        std::lock_guard<std::mutex> guard(e->lock);
        return e->player.move(static_cast<std::uint32_t>(gmt));
    });
}

// Only the first of the two times is passed to the player. The second is accepted and ignored.
int tirvan_localRecordSetPlayTime(int playerId, int mode, _sZRV_DTIME from, _sZRV_DTIME) {
    return guarded(1, [&] {
        auto e = player_table::instance().find(playerId);
        if (!e) {
            return 1;
        }
        std::lock_guard<std::mutex> guard(e->lock);
        return e->player.set_play_time(mode, from);
    });
}

int tirvan_localGetFrame(int playerId, char*, _sZRV_FRAME_INFO* info, char* picture, int, int speed) {
    return guarded(-1, [&] {
        auto e = player_table::instance().find(playerId);
        if (!e) {
            return -1;
        }
        std::lock_guard<std::mutex> guard(e->lock);
        return e->player.get_frame(info, reinterpret_cast<unsigned char*>(picture), speed);
    });
}

// Stops the reader but keeps the entry, so the id stays valid until tirvan_localRecordClose.
int tirvan_localRecordFrameStop(int playerId) {
    return guarded(1, [&] {
        auto e = player_table::instance().find(playerId);
        if (!e) {
            return 1;
        }
        std::lock_guard<std::mutex> guard(e->lock);
        e->player.stop_reader();
        return 0;
    });
}
