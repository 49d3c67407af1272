#pragma once
// Writes a recorder's frames into a record-file set: the record with its links, the write state
// after each record, an index entry per key frame and the wrap back to the first data file.

#include "record_set.h"

#include <cstdint>
#include <string>

namespace tirvan::recset {

class record_writer {
public:
    record_writer() = default;
    ~record_writer() { close(); }
    record_writer(const record_writer&) = delete;
    record_writer& operator=(const record_writer&) = delete;

    // Opens the set for writing; recording resumes after its newest complete record and at the
    // index slot after the newest entry. False when the set cannot be used (no data file, a
    // damaged header or state).
    bool open(const std::string& master, int channels, int zone, int dst);
    void close();
    bool is_open() const { return data_.valid(); }

    // One frame as the frame hook gets it: the 59-byte frame information, then its payload.
    // False when the frame is refused or cannot be written.
    bool write(const BYTE* record, std::size_t length);

private:
    bool open_data(int file);
    bool write_master(const void* data, std::size_t size, std::int64_t offset);

    std::string master_;
    file_handle data_;
    _sZRV_REC_HEADER header_{};
    int files_ = 0;
    int channels_ = 0;
    int zone_ = -1;
    int dst_ = 0;
    int first_index_ = 0;
    int file_ = 0;
    std::int64_t offset_ = 0;
    int prev_file_ = -1;
    std::int64_t prev_offset_ = 0;
    int key_file_[max_channels]{};
    std::int64_t key_offset_[max_channels]{};
    std::int64_t entries_ = 0;
    bool wrapped_ = false;
    std::int64_t data_length_ = 0;
};

} // namespace tirvan::recset
