/*
 * Asks a recorder over HTTP for its network settings and clock settings and keeps the answers in
 * the session. queryNetworkSetup has to succeed first, because it stores the address, port and
 * credentials that request() uses for the later queries. The parsing and error-sorting steps work
 * on the reply text alone, apart from the connection itself.
 */
#include "dvrsession.h"

#include "http_reply.h"
#include "win/name_lookup.h"
#include "tirvan_settings.h"

#include "win/winsock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Longer text is cut to size - 1 bytes so that the terminator fits. The size must be at least 1,
// since size - 1 would wrap for 0.
void copy_text(char* dest, std::size_t size, const std::string& text) {
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

} // namespace

bool dvrsession::parseNetworkSetup(std::string_view reply, _sNETWORK_SETUP& block) {
    block = _sNETWORK_SETUP{};
    copy_text(block.subnetmask, sizeof(block.subnetmask), replyText(reply, "subnetmask="));
    copy_text(block.gateway, sizeof(block.gateway), replyText(reply, "gateway="));
    copy_text(block.ddns1server, sizeof(block.ddns1server), replyText(reply, "ddns1server="));
    copy_text(block.ddns2server, sizeof(block.ddns2server), replyText(reply, "ddns2server="));
    block.rtspport = replyInt(reply, "rtspport=");
    block.netserviceport = replyInt(reply, "netserviceport=");
    block.maxtx = replyInt(reply, "maxtx=");
    block.ddns = static_cast<BYTE>(replyInt(reply, "ddns="));
    block.dhcp = static_cast<BYTE>(replyInt(reply, "dhcp="));
    // Every later request and the stream go to these ports: a recorder without them is unusable.
    return block.rtspport > 0 && block.rtspport <= 65535 && block.netserviceport > 0 &&
           block.netserviceport <= 65535;
}

// Called only after a failed setup query. The transport result is judged before the reply, since a
// failed exchange leaves no status worth reading. Any status but 401 and 403 ends as a protocol
// error, even a good one whose ports were out of range.
int dvrsession::connectReason(int transport, std::string_view reply) {
    if (transport == -2) {
        return TIRVAN_ERR_NOT_RESOLVED;
    }
    if (transport != 0) {
        return TIRVAN_ERR_UNREACHABLE;
    }
    switch (tirvan::reply_status(reply)) {
        case 401:
            return TIRVAN_ERR_PASSWORD;
        case 403:
            return TIRVAN_ERR_REFUSED;
        default:
            return TIRVAN_ERR_PROTOCOL;
    }
}

int dvrsession::queryNetworkSetup(const std::string& host, int port, const std::string& user,
                                  const std::string& password, int* reason) {
    std::string reply;
    int rc = httpRequest(host, port, user, password, DVR_CGI_PATH, HTTP_POST, "api=get_setup.network.ipsetup",
                         reply);
    // Filled locally and copied to network_ only at the end, so a failed attempt leaves the
    // session's earlier settings and credentials as they were.
    _sNETWORK_SETUP block;
    if (rc != 0 || !replyAccepted(reply) || !parseNetworkSetup(reply, block)) {
        if (reason != nullptr) {
            *reason = connectReason(rc, reply);
        }
        return 1;
    }
    // Looked up again within a request's deadline: a resolver that answered the request may hang now.
    const std::vector<std::uint32_t> addresses =
        win::lookup_ipv4_within(host, tirvan::get_settings().http_request_ms);
    if (addresses.empty()) {
        if (reason != nullptr) {
            *reason = TIRVAN_ERR_NOT_RESOLVED;
        }
        return 1;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(&addresses.front());
    std::snprintf(block.address, sizeof(block.address), "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    network_ = block;
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        address_ = block.address;
    }
    user_ = user;
    password_ = password;
    return 0;
}

int dvrsession::request(const std::string& body, std::string& reply) const {
    return httpRequest(address(), network_.netserviceport, user_, password_, DVR_CGI_PATH, HTTP_POST, body,
                       reply, &requests_cancel_);
}

// A null format is allowed for callers that only want the zone and daylight setting refreshed. On
// failure the format is left zeroed, while timezone_ and dst_ keep their former values.
int dvrsession::queryDateTime(_sZRV_DATETIME_FORMAT* format) {
    if (format != nullptr) {
        *format = _sZRV_DATETIME_FORMAT{};
    }
    std::string reply;
    if (request("api=get_setup.system.datetime", reply) != 0 || !replyAccepted(reply)) {
        return 1;
    }
    if (format != nullptr) {
        format->time_format = static_cast<WORD>(replyInt(reply, "timeformat="));
        format->date_format = static_cast<WORD>(replyInt(reply, "dataformat="));
    }
    // Only 0..44 index the zone table; anything else, or no number, is an unknown zone.
    std::int32_t zone = -1;
    std::int32_t dst = -1;
    if (!replyNumber(reply, "timezone=", zone) || zone < 0 || zone > 44) {
        zone = -1;
    }
    if (!replyNumber(reply, "dst=", dst)) {
        dst = -1;
    }
    timezone_ = static_cast<std::int16_t>(zone);
    // The clamp keeps the narrowing cast from changing the sign: 40000 becomes 32767 and -5
    // becomes -1. The zone needs no clamp, being -1 to 44 by now.
    dst_ = static_cast<std::int16_t>(std::clamp<std::int32_t>(dst, -1, INT16_MAX));
    return 0;
}
