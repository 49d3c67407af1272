#pragma once
// What the viewer's secondary dialogs need of a recorder connection and of the main dialog. The
// main dialog hands its agents and itself through these, so each dialog can be driven in tests
// by scripted ones.

#include "fenrix.h"
#include "viewer_settings/dvr_info.h"
#include "xtime/zuXTime.h"

#include <cstdint>
#include <memory>

// A log block as a connection returns it (a 12-byte header, then the records), owned with the
// deleter of the connection that fetched it.
using log_block = std::unique_ptr<void, void (*)(void*)>;

class dvr_connection {
public:
    enum { STATE_IDLE = 0, STATE_CONNECTING = 1, STATE_CONNECTED = 2, STATE_RETRYING = 3 };

    // What a question returns when the recorder did not answer it (its link failed, or the person gave
    // the wait up): the main dialog names the recorder then, so a dialog tells nothing of its own.
    static constexpr int err_link = 1001;
    static constexpr int err_unreachable = 1002;
    static bool unanswered(int code) { return code == err_link || code == err_unreachable; }

    virtual ~dvr_connection() = default;

    // Read without a lock while the connect thread updates them.
    virtual bool inUse() const = 0;
    virtual int state() const = 0;
    virtual int getLastError() const = 0;
    bool isConnected() const { return inUse() && state() == STATE_CONNECTED; }

    // How the recorder's logs and archive look: the network recorders' log page and filters, and
    // one archive connection that carries every channel.
    virtual bool networkLogForm() const = 0;
    virtual bool wholeArchiveStream() const = 0;
    virtual int getModel() const = 0;
    virtual int getVersion() const = 0;
    virtual const _DVR_INFO& dvrInfo() const = 0;
    // The key the connection's records in the event ring carry.
    virtual std::uint32_t notifyKey() const = 0;
    virtual zuXTime& time() = 0;

    virtual int getCurrentTime(std::int32_t* seconds) = 0;
    virtual int getChannelCount() = 0;
    virtual int toChannel(int model) = 0;
    virtual int toModel(int model) = 0;
    // Puts the recorder into firmware-upgrade mode: 0 when it accepted.
    virtual int upgradeFirmware() = 0;

    // Log fetches: 0 on success with *block set, else the recorder's code.
    virtual int getLog(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, log_block* block) = 0;
    virtual int getLogEx(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int channelMask, int order,
                         log_block* block) = 0;
    virtual int getLogVKA16(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3,
                            int maxCount, int flags, const void* filter, log_block* block) = 0;
    virtual int getLogVKA16Ex(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3,
                              int maxCount, int flags, const void* filter, int channelMask,
                              log_block* block) = 0;
};

// The main viewer dialog as its secondary dialogs use it.
class viewer_main_link {
public:
    static constexpr int slot_count = 8;

    virtual ~viewer_main_link() = default;

    // Slot 0 to 7; never null.
    virtual dvr_connection& agent(int slot) = 0;
    // The first connection in use whose notify key is `key`, or null.
    dvr_connection* find_agent(std::uint32_t key) {
        for (int i = 0; i < slot_count; ++i)
            if (agent(i).inUse() && agent(i).notifyKey() == key)
                return &agent(i);
        return nullptr;
    }
    // The connection chosen for search and playback, or null.
    virtual dvr_connection* search_agent() = 0;

    virtual void fire_move_tl_cursor(std::int32_t time, int flag) = 0;
    virtual void fire_event(int a, int b, int c) = 0;
    virtual void fire_log_viewer_enable(int a, int b, int c) = 0;
    // While the answers the wait box stands for are awaited; the box polls it.
    virtual bool awaits_answers() const = 0;
};
