#pragma once
// The GDI back end: the wall composed in a memory bitmap with plain GDI and DrawDib and copied to the
// wall window on every present. Takes packed RGB pictures.

#include "wall/zuDrawCore.h"

#include "media/drawdib.h"

#include <array>
#include <vector>

namespace nZuLib::nZuDraw {

class zuGdi final : public zuDrawCore {
public:
    // Called as (wall window, 2, 4, 1); the pixel format is only stored.
    zuGdi(HWND window, int pixelFormat, int division, unsigned pictureBuffers);
    ~zuGdi() override;
    zuGdi(const zuGdi&) = delete;
    zuGdi& operator=(const zuGdi&) = delete;

    bool captureInto(int position, void* header, void* pixels, std::size_t capacity) override;
    bool drawPictureFor(const tile_info* info, int position, int width, int height, const BYTE* picture,
                        int bpp) override;
    void present() override;

    // The area that is cleared, outlined, captured and copied: the whole wall, where the tiles lie.
    SIZE composedSize() const { return SIZE{composed_w_, composed_h_}; }

protected:
    bool rebuild_composition() override;
    void clear_composition() override;
    SIZE full_screen_size() override;
    void present_wall() override;
    void after_flag_change(int which, bool on) override;

private:
    HDC memory_dc_ = nullptr;
    HBITMAP composed_ = nullptr;
    HGDIOBJ first_bitmap_ = nullptr;
    int composed_w_ = 0;
    int composed_h_ = 0;
    // The composed bitmap's pixels, for the lanes that draw into it beside each other; taken again
    // whenever the bitmap is made, under the composed picture's exclusive hold.
    ui::gdi::dc_pixels_view composed_pixels_{};
    // One DrawDib handle (and so one scaler) per lane; the first opened at construction.
    std::array<HDRAWDIB, 64> lanes_{};

    void take_composed_pixels();
};

} // namespace nZuLib::nZuDraw
