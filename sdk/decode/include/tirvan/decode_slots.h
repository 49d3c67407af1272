#pragma once
// The process-wide table of H.264 decoder slots, the session's 16 channel slots and the workers
// behind the decoding exports.

#include <array>
#include <cstddef>
#include <cstdint>

// The caller's per-frame decode options; defined in the exported header. Read here byte by byte
// at the offsets of its 16-byte layout.
struct _norvane_decode_option_str;

namespace tirvan {

constexpr int decode_slot_count = 1024;

// The picture buffer size the exports publish: the largest picture, 704 x 576 in 4:2:0.
constexpr std::size_t max_picture_bytes = 704 * 576 * 3 / 2;

// Results of norvane_decode_process.
constexpr int decode_picture = 0;      // a picture was written
constexpr int decode_no_picture = -1;  // refused or nothing decoded
constexpr int decode_unknown_size = 1; // not one of the six picture sizes; the slot is untouched

struct decode_option {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t size = 0;      // payload bytes
    std::uint8_t frame_type = 0; // 1 key frame, 0 inter frame
    std::uint8_t host_type = 0;  // how the payload must be completed, 0..4
    std::uint8_t codec_type = 0;
};

constexpr std::size_t decode_option_bytes = 16;
decode_option read_decode_option(const _norvane_decode_option_str* raw);
std::array<unsigned char, decode_option_bytes> encode_decode_option(const decode_option& option);

// Host type of a queued video frame, from its stream type.
std::uint8_t host_type_from_stream_type(int stream_type);

// Whoever created a slot owns it; only the owner may decode with it or delete it. Device ids
// own the slots of the decoding exports; sessions get owners that never equal a device id.
using decode_owner = std::uint64_t;
decode_owner device_decode_owner(int device_id);
decode_owner new_decode_owner();

void norvane_decode_init();
int norvane_decode_create(decode_owner owner);           // slot number, -1 when all are taken
int norvane_decode_delete(decode_owner owner, int slot); // 0, -1 when not the owner's slot
int norvane_decode_process(decode_owner owner, int slot, const decode_option& option, const unsigned char* in,
                           unsigned char* out, std::size_t out_size);
int norvane_decode_in_use();
// Pictures a slot decoded straight into the caller's buffer (no copy) since it was taken.
long long norvane_decode_in_place(decode_owner owner, int slot);
// Frees every slot an owner still holds (a device's caller slots when it disconnects).
void norvane_decode_release(decode_owner owner);

// One session's slots, one per channel: taken at connect, freed with the session.
class session_decoders {
public:
    static constexpr int channel_count = 16;
    session_decoders();
    ~session_decoders();
    session_decoders(const session_decoders&) = delete;
    session_decoders& operator=(const session_decoders&) = delete;

    void allocDecoderSlots();
    // Decodes one video frame of a channel into out (out_size bytes). 0 when a picture was
    // written. When the slot produced no picture it is replaced by a fresh one, so the channel
    // starts again at its next key frame.
    int decode(int channel, const decode_option& option, const unsigned char* frame, unsigned char* out,
               std::size_t out_size);
    int slot(int channel) const;

private:
    decode_owner owner_;
    std::array<int, channel_count> slots_;
};

// Workers of the exports, called for a device id the export has found.
int decode_create(int id);
int decode(int id, int slot, _norvane_decode_option_str* option, unsigned char* in, unsigned char* out);
int decode_delete(int id, int slot);
int interlace(char* source, int width, int height, char* destination);

} // namespace tirvan
