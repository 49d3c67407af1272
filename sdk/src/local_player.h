#pragma once
// Plays a record-file set from disk, also while a recorder still writes into it. Everything read
// from the files is checked against the set's own limits before use.

#include "record_set.h"

#include "tirvan/decode_slots.h"

#include <cstdint>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <memory>
#include <string>
#include <vector>

namespace tirvan::recset {

class local_player {
public:
    local_player();
    ~local_player() { close(); }
    local_player(const local_player&) = delete;
    local_player& operator=(const local_player&) = delete;

    // False when the master cannot be read, holds no data file or a data file cannot be opened.
    bool open(const std::string& master, int mode);
    void close();

    // Earliest key frame as local time in the zone stored with it; 1 when there is none.
    int start_time(_sZRV_DTIME* out) const;
    // channels x slots values (1 where a key frame lies), channel-major; -1 when the master
    // cannot be read.
    int time_line(std::uint32_t fromGmt, std::uint32_t slotSeconds, std::uint16_t slots,
                  std::uint8_t channels, std::uint16_t* out);
    // Forward read position to the first key frame at or after gmt; -1 when the master cannot be read.
    int move(std::uint32_t gmt);
    // Mode and starting point from a local date-time; 1 when no key frame qualifies.
    int set_play_time(int mode, const _sZRV_DTIME& from);

    enum read_result { record_read, nothing_yet, record_skipped };
    // Reads the next record in recording order into info and payload().
    read_result read_forward(_sZRV_FRAME_INFO& info);
    const BYTE* payload() const { return payload_.data(); }

    // Next frame decoded into picture (max_picture_bytes): 0 with a picture, 1 otherwise (paced,
    // skipped, audio, no picture yet).
    int get_frame(_sZRV_FRAME_INFO* info, unsigned char* picture, int speed);

    // Stops the backward reader and empties its queue.
    void stop_reader();
    std::size_t queued() const;
    bool reader_running() const { return running_; }

    int mode() const { return mode_; }
    int current_file() const { return file_; }
    std::int64_t current_position() const { return files_.empty() ? 0 : files_[file_].position; }

private:
    struct data_file {
        file_handle fd;
        std::int64_t length = 0;
        std::int64_t position = 0;
        std::int64_t last_record = 0; // start of the file's last record, 0 while unknown
    };

    bool read_header(int fd);
    bool read_state();
    // The entries the index holds, checked; calls f(entry) in index order. stop_in_wrap applies
    // the open's rule of ending at the wrap file when it is the last one.
    template <class F> void for_each_entry(int fd, bool stop_in_wrap, F&& f) const;
    bool entry_valid(const _sZRV_REC_INDEX& e) const;
    void build_map(int fd);
    void advance_file();
    int get_backward(_sZRV_FRAME_INFO* info, unsigned char* picture, int speed);
    void start_reader(int file, std::int64_t offset);
    void reader(int file, std::int64_t offset);
    // Link, information and (when payload is given) payload of a record, all checked.
    bool read_record(int file, std::int64_t offset, _sZRV_REC_LINK& link, _sZRV_FRAME_INFO& info,
                     std::vector<BYTE>* payload) const;
    bool read_state_into(_sZRV_REC_STATE& s) const;

    std::string master_;
    _sZRV_REC_HEADER header_{};
    _sZRV_REC_STATE state_{};
    int count_ = 0;
    int wrap_file_ = -1;
    std::vector<data_file> files_;
    int file_ = 0;
    int mode_ = 1;
    std::map<std::uint32_t, _sZRV_REC_INDEX> times_;
    std::vector<BYTE> payload_;

    struct channel_state {
        bool delivered = false;
        std::int64_t tick = 0; // milliseconds of the last delivered frame
        std::int64_t seconds = 0;
        int since_key = 0;
        bool key_seen = false;
        bool drop = false;
    };
    std::thread reader_;
    std::atomic<bool> running_{false};
    mutable std::mutex queue_lock_;
    std::deque<std::vector<BYTE>> queue_; // [frame information][payload]
    channel_state channels_[max_channels];
    std::unique_ptr<session_decoders> decoders_;
};

} // namespace tirvan::recset
