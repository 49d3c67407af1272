// Feeds arbitrary recorder replies to the HTTP reply parsers.
#include "dvrsession.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
    return 0;
}
