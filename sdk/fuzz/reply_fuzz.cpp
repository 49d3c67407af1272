// Feeds arbitrary recorder replies to the HTTP reply parsers.
#include "dvrsession.h"

#include <cstddef>
#include <cstdint>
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
    return 0;
}
