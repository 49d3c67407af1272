// Feeds arbitrary record-file sets to the local player: the input fills the master's header,
// state and per-file table, its first index entries and two small data files; the player then
// opens the set, reads its time line, plays it forwards and walks it backwards.
#include "local_player.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

const std::string& folder() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/tirvan_record_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return dir;
}

// Writes `size` bytes of the input at `offset` into a file of `length` bytes (sparse).
void put(const std::string& path, std::int64_t length, std::int64_t offset, const std::uint8_t*& data,
         std::size_t& left, std::size_t size) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return;
    }
    if (::ftruncate(fd, length) == 0) {
        std::size_t n = size < left ? size : left;
        tirvan::recset::write_at(fd, data, n, offset);
        data += n;
        left -= n;
    }
    ::close(fd);
}

// The master is cut short after the first 4,096 index entries (one batch of the reader's index
// scan). A full-size master holds 1.6 million entries, and a header claiming that many made every
// input scan 59 MB of empty index twice (about 94 ms an input); the reader stops at the end of the
// file instead, as it does for any short master.
constexpr std::int64_t fuzz_master_size =
    tirvan::recset::index_offset + 4096 * std::int64_t{sizeof(_sZRV_REC_INDEX)};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tirvan::recset;
    const std::string master = folder() + "/set.dat";
    std::size_t left = size;
    const std::uint8_t* p = data;
    std::uint8_t head[96] = {};
    std::size_t n = left < sizeof(head) ? left : sizeof(head);
    std::memcpy(head, p, n);
    p += n;
    left -= n;
    // Two data files and the index where the set keeps it, so the player gets past the header.
    const std::int32_t files = 2;
    const std::int32_t index = static_cast<std::int32_t>(index_offset);
    std::memcpy(head + 4, &files, 4);
    std::memcpy(head + 16, &index, 4);
    {
        const std::uint8_t* h = head;
        std::size_t hl = sizeof(head);
        put(master, fuzz_master_size, 0, h, hl, sizeof(head));
        int fd = ::open(master.c_str(), O_RDWR);
        if (fd >= 0) {
            std::size_t e = left < 36 * 16 ? left : 36 * 16;
            write_at(fd, p, e, index_offset);
            p += e;
            left -= e;
            ::close(fd);
        }
    }
    put(data_file_path(master, 0), 8192, 0, p, left, 8192);
    put(data_file_path(master, 1), 8192, 0, p, left, 8192);

    // One player for every input, as the application keeps one for every file it opens: open()
    // starts afresh, and a new player would allocate and clear its 3 MB frame buffer each time.
    static local_player player;
    if (player.open(master, 1)) {
        _sZRV_DTIME t{};
        player.start_time(&t);
        std::uint16_t line[16 * 8];
        player.time_line(0, 3600, 8, 16, line);
        _sZRV_FRAME_INFO info{};
        for (int i = 0; i < 64; ++i) {
            if (player.read_forward(info) == local_player::nothing_yet) {
                break;
            }
        }
        if (player.set_play_time(0, t) == 0) {
            while (player.reader_running()) {
            }
        }
        player.close();
    }
    return 0;
}
