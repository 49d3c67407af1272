// The exported calls: each checks its arguments, finds the recorder and asks it.
#include "backup.h"
#include "fenrix.h"
#include "session.h"

#include "win/immortal.h"
#include "win/thread.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace fenrix;
namespace w = fenrix_wire;

// Each thread has its own last code, so dvrGetLastError must be called on the thread whose call
// failed, and before its next call: a success overwrites the code too.
thread_local int last_error = 0;

// Stores the code and returns it in one step, which keeps a call's return value and
// dvrGetLastError in agreement.
int done(int code) {
    last_error = code;
    return code;
}

// A request whose reply carries nothing but the result.
int simple(int handle, std::uint16_t command, const std::string& payload = {}) {
    // The shared pointer keeps the session object alive during the request, even when another
    // thread closes the handle meanwhile.
    auto s = find_session(handle);
    if (!s) {
        return done(FENRIX_ERR_FAILED);
    }
    return done(s->request(command, payload));
}

// A request whose reply carries the result and then i32 values.
template <typename... Out>
int query_ints(int handle, std::uint16_t command, const std::string& payload, Out*... out) {
    auto s = find_session(handle);
    // One null pointer among the outputs fails the call before anything is sent to the recorder.
    if (!s || ((out == nullptr) || ...)) {
        return done(FENRIX_ERR_FAILED);
    }
    std::string reply;
    int code = s->request(command, payload, &reply);
    if (code != FENRIX_OK) {
        return done(code);
    }
    w::reader r(reply);
    std::int32_t result = 0;
    // The result word is read only to step over it; the outcome of the call comes from code.
    r.i32(result);
    std::int32_t values[sizeof...(Out)] = {};
    // All values are read before the first is stored, so a reply that is too short leaves the
    // caller's variables as they were.
    for (auto& v : values) {
        if (!r.i32(v)) {
            return done(FENRIX_ERR_VERSION);
        }
    }
    // The fold stores from left to right, so the first pointer gets the first value: for
    // dvrGetDvrVersion, values[0] goes to model and values[1] to version.
    std::size_t i = 0;
    ((*out = static_cast<Out>(values[i++])), ...);
    return done(FENRIX_OK);
}

// A request whose reply carries the result and a fixed block of bytes.
int query_bytes(int handle, std::uint16_t command, const std::string& payload, void* out, std::size_t size) {
    auto s = find_session(handle);
    if (!s || out == nullptr) {
        return done(FENRIX_ERR_FAILED);
    }
    std::string reply;
    int code = s->request(command, payload, &reply);
    if (code != FENRIX_OK) {
        return done(code);
    }
    w::reader r(reply);
    std::int32_t result = 0;
    r.i32(result);
    // The reply must hold at least size bytes after the result. Extra bytes are not looked at,
    // unlike in setup_get, which wants the exact length.
    if (!r.bytes(out, size)) {
        return done(FENRIX_ERR_VERSION);
    }
    return done(FENRIX_OK);
}

// A block handed to the caller, freed with dvrFreeMemory.
void* hand_out(std::string_view bytes) {
    // malloc(0) may return null, so an empty block still asks for one byte; a null from here then
    // means only that memory ran out.
    void* block = std::malloc(bytes.size() == 0 ? 1 : bytes.size());
    if (block != nullptr) {
        std::memcpy(block, bytes.data(), bytes.size());
    }
    return block;
}

void put_dtime(w::writer& out, const _sDVR_DTIME* t) {
    // The struct goes out byte for byte as it lies in memory, so its layout is part of the wire
    // format.
    out.bytes(t, sizeof(*t));
}

// A log page: result, count, records; the page keeps the recorder's header words.
int log_page(int handle, const _sDVR_DTIME* from, const _sDVR_DTIME* to, int flags, int order, void** page,
             int max_count, int channel_mask) {
    auto s = find_session(handle);
    if (!s || from == nullptr || to == nullptr || page == nullptr) {
        return done(FENRIX_ERR_FAILED);
    }
    *page = nullptr;
    // From here on a failure leaves *page null, so the caller has nothing to free.
    w::writer out;
    put_dtime(out, from);
    put_dtime(out, to);
    out.i32(flags).i32(order).i32(max_count).i32(channel_mask);
    std::string reply;
    int code = s->request(w::cmd_log, out.take(), &reply);
    if (code != FENRIX_OK) {
        return done(code);
    }
    w::reader r(reply);
    std::int32_t result = 0, count = 0;
    r.i32(result);
    // The count comes from the recorder, so it must agree with both max_count and the bytes that
    // arrived. The sign is tested before the cast, which would turn -1 into a huge number.
    if (!r.i32(count) || count < 0 || count > max_count ||
        r.left() != static_cast<std::size_t>(count) * sizeof(dvr_log_record)) {
        return done(FENRIX_ERR_VERSION);
    }
    w::writer block;
    // Three 32-bit words head the block: 1, the size of the whole block including these 12 bytes,
    // and the count. A page without records is 1, 12, 0.
    block.i32(1).i32(static_cast<std::int32_t>(12 + r.left())).i32(count);
    block.bytes(r.rest().data(), r.left());
    *page = hand_out(block.data());
    return done(*page ? FENRIX_OK : FENRIX_ERR_FAILED);
}

int setup_get(int handle, std::int32_t family, void* record, const char* password) {
    auto s = find_session(handle);
    const std::size_t size = w::setup_size(family);
    // A family whose record size is 0 is refused here, before anything is sent.
    if (!s || record == nullptr || size == 0) {
        return done(FENRIX_ERR_FAILED);
    }
    w::writer out;
    out.i32(family).text(password, 32);
    std::string reply;
    int code = s->request(w::cmd_setup_get, out.take(), &reply);
    if (code != FENRIX_OK) {
        return done(code);
    }
    w::reader r(reply);
    std::int32_t result = 0;
    r.i32(result);
    // The length is checked before the copy, so a reply of another length leaves record untouched.
    // The caller passes no size: record must have room for setup_size(family) bytes.
    if (r.left() != size) {
        return done(FENRIX_ERR_VERSION);
    }
    r.bytes(record, size);
    return done(FENRIX_OK);
}

int setup_set(int handle, std::int32_t family, const void* record, const char* password) {
    const std::size_t size = w::setup_size(family);
    if (record == nullptr || size == 0) {
        return done(FENRIX_ERR_FAILED);
    }
    w::writer out;
    // Starts as the request in setup_get does, with family and password, and carries the whole
    // record behind them.
    out.i32(family).text(password, 32).bytes(record, size);
    return simple(handle, w::cmd_setup_set, out.take());
}

// The size is passed apart from the frame because it depends on the use: payload bytes for raw
// data and audio, converted bytes for a picture, 0 for a playback marker.
void fill_info(const pushed_frame& f, const _sDVR_TIMEZONE& zone, std::uint32_t size, dvr_frame_info& info) {
    std::memset(&info, 0, sizeof(info));
    info.channel = f.channel;
    info.kind = f.kind;
    info.rate = f.rate;
    info.stream_type = f.stream_type;
    info.stream_type_again = f.stream_type;
    info.width = f.width;
    info.height = f.height;
    info.size = size;
    zuXTime t(static_cast<std::int32_t>(f.gmt), zone.timezone, zone.dst);
    t.toTime(static_cast<std::int32_t>(f.gmt), info.time, 0);
    // Counted in steps of 5 ms: 250 ms gives 50 and 999 ms gives 199, which also fits the single
    // byte of info.subsecond below.
    info.time.subsecond = static_cast<std::uint16_t>(f.msec / 5);
    // Widened before the multiplication, as the product outgrows 32 bits: 1000000000 s and 250 ms
    // make 1000000000250, stored as high 232 and low 3567587578.
    const std::uint64_t ms = static_cast<std::uint64_t>(f.gmt) * 1000 + f.msec;
    info.time_ms_low = static_cast<std::uint32_t>(ms);
    info.time_ms_high = static_cast<std::uint32_t>(ms >> 32);
    info.bits_per_pixel = (f.kind == FENRIX_KIND_KEY || f.kind == FENRIX_KIND_INTER) ? 24 : 0;
    info.gmt = f.gmt;
    info.subsecond = static_cast<std::uint8_t>(f.msec / 5);
    info.resolution = f.resolution;
}

// Fetches and decodes the next frame: 0 with a frame, 1 with none in the wait.
int fetch(int handle, unsigned char* picture, dvr_frame_info* info, unsigned char* raw,
          dvr_frame_info* raw_info, int colour, int wait_ms) {
    auto s = find_session(handle);
    // No buffer sizes are passed in. The picture buffer must hold FENRIX_MAX_RAW bytes and also
    // FENRIX_MAX_WIDTH * FENRIX_MAX_HEIGHT * 3, whichever is more; raw, when given, must hold
    // FENRIX_MAX_RAW.
    if (!s || picture == nullptr || info == nullptr) {
        return done(FENRIX_ERR_FAILED);
    }
    // Tested before the wait, so that a lost link has a code of its own and is not taken for a
    // wait that ran out. A loss during the wait may show only at the next call.
    if (s->lost()) {
        return done(FENRIX_ERR_LINK);
    }
    auto f = s->next_frame(wait_ms);
    if (!f) {
        return done(FENRIX_ERR_FAILED);
    }
    const _sDVR_TIMEZONE zone = s->zone();
    // Bounds the copies below and the channel number that picks the decoder. The frame has already
    // been fetched, so a refused one is dropped.
    if (f->payload.size() > FENRIX_MAX_RAW || f->channel > 15) {
        return done(FENRIX_ERR_FAILED);
    }
    // Filled before decoding, so raw and raw_info hold the frame even when the call then fails for
    // want of a picture. Both pointers must be given, or neither is written.
    if (raw != nullptr && raw_info != nullptr) {
        std::memcpy(raw, f->payload.data(), f->payload.size());
        fill_info(*f, zone, static_cast<std::uint32_t>(f->payload.size()), *raw_info);
    }
    if (f->kind == FENRIX_KIND_AUDIO) {
        std::memcpy(picture, f->payload.data(), f->payload.size());
        fill_info(*f, zone, static_cast<std::uint32_t>(f->payload.size()), *info);
        return done(FENRIX_OK);
    }
    if (f->kind != FENRIX_KIND_KEY && f->kind != FENRIX_KIND_INTER) {
        fill_info(*f, zone, 0, *info); // playback markers carry no picture
        return done(FENRIX_OK);
    }
    int width = 0, height = 0;
    std::size_t bytes = 0;
    // The decoder is picked by channel, since an inter frame builds on the earlier pictures of its
    // own channel.
    s->with_decoder(f->channel, [&](mpeg4_decoder& d) {
        // A picture beyond the limits skips convert and leaves bytes at 0, which fails below just
        // as an undecodable frame does.
        if (d.decode(f->payload, width, height) && width <= FENRIX_MAX_WIDTH && height <= FENRIX_MAX_HEIGHT) {
            bytes = d.convert(colour, picture,
                              static_cast<std::size_t>(FENRIX_MAX_WIDTH) * FENRIX_MAX_HEIGHT * 3);
        }
    });
    if (bytes == 0) {
        return done(FENRIX_ERR_FAILED);
    }
    // The decoded size replaces the one that came with the frame. raw_info was filled earlier and
    // keeps the frame's own; info gets that of the picture.
    f->width = static_cast<std::uint16_t>(width);
    f->height = static_cast<std::uint16_t>(height);
    fill_info(*f, zone, static_cast<std::uint32_t>(bytes), *info);
    return done(FENRIX_OK);
}

} // namespace

// There is nothing to start, but the call still resets this thread's last code.
FENRIX_API int dvrSocketStartUp() {
    return done(FENRIX_OK);
}

namespace {

// The opens that run, by the thread that runs each: another thread may cut one short.
std::mutex opening_lock; // guards opening
// Keyed by thread id because the caller has no handle until dvrOpen returns.
std::map<unsigned long, std::shared_ptr<fenrix::session>> opening;

// Names the calling thread's open for as long as it runs.
class open_scope {
public:
    explicit open_scope(std::shared_ptr<fenrix::session> s) : thread_(GetCurrentThreadId()) {
        std::lock_guard<std::mutex> hold(opening_lock);
        // A thread runs one dvrOpen at a time, so this cannot replace the entry of another open
        // still running.
        opening[thread_] = std::move(s);
    }
    ~open_scope() {
        std::lock_guard<std::mutex> hold(opening_lock);
        opening.erase(thread_);
    }
    open_scope(const open_scope&) = delete;
    open_scope& operator=(const open_scope&) = delete;

private:
    unsigned long thread_;
};

} // namespace

FENRIX_API int dvrCancelOpen(unsigned long threadId) {
    // Held through cut_open(): the destructor of open_scope needs the same lock, so dvrOpen cannot
    // move on to its result until the cut is made. A return of 1 means that thread has no open
    // running, perhaps because it has just ended.
    std::lock_guard<std::mutex> hold(opening_lock);
    auto it = opening.find(threadId);
    if (it == opening.end())
        return 1;
    it->second->cut_open();
    return 0;
}

FENRIX_API int dvrOpen(const char* host, unsigned short port, const char* user, const char* password,
                       HWND notifyWindow, int timeoutMs) {
    // 31 characters is the longest user name or password taken; a longer one is refused rather
    // than cut short.
    if (host == nullptr || user == nullptr || password == nullptr || std::strlen(user) > 31 ||
        std::strlen(password) > 31) {
        done(FENRIX_ERR_FAILED);
        return -1;
    }
    auto s = add_session(notifyWindow, timeoutMs);
    if (!s) {
        done(FENRIX_ERR_MAX_CLIENT);
        return -1;
    }
    int code = FENRIX_OK;
    {
        // The inner block takes the entry out before the result is handled, so a late
        // dvrCancelOpen finds nothing and cannot cut a session that is already open.
        const open_scope cuttable(s);
        code = s->open(host, port, user, password);
    }
    if (code != FENRIX_OK) {
        // The session was added to the table before connecting, so a failed open has to take it
        // out again.
        remove_session(s->handle());
        done(code);
        return -1;
    }
    done(FENRIX_OK);
    return s->handle();
}

// The handle is ignored. Calls that do not go through done(), such as dvrInterlace and
// dvrParsingFWVersion, leave the code as it was.
FENRIX_API int dvrGetLastError(int) {
    return last_error;
}

namespace {
// Declared ahead for dvrClose; the body stands below with the table of backups.
int stop_backup(int handle, bool live);
}

FENRIX_API int dvrClose(int handle) {
    // Taken out of the table first, so later calls no longer find the handle, while s keeps the
    // session for the steps below.
    auto s = remove_session(handle);
    if (!s) {
        return done(FENRIX_ERR_FAILED);
    }
    // Both backups end before the session closes. The codes these calls store do not matter, as
    // the last done() overwrites them.
    stop_backup(handle, false);
    stop_backup(handle, true);
    s->close();
    return done(FENRIX_OK);
}

FENRIX_API int dvrGetDvrVersion(int handle, int* model, int* version) {
    return query_ints(handle, w::cmd_version, {}, model, version);
}

FENRIX_API int dvrGetTimezone(int handle, _sDVR_TIMEZONE* tz) {
    if (tz == nullptr) {
        return done(FENRIX_ERR_FAILED);
    }
    std::int32_t zone = -1, dst = -1;
    int code = query_ints(handle, w::cmd_timezone, {}, &zone, &dst);
    if (code == FENRIX_OK) {
        tz->timezone = zone;
        tz->dst = dst;
        // The session keeps the zone because fetch works out the frame times with it. It is looked
        // up anew, as another thread may have closed the handle since the query.
        if (auto s = find_session(handle)) {
            s->set_zone(zone, dst);
        }
    }
    return code;
}

FENRIX_API int dvrGetCurrentTime(int handle, std::int32_t* gmtSeconds) {
    return query_ints(handle, w::cmd_clock, {}, gmtSeconds);
}

FENRIX_API int dvrGetDateTimeFormat(int handle, dvr_datetime_format* format) {
    // sizeof does not read through format; a null pointer is refused in query_bytes.
    return query_bytes(handle, w::cmd_date_format, {}, format, sizeof(*format));
}

FENRIX_API int dvrGetFWVersion(int handle, char* text256) {
    int code = query_bytes(handle, w::cmd_firmware, {}, text256, 256);
    if (code == FENRIX_OK) {
        // The recorder's 256 bytes need not end in a NUL, so the last one is forced to be it.
        text256[255] = '\0';
    }
    return code;
}

// Fields of a firmware text are separated by '.'; field 0 is the first.
FENRIX_API int dvrParsingFWVersion(const char* text256, char* out512, int field) {
    if (text256 == nullptr || out512 == nullptr || field < 0) {
        return 1;
    }
    std::string text(text256, strnlen(text256, 256));
    std::size_t start = 0;
    for (int i = 0; i < field; ++i) {
        start = text.find('.', start);
        if (start == std::string::npos) {
            return 1;
        }
        ++start;
    }
    // For "1.23.4" and field 1, start is 2 and the next dot is at 4, which gives "23". Behind the
    // last dot find returns npos, and the part runs to the end of the text. An empty field gives
    // an empty text and still returns 0.
    std::string part = text.substr(start, text.find('.', start) - start);
    std::memcpy(out512, part.c_str(), part.size() + 1); // at most 256 bytes
    return 0;
}

FENRIX_API int dvrExpiredPassword(int handle, const char* user, int* expired) {
    w::writer out;
    out.text(user, 32);
    return query_ints(handle, w::cmd_expired, out.take(), expired);
}

FENRIX_API int dvrPlayLiveStream(int handle, int videoMask, int audioChoice, int flag) {
    auto s = find_session(handle);
    if (!s) {
        return done(FENRIX_ERR_FAILED);
    }
    // Cleared before the request, so that frames of the former stream are not handed out as those
    // of the new one.
    s->clear_stream();
    w::writer out;
    out.i32(videoMask).i32(audioChoice).i32(flag);
    int code = s->request(w::cmd_live, out.take());
    // Only the low 16 bits choose channels. A mask with none of them set, or a refused request,
    // leaves the session marked as not streaming.
    s->set_streaming(code == FENRIX_OK && (videoMask & 0xFFFF) != 0);
    return done(code);
}

FENRIX_API int dvrPlaySearchStream(int handle, _sDVR_DTIME* start, _sDVR_DTIME* end, int mask, int direction,
                                   int speed, int extra) {
    auto s = find_session(handle);
    if (!s || start == nullptr || end == nullptr) {
        return done(FENRIX_ERR_FAILED);
    }
    // The start is read in the end's zone.
    start->timezone = end->timezone;
    // This writes into the caller's own struct, which keeps the changed zone after the call.
    start->dst = end->dst;
    s->clear_stream();
    w::writer out;
    put_dtime(out, start);
    put_dtime(out, end);
    out.i32(mask).i32(direction).i32(speed).i32(extra);
    int code = s->request(w::cmd_search, out.take());
    s->set_streaming(code == FENRIX_OK && (mask & 0xFFFF) != 0);
    return done(code);
}

FENRIX_API int dvrStopStream(int handle) {
    auto s = find_session(handle);
    if (!s) {
        return done(FENRIX_ERR_FAILED);
    }
    // The stream is marked as off first but cleared only after the request has returned, so frames
    // that came in meanwhile go too.
    s->set_streaming(false);
    int code = s->request(w::cmd_stop, {});
    s->clear_stream();
    return done(code);
}

FENRIX_API int dvrGetFrameEx(int handle, unsigned char* picture, dvr_frame_info* pictureInfo,
                             unsigned char* raw, dvr_frame_info* rawInfo, int colour, int, int waitMs) {
    return fetch(handle, picture, pictureInfo, raw, rawInfo, colour, waitMs);
}

FENRIX_API int dvrGetFrame(int handle, unsigned char* picture, dvr_frame_info* info, int colour, int,
                           int waitMs) {
    // Null raw pointers make fetch skip the copy of the undecoded frame.
    return fetch(handle, picture, info, nullptr, nullptr, colour, waitMs);
}

// Weaves a picture whose planes hold the top field in their upper half and the bottom field in
// their lower half (planar 4:2:0) into one of interleaved lines.
FENRIX_API int dvrInterlace(int, const unsigned char* source, int width, int height,
                            unsigned char* destination) {
    // The height must divide by 4 so that the chroma planes, half as high, still split into two
    // equal fields. The buffers must not overlap, since source rows are still read after other
    // rows have been written.
    if (source == nullptr || destination == nullptr || width <= 0 || height < 2 || (height & 3) != 0 ||
        (width & 1) != 0) {
        return 1;
    }
    const unsigned char* src = source;
    unsigned char* dst = destination;
    for (int plane = 0; plane < 3; ++plane) {
        const int pw = plane == 0 ? width : width / 2;
        const int ph = plane == 0 ? height : height / 2;
        const int half = ph / 2;
        for (int y = 0; y < ph; ++y) {
            // With 8 rows, half is 4: row 4 is taken from row 2 of the top field, and row 5 from
            // row 4 + 2 = 6.
            const int from = (y % 2 == 0) ? y / 2 : half + y / 2;
            std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * pw,
                        src + static_cast<std::ptrdiff_t>(from) * pw, static_cast<std::size_t>(pw));
        }
        src += static_cast<std::ptrdiff_t>(pw) * ph;
        dst += static_cast<std::ptrdiff_t>(pw) * ph;
    }
    return 0;
}

FENRIX_API int dvrSetVideoQuality(int handle, int channelMask) {
    w::writer out;
    out.i32(channelMask);
    return simple(handle, w::cmd_quality, out.take());
}

FENRIX_API int dvrGetNotifyCount(int handle, int* count) {
    auto s = find_session(handle);
    if (!s || count == nullptr) {
        return done(FENRIX_ERR_FAILED);
    }
    *count = s->notify_count();
    return done(FENRIX_OK);
}

FENRIX_API int dvrGetNotify(int handle, dvr_notify* notify) {
    auto s = find_session(handle);
    if (!s || notify == nullptr) {
        return done(FENRIX_ERR_FAILED);
    }
    // With nothing waiting the code is FENRIX_ERR_NO_DATA, which tells this apart from a bad
    // handle or pointer.
    return done(s->take_notify(*notify) ? FENRIX_OK : FENRIX_ERR_NO_DATA);
}

FENRIX_API int dvrGetEventCount(int handle, int* count) {
    auto s = find_session(handle);
    if (!s || count == nullptr) {
        return done(FENRIX_ERR_FAILED);
    }
    *count = s->event_count();
    return done(FENRIX_OK);
}

FENRIX_API int dvrGetEvent(int handle, dvr_log_record* event) {
    auto s = find_session(handle);
    if (!s || event == nullptr) {
        return done(FENRIX_ERR_FAILED);
    }
    return done(s->take_event(*event) ? FENRIX_OK : FENRIX_ERR_NO_DATA);
}

FENRIX_API int dvrGetLog(int handle, _sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, void** page,
                         int maxCount) {
    // 0xFFFF sets the bits of all 16 channels.
    return log_page(handle, from, to, flags, order, page, maxCount, 0xFFFF);
}

FENRIX_API int dvrGetLogEx(int handle, _sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, void** page,
                           int maxCount, int channelMask) {
    return log_page(handle, from, to, flags, order, page, maxCount, channelMask);
}

FENRIX_API int dvrGetLogVKA16(int handle, _sDVR_DTIME* from, _sDVR_DTIME* to, int order, int, int, int,
                              int maxCount, int flags, const void*, void** page) {
    // Gives the same page as dvrGetLog. The unnamed arguments are ignored, and flags comes after
    // maxCount here; both are plain ints, so the compiler will not notice a swap.
    return log_page(handle, from, to, flags, order, page, maxCount, 0xFFFF);
}

FENRIX_API int dvrGetLogVKA16Ex(int handle, _sDVR_DTIME* from, _sDVR_DTIME* to, int order, int, int, int,
                                int maxCount, int flags, const void*, int channelMask, void** page) {
    return log_page(handle, from, to, flags, order, page, maxCount, channelMask);
}

FENRIX_API int dvrGetTimeline(int handle, _sDVR_DTIME* day, int channelMask, int slotSeconds, int slots,
                              void** block) {
    auto s = find_session(handle);
    // At most 96 * 16 = 1536 slots, which also keeps the largest count accepted below at 16 * 1536
    // = 24576 entries.
    if (!s || day == nullptr || block == nullptr || slots <= 0 || slots > 96 * 16 || slotSeconds <= 0) {
        return done(FENRIX_ERR_FAILED);
    }
    *block = nullptr;
    w::writer out;
    put_dtime(out, day);
    out.i32(channelMask).i32(slotSeconds).i32(slots);
    std::string reply;
    int code = s->request(w::cmd_timeline, out.take(), &reply);
    if (code != FENRIX_OK) {
        return done(code);
    }
    w::reader r(reply);
    std::int32_t result = 0, count = 0;
    r.i32(result);
    if (!r.i32(count) || count < 0 || count > 16 * slots ||
        r.left() != static_cast<std::size_t>(count) * sizeof(dvr_timeline_entry)) {
        return done(FENRIX_ERR_VERSION);
    }
    w::writer b;
    // The same head of three words as in log_page, with the size counting its own 12 bytes.
    b.i32(1).i32(static_cast<std::int32_t>(12 + r.left())).i32(count).bytes(r.rest().data(), r.left());
    *block = hand_out(b.data());
    return done(*block ? FENRIX_OK : FENRIX_ERR_FAILED);
}

FENRIX_API int dvrGetCameraInfo(int handle, void** block) {
    if (block == nullptr) {
        return done(FENRIX_ERR_FAILED);
    }
    *block = nullptr;
    dvr_camera_info info{};
    int code = query_bytes(handle, w::cmd_camera, {}, &info, sizeof(info));
    if (code == FENRIX_OK) {
        *block = hand_out(std::string_view(reinterpret_cast<const char*>(&info), sizeof(info)));
    }
    return code;
}

FENRIX_API int dvrGetAccountGroup(int handle, int* group) {
    return query_ints(handle, w::cmd_account, {}, group);
}

FENRIX_API int dvrGetCameraNoVideoStatus(int handle, unsigned char* status16) {
    return query_bytes(handle, w::cmd_novideo, {}, status16, 16);
}

FENRIX_API int dvrGetHddSize(int handle, dvr_hdd_size* size) {
    return query_bytes(handle, w::cmd_hdd, {}, size, sizeof(*size));
}

FENRIX_API int dvrFreeMemory(void* block) {
    // Blocks from hand_out must come back through this call, so that the C runtime that allocated
    // them also frees them. A null block is allowed and does nothing.
    std::free(block);
    return 0;
}

FENRIX_API int dvrGetAlarmStatus(int handle, int* bits) {
    return query_ints(handle, w::cmd_alarm_get, {}, bits);
}

FENRIX_API int dvrSetAlarmStatus(int handle, int bits) {
    w::writer out;
    out.i32(bits);
    return simple(handle, w::cmd_alarm_set, out.take());
}

FENRIX_API int dvrControlPTZ(int handle, int channel, int command, int param, int extra) {
    w::writer out;
    out.i32(channel).i32(command).i32(param).i32(extra);
    return simple(handle, w::cmd_ptz, out.take());
}

FENRIX_API int dvrMuteAudio(int handle, int on) {
    w::writer out;
    out.i32(on);
    return simple(handle, w::cmd_mute, out.take());
}

FENRIX_API int dvrDoSendAudio(int handle, int on) {
    w::writer out;
    out.i32(on);
    return simple(handle, w::cmd_talk, out.take());
}

FENRIX_API int dvrSendAudio(int handle, const unsigned char* data, int length, int) {
    // The sign is tested before the cast to an unsigned size. A null pointer is refused even with
    // length 0.
    if (data == nullptr || length < 0 || static_cast<std::size_t>(length) > w::max_payload) {
        return done(FENRIX_ERR_FAILED);
    }
    return simple(handle, w::cmd_audio,
                  std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)));
}

FENRIX_API int dvrUpgradeDVR(int handle) {
    return simple(handle, w::cmd_upgrade);
}

FENRIX_API int dvrRebootDVR(int handle) {
    return simple(handle, w::cmd_reboot);
}

namespace {

// Running backups: at most one search and one live backup per open recorder.
struct backups {
    // Guards both maps. Jobs to be ended are moved out under it and ended after its release,
    // because ending one waits for its worker thread.
    std::mutex lock;
    std::map<int, std::unique_ptr<fenrix::backup_job>> search;
    std::map<int, std::unique_ptr<fenrix::backup_job>> live;
};

void end_backups_at_exit();

// Never destroyed, as the recorders' table: threads still call in while exit() runs. The backups
// themselves end at exit, their files completed, before the objects they use go.
backups& all_backups() {
    static backups& b = []() -> backups& {
        backups& made = win::immortal<backups>();
        // Exit handlers and destructors of static objects run in reverse order of registration, so
        // the jobs end before statics that were built ahead of this first call are destroyed. The
        // static's initializer runs once, so the handler is registered once.
        std::atexit(end_backups_at_exit);
        return made;
    }();
    return b;
}

void end_backups_at_exit() {
    std::vector<std::unique_ptr<fenrix::backup_job>> running;
    {
        backups& b = all_backups();
        std::lock_guard<std::mutex> hold(b.lock);
        for (auto* table : {&b.search, &b.live}) {
            for (auto& [handle, job] : *table)
                running.push_back(std::move(job));
            // The moved-out entries hold null pointers and must go, or a later start_backup would
            // call finished() through one.
            table->clear();
        }
    }
    running.clear(); // each one stopped: its files completed
}

int start_backup(int handle, const void* request, bool live) {
    auto s = find_session(handle);
    if (!s || request == nullptr) {
        return done(FENRIX_ERR_FAILED);
    }
    backups& b = all_backups();
    auto& table = live ? b.live : b.search;
    std::unique_ptr<fenrix::backup_job> previous;
    {
        std::lock_guard<std::mutex> hold(b.lock);
        auto it = table.find(handle);
        if (it != table.end()) {
            // A job stays in the table after its worker has ended, until the next start or stop
            // for that handle. Only one still running makes the recorder busy.
            if (!it->second->finished()) {
                return done(FENRIX_ERR_BUSY);
            }
            previous = std::move(it->second); // a search backup that reached its end
            table.erase(it);
        }
    }
    // Ended outside the lock, and before the new job exists: its worker is joined and its files
    // are closed, in case the new backup names the same paths.
    previous.reset();
    auto job = std::make_unique<fenrix::backup_job>(s, s->notify_window(), live,
                                                    static_cast<const unsigned char*>(request));
    // Runs without the lock, as it connects to the recorder and waits for replies; other
    // recorders' backups can start and stop meanwhile. When it fails, the job is destroyed on
    // return.
    const int code = job->start();
    if (code != FENRIX_OK) {
        return done(code);
    }
    std::lock_guard<std::mutex> hold(b.lock);
    table[handle] = std::move(job);
    return done(FENRIX_OK);
}

int stop_backup(int handle, bool live) {
    backups& b = all_backups();
    std::unique_ptr<fenrix::backup_job> job;
    {
        std::lock_guard<std::mutex> hold(b.lock);
        auto& table = live ? b.live : b.search;
        auto it = table.find(handle);
        if (it != table.end()) {
            // Once moved out, the job belongs to this call alone, so a second stop finds no entry
            // and cannot stop it twice.
            job = std::move(it->second);
            table.erase(it);
        }
    }
    if (!job) {
        // Without a job the code tells an open recorder that has no backup (FENRIX_ERR_NO_DATA)
        // from an unknown handle (FENRIX_ERR_FAILED).
        return done(find_session(handle) ? FENRIX_ERR_NO_DATA : FENRIX_ERR_FAILED);
    }
    // Returns only after the worker has left its loop, where a wait for a frame lasts up to 100
    // ms, and the files are closed. Files of a search backup that had already reached its end are
    // closed by then and are not marked as ended early.
    job->stop();
    return done(FENRIX_OK);
}

} // namespace

// The request must point at 16 dvr_backup_entry records, one per channel, chosen or not. The job
// copies what it needs while it is built, so the caller may release them after the call.
FENRIX_API int dvrStartSearchBackup(int handle, void* request) {
    return start_backup(handle, request, false);
}

FENRIX_API int dvrStopSearchBackup(int handle) {
    return stop_backup(handle, false);
}

// Takes 16 dvr_backup_item records, without the time range that a search entry has in front of its
// item.
FENRIX_API int dvrStartLiveBackup(int handle, void* items) {
    return start_backup(handle, items, true);
}

FENRIX_API int dvrStopLiveBackup(int handle) {
    return stop_backup(handle, true);
}

// The setup calls differ only in the family they pass on. record is an untyped pointer, so handing
// over the record of a smaller family would make the copy run past its end.
FENRIX_API int dvrGetSetupORB4(int handle, void* record, const char* password) {
    return setup_get(handle, w::family_orb4, record, password);
}
FENRIX_API int dvrGetSetupZEL4(int handle, void* record, const char* password) {
    return setup_get(handle, w::family_zel4, record, password);
}
FENRIX_API int dvrGetSetupVKB8(int handle, void* record, const char* password) {
    return setup_get(handle, w::family_vkb8, record, password);
}
FENRIX_API int dvrGetSetupVKB16(int handle, void* record, const char* password) {
    return setup_get(handle, w::family_vkb16, record, password);
}
FENRIX_API int dvrGetSetupVKD(int handle, void* record, const char* password) {
    return setup_get(handle, w::family_vkd, record, password);
}
// The unnamed int is accepted and ignored, here and in the QX calls.
FENRIX_API int dvrGetSetupVKA16Ex(int handle, int, void* record, const char* password) {
    return setup_get(handle, w::family_vka16, record, password);
}
FENRIX_API int dvrGetSetupQX(int handle, int, void* record, const char* password) {
    return setup_get(handle, w::family_qx, record, password);
}
// The setters send the whole record, so a caller that wants to change one field should first read
// the record with the matching getter.
FENRIX_API int dvrSetSetupZEL4(int handle, void* record, const char* password) {
    return setup_set(handle, w::family_zel4, record, password);
}
FENRIX_API int dvrSetSetupVKB8(int handle, void* record, const char* password) {
    return setup_set(handle, w::family_vkb8, record, password);
}
FENRIX_API int dvrSetSetupVKB16(int handle, void* record, const char* password) {
    return setup_set(handle, w::family_vkb16, record, password);
}
FENRIX_API int dvrSetSetupVKD(int handle, void* record, const char* password) {
    return setup_set(handle, w::family_vkd, record, password);
}
FENRIX_API int dvrSetSetupVKA16Ex(int handle, int, void* record, const char* password) {
    return setup_set(handle, w::family_vka16, record, password);
}
FENRIX_API int dvrSetSetupQX(int handle, int, void* record, const char* password) {
    return setup_set(handle, w::family_qx, record, password);
}
FENRIX_API int dvrReleaseSetup(int handle) {
    return simple(handle, w::cmd_setup_release);
}
