#pragma once
// Address-book entries for the simulated recorders of tools/recorder-sim, for the tests of the
// viewer's agents, dialogs and control. Header only: for programs that link the viewer's settings.

#include "viewer_settings/dvr_info.h"

#include <string>
#include <utility>
#include <vector>

namespace test_support {

// A recorder on this machine at `port` with the simulated recorders' login; `kind` 0 is the MPEG-4
// recorder, 1 the H.264 one. One connection attempt, so a refused connect fails at once.
inline _DVR_INFO recorder_entry(const std::u16string& name, int port, int kind) {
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

// A group whose wall positions 4 r .. 4 r + 3 show cameras 1 to 4 of recorder r.
inline _GROUP_INFO group_of(const std::u16string& name, std::vector<_DVR_INFO> dvrs) {
    _GROUP_INFO g;
    g.name = name;
    for (auto& slot : g.camera_map)
        slot = {-1, -1};
    for (std::size_t r = 0; r < dvrs.size(); ++r)
        for (int c = 0; c < 4; ++c)
            g.camera_map[r * 4 + static_cast<std::size_t>(c)] = {static_cast<SHORT>(r),
                                                                 static_cast<SHORT>(c + 1)};
    g.dvrs = std::move(dvrs);
    return g;
}

} // namespace test_support
