/*
 * Decides which explicit off-screen surface formats are refused, from two process-wide atomics.
 * The setter in testing writes them and display_refuses reads them on each call, so a change
 * affects later queries only.
 */
#include "display_format.h"

#include "media/ddraw.h"

#include <atomic>

namespace media {
namespace {

std::atomic<int> g_display_bits{0}; // 0: no display format set, every format is made
std::atomic<bool> g_refuse_yv12{false};

} // namespace

namespace testing {

void set_display_format(int bits, bool refuse_yv12) {
    g_display_bits = bits;
    g_refuse_yv12 = refuse_yv12;
}

} // namespace testing

namespace detail {

bool display_refuses(pixel_kind k) {
    if (k == pixel_kind::yv12 && g_refuse_yv12)
        return true;
    const int bits = g_display_bits;
    if (bits == 0)
        return false;
    // 565 and 555 name layouts rather than depths: with 565 set, rgb555 and rgb32 are refused.
    switch (k) {
        case pixel_kind::rgb565:
            return bits != 565;
        case pixel_kind::rgb555:
            return bits != 555;
        case pixel_kind::rgb32:
            return bits != 32;
        default:
            return false;
    }
}

} // namespace detail
} // namespace media
