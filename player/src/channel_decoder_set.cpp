/*
 * Decodes the frames of several channels, each into its own output buffer. The constructor starts
 * both decoder libraries before it opens the pool slot, then allocates the buffers and gives each
 * channel a starting size of 352 x 240. prepare_slot() sets the size that the next decode() of
 * that channel uses; the H.264 path takes no size and shares one pool slot among the channels.
 */
#include "channel_decoder_set.h"

namespace {

// Skipped before the data goes to a decoder; `payload` does not count these bytes.
constexpr std::size_t header_bytes = 24;

} // namespace

channel_decoder_set::channel_decoder_set() {
    decoder_library_init();
    libavcodec_pool_init();
    m_pool_slot = libavcodec_pool_open();
    for (int c = 0; c < decoder_channels; ++c) {
        decoder_slot& s = m_slots[static_cast<std::size_t>(c)];
        s.output.assign(decoder_buffer_bytes, 0);
        s.reference.assign(decoder_buffer_bytes, 0);
        prepare_slot(c, 1, 352, 240);
    }
}

channel_decoder_set::~channel_decoder_set() {
    // A negative slot was never opened; decode_h264_pool() returns 0 for it.
    if (m_pool_slot >= 0)
        libavcodec_pool_close(m_pool_slot);
}

void channel_decoder_set::prepare_slot(int channel, int video_type, std::uint16_t width,
                                       std::uint16_t height) {
    if (channel < 0 || channel >= decoder_channels)
        return;
    decoder_slot& s = m_slots[static_cast<std::size_t>(channel)];
    s.video_type = video_type;
    s.width = width;
    s.height = height;
    s.decode_only = false;
}

bool channel_decoder_set::decode(int channel, const BYTE* sample, std::uint32_t payload) {
    if (channel < 0 || channel >= decoder_channels || sample == nullptr)
        return false;
    if (payload == 0)
        return true;
    decoder_slot& s = m_slots[static_cast<std::size_t>(channel)];
    s.decode_only = false;
    return decode_frame(sample + header_bytes, s.output.data(), s.reference.data(), s.width, s.height,
                        static_cast<int>(payload), channel) == 0;
}

int channel_decoder_set::decode_h264_pool(int channel, const BYTE* sample, std::uint32_t payload) {
    if (channel < 0 || channel >= decoder_channels || sample == nullptr || m_pool_slot < 0 || payload == 0)
        return 0;
    decoder_slot& s = m_slots[static_cast<std::size_t>(channel)];
    // Writes to the same output buffer as decode(), so it replaces that channel's last picture.
    return libavcodec_decode_planes(m_pool_slot, sample + header_bytes, s.output.data(),
                                    static_cast<int>(payload));
}
