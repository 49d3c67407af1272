#pragma once
// The overlay back end: each YUV picture is stretched into its tile of a YV12 overlay surface as
// large as the wall, and the display shows the overlay wherever the primary surface holds the
// colour key. Grid lines, selection frames and texts are drawn with GDI into RGB surfaces and copied
// onto the primary, so they lie over and around the video.

#include "wall/dd_backend.h"

#include <vector>

namespace nZuLib::nZuDraw {

class zuOverlay final : public dd_backend {
public:
    // Called as (wall window, 4, 4, 0x1000A, 1): YV12, 16 tiles, key red 10 green 0 blue 1, one
    // picture buffer.
    zuOverlay(HWND window, int pixelFormat, int division, COLORREF colourKey, unsigned pictureBuffers);
    ~zuOverlay() override;
    zuOverlay(const zuOverlay&) = delete;
    zuOverlay& operator=(const zuOverlay&) = delete;

    bool captureInto(int position, void* header, void* pixels, std::size_t capacity) override;
    bool drawPictureFor(const tile_info* info, int position, int width, int height, const BYTE* picture,
                        int bpp) override;
    void updateOverlay() override;
    void present() override;
    int selectAt(int x, int y, int value, int keep) override;
    void clearWall() override;

    // Where the overlay goes, as the last rectangle step left it: the source in overlay pixels, the
    // destination and the primary copy's destination on the monitor, the stretch in thousandths.
    struct rectangles {
        RECT source;
        RECT dest;
        RECT primary_dest;
        int ratio_x;
        int ratio_y;
    };
    rectangles overlayRectangles();
    // The key the overlay shows through, as matched to the primary surface (0 without keying).
    DWORD destinationKey();

protected:
    bool rebuild_composition() override;
    void clear_composition() override;
    SIZE full_screen_size() override;
    void present_wall() override;
    void after_flag_change(int which, bool on) override;
    void after_text_change(int position) override;
    void redraw() override;
    void after_reset() override;
    void after_swap(int a, int b) override;
    void after_select() override;
    void after_font_change() override;

private:
    bool initialise() override;
    void release_all() override;
    bool create_wall_surfaces();
    void release_wall_surfaces();
    bool create_overlay();
    IDirectDrawSurface7* make_plain(int width, int height);
    DWORD match_colour(IDirectDrawSurface7* s, COLORREF colour);
    // Clears the compose surface and the overlay.
    void clear_overlay();
    // One position's texts into the text surface, through the scratch surface.
    void texts_of(int position);
    void redraw_all_texts();
    // The rectangle step of updateOverlay and present; false when the back end is not ready after it.
    bool compute_rectangles();
    // Colour key, outlines and texts onto the primary.
    void compose_primary();
    void restore_surfaces();
    void mark_not_ready();

    COLORREF colour_key_;
    IDirectDraw7* dd_ = nullptr;
    IDirectDrawSurface7* primary_ = nullptr;
    IDirectDrawClipper* clipper_ = nullptr;
    IDirectDrawSurface7* compose_ = nullptr;
    IDirectDrawSurface7* text_ = nullptr;
    IDirectDrawSurface7* scratch_ = nullptr;
    IDirectDrawSurface7* overlay_ = nullptr;
    DDSURFACEDESC2 overlay_desc_{};
    DDCAPS caps_{};
    DDOVERLAYFX fx_{};
    DWORD overlay_flags_ = 0;
    RECT source_{0, 0, 0, 0};
    RECT dest_{0, 0, 0, 0};
    RECT primary_dest_{0, 0, 0, 0};
    int ratio_x_ = 1000;
    int ratio_y_ = 1000;
    int overlay_w_ = 0;
    int overlay_h_ = 0;
};

} // namespace nZuLib::nZuDraw
