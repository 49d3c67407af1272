/*
 * Keeps one shared settings value, copied whole in and out under a mutex, so readers never see a
 * half-finished update.
 */
#include "tirvan_settings.h"

#include <mutex>

namespace {
std::mutex settings_lock; // guards current
tirvan::settings current;
} // namespace

namespace tirvan {

settings get_settings() {
    std::lock_guard<std::mutex> guard(settings_lock);
    return current;
}

void set_settings(const settings& s) {
    std::lock_guard<std::mutex> guard(settings_lock);
    current = s;
}

} // namespace tirvan
