#pragma once
// The DirectDraw back end: every tile's last picture kept in an off-screen composition surface, each
// YUV picture converted and scaled into it by one blit, the composition shown on the primary surface
// of the monitor the wall window is on.

#include "wall/dd_backend.h"

#include <vector>

namespace nZuLib::nZuDraw {

class zuDDraw : public dd_backend {
public:
    // Called as (wall window, 4, 4, 1): YV12 picture surfaces, 16 tiles, one picture buffer.
    zuDDraw(HWND window, int pixelFormat, int division, unsigned pictureBuffers);
    ~zuDDraw() override;
    zuDDraw(const zuDDraw&) = delete;
    zuDDraw& operator=(const zuDDraw&) = delete;

    bool captureInto(int position, void* header, void* pixels, std::size_t capacity) override;
    bool drawPictureFor(const tile_info* info, int position, int width, int height, const BYTE* picture,
                        int bpp) override;
    void present() override;

    // The pixel-format table the constructor's argument indexes.
    static DDPIXELFORMAT pixelFormatOf(int index) { return dd_pixel_format(index); }

protected:
    bool rebuild_composition() override;
    void clear_composition() override;
    SIZE full_screen_size() override;
    void present_wall() override;
    void after_flag_change(int which, bool on) override;

private:
    bool initialise() override;
    void release_all() override;
    // The lines drawn at the current tile count, and line 0's cut.
    void texts_onto(IDirectDrawSurface7* s);

    IDirectDraw7* dd_ = nullptr;
    IDirectDrawSurface7* primary_ = nullptr;
    IDirectDrawClipper* clipper_ = nullptr;
    IDirectDrawSurface7* composition_ = nullptr;
};

} // namespace nZuLib::nZuDraw
