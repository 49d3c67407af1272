#include "sim/service_log.h"

#include "fenrix/wire.h"

#include <string>

namespace sim {

namespace {

constexpr std::int64_t entry_seconds = 600;

// One kind of entry: its codes and whether it names a camera.
struct mpeg4_kind {
    std::uint16_t category;
    std::uint16_t sub_category; // a camera's entry: added to the camera's index
    std::uint16_t detail;
    bool camera;
    const char* text; // the camera's title stands for an empty text
};

// The event codes, for the families whose log the viewer reads in detail: power and reboot, login,
// logout and a failed login, remote access, alarm inputs and motion on and off.
const mpeg4_kind event_kinds[] = {
    {3, 0, 0, false, "reboot"},
    {4, 0, 0, false, "admin"},
    {14, 0, 1, true, ""},
    {15, 0, 1, true, ""},
    {14, 0, 0, true, ""},
    {15, 0, 0, true, ""},
    {7, 0, 0, false, "192.168.1.20"},
    {6, 0, 0, false, "guest"},
    {5, 0, 0, false, "admin"},
};

// The system codes of the other families: a restart, logins, the clock, a setup change, alarm input,
// motion, video loss and its end, the alarm output on and off, and a disk overwritten.
const mpeg4_kind system_kinds[] = {
    {1, 8, 0, false, "restart"}, {1, 1, 2, false, "admin"}, {4, 1, 0, true, ""},
    {4, 8, 0, true, ""},         {4, 2, 0, true, ""},       {4, 4, 0, true, ""},
    {32, 1, 0, true, ""},        {32, 2, 0, true, ""},      {1, 512, 8, false, "admin"},
    {1, 16, 0, false, "admin"},  {2, 2, 0, false, "guest"}, {8, 16, 0, true, "disk 1"},
};

// The H.264 recorder's codes (a restart, a login, record start and stop, motion, a sensor alarm, video
// restored, setup changes, the clock, a disk error), each with the category its search finds it under.
struct h264_kind {
    int type;
    int sub_value;
    bool camera;
    log_category category;
};

const h264_kind h264_kinds[] = {
    {11, 0, false, log_category::system}, {8, 0, false, log_category::system},
    {17, 0, true, log_category::record},  {14, 0, true, log_category::motion},
    {23, 3, true, log_category::alarm},   {14, 1, true, log_category::vloss},
    {13, 4, false, log_category::setup},  {0, 0, false, log_category::system},
    {15, 0, true, log_category::smart},   {16, 0, true, log_category::record},
    {9, 0, false, log_category::setup},
};

std::string camera_text(int camera) {
    return "CAM " + std::to_string(camera + 1);
}

} // namespace

std::vector<mpeg4_log> mpeg4_service_log(int model, int channels, std::int64_t from, std::int64_t to) {
    const auto info = fenrix_wire::find_model(model);
    const bool events = info && info->kind >= 5 && info->kind <= 8;
    const mpeg4_kind* kinds = events ? event_kinds : system_kinds;
    const std::size_t count = events ? std::size(event_kinds) : std::size(system_kinds);
    std::vector<mpeg4_log> out;
    int camera = 0;
    for (std::int64_t at = from, n = 0; at < to && channels > 0; at += entry_seconds, ++n) {
        const mpeg4_kind& k = kinds[static_cast<std::size_t>(n) % count];
        mpeg4_log e;
        e.gmt = at;
        e.category = k.category;
        e.sub_category = k.sub_category;
        e.detail = k.detail;
        e.text = k.text;
        if (k.camera) {
            // Event codes name the camera in the sub-category, system codes in the value.
            if (events)
                e.sub_category = static_cast<std::uint16_t>(k.sub_category + camera);
            e.value = camera;
            if (e.text.empty())
                e.text = camera_text(camera);
            camera = (camera + 1) % channels;
        }
        out.push_back(e);
    }
    return out;
}

std::vector<log_entry> h264_service_log(int channels, std::int64_t from, std::int64_t to) {
    std::vector<log_entry> out;
    int camera = 0;
    for (std::int64_t at = from, n = 0; at < to && channels > 0; at += entry_seconds, ++n) {
        const h264_kind& k = h264_kinds[static_cast<std::size_t>(n) % std::size(h264_kinds)];
        log_entry e;
        e.gmt = at;
        e.type = k.type;
        e.sub_value = k.sub_value;
        e.category = k.category;
        e.text = k.camera ? camera_title(camera_text(camera)) : "admin";
        if (k.camera) {
            e.value = camera;
            camera = (camera + 1) % channels;
        }
        out.push_back(e);
    }
    return out;
}

} // namespace sim
