// The reading side of the local record-file player.

#include "local_player.h"

#include "win/trace.h"
#include "zuXTimeEx.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <sys/stat.h>

namespace tirvan::recset {

namespace {

// The reader keeps this far behind the recorder in a file it is rewriting.
constexpr std::int64_t writer_margin = 512000;

bool all_zero(const void* data, std::size_t size) {
    const auto* p = static_cast<const BYTE*>(data);
    return std::all_of(p, p + size, [](BYTE b) { return b == 0; });
}

} // namespace

// The payload buffer gets its full size once; read_forward turns down records above max_payload,
// so it never has to grow.
local_player::local_player() : payload_(max_payload), decoders_(std::make_unique<session_decoders>()) {
    decoders_->allocDecoderSlots();
}

bool local_player::read_header(int fd) {
    // Read into a local copy and taken over after all tests, so a failed read leaves header_ as it
    // was.
    _sZRV_REC_HEADER h{};
    if (!read_at(fd, &h, sizeof(h), 0)) {
        return false;
    }
    // These bounds let the other methods turn the header's indexes into file positions without
    // testing them again. entries_before_wrap is a count and may equal index_capacity; the two
    // indexes must stay below it.
    if (h.file_count <= 0 || h.file_count > max_files || h.index_offset != index_offset ||
        h.newest_index < 0 || h.newest_index >= index_capacity || h.first_index < 0 ||
        h.first_index >= index_capacity || h.entries_before_wrap < 0 ||
        h.entries_before_wrap > index_capacity) {
        return false;
    }
    // The number of files is fixed at creation; a header saying otherwise later is not this set's.
    if (!files_.empty() && h.file_count != count_) {
        return false;
    }
    header_ = h;
    return true;
}

// Opens the master file anew on each call and writes to `out` alone. That lets the backward reader
// thread fetch the state into its own copy while state_ stays with the calling thread.
bool local_player::read_state_into(_sZRV_REC_STATE& out) const {
    file_handle m = open_read(master_);
    _sZRV_REC_STATE s{};
    if (!m.valid() || !read_at(m.get(), &s, sizeof(s), state_offset)) {
        return false;
    }
    if (s.newest_file < 0 || s.newest_file >= count_ || s.newest_offset < 0) {
        return false;
    }
    out = s;
    return true;
}

bool local_player::read_state() {
    return read_state_into(state_);
}

bool local_player::entry_valid(const _sZRV_REC_INDEX& e) const {
    if (e.channel < 0 || e.channel >= max_channels || e.file >= count_ || e.offset < 0) {
        return false;
    }
    const std::int64_t length = files_.empty() ? data_file_size : files_[e.file].length;
    // The record's head must fit; whether its payload does is tested when the record is read.
    return e.offset + record_head <= length;
}

// Hands the usable entries to f in index order, reading them in batches so that a large index is
// never held in memory whole. A failed read ends the walk without a sign to the caller; what f was
// given until then stands.
template <class F> void local_player::for_each_entry(int fd, bool stop_in_wrap, F&& f) const {
    // The newest entry is counted too; after a wrap the older entries behind it still hold.
    std::int64_t n = std::int64_t{header_.newest_index} + 1;
    if (header_.entries_before_wrap != 0) {
        // With newest_index 99 and 5000 entries before the wrap, 5000 are walked, not 100.
        n = std::max<std::int64_t>(n, header_.entries_before_wrap);
    }
    n = std::min(n, index_capacity);
    constexpr std::int64_t batch = 4096;
    std::vector<_sZRV_REC_INDEX> entries;
    for (std::int64_t at = 0; at < n; at += batch) {
        std::int64_t take = std::min(batch, n - at);
        entries.resize(static_cast<std::size_t>(take));
        if (!read_at(fd, entries.data(), entries.size() * sizeof(_sZRV_REC_INDEX), entry_position(at))) {
            return;
        }
        for (const auto& e : entries) {
            // An entry never written is all zero and could pass entry_valid as channel 0, file 0,
            // offset 0, so it needs its own test.
            if (all_zero(&e, sizeof(e)) || !entry_valid(e)) {
                continue;
            }
            // Entries of the file being rewritten are left out, since the records they point at
            // may be gone. With stop_in_wrap, and the rewriting in the last file, the walk ends at
            // the first such entry.
            if (wrap_file_ >= 0 && e.file == wrap_file_) {
                if (stop_in_wrap && wrap_file_ == count_ - 1) {
                    return;
                }
                continue;
            }
            f(e);
        }
    }
}

void local_player::build_map(int fd) {
    times_.clear();
    std::int64_t previous = -1;
    for_each_entry(fd, true, [&](const _sZRV_REC_INDEX& e) {
        // Of neighbouring entries with the same second the first is kept, so a lookup lands on the
        // earliest record of that second. The assignment replaces: for times 100, 100, 101, 100
        // the fourth entry ends up under 100.
        if (e.gmt != previous) {
            times_[static_cast<std::uint32_t>(e.gmt)] = e;
        }
        previous = e.gmt;
    });
}

bool local_player::open(const std::string& master, int mode) {
    // Ends a running backward reader before master_ and count_ change under it, and empties
    // files_, which makes the other methods refuse to work if opening fails below.
    close();
    master_ = master;
    // 0 plays backward, from the queue the reader thread fills; any other value plays forward.
    mode_ = mode == 0 ? 0 : 1;
    file_handle m = open_read(master_);
    if (!m.valid() || !read_header(m.get())) {
        return false;
    }
    // Set before the files are in place, because read_state and entry_valid test file numbers
    // against it.
    count_ = header_.file_count;
    std::vector<std::int64_t> table(static_cast<std::size_t>(count_));
    if (!read_at(m.get(), table.data(), table.size() * 8, table_offset)) {
        return false;
    }
    // Gathered in a local list and moved to files_ when all are open, so one unreadable file
    // leaves the player without files, not with some of them.
    std::vector<data_file> files(static_cast<std::size_t>(count_));
    for (int n = 0; n < count_; ++n) {
        files[n].fd = open_read(data_file_path(master_, n));
        struct stat st {};
        if (!files[n].fd.valid() || ::fstat(files[n].fd.get(), &st) != 0 || st.st_size < record_head) {
            win::trace("local player: data file %d of %s cannot be read", n, master_.c_str());
            return false;
        }
        files[n].length = st.st_size;
        // 0 stands for "no last record known": the table holds none, or one whose head would not
        // fit the file.
        files[n].last_record = (table[n] > 0 && table[n] + record_head <= st.st_size) ? table[n] : 0;
    }
    files_ = std::move(files);
    m.reset();
    read_state();
    m = open_read(master_);
    if (!m.valid()) {
        close();
        return false;
    }
    _sZRV_REC_INDEX newest{};
    if (!read_at(m.get(), &newest, sizeof(newest), entry_position(header_.newest_index))) {
        close();
        return false;
    }
    // A last record in the last file shows that the set was filled to its end once, so the file of
    // the newest entry is one being rewritten. Otherwise there is no such file, marked by -1.
    wrap_file_ = (files_.back().last_record == 0 || newest.file >= count_) ? -1 : newest.file;
    build_map(m.get());
    _sZRV_REC_INDEX first{};
    file_ = 0;
    // Play starts at the record of the header's first index; if that entry is unusable, it stays
    // with file 0.
    if (read_at(m.get(), &first, sizeof(first), entry_position(header_.first_index)) && entry_valid(first) &&
        !all_zero(&first, sizeof(first))) {
        file_ = first.file;
        files_[file_].position = first.offset;
    }
    return true;
}

void local_player::close() {
    // Must come first: the reader thread uses files_ and count_ without a lock.
    stop_reader();
    files_.clear();
    times_.clear();
    count_ = 0;
    file_ = 0;
    wrap_file_ = -1;
}

int local_player::start_time(_sZRV_DTIME* out) const {
    if (times_.empty() || out == nullptr) {
        return 1;
    }
    // times_ is ordered by time, so its first element is the earliest one. The time is given in
    // the zone and daylight setting stored with that entry.
    const _sZRV_REC_INDEX& e = times_.begin()->second;
    zuXTimeEx t;
    t.setTimezone(e.zone, e.dst);
    t.toDTime(e.gmt, out);
    out->timezone = e.zone;
    out->dst = e.dst;
    return 0;
}

int local_player::time_line(std::uint32_t fromGmt, std::uint32_t slotSeconds, std::uint16_t slots,
                            std::uint8_t channels, std::uint16_t* out) {
    // The header is read again so that entries added since the last call are walked too.
    file_handle m = open_read(master_);
    if (files_.empty() || !m.valid() || !read_header(m.get())) {
        return -1;
    }
    const std::size_t total = std::size_t{channels} * slots;
    // One row of `slots` values for each channel. It starts as zeros and is copied out whole, so
    // the caller's array needs no clearing.
    std::vector<std::uint16_t> line(total, 0);
    if (slotSeconds != 0 && slots != 0) {
        // Worked out in 64 bits, as the end may lie beyond a 32-bit time.
        const std::int64_t to = std::int64_t{fromGmt} + std::int64_t{slots} * slotSeconds;
        bool done = false;
        for_each_entry(m.get(), false, [&](const _sZRV_REC_INDEX& e) {
            if (done || e.gmt < fromGmt || e.gmt > to) {
                return;
            }
            std::int64_t slot = (e.gmt - fromGmt) / slotSeconds;
            // An entry right at the end time falls one past the row: from 1000 with 24 slots of 60
            // seconds, 2440 gives slot 24. It ends the marking, and the entries after it are
            // passed over.
            if (slot > slots - 1) {
                done = true;
                return;
            }
            // Channels beyond the caller's array are not the caller's to see.
            if (e.channel < channels) {
                // Channel 2, slot 5 with 24 slots is element 2 * 24 + 5 = 53.
                line[static_cast<std::size_t>(e.channel) * slots + static_cast<std::size_t>(slot)] = 1;
            }
        });
    }
    if (out != nullptr && total != 0) {
        std::memcpy(out, line.data(), total * sizeof(std::uint16_t));
    }
    // The number of values, also when `out` is null, so a caller can ask for the size first.
    return static_cast<int>(total);
}

int local_player::move(std::uint32_t gmt) {
    file_handle m = open_read(master_);
    if (files_.empty() || !m.valid() || !read_header(m.get())) {
        return -1;
    }
    // Goes to the first entry at or after the time. Past the last entry the position stays where
    // it was, and the result is still 0.
    auto it = times_.lower_bound(gmt);
    if (it != times_.end()) {
        file_ = it->second.file;
        files_[file_].position = it->second.offset;
    }
    read_state();
    return 0;
}

int local_player::set_play_time(int mode, const _sZRV_DTIME& from) {
    if (files_.empty()) {
        return 1;
    }
    zuXTimeEx t;
    t.setTimezone(from.timezone > 45 ? -1 : from.timezone, from.dst < -1 ? -1 : from.dst);
    const std::int64_t when = t.fromDTime(from);
    // After a jump each channel needs a key frame before its pictures are handed out again. drop
    // makes get_backward pass over one more block after that key.
    for (auto& c : channels_) {
        c.key_seen = false;
        c.drop = true;
    }
    const int new_mode = mode == 0 ? 0 : 1;
    // A change of direction starts with new decoders, so no picture state of the old direction is
    // carried over.
    if (new_mode != mode_) {
        decoders_ = std::make_unique<session_decoders>();
        decoders_->allocDecoderSlots();
        // The way to backward play needs no stop here, as start_reader ends an earlier reader
        // itself.
        if (new_mode == 1) {
            stop_reader();
        }
    }
    mode_ = new_mode;
    const _sZRV_REC_INDEX* found = nullptr;
    // Forward play takes the first entry at or after the time, backward play the last one at or
    // before it. With entries at 100 and 110, a time of 105 starts forward at 110 and backward at
    // 100. The clamp fits the time to the map's 32-bit keys.
    if (mode_ == 1) {
        auto it =
            times_.lower_bound(static_cast<std::uint32_t>(std::clamp<std::int64_t>(when, 0, UINT32_MAX)));
        if (it != times_.end()) {
            found = &it->second;
        }
    } else {
        auto it =
            times_.upper_bound(static_cast<std::uint32_t>(std::clamp<std::int64_t>(when, 0, UINT32_MAX)));
        if (it != times_.begin()) {
            found = &std::prev(it)->second;
        }
    }
    if (found == nullptr) {
        return 1;
    }
    file_ = found->file;
    files_[file_].position = found->offset;
    read_state();
    if (mode_ == 0) {
        // The record found is the starting point and is not queued; the walk begins with the one
        // before it.
        start_reader(found->file, found->offset);
    }
    return 0;
}

void local_player::advance_file() {
    file_ = file_ + 1 >= count_ ? 0 : file_ + 1;
    // The next file is read from its start; a position left from an earlier pass is stale.
    files_[file_].position = 0;
    // Read again because the recorder may have written the table since open. If it cannot be read,
    // the known value stays.
    file_handle m = open_read(master_);
    std::int64_t last = 0;
    if (m.valid() && read_at(m.get(), &last, sizeof(last), table_offset + 8 * std::int64_t{file_})) {
        files_[file_].last_record = (last > 0 && last + record_head <= files_[file_].length) ? last : 0;
    }
}

local_player::read_result local_player::read_forward(_sZRV_FRAME_INFO& info) {
    if (files_.empty()) {
        return nothing_yet;
    }
    // Read for each record, as the recorder moves on while the set is played.
    read_state();
    data_file& f = files_[file_];
    if (file_ == state_.newest_file) {
        // Keep clear of the recorder: in a file it rewrites, well behind it; in a file it fills
        // for the first time, nothing past its newest record exists yet.
        if (f.last_record != 0 && f.position >= state_.newest_offset &&
            f.position < state_.newest_offset + writer_margin) {
            // With the newest record at 1000000, positions from there to 1511999 wait. The
            // position is kept, so the next call tries again.
            return nothing_yet;
        }
        if (f.last_record == 0 && f.position > state_.newest_offset) {
            return nothing_yet;
        }
    }
    // No room for another head, so the file ends here. record_skipped tells the caller that
    // nothing was read but the position has moved.
    if (f.position + record_head > f.length) {
        f.position = 0;
        advance_file();
        return record_skipped;
    }
    // Noted before the position moves on. Bytes behind the last record may be left from an earlier
    // pass and must not be read as records.
    const bool last_in_file = f.last_record != 0 && f.position == f.last_record;
    BYTE head[record_head];
    if (!read_at(f.fd.get(), head, sizeof(head), f.position)) {
        return nothing_yet;
    }
    // A record's head is the link followed by the frame info.
    std::memcpy(&info, head + sizeof(_sZRV_REC_LINK), sizeof(info));
    const std::int64_t end = f.position + record_head + std::int64_t{info.payload_size};
    if (info.channel >= max_channels || info.payload_size > max_payload || end > f.length ||
        all_zero(head, sizeof(head))) {
        // No record here (damaged, or the unwritten rest of the file): go on with the next file.
        win::trace("local player: no record at file %d offset %lld", file_,
                   static_cast<long long>(f.position));
        f.position = 0;
        advance_file();
        return record_skipped;
    }
    if (!read_at(f.fd.get(), payload_.data(), info.payload_size, f.position + record_head)) {
        return nothing_yet;
    }
    // Moved after the payload came whole; a failed read above leaves the same record to be tried
    // again.
    f.position = end;
    if (last_in_file) {
        f.position = 0;
        advance_file();
    }
    return record_read;
}

namespace {

std::int64_t now_ms() {
    // The steady clock keeps the pacing free of changes to the system time.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t frame_seconds(const _sZRV_DTIME& time) {
    zuXTimeEx t;
    // The same zone for each frame: get_frame uses the difference between two results, not the
    // time itself.
    t.setTimezone(-1, 0);
    return t.fromDTime(time);
}

} // namespace

int local_player::get_frame(_sZRV_FRAME_INFO* info, unsigned char* picture, int speed) {
    if (info == nullptr || picture == nullptr) {
        return 1;
    }
    if (speed <= 0) {
        speed = 1;
    }
    if (mode_ == 0) {
        return get_backward(info, picture, speed);
    }
    _sZRV_FRAME_INFO frame{};
    // Nothing new yet: no picture, the caller asks again.
    if (read_forward(frame) != record_read) {
        return 1;
    }
    // The caller gets the frame's data even when no picture follows, for example for a frame
    // skipped in fast play.
    std::memcpy(info, &frame, sizeof(frame));
    channel_state& ch = channels_[frame.channel];
    const std::int64_t seconds = frame_seconds(frame.time);
    if (ch.delivered && frame.frame_kind != 10 && speed != 1) {
        // A rate of 0 would divide by zero below. A rate of 25 at speed 2 gives 1000 / 25 / 2 = 20
        // ms between frames.
        const int rate = frame.rate == 0 ? 16 : frame.rate;
        std::int64_t interval = 1000 / rate / speed;
        if (speed >= 8) {
            // Fast play shows key frames only, and no more of them than the speed needs.
            if (frame.frame_kind != 1 || ch.seconds + speed / 8 > seconds) {
                return 1;
            }
            // At speed 16 a key frame must be at least 2 seconds of recording after the last one
            // shown, and 1000 / (20 * 2) = 25 ms pass between them.
            interval = 1000 / (20 * (speed / 8));
        }
        const std::int64_t wait = ch.tick + interval - now_ms();
        if (wait > 0) {
            // The frame's interval counts from the last one's tick, so time already spent by the
            // caller is taken off. The cap keeps the call from blocking for more than about a
            // second.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(wait, 1000)));
        }
    }
    if (frame.frame_kind == 5 || frame.frame_kind == 10) {
        return 1;
    }
    ch.delivered = true;
    ch.tick = now_ms();
    ch.seconds = seconds;
    ch.since_key = frame.frame_kind == 1 ? 1 : ch.since_key + 1;
    if (frame.frame_kind == 1) {
        ch.key_seen = true;
    }
    decode_option option;
    option.width = frame.width;
    option.height = frame.height;
    option.size = frame.payload_size;
    option.frame_type = frame.frame_kind == 1 ? 1 : 0;
    option.host_type = host_type_from_stream_type(frame.stream_type);
    // Frames before the first key frame are decoded too, but the test below holds their pictures
    // back.
    int r = decoders_->decode(frame.channel, option, payload_.data(), picture, max_picture_bytes);
    if (!ch.key_seen) {
        return 1;
    }
    if (r != decode_picture) {
        info->payload_size = 0;
        return 1;
    }
    // One and a half bytes per pixel: 704 x 576 gives 352 * 576 * 3 = 608256.
    info->payload_size = static_cast<DWORD>(frame.width / 2) * frame.height * 3;
    return 0;
}

// Reads at a given place and leaves the files' play positions alone, so the reader thread can walk
// back without moving forward play. False covers a place outside the set, a failed read and a head
// whose values do not fit.
bool local_player::read_record(int file, std::int64_t offset, _sZRV_REC_LINK& link, _sZRV_FRAME_INFO& info,
                               std::vector<BYTE>* payload) const {
    if (file < 0 || file >= count_ || offset < 0) {
        return false;
    }
    const data_file& f = files_[file];
    BYTE head[record_head];
    if (offset + record_head > f.length || !read_at(f.fd.get(), head, sizeof(head), offset)) {
        return false;
    }
    std::memcpy(&link, head, sizeof(link));
    std::memcpy(&info, head + sizeof(link), sizeof(info));
    if (info.channel >= max_channels || info.payload_size > max_payload ||
        offset + record_head + std::int64_t{info.payload_size} > f.length) {
        return false;
    }
    if (payload != nullptr) {
        // The block is the frame info with the payload right behind it, the layout the reader
        // patches and get_backward takes apart.
        payload->resize(sizeof(info) + info.payload_size);
        std::memcpy(payload->data(), &info, sizeof(info));
        if (!read_at(f.fd.get(), payload->data() + sizeof(info), info.payload_size, offset + record_head)) {
            return false;
        }
    }
    return true;
}

std::size_t local_player::queued() const {
    std::lock_guard<std::mutex> guard(queue_lock_);
    return queue_.size();
}

void local_player::stop_reader() {
    // The order counts: the flag ends the loop, the join waits for it, and the queue is emptied
    // when nothing can be added any more. The lock is taken after the join, since the reader needs
    // it to finish its step.
    running_ = false;
    if (reader_.joinable()) {
        reader_.join();
    }
    std::lock_guard<std::mutex> guard(queue_lock_);
    queue_.clear();
}

void local_player::start_reader(int file, std::int64_t offset) {
    stop_reader();
    // Set before the thread starts, or its loop could see false and end at once.
    running_ = true;
    reader_ = std::thread([this, file, offset] {
        // An exception leaving a thread's function would end the whole program.
        try {
            reader(file, offset);
        } catch (...) {
            win::trace("local player: backward reader failed");
        }
        // Tells get_backward that no more blocks will come, so it hands out the last ones too.
        running_ = false;
    });
}

void local_player::reader(int file, std::int64_t offset) {
    constexpr std::size_t throttle_at = 100;
    _sZRV_REC_LINK link{};
    _sZRV_FRAME_INFO info{};
    if (!read_record(file, offset, link, info, nullptr)) {
        return;
    }
    // For each channel the place of the key record queued last, -1 for none yet.
    std::int64_t queued_key[max_channels];
    std::fill(std::begin(queued_key), std::end(queued_key), -1);
    // Packs file and offset into one number to compare: file 2, offset 4096 gives 2 * 4294967296 +
    // 4096 = 8589938688.
    auto position = [](std::int64_t f, std::int64_t o) { return (f << 32) | (o & 0xffffffff); };
    bool throttled = false;
    // Every step goes to an earlier record: back within a file, or into another file at most
    // once per file; anything else is a damaged link and ends the walk.
    int file_changes = 0;
    std::vector<BYTE> block;
    while (running_) {
        _sZRV_REC_STATE state{};
        if (!read_state_into(state)) {
            return;
        }
        // Pauses once more than 100 blocks are queued and goes on below 100. The short sleep leads
        // back to the loop's test, so stop_reader does not wait long.
        if (throttled) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (queued() < throttle_at) {
                throttled = false;
            }
            continue;
        }
        const int pf = link.prev_file;
        const std::int64_t po = link.prev_offset;
        auto near_writer = [&](int f, std::int64_t o) {
            return f == state.newest_file && o >= state.newest_offset &&
                   o <= state.newest_offset + writer_margin;
        };
        // A negative file means there is no earlier record. Near the recorder's place the link may
        // lead into data being rewritten, so the walk ends there.
        if (pf < 0 || pf >= count_ || po < 0 || near_writer(pf, po)) {
            return;
        }
        if (pf == file ? po >= offset : ++file_changes > count_) {
            return;
        }
        _sZRV_REC_LINK plink{};
        _sZRV_FRAME_INFO pinfo{};
        if (!read_record(pf, po, plink, pinfo, &block)) {
            return;
        }
        // Without its key record the frame could not be decoded, and this one is about to be
        // overwritten.
        if (plink.key_file >= 0 && near_writer(plink.key_file, plink.key_offset)) {
            return;
        }
        const int ch = pinfo.channel;
        {
            std::lock_guard<std::mutex> guard(queue_lock_);
            const std::int64_t key = plink.key_file < 0 ? -1 : position(plink.key_file, plink.key_offset);
            // Going back, a frame is met before the key frame it builds on. So the key record is
            // fetched ahead and queued first, once for the run of frames that share it.
            if (pinfo.frame_kind != 10 && key != queued_key[ch] && key >= 0) {
                _sZRV_REC_LINK klink{};
                _sZRV_FRAME_INFO kinfo{};
                std::vector<BYTE> key_block;
                if (read_record(plink.key_file, plink.key_offset, klink, kinfo, &key_block) &&
                    kinfo.channel == ch) {
                    // Marks the block as fetched for decoding; get_backward turns the 5 back into
                    // 1 and does not show the picture.
                    reinterpret_cast<_sZRV_FRAME_INFO*>(key_block.data())->frame_kind = 5;
                    queue_.push_back(std::move(key_block));
                    queued_key[ch] = key;
                }
            }
            // A frame is queued when its own key went in last for the channel, so the decoder
            // never gets one without its base. Key frames are left out here, having been queued
            // above.
            if (pinfo.frame_kind != 1 && pinfo.frame_kind != 10 && queued_key[ch] >= 0 &&
                key == queued_key[ch]) {
                queue_.push_back(block);
                throttled = queue_.size() > throttle_at;
            }
        }
        file = pf;
        offset = po;
        link = plink;
    }
}

int local_player::get_backward(_sZRV_FRAME_INFO* info, unsigned char* picture, int speed) {
    std::vector<BYTE> block;
    {
        std::lock_guard<std::mutex> guard(queue_lock_);
        // A running reader keeps a reserve queued; a finished one hands out what is left.
        if (queue_.empty() || (running_ && queue_.size() < 20)) {
            return -1;
        }
        // Taken out under the lock and decoded after it, so the reader is not held up by decoding
        // or by the wait below.
        block = std::move(queue_.front());
        queue_.pop_front();
    }
    _sZRV_FRAME_INFO frame{};
    std::memcpy(&frame, block.data(), sizeof(frame));
    const BYTE* payload = block.data() + sizeof(frame);
    // Remembered here because the kind is set back to 1 for the decoder and the caller.
    const bool from_key_block = frame.frame_kind == 5;
    if (from_key_block) {
        frame.frame_kind = 1;
    }
    std::memcpy(info, &frame, sizeof(frame));
    if (frame.frame_kind == 10) {
        std::memcpy(picture, payload, std::min<std::size_t>(frame.payload_size, max_picture_bytes));
        return -1;
    }
    channel_state& ch = channels_[frame.channel];
    // Only speed 1 is paced: at a rate of 25, 40 ms after the channel's last block. Other speeds
    // go as fast as the caller asks.
    if (speed == 1 && ch.delivered) {
        const int rate = frame.rate == 0 ? 16 : frame.rate;
        const std::int64_t wait = ch.tick + 1000 / rate - now_ms();
        if (wait > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(wait, 1000)));
        }
    }
    ch.delivered = true;
    ch.seconds = frame_seconds(frame.time);
    ch.tick = now_ms();
    // After a jump the key block passes, as key_seen is still false; the channel's next block is
    // dropped undecoded, and the one after it goes through.
    if (ch.key_seen && ch.drop) {
        ch.drop = false;
        return -1;
    }
    if (frame.frame_kind == 1) {
        ch.key_seen = true;
    }
    decode_option option;
    option.width = frame.width;
    option.height = frame.height;
    option.size = frame.payload_size;
    option.frame_type = frame.frame_kind == 1 ? 1 : 0;
    option.host_type = host_type_from_stream_type(frame.stream_type);
    const int r = decoders_->decode(frame.channel, option, payload, picture, max_picture_bytes);
    // The one decoder result given as 1; the other cases without a picture give -1.
    if (r == decode_unknown_size) {
        return 1;
    }
    if (!ch.key_seen) {
        return -1;
    }
    if (r != decode_picture) {
        info->payload_size = 0;
        return -1;
    }
    // Decoded so that the frames queued behind it have their base, but not shown.
    if (from_key_block) {
        return -1;
    }
    info->payload_size = static_cast<DWORD>(frame.width / 2) * frame.height * 3;
    return 0;
}

} // namespace tirvan::recset
