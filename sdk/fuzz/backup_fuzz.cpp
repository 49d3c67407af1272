// Feeds arbitrary frames (header, a 16-bit length, that many payload bytes, repeated) to the
// backup writer for all sixteen channels, then completes the files.
#include "search_backup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string& folder() {
    static const std::string dir = [] {
        // mkdtemp writes the name into the pattern, so this must be a writable array; the static
        // keeps one folder for all inputs of the process.
        char pattern[] = "/tmp/tirvan_backup_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Zeroing the request also terminates the folder and file names, which are copied without
    // their final null.
    _sZRV_SEARCHBACKUP request{};
    for (int c = 0; c < 16; ++c) {
        _sZRV_BACKUP_CHANNEL& e = request.channel[c];
        e.video_on = 1;
        std::memcpy(e.folder, folder().data(), folder().size());
        std::string name = "ch" + std::to_string(c) + ".avi";
        std::memcpy(e.file_name, name.data(), name.size());
    }
    dvrBackupWriter writer;
    writer.applyRequest(request);
    // The first byte is only peeked at: it picks the product code and still counts as part of the
    // first header.
    const int product = size > 0 && (data[0] & 1) != 0 ? 162 : 150;
    while (size >= sizeof(_sZRV_FRAME_HEADER) + 2) {
        _sZRV_FRAME_HEADER header;
        std::memcpy(&header, data, sizeof header);
        // Little-endian length: bytes 0x34 0x12 give 4660. A length beyond the input is cut to
        // what is left.
        std::size_t length = data[sizeof header] | data[sizeof header + 1] << 8;
        data += sizeof header + 2;
        size -= sizeof header + 2;
        if (length > size) {
            length = size;
        }
        writer.writeFrame(data, length, product, header);
        data += length;
        size -= length;
    }
    writer.finish();
    return 0;
}
