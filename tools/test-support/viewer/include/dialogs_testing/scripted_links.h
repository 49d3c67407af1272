/*
 * Stands in for recorder connections and the main dialog, so that dialogs can be tested without a
 * device. The getters hand back fields the test sets. The four log fetches all go through
 * answer(), which records the call and then plays the next queued reply. The main link owns one
 * connection per slot and notes the events fired at it for later comparison. Atomic fields may be
 * changed while another thread reads them; the rest, the queue and the records included, have no
 * lock.
 */
#pragma once
// Scripted recorder connections and main dialog for the viewer dialogs' tests: states and errors
// are set by the test (from any thread), log fetches answer from a queue and are recorded.

#include "dialogs_records/viewer_links.h"

#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace dialogs_testing {

// One recorded fetch, whichever of the four methods made it. The fetches fill it by position, so
// the order of the fields must stay in step with them. A channel_mask of -1 marks a fetch that
// takes no mask.
struct log_call {
    std::string name;
    _sDVR_DTIME from{};
    _sDVR_DTIME to{};
    int flags = 0;
    int channel_mask = -1;
    int order = 0;
    std::vector<int> fixed; // r1, r2, r3, maxCount of the detailed fetches
    std::vector<unsigned char> filter;
};

// A nonzero code is returned as the fetch's result and the records are then ignored.
struct log_answer {
    int code = 0;
    std::vector<dvr_log_record> records;
};

// Blocks of an H.264 connection are arrays; the others come from the outside SDK's allocator,
// which is malloc here, so a block freed by the wrong deleter trips the sanitizers.
inline void delete_array_block(void* p) {
    delete[] static_cast<unsigned char*>(p);
}
inline void free_block(void* p) {
    std::free(p);
}

class scripted_connection : public dvr_connection {
public:
    std::atomic<bool> in_use{false};
    std::atomic<int> state_{STATE_IDLE};
    std::atomic<int> last_error{0};
    // Chooses the connection's kind: both form queries answer it, toChannel gives the channel
    // count instead of converting, and log blocks are allocated as arrays.
    bool h264 = false;
    int model = 0;
    int version = 0;
    _DVR_INFO info;
    std::uint32_t key = 0;
    zuXTime clock;
    std::int32_t now = 0;
    int channels = 16;
    // Taken from the front, one for each fetch, so the test queues them in the order the fetches
    // will come.
    std::deque<log_answer> answers;
    std::vector<log_call> calls;

    bool inUse() const override { return in_use; }
    int state() const override { return state_; }
    int getLastError() const override { return last_error; }
    bool networkLogForm() const override { return h264; }
    bool wholeArchiveStream() const override { return h264; }
    int getModel() const override { return model; }
    int getVersion() const override { return version; }
    const _DVR_INFO& dvrInfo() const override { return info; }
    std::uint32_t notifyKey() const override { return key; }
    zuXTime& time() override { return clock; }
    int getCurrentTime(std::int32_t* seconds) override {
        *seconds = now;
        return 0;
    }
    int getChannelCount() override { return channels; }
    int toChannel(int m) override { return h264 ? channels : dvrToChannel(m); }
    int toModel(int m) override { return dvrToModel(m); }
    int upgrade_answer = 0;
    int upgrade_calls = 0;
    int upgradeFirmware() override {
        ++upgrade_calls;
        return upgrade_answer;
    }

    // from and to are copied into the record, so they must not be null, and later changes by the
    // caller do not alter what was recorded.
    int getLog(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, log_block* block) override {
        return answer({"getLog", *from, *to, flags, -1, order, {}, {}}, block);
    }
    int getLogEx(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int mask, int order,
                 log_block* block) override {
        return answer({"getLogEx", *from, *to, flags, mask, order, {}, {}}, block);
    }
    // flags comes after maxCount here but is stored in its own field, so fixed holds just r1, r2,
    // r3 and maxCount.
    int getLogVKA16(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3, int maxCount,
                    int flags, const void* filter, log_block* block) override {
        return answer(
            {"getLogVKA16", *from, *to, flags, -1, order, {r1, r2, r3, maxCount}, filter_bytes(filter)},
            block);
    }
    int getLogVKA16Ex(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3, int maxCount,
                      int flags, const void* filter, int mask, log_block* block) override {
        return answer(
            {"getLogVKA16Ex", *from, *to, flags, mask, order, {r1, r2, r3, maxCount}, filter_bytes(filter)},
            block);
    }

    // The filter's size is told by the test through this, the fetch reads as many bytes.
    std::size_t filter_size = 0;

private:
    // The bare pointer tells no length, so filter_size must be set before the fetch and must not
    // exceed the real filter. A null filter, or a size left at 0, is recorded as empty.
    std::vector<unsigned char> filter_bytes(const void* filter) const {
        const auto* p = static_cast<const unsigned char*>(filter);
        return p ? std::vector<unsigned char>(p, p + filter_size) : std::vector<unsigned char>();
    }
    // The call is recorded first, so failed fetches show in calls too. An empty queue answers
    // 1000, and on any nonzero result block is left untouched.
    int answer(log_call call, log_block* block) {
        calls.push_back(std::move(call));
        if (answers.empty())
            return 1000;
        log_answer a = std::move(answers.front());
        answers.pop_front();
        if (a.code != 0)
            return a.code;
        // The block is a header of three 32-bit numbers (1, the whole size in bytes, the record
        // count) followed by the records. An answer without records is the 12-byte header alone.
        const std::size_t size = 12 + a.records.size() * sizeof(dvr_log_record);
        void* mem = h264 ? static_cast<void*>(new unsigned char[size]) : std::malloc(size);
        const std::int32_t header[3] = {1, static_cast<std::int32_t>(size),
                                        static_cast<std::int32_t>(a.records.size())};
        std::memcpy(mem, header, sizeof header);
        if (!a.records.empty())
            std::memcpy(static_cast<unsigned char*>(mem) + 12, a.records.data(),
                        a.records.size() * sizeof(dvr_log_record));
        *block = log_block(mem, h264 ? &delete_array_block : &free_block);
        return 0;
    }
};

// One form for all the events: what names the call, and numbers the call does not have are 0.
// Equality lets a test compare whole lists.
struct fired {
    std::string what;
    int a, b, c;
    bool operator==(const fired&) const = default;
};

class scripted_main : public viewer_main_link {
public:
    std::array<scripted_connection, slot_count> agents;
    // Negative means no search connection, and search_agent() then gives null. Otherwise it is an
    // index into agents, where at() throws on a slot out of range.
    int search_slot = -1;
    std::vector<fired> events;
    std::atomic<bool> busy{false};

    dvr_connection& agent(int slot) override { return agents.at(static_cast<std::size_t>(slot)); }
    dvr_connection* search_agent() override {
        return search_slot < 0 ? nullptr : &agents.at(static_cast<std::size_t>(search_slot));
    }
    void fire_move_tl_cursor(std::int32_t time, int flag) override {
        events.push_back({"move_tl_cursor", time, flag, 0});
    }
    void fire_event(int a, int b, int c) override { events.push_back({"event", a, b, c}); }
    void fire_log_viewer_enable(int a, int b, int c) override {
        events.push_back({"log_viewer_enable", a, b, c});
    }
    bool awaits_answers() const override { return busy; }
};

} // namespace dialogs_testing
