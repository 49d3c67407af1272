#pragma once
// Layout of a record-file set on disk: one master file (header, write state, per-file table and a
// key-frame index) and preallocated data files that the recorder fills in turn.

#include "TIRVANLIB.h"

#include <cstddef>
#include <cstdint>
#include <string>

#pragma pack(push, 1)

struct _sZRV_REC_HEADER {
    std::int32_t user_value;
    std::int32_t file_count;
    std::int32_t first_index;
    std::int32_t newest_index;
    std::int32_t index_offset;
    std::int32_t entries_before_wrap;
    BYTE reserved[8];
};
static_assert(sizeof(_sZRV_REC_HEADER) == 32);
static_assert(offsetof(_sZRV_REC_HEADER, newest_index) == 12 &&
              offsetof(_sZRV_REC_HEADER, index_offset) == 16);
static_assert(offsetof(_sZRV_REC_HEADER, entries_before_wrap) == 20);

struct _sZRV_REC_STATE {
    std::int32_t prev_file;
    std::int32_t newest_file;
    std::int64_t prev_offset;
    std::int64_t newest_offset;
};
static_assert(sizeof(_sZRV_REC_STATE) == 24);
static_assert(offsetof(_sZRV_REC_STATE, prev_offset) == 8 && offsetof(_sZRV_REC_STATE, newest_offset) == 16);

struct _sZRV_REC_INDEX {
    std::int32_t channels;
    std::int32_t channel;
    std::int64_t gmt;
    std::uint16_t zero;
    std::uint16_t file;
    std::int64_t offset;
    std::int32_t zone;
    std::int32_t dst;
};
static_assert(sizeof(_sZRV_REC_INDEX) == 36);
static_assert(offsetof(_sZRV_REC_INDEX, gmt) == 8 && offsetof(_sZRV_REC_INDEX, file) == 18);
static_assert(offsetof(_sZRV_REC_INDEX, offset) == 20 && offsetof(_sZRV_REC_INDEX, zone) == 28);

struct _sZRV_REC_LINK {
    std::int32_t key_file;
    std::int32_t key_offset;
    std::int32_t prev_file;
    std::int32_t prev_offset;
};
static_assert(sizeof(_sZRV_REC_LINK) == 16);
static_assert(offsetof(_sZRV_REC_LINK, prev_file) == 8);

#pragma pack(pop)

namespace tirvan::recset {

constexpr std::int64_t master_block = 5242880;
constexpr std::int64_t master_size = 12 * master_block;
constexpr std::int64_t state_offset = 32;
constexpr std::int64_t table_offset = 56;
constexpr std::int64_t index_offset = 1048576;
constexpr std::int64_t index_capacity = (master_size - index_offset) / std::int64_t{sizeof(_sZRV_REC_INDEX)};
// The per-file table must end before the index.
constexpr std::int32_t max_files = static_cast<std::int32_t>((index_offset - table_offset) / 8);
constexpr std::int64_t data_file_size = 262144000;
constexpr std::int64_t record_head = sizeof(_sZRV_REC_LINK) + sizeof(_sZRV_FRAME_INFO);
static_assert(record_head == 75);
constexpr std::size_t max_payload = 3110400;
constexpr int max_channels = 16;

enum : int {
    create_ok = 0,
    create_master_exists = -106,
    create_master_failed = -101,
    create_data_failed = -102,
    create_reopen_failed = -104,
};

struct create_options {
    std::int64_t data_size = data_file_size;
    // Reserve the blocks so a full disk shows now rather than mid-recording; tests that only need
    // the layout may leave the files sparse.
    bool preallocate = true;
};

// Name of data file `n` next to `master`: its base name without extension plus two digits.
std::string data_file_path(const std::string& master, int n);

// Creates a set; one WM_DVR_NOTIFY (WM_DVR_RECORD_PROGRESS) is posted to `progress` per data file.
int create_set(HWND progress, const std::string& master, int sizeGB, int userValue,
               const create_options& options = {});

// Whole-range positioned I/O; false on any short transfer.
bool read_at(int fd, void* data, std::size_t size, std::int64_t offset);
bool write_at(int fd, const void* data, std::size_t size, std::int64_t offset);

// A file descriptor closed with its owner.
class file_handle {
public:
    file_handle() = default;
    explicit file_handle(int fd) : fd_(fd) {}
    ~file_handle() { reset(); }
    file_handle(file_handle&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    file_handle& operator=(file_handle&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset();

private:
    int fd_ = -1;
};

file_handle open_read(const std::string& path);
file_handle open_write(const std::string& path);

// Index position of entry `n` in the master.
inline std::int64_t entry_position(std::int64_t n) {
    return index_offset + n * std::int64_t{sizeof(_sZRV_REC_INDEX)};
}

} // namespace tirvan::recset
