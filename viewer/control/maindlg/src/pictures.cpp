// The wall's back end by the settings, and the covert picture's reading and conversion.
#include "maindlg/zumain_dlg.h"

#include "wall/zuDDraw.h"
#include "wall/zuGdi.h"
#include "wall/zuOverlay.h"

#include "win/trace.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstring>

namespace maindlg {

using namespace nZuLib::nZuDraw;

// Creates the wall's drawing back end and prepares the covert picture. A back end that reports
// itself not ready is dropped for the next one, from overlay through DirectDraw to GDI, and made
// names the one returned. read_covert_picture fills rows with blue, green and red bytes at a fixed
// size, the same byte order that rgb_to_yuv420 reads.
std::unique_ptr<zuDrawCore> make_back_end(LONG video_output, HWND wall, back_end& made) {
    made = back_end::none;
    if (video_output == 0) {
        auto overlay = std::make_unique<zuOverlay>(wall, 4, 4, 0x1000A, 1);
        if (overlay->getLastError() != draw_overlay_not_ready) {
            made = back_end::overlay;
            return overlay;
        }
        win::trace("zumain_dlg: the overlay is not ready, DirectDraw draws the wall");
        video_output = 1;
    }
    if (video_output == 1) {
        auto ddraw = std::make_unique<zuDDraw>(wall, 4, 4, 1);
        if (ddraw->getLastError() != draw_ddraw_not_ready) {
            made = back_end::ddraw;
            return ddraw;
        }
        win::trace("zumain_dlg: DirectDraw is not ready, GDI draws the wall");
    }
    // The last resort, taken without a readiness test; a setting other than 0 or 1 comes straight
    // here.
    auto gdi = std::make_unique<zuGdi>(wall, 2, 4, 1);
    made = back_end::gdi;
    return gdi;
}

// The destination takes a full Y plane, then U and V at a quarter of its size each: 352 by 240
// needs 84480 + 2 * 21120 = 126720 bytes. A size of zero or less leaves it untouched.
void rgb_to_yuv420(const BYTE* source, BYTE* destination, int width, int height) {
    if (width <= 0 || height <= 0)
        return;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    std::vector<int> u(w * h), v(w * h);
    BYTE* y_plane = destination;
    for (std::size_t i = 0; i < w * h; ++i) {
        const int b = source[i * 3], g = source[i * 3 + 1], r = source[i * 3 + 2];
        // Weights are in 256ths, and 128 rounds. Black gives 16; white gives (56100 + 128) >> 8 =
        // 219, plus 16 = 235.
        y_plane[i] = static_cast<BYTE>(std::clamp(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16, 0, 255));
        // The weights add up to 0, so any grey gives 128.
        u[i] = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
        v[i] = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
    }
    // [1 2 1] / 4 in both directions, with 128 beyond the edges, then every second sample.
    auto at = [&](const std::vector<int>& p, long x, long y) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 128;
        return p[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
    };
    auto filtered = [&](const std::vector<int>& p, long x, long y) {
        // Adding 2 before the shift rounds the division by 4. In a plane of 200, the corner's rows
        // give 128, 182 and 182, and the result is (128 + 364 + 182 + 2) >> 2 = 169.
        auto row = [&](long yy) { return (at(p, x - 1, yy) + 2 * at(p, x, yy) + at(p, x + 1, yy) + 2) >> 2; };
        const int value = (row(y - 1) + 2 * row(y) + row(y + 1) + 2) >> 2;
        return static_cast<BYTE>(std::clamp(value, 0, 255));
    };
    const std::size_t cw = w / 2, ch = h / 2;
    BYTE* u_plane = destination + w * h;
    BYTE* v_plane = u_plane + (w * h) / 4;
    for (std::size_t cy = 0; cy < ch; ++cy)
        for (std::size_t cx = 0; cx < cw; ++cx) {
            const long x = static_cast<long>(cx * 2), y = static_cast<long>(cy * 2);
            u_plane[cy * cw + cx] = filtered(u, x, y);
            v_plane[cy * cw + cx] = filtered(v, x, y);
        }
}

bool read_covert_picture(const std::string& path, std::vector<BYTE>& rows) {
    QImage image;
    // On failure rows keeps what it held before.
    if (!image.load(QString::fromStdString(path)) || image.isNull())
        return false;
    // Scaled here by bilinear sampling, through pixel() so every depth reads alike: the toolkit's own
    // conversions and scaling hand larger pictures to its thread pool.
    const int sw = image.width(), sh = image.height();
    rows.assign(static_cast<std::size_t>(covert_width) * covert_height * 3, 0);
    for (int y = 0; y < covert_height; ++y) {
        // Maps pixel centres: at twice the target height, row 0 falls at 0.5 * 2 - 0.5 = 0.5, an
        // equal mix of source rows 0 and 1. Enlarging can give a negative position, which is
        // raised to 0.
        const double fy = std::max(0.0, (y + 0.5) * sh / covert_height - 0.5);
        // At the last source row both indexes are the same, so nothing is read past the image.
        const int y0 = std::min(static_cast<int>(fy), sh - 1), y1 = std::min(y0 + 1, sh - 1);
        const double wy = fy - y0;
        for (int x = 0; x < covert_width; ++x) {
            const double fx = std::max(0.0, (x + 0.5) * sw / covert_width - 0.5);
            const int x0 = std::min(static_cast<int>(fx), sw - 1), x1 = std::min(x0 + 1, sw - 1);
            const double wx = fx - x0;
            const QRgb p00 = image.pixel(x0, y0), p01 = image.pixel(x1, y0), p10 = image.pixel(x0, y1),
                       p11 = image.pixel(x1, y1);
            // part picks one colour channel, so the same weights serve all three.
            auto mix = [&](int (*part)(QRgb)) {
                const double top = part(p00) * (1 - wx) + part(p01) * wx;
                const double bottom = part(p10) * (1 - wx) + part(p11) * wx;
                return static_cast<BYTE>(
                    std::clamp(static_cast<int>(top * (1 - wy) + bottom * wy + 0.5), 0, 255));
            };
            BYTE* out = &rows[(static_cast<std::size_t>(y) * covert_width + static_cast<std::size_t>(x)) * 3];
            out[0] = mix(qBlue);
            out[1] = mix(qGreen);
            out[2] = mix(qRed);
        }
    }
    return true;
}

} // namespace maindlg
