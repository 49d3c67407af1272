#pragma once
// Address-book records of simulated recorders on the loopback, for the tests that make the main
// dialog directly.

#include "viewer_settings/dvr_info.h"

#include <string>
#include <vector>

namespace site_group {

// A recorder at a loopback port with the simulators' account; kind 0 MPEG-4, 1 H.264.
inline _DVR_INFO recorder(const std::u16string& name, int port, int kind) {
    _DVR_INFO d;
    d.host = u"127.0.0.1";
    d.port = port;
    d.name = name;
    d.user_id = u"admin";
    d.password = u"1234";
    d.retry_count = 1;
    d.stream_kind = kind;
    return d;
}

// A group of the recorders: cameras 1 to 4 of recorder r on positions 4 r .. 4 r + 3.
inline _GROUP_INFO of(std::vector<_DVR_INFO> dvrs, const std::u16string& name = u"Site") {
    _GROUP_INFO g;
    g.name = name;
    for (auto& slot : g.camera_map)
        slot = {-1, -1};
    for (std::size_t r = 0; r < dvrs.size(); ++r)
        for (int c = 0; c < 4; ++c)
            g.camera_map[r * 4 + static_cast<std::size_t>(c)] = {static_cast<SHORT>(r), static_cast<SHORT>(c + 1)};
    g.dvrs = std::move(dvrs);
    return g;
}

} // namespace site_group
