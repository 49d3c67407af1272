// Feeds arbitrary recorder replies to the HTTP reply parsers, and to the RTSP handshake as the
// transcript of a recorder's replies.
#include "dvrsession.h"
#include "http_reply.h"
#include "rtsp_handshake.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view reply(reinterpret_cast<const char*>(data), size);
    char value[16];
    int length = 0;
    dvrsession::getReplyValue(reply, "return_code=", value, sizeof(value), &length);
    dvrsession::replyAccepted(reply);
    _sNETWORK_SETUP block;
    dvrsession::parseNetworkSetup(reply, block);
    dvrsession::replyInt(reply, "timezone=");
    // Where the reply read so far stands, its chunks joined, and a connect's reason from it.
    tirvan::reply_progress(reply);
    tirvan::reply_text(reply);
    dvrsession::connectReason(0, reply);

    // The query parsers; the first byte picks the count the caller asked for.
    int asked = size > 0 ? static_cast<int>(data[0]) - 8 : 1;
    std::int32_t number = 0;
    dvrsession::replyNumber(reply, "curr_gmttime=", number);
    _sZRV_CAMERA_INFO cameras;
    dvrsession::parseCameraInfo(reply, cameras);
    _sZRV_SYSTEM_INFO system;
    int channels = 16;
    dvrsession::parseSystemInfo(reply, system, channels);
    std::free(dvrsession::parseTimeLine(reply, asked));
    std::free(dvrsession::parseEventLog(reply, asked, asked & 63, asked % 3 - 1));

    // Live status and user rights.
    _sLIVESTATUS status{};
    dvrsession::parseLiveStatus(reply, status);
    _sUSER_AUTHORITY authority;
    dvrsession::parseUserAuthority(reply, authority);
    dvrsession::decodeRecording(reply);

    // RTSP: one head and one description, then the whole input as the replies to a handshake,
    // and what remains as replies once it streams.
    tirvan::parse_rtsp_reply(reply);
    tirvan::parse_description(reply);
    std::size_t pos = 0;
    const tirvan::stream_reader read = [&](int count, char* buffer) {
        if (count < 0 || static_cast<std::size_t>(count) > size - pos) {
            return -1;
        }
        std::memcpy(buffer, data + pos, static_cast<std::size_t>(count));
        pos += static_cast<std::size_t>(count);
        return count;
    };
    const tirvan::request_sender send = [](const std::string& text) { return static_cast<int>(text.size()); };
    tirvan::rtsp_client client;
    client.target() = {"10.0.0.2", "/live", "admin", "1234", "0x00000001", "0x00000000", "Forward", 0, 0, 1};
    client.start();
    std::mutex lock;
    if (tirvan::run_handshake(client, lock, read, send) == tirvan::rtsp_verdict::playing) {
        client.end_handshake();
        std::string head;
        for (int i = 0; i < 4 && pos < size; ++i) {
            client.set_step(i % 2 == 0 ? tirvan::rtsp_step::pause : tirvan::rtsp_step::play);
            client.take_request();
            head.clear();
            if (tirvan::read_reply_head(read, head) == tirvan::stream_unit::reply) {
                tirvan::answer_reply(client, lock, head, read);
            }
        }
    }
    return 0;
}
