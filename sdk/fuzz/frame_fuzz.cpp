// Arbitrary bytes from the RTSP connection through the stream splitter, the frame assembler and
// the frame queue, as the receive thread runs them.

#include "frame_assembly.h"
#include "frame_queue.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t pos = 0;
    // Gives all the bytes asked for, or fails with -1 and takes none; pos never exceeds size, so
    // the subtraction cannot wrap.
    tirvan::stream_reader read = [&](int count, char* buffer) {
        if (count < 0 || size - pos < static_cast<std::size_t>(count)) {
            return -1;
        }
        std::memcpy(buffer, data + pos, static_cast<std::size_t>(count));
        pos += static_cast<std::size_t>(count);
        return count;
    };
    static std::vector<BYTE> packet(tirvan::max_interleaved_length);
    static tirvan::frame_assembler assembler;
    // The assembler outlives each input, so it is reset to keep a half-built frame from reaching
    // the next one.
    assembler.reset();
    dvrFrameQueue queue(8);
    std::string head;
    for (;;) {
        std::size_t length = 0;
        const auto unit = tirvan::read_stream_unit(read, packet.data(), length, head);
        if (unit == tirvan::stream_unit::end || unit == tirvan::stream_unit::overlong) {
            break;
        }
        // Only media units are fed to the assembler, and nothing is queued until one completes a
        // frame.
        if (unit != tirvan::stream_unit::media ||
            assembler.feed(packet.data(), length) != tirvan::frame_assembler::result::frame) {
            continue;
        }
        const _sZRV_FRAME_HEADER& h = assembler.header();
        // The input steers both arguments through the header; zero fields give -2 and -1.
        const _sZRV_FRAME_INFO info = tirvan::buildFrameInfo(h, h.reserved0 % 50 - 2, h.flags % 3 - 1);
        // A queue block is the 59-byte info followed directly by the payload: 100 payload bytes
        // make 159.
        std::vector<BYTE> block(sizeof(info) + assembler.size());
        std::memcpy(block.data(), &info, sizeof(info));
        std::memcpy(block.data() + sizeof(info), assembler.payload(), assembler.size());
        queue.push(block.data(), block.size());
        queue.span();
    }
    std::vector<BYTE> out;
    while (queue.pop(out) == 1) {
    }
    return 0;
}
