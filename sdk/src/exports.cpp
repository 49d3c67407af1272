// The exported functions: each checks its arguments, finds the device and hands the work to the
// worker. No exception leaves them.

#include "TIRVANLIB.h"

#include "device_table.h"
#include "export_guard.h"
#include "record_set.h"

#include "win/regular_file.h"
#include "win/winsock.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Set up when the library is loaded, torn down when it is unloaded: every remaining device is
// removed (its session's threads stopped and joined, sockets closed) and Winsock cleaned up.
class library_state {
public:
    library_state() { NORVANE_TIRVAN::instance(); } // the table outlives this object
    ~library_state() {
        NORVANE_TIRVAN::instance().removeAll();
        std::lock_guard<std::mutex> guard(lock_);
        for (; startups_ > 0; --startups_) {
            WSACleanup();
        }
    }
    bool startWinsock() {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
            return false;
        }
        std::lock_guard<std::mutex> guard(lock_);
        ++startups_;
        return true;
    }

private:
    std::mutex lock_; // guards startups_
    int startups_ = 0;
};

library_state state;

// Why the calling thread's last connect failed (0 when it succeeded).
thread_local int last_connect_error = 0;

// Host texts go into request lines and headers: no control characters, no spaces.
bool valid_host(const char* host) {
    if (host == nullptr) {
        return false;
    }
    std::size_t n = std::strlen(host);
    if (n == 0 || n > TIRVAN_MAX_HOST) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(host[i]);
        if (c <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace

CTIRVANLIB::CTIRVANLIB() = default;
CTIRVANLIB& CTIRVANLIB::operator=(const CTIRVANLIB&) {
    return *this;
}
int fnTIRVANLIB() {
    return 42;
}
int nTIRVANLIB = 0;

int tirvan_initialize() {
    return guarded(1, [] {
        if (!state.startWinsock()) {
            return 1;
        }
        NORVANE_TIRVAN::instance().initialize();
        return 0;
    });
}

int tirvan_uninitialize() {
    return guarded(1, [] {
        NORVANE_TIRVAN::instance().removeAll();
        return 0;
    });
}

int tirvan_deviceConnect(HWND notifyWindow, const char* host, long port, int mode, const char* user,
                         const char* password, ZRV_PRODUCT_CODE product, int) {
    last_connect_error = 0;
    if (mode != 1) {
        last_connect_error = TIRVAN_ERR_MODE;
        return TIRVAN_ERR_MODE;
    }
    if (!valid_host(host)) {
        last_connect_error = TIRVAN_ERR_NOT_RESOLVED; // no name lookup could find it
        return -1;
    }
    if (user == nullptr || password == nullptr || port <= 0 || port > 65535) {
        last_connect_error = TIRVAN_ERR_FAILED;
        return -1;
    }
    last_connect_error = TIRVAN_ERR_FAILED; // kept when the worker throws
    return guarded(-1, [&] {
        return NORVANE_TIRVAN::instance().CreateSession(notifyWindow, host, static_cast<int>(port), user,
                                                        password, static_cast<int>(product),
                                                        &last_connect_error);
    });
}

int tirvan_getLastError() {
    return last_connect_error;
}

int tirvan_deviceDisconnect(int id) {
    if (id < 0) {
        return 1;
    }
    return guarded(1, [id] { return NORVANE_TIRVAN::instance().DeleteSession(id); });
}

int tirvan_getDvrVersion(int id, long* productCode, unsigned short* version) {
    return guarded(1, [&] {
        auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
        if (!entry || productCode == nullptr || version == nullptr) {
            return 1;
        }
        *productCode = entry->product;
        *version = 1;
        return 0;
    });
}

int tirvan_getTimezone(int id, _sZRV_TIMEZONE& out) {
    return guarded(1, [&] {
        auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
        if (!entry) {
            return 1;
        }
        int zone = entry->session->timezone();
        if (zone < 0 || zone > 44) {
            return 1;
        }
        out.timezone = zone;
        out.dst = entry->session->dst();
        return 0;
    });
}

int tirvan_isStreaming(int id) {
    return guarded(0, [id] {
        NORVANE_TIRVAN::instance().FindDevice(id);
        return 0;
    });
}

int tirvan_isBackup(int id) {
    return tirvan_isStreaming(id);
}

// Stream starts and stops of one device run under that device's own lock, never under the
// device-table lock, so one recorder's slow handshake does not hold up another.
int tirvan_playLiveStream(int id, long videoMask, long audioMask) {
    return guarded(1, [&] {
        auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
        if (!entry) {
            return -1;
        }
        dvrsession& session = *entry->session;
        std::lock_guard<std::mutex> guard(session.streamLock());
        entry->stop = 0;
        if (session.path() != "/live") {
            session.teardown();
        }
        session.updateDateTime();
        return session.startLive(videoMask, audioMask);
    });
}

int tirvan_playSearchStream(int id, long videoMask, long audioMask, long startGmt, long endGmt, int direction,
                            int speed) {
    return guarded(-1, [&] {
        auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
        if (!entry) {
            return -1;
        }
        dvrsession& session = *entry->session;
        std::lock_guard<std::mutex> guard(session.streamLock());
        entry->stop = 0;
        session.teardown();
        session.updateDateTime();
        return session.startPlayback(videoMask, audioMask, speed, direction,
                                     static_cast<std::uint32_t>(startGmt), static_cast<std::uint32_t>(endGmt),
                                     0);
    });
}

int tirvan_playSearchStream(int id, long videoMask, long audioMask, _sZRV_DTIME start, _sZRV_DTIME end,
                            int direction, int speed) {
    return guarded(-1, [&] {
        auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
        if (!entry) {
            return -1;
        }
        long from = static_cast<long>(entry->session->playbackSeconds(start));
        long to = static_cast<long>(entry->session->playbackSeconds(end));
        entry.reset();
        return tirvan_playSearchStream(id, videoMask, audioMask, from, to, direction, speed);
    });
}

int tirvan_playStop(int id) {
    return guarded(1, [&] {
        auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
        if (!entry) {
            return 1;
        }
        // Set before the device's lock: a delivery waiting on the stream's clock ends now. Set
        // again under it, as a start that held the lock cleared it.
        entry->stop = 1;
        auto guard = entry->session->lockForStop();
        entry->stop = 1;
        entry->session->stopStream();
        return 0;
    });
}

int tirvan_playStop(int id, int) {
    return guarded(1, [&] {
        auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
        if (!entry) {
            return 1;
        }
        entry->stop = 1; // as above
        auto guard = entry->session->lockForStop();
        entry->stop = 1;
        entry->session->setQueueing(false);
        entry->session->teardown();
        return 0;
    });
}

int tirvan_setChangeChannelMask(int id, unsigned long videoMask, unsigned long audioMask) {
    return guarded(1, [&] {
        auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
        if (!entry) {
            return 1;
        }
        std::lock_guard<std::mutex> guard(entry->session->streamLock());
        return entry->session->changeChannelMask(videoMask, audioMask) == 0 ? 0 : 1;
    });
}

int tirvan_sendAudio(int id, char* data, int length) {
    return guarded(-1, [&] {
        auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
        if (!entry) {
            return 1;
        }
        return entry->session->sendAudio(data, length);
    });
}

// The backup plays the selected channels forwards at speed 1 over the range of the last selected
// entry; the writer has the request before any frame can reach it.
int tirvan_startSearchBackup(int id, _sZRV_SEARCHBACKUP* request) {
    if (request == nullptr) {
        return -1;
    }
    return guarded(-1, [&] {
        auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
        if (!entry) {
            return -1;
        }
        long videoMask = 0;
        long audioMask = 0;
        int last = -1;
        for (int c = 0; c < 16; ++c) {
            if (request->channel[c].video_on != 0) {
                videoMask |= 1L << c;
                last = c;
            }
            if (request->channel[c].audio_on != 0) {
                audioMask |= 1L << c;
            }
        }
        if (last < 0) {
            return -1; // nothing selected: no range to play
        }
        dvrsession& session = *entry->session;
        // Converted as the playback by date-times converts them.
        long from = static_cast<long>(session.playbackSeconds(request->channel[last].start));
        long to = static_cast<long>(session.playbackSeconds(request->channel[last].end));
        std::lock_guard<std::mutex> guard(session.streamLock());
        entry->stop = 0;
        session.teardown();
        session.backupWriter().tellFailuresTo(session.window(), id);
        session.backupWriter().applyRequest(*request);
        session.updateDateTime();
        return session.startPlayback(videoMask, audioMask, 1, 1, static_cast<std::uint32_t>(from),
                                     static_cast<std::uint32_t>(to), 1);
    });
}

// Ends the stream (its receive thread is joined, so no frame comes after) and completes the files.
// A backup whose end the recorder had not sent yet holds less than was asked for: its files say so.
int tirvan_stopBackup(int id) {
    return guarded(1, [&] {
        auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
        if (!entry) {
            return 1;
        }
        dvrsession& session = *entry->session;
        {
            auto guard = session.lockForStop();
            session.teardown();
        }
        session.backupWriter().finish(true);
        return 0;
    });
}

// Creates a record-file set; the recorder and local player exports are in record_exports.cpp.
int tirvan_deviceRecordInitialize(HWND progress, const char* masterPath, int sizeGB, int userValue) {
    if (masterPath == nullptr || *masterPath == 0) {
        return -101;
    }
    return guarded(-101, [&] { return tirvan::recset::create_set(progress, masterPath, sizeGB, userValue); });
}

bool tirvan_deviceExistFile(const char* path) {
    if (path == nullptr) {
        return false;
    }
    // Only a regular file is a set's file: a folder or a FIFO is none, and never blocks the caller.
    win::unique_fd fd;
    return win::open_regular_file(path, O_RDONLY, fd) == win::file_open::ok;
}
