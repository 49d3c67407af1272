#pragma once
// The data that a hosting page gives the viewer control for web mode: the one recorder it shows.

#include "win/windef.h"

#include <string>

namespace viewer {

struct web_connect_info {
    std::u16string host;
    WORD port = 0;
    std::u16string user_id;
    std::u16string password;
    WORD camera_count = 0;
};

} // namespace viewer
