// The recorder's side of a record-file set.

#include "record_writer.h"

#include "win/trace.h"
#include "zuXTimeEx.h"

#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace tirvan::recset {

namespace {

// Tells a slot or head that was never written from one in use. open() asks it about the newest
// index slot and the newest record's head.
bool all_zero(const void* data, std::size_t size) {
    const auto* p = static_cast<const BYTE*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        if (p[i] != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

// The file's present size becomes the limit that write() keeps records within. file_ changes only
// on success; on failure data_ stays closed, so is_open() is false and write() refuses.
bool record_writer::open_data(int file) {
    data_.reset();
    data_ = open_write(data_file_path(master_, file));
    if (!data_.valid()) {
        return false;
    }
    struct stat st {};
    if (::fstat(data_.get(), &st) != 0 || st.st_size < record_head) {
        data_.reset();
        return false;
    }
    data_length_ = st.st_size;
    file_ = file;
    return true;
}

bool record_writer::write_master(const void* data, std::size_t size, std::int64_t offset) {
    // Opened per update so a player reading the set always sees a current master.
    file_handle m = open_write(master_);
    return m.valid() && write_at(m.get(), data, size, offset);
}

bool record_writer::open(const std::string& master, int channels, int zone, int dst) {
    close();
    master_ = master;
    channels_ = channels;
    zone_ = zone;
    dst_ = dst;
    for (int c = 0; c < max_channels; ++c) {
        // -1 stands for "no key frame of this channel yet" in the links that write() builds.
        key_file_[c] = -1;
        key_offset_[c] = -1;
    }
    file_handle m = open_read(master_);
    _sZRV_REC_STATE state{};
    if (!m.valid() || !read_at(m.get(), &header_, sizeof(header_), 0) ||
        !read_at(m.get(), &state, sizeof(state), state_offset)) {
        return false;
    }
    // These numbers choose data files and positions in the master below, so they are checked
    // first: 1 to max_files files and a newest index from 0 to index_capacity - 1.
    if (header_.file_count <= 0 || header_.file_count > max_files || header_.index_offset != index_offset ||
        header_.newest_index < 0 || header_.newest_index >= index_capacity) {
        win::trace("record set %s: header refused", master_.c_str());
        return false;
    }
    files_ = header_.file_count;
    first_index_ = header_.first_index;
    _sZRV_REC_INDEX newest{};
    if (!read_at(m.get(), &newest, sizeof(newest), entry_position(header_.newest_index))) {
        return false;
    }
    // An empty newest slot is the fresh set's; otherwise the next key frame takes the slot after.
    entries_ = header_.newest_index + (all_zero(&newest, sizeof(newest)) ? 0 : 1);
    m.reset();

    if (state.newest_file < 0 || state.newest_file >= files_ || state.newest_offset < 0) {
        return false;
    }
    if (!open_data(state.newest_file)) {
        return false;
    }
    offset_ = state.newest_offset;
    if (offset_ + record_head > data_length_) {
        close();
        return false;
    }
    BYTE head[record_head];
    if (!read_at(data_.get(), head, sizeof(head), offset_)) {
        close();
        return false;
    }
    // A head of zeros means nothing is stored here yet: offset_ stays and the first record goes to
    // this position.
    if (!all_zero(head, sizeof(head))) {
        // Resume after the newest record so nothing recorded is overwritten.
        _sZRV_FRAME_INFO info{};
        std::memcpy(&info, head + sizeof(_sZRV_REC_LINK), sizeof(info));
        std::int64_t end = offset_ + record_head + std::int64_t{info.payload_size};
        if (info.payload_size > max_payload || end > data_length_) {
            win::trace("record set %s: newest record damaged", master_.c_str());
            close();
            return false;
        }
        prev_file_ = state.newest_file;
        prev_offset_ = offset_;
        offset_ = end;
    }
    return true;
}

void record_writer::close() {
    data_.reset();
}

// A negative zone becomes 13, one above 45 becomes -1, and 0 to 45 is used as it is; a dst below
// -1 becomes -1. Only the conversion uses these values: the index entry stores zone_ and dst_
// unchanged.
std::int64_t record_writer::frame_gmt(const _sZRV_DTIME& time) const {
    int zone = zone_;
    int dst = dst_;
    if (zone < 0) {
        zone = 13;
        dst = dst < -1 ? -1 : dst;
    } else {
        zone = zone > 45 ? -1 : zone;
        dst = dst < -1 ? -1 : dst;
    }
    zuXTimeEx t;
    t.setTimezone(zone, dst);
    return t.fromDTime(time);
}

bool record_writer::write(const BYTE* record, std::size_t length) {
    // The length check must come before the subtraction below, where a shorter record would wrap
    // the unsigned payload size to a huge number.
    if (!data_.valid() || record == nullptr || length < sizeof(_sZRV_FRAME_INFO)) {
        return false;
    }
    _sZRV_FRAME_INFO info{};
    std::memcpy(&info, record, sizeof(info));
    const std::size_t payload = length - sizeof(info);
    if (info.channel >= max_channels || info.payload_size != payload || payload > max_payload ||
        record_head + std::int64_t(payload) > data_length_) {
        return false;
    }
    const int ch = info.channel;
    _sZRV_REC_LINK link{};
    // The link leads back to this channel's last key frame and to the record written just before,
    // whatever its channel. A key frame's own link names the key frame before it, because
    // key_file_ is updated only after the write.
    if (prev_file_ == -1) {
        link = {0, 0, -1, 0};
    } else {
        link = {key_file_[ch], static_cast<std::int32_t>(key_offset_[ch]), prev_file_,
                static_cast<std::int32_t>(prev_offset_)};
    }
    const std::int64_t size = record_head + std::int64_t(payload);
    // A record that would end exactly at the end of the file moves on too: at offset 90000 of a
    // 100000-byte file, 9999 bytes stay and 10000 go to the next file.
    if (offset_ + size >= data_length_) {
        // The record does not fit: note where this file's last record starts and move on.
        if (prev_file_ == file_) {
            std::int64_t last = prev_offset_;
            write_master(&last, sizeof(last), table_offset + 8 * std::int64_t{file_});
        }
        int next = file_ + 1;
        // With four files, file 3 is followed by file 0. wrapped_ then stays set until the next
        // key frame restarts the index.
        if (next >= files_) {
            next = 0;
            wrapped_ = true;
        }
        if (!open_data(next)) {
            return false;
        }
        offset_ = 0;
        if (size > data_length_) {
            return false;
        }
    }
    std::vector<BYTE> out(static_cast<std::size_t>(size));
    std::memcpy(out.data(), &link, sizeof(link));
    std::memcpy(out.data() + sizeof(link), record, length);
    if (!write_at(data_.get(), out.data(), out.size(), offset_)) {
        return false;
    }
    // Built before prev_file_ and prev_offset_ move on, so that it names both the preceding record
    // and this one.
    _sZRV_REC_STATE state{prev_file_, file_, prev_offset_, offset_};
    prev_file_ = file_;
    prev_offset_ = offset_;

    if (info.frame_kind == 1) {
        key_file_[ch] = file_;
        key_offset_[ch] = offset_;
        // A wrapped data store starts the index again, and so does a full index region.
        if (wrapped_ || entries_ >= index_capacity) {
            // A wrap after 500 entries stores 500 in entries_before_wrap, puts this entry in slot
            // 0 and leaves entries_ at 1.
            wrapped_ = false;
            header_.entries_before_wrap = static_cast<std::int32_t>(entries_);
            entries_ = 0;
            header_.first_index = 0;
            header_.newest_index = 0;
        } else {
            header_.newest_index = static_cast<std::int32_t>(entries_);
            header_.first_index = first_index_;
        }
        _sZRV_REC_INDEX entry{};
        entry.channels = channels_;
        entry.channel = ch;
        entry.gmt = frame_gmt(info.time);
        entry.file = static_cast<std::uint16_t>(file_);
        entry.offset = offset_;
        entry.zone = zone_;
        entry.dst = dst_;
        file_handle m = open_write(master_);
        if (m.valid()) {
            write_at(m.get(), &header_, sizeof(header_), 0);
            write_at(m.get(), &entry, sizeof(entry), entry_position(entries_));
        }
        ++entries_;
    }
    offset_ += size;
    // Written after the record itself, so the state does not name a record before its data is in
    // the file; open() resumes from this position.
    write_master(&state, sizeof(state), state_offset);
    return true;
}

} // namespace tirvan::recset
