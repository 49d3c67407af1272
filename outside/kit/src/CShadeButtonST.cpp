/*
 * Paints a button whose face is computed pixel by pixel from a base colour, a brightness pattern
 * and a little noise. SetShade stores the parameters and asks for a repaint; after that
 * OnDrawBackground has face() build the pixels for the current size and copies them out, and
 * OnDrawBorder draws the edge. Until a shade is set, the background is left to CButtonST. No
 * pixels are kept between paints: the stored parameters, the system face colour, the size and the
 * button's state decide the picture.
 */
#include "CShadeButtonST.h"

#include "ui/gdi.h"

#include <algorithm>
#include <cstdlib>

namespace {

int clamp_byte(int v) {
    return std::clamp(v, 0, 255);
}

// A bump across one axis: brightest in the middle, darkest at the edges (-64 to 64).
int bump(int i, int n) {
    if (n <= 1)
        return 0;
    const int centre = n - 1;
    // With n = 81 the ends give 64 - 128 = -64 and i = 40 gives 64. With n = 80 no pixel is the
    // exact middle, and 39 and 40 both give 63.
    return 64 - 128 * std::abs(2 * i - centre) / centre;
}

} // namespace

void CShadeButtonST::SetShade(UINT shadeID, BYTE granularity, BYTE highlight, BYTE coloring, COLORREF color) {
    m_shaded = true;
    // An id above SHS_METAL becomes SHS_NOISE, which has no case in face() and so shows grain
    // alone.
    m_shade = shadeID <= static_cast<UINT>(SHS_METAL) ? shadeID : static_cast<UINT>(SHS_NOISE);
    m_granularity = granularity;
    m_highlight = highlight;
    // This is a percentage: above 100 the weight of the base colour in face() would turn negative.
    m_coloring = std::min<BYTE>(coloring, 100);
    m_color = color;
    repaint(TRUE);
}

std::vector<std::uint32_t> CShadeButtonST::face(int width, int height, int lift) const {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const COLORREF base = GetSysColor(COLOR_BTNFACE);
    const int mix = m_coloring;
    // With a share of 5, a base channel of 240 and a colour channel of 55 give (240 * 95 + 55 * 5)
    // / 100 = 230.
    const int r0 = (GetRValue(base) * (100 - mix) + GetRValue(m_color) * mix) / 100;
    const int g0 = (GetGValue(base) * (100 - mix) + GetGValue(m_color) * mix) / 100;
    const int b0 = (GetBValue(base) * (100 - mix) + GetBValue(m_color) * mix) / 100;

    // The same grain on every paint: a fixed sequence, not the clock.
    std::uint32_t seed = 0x2545F491u;
    // Gives a spread around zero: an amount of 8 yields -4 to 4. The seed advances even when the
    // amount is 0.
    auto grain = [&seed](int amount) {
        seed = seed * 1664525u + 1013904223u;
        if (amount <= 0)
            return 0;
        return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(amount + 1)) - amount / 2;
    };
    std::vector<int> streaks(static_cast<std::size_t>(width));
    for (int& s : streaks)
        s = grain(m_granularity * 3);

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int d = 0;
            switch (m_shade) {
                case SHS_DIAGSHADE:
                    // Dark at the top left, light at the bottom right: on 80 x 20 the first pixel
                    // gets -64 and the last 64 * 3100 / 1600 - 64 = 60.
                    d = 64 * (x * height + y * width) / std::max(1, width * height) - 64;
                    break;
                case SHS_HSHADE:
                    d = 96 * x / std::max(1, width) - 48;
                    break;
                case SHS_VSHADE:
                    d = 96 * y / std::max(1, height) - 48;
                    break;
                case SHS_HBUMP:
                    d = bump(x, width);
                    break;
                case SHS_VBUMP:
                    d = bump(y, height);
                    break;
                case SHS_SOFTBUMP:
                    d = (bump(x, width) + bump(y, height)) / 2;
                    break;
                case SHS_HARDBUMP:
                    // The lower of the two bumps wins, so the nearest edge sets the darkness; the
                    // soft bump averages them instead.
                    d = std::min(bump(x, width), bump(y, height));
                    break;
                case SHS_METAL:
                    // Brushed metal: streaks down the face and a light band across it.
                    d = streaks[static_cast<std::size_t>(x)] + bump((x + y) % std::max(1, width), width) / 3;
                    break;
                default:
                    break;
            }
            d += grain(m_granularity) + lift;
            // Each channel is clamped before the shift, since a negative or too large sum would
            // spill into its neighbours.
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] = 0xFF000000u |
                                                  static_cast<std::uint32_t>(clamp_byte(r0 + d)) << 16 |
                                                  static_cast<std::uint32_t>(clamp_byte(g0 + d)) << 8 |
                                                  static_cast<std::uint32_t>(clamp_byte(b0 + d));
        }
    }
    return pixels;
}

void CShadeButtonST::OnDrawBackground(HDC dc, const RECT& rc, bool pressed) {
    if (!m_shaded) {
        CButtonST::OnDrawBackground(dc, rc, pressed);
        return;
    }
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0)
        return;
    // Pressed wins over hover, so a held button darkens even with the pointer on it.
    const int lift = pressed ? -static_cast<int>(m_highlight) : hover() ? m_highlight : 0;
    const std::vector<std::uint32_t> pixels = face(width, height, lift);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, rc.left, rc.top, width, height, 0, 0, width, height, pixels.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
}

void CShadeButtonST::OnDrawBorder(HDC dc, const RECT& rc, bool pressed) {
    // A shaded face always has its edge: raised, or sunk while pressed.
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old = SelectObject(dc, pressed ? dark : light);
    MoveToEx(dc, rc.left, rc.bottom - 1, nullptr);
    LineTo(dc, rc.left, rc.top);
    LineTo(dc, rc.right - 1, rc.top);
    SelectObject(dc, pressed ? light : dark);
    LineTo(dc, rc.right - 1, rc.bottom - 1);
    // LineTo leaves out its end point, so the line runs to left - 1 to cover the bottom left
    // pixel.
    LineTo(dc, rc.left - 1, rc.bottom - 1);
    // A pen cannot be deleted properly while it is selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
}
