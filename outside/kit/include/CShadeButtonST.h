#pragma once
// Stand-in for the control kit's shaded button: the bitmap button whose face is a shading pattern
// (noise, gradients, bumps, brushed metal) mixed with a colour, lighter while the pointer is over it
// and darker while pressed.

#include "CButtonST.h"

#include <cstdint>
#include <vector>

class CShadeButtonST : public CButtonST {
public:
    enum {
        SHS_NOISE = 0,
        SHS_DIAGSHADE = 1,
        SHS_HSHADE = 2,
        SHS_VSHADE = 3,
        SHS_HBUMP = 4,
        SHS_VBUMP = 5,
        SHS_SOFTBUMP = 6,
        SHS_HARDBUMP = 7,
        SHS_METAL = 8
    };

    // shadeID one of the above; granularity the noise amount (0 to 255); highlight how much lighter
    // the face gets under the pointer; coloring the share of `color` in the face, in percent.
    void SetShade(UINT shadeID = SHS_NOISE, BYTE granularity = 8, BYTE highlight = 10, BYTE coloring = 0,
                  COLORREF color = RGB(0, 0, 0));

    UINT shade_type() const { return m_shade; }
    BYTE granularity() const { return m_granularity; }
    BYTE highlight() const { return m_highlight; }
    BYTE coloring() const { return m_coloring; }
    COLORREF shade_colour() const { return m_color; }
    bool shaded() const { return m_shaded; }

protected:
    void OnDrawBackground(HDC dc, const RECT& rc, bool pressed) override;
    void OnDrawBorder(HDC dc, const RECT& rc, bool pressed) override;

private:
    // The face's pixels (top row first, 0x00RRGGBB) at a size, lightened or darkened by `lift`.
    std::vector<std::uint32_t> face(int width, int height, int lift) const;

    bool m_shaded = false;
    UINT m_shade = SHS_NOISE;
    BYTE m_granularity = 8;
    BYTE m_highlight = 10;
    BYTE m_coloring = 0;
    COLORREF m_color = RGB(0, 0, 0);
};
