#pragma once
// The draw interface of the video wall: 50 operations in a fixed slot order, shared by the DirectDraw,
// GDI and overlay back ends. The agents draw pictures and texts through it, the wall window drives
// timers and the mouse through it, the main dialog sets divisions and tile assignments.

#include "wall/tile_info.h"
#include "wall/wall_layout.h"
#include "zuDrawInterface.h"

#include "ui/gdi.h"

#include <cstddef>

namespace nZuLib::nZuDraw {

constexpr int text_line_units = 64; // 63 characters and the terminator

struct wall_position {
    int32_t tile;
    RECT rect;
};

struct wall_tile {
    int32_t position; // inverse of the positions' tile fields
    BYTE selected;
    char16_t text[text_lines][text_line_units];
    COLORREF text_colour[text_lines];
    tile_info* info; // owned by the main dialog
    float zoom;
    int32_t zoom_dx;
    int32_t zoom_dy;
};

// Positions and tiles kept apart, so tiles move between places without copying their contents.
struct tile_table {
    wall_position positions[wall_positions];
    wall_tile tiles[wall_positions];
};

// Last error codes.
enum draw_error : int {
    draw_ok = 0,
    draw_gdi_not_ready = 1,
    draw_ddraw_not_ready = 2,
    draw_overlay_not_ready = 3,
    draw_not_drawn = 4,
    draw_bad_size = 8,
};

class zuIDraw : public zuDrawInterface {
public:
    virtual bool setText(int position, int line, const WCHAR* text, COLORREF colour) = 0;            // 2
    virtual bool drawPicture(int position, int width, int height, const BYTE* picture, int bpp) = 0; // 3
    virtual void updateOverlay() = 0;                                                                // 4
    virtual void setViewport(int x, int y, int width, int height) = 0;                               // 5
    virtual void moveViewport(int x, int y) = 0;                                                     // 6
    virtual void present() = 0;                                                                      // 7
    virtual int getPixelFormat() = 0;                                                                // 8
    virtual HWND getWindow() = 0;                                                                    // 9
    virtual int tileCount(int type) = 0;                                                             // 10
    virtual int currentTileCount() = 0;                                                              // 11
    virtual void setDivision(int type, int position, int keep, int redraw) = 0;                      // 12
    virtual int getDivision() = 0;                                                                   // 13
    virtual int getLastError() = 0;                                                                  // 14
    virtual bool isFullScreen() = 0;                                                                 // 15
    virtual int hitTest(int x, int y) = 0;                                                           // 16
    virtual void selectTile(int position, int value, int keep, int redraw) = 0;                      // 17
    virtual int selectAt(int x, int y, int value, int keep) = 0;                                     // 18
    virtual void setGridColor(COLORREF colour) = 0;                                                  // 19
    virtual void setSelectionColor(COLORREF colour) = 0;                                             // 20
    virtual bool setFullScreen(bool on, HWND host) = 0;                                              // 21
    virtual void setFontSize(BYTE size) = 0;                                                         // 22
    virtual void clearWall() = 0;                                                                    // 23
    virtual void resize(int width, int height) = 0;                                                  // 24
    virtual void rotate(int count, int forward, int redraw) = 0;                                     // 25
    virtual void swapTiles(int a, int b) = 0;                                                        // 26
    virtual tile_info* getTileInfo(int position) = 0;                                                // 27
    virtual tile_info* getSelectedInfo() = 0;                                                        // 28
    virtual void setTileInfo(int index, tile_info* info) = 0;                                        // 29
    virtual void showBorders(bool on) = 0;                                                           // 30
    virtual void showText(bool on) = 0;                                                              // 31
    virtual void showVideo(bool on) = 0;                                                             // 32
    virtual tile_table* getTileTable() = 0;                                                          // 33
    virtual void loadTileTable(const tile_table* table) = 0;                                         // 34
    virtual BYTE isSelectedAt(int x, int y) = 0;                                                     // 35
    virtual BYTE isSelected(int position) = 0;                                                       // 36
    virtual int firstSelected() = 0;                                                                 // 37
    virtual RECT* getTileRect(RECT* out, int position) = 0;                                          // 38
    virtual bool setZoom(int position, float factor) = 0;                                            // 39
    virtual bool setZoomOffset(int position, int dx, int dy) = 0;                                    // 40
    virtual bool getZoomOffset(int position, int* dx, int* dy) = 0;                                  // 41
    virtual int nextTileWithInfo() = 0;                                                              // 42
    virtual int getSinglePosition() = 0;                                                             // 43
    virtual int getPreviousDivision() = 0;                                                           // 44
    virtual void showSingle(int position) = 0;                                                       // 45
    virtual void restoreDivision(int redraw) = 0;                                                    // 46
    virtual void resetTiles(int kind, COLORREF colour) = 0;                                          // 47
    virtual bool isSingle() = 0;                                                                     // 48
    virtual bool saveSnapshotFile(int position) = 0;                                                 // 49
    // After the designed slots: captureTile into a buffer of `capacity` bytes, so that the area keeps
    // its size when it fits (a snapshot's buffer is the window's; the setup library's is fixed). A
    // larger area is scaled down to the buffer, keeping its shape.
    virtual bool captureInto(int position, void* header, void* pixels, std::size_t capacity) = 0;
    // After the designed slots too: setText and drawPicture for the tile that holds `info`, done
    // only while that tile still stands at `position`. A stream thread finds its camera's place and
    // then writes there; a layout change on the window's thread in between moves another tile to
    // that place, which would otherwise take this camera's texts and picture.
    virtual bool setTextFor(const tile_info* info, int position, int line, const WCHAR* text,
                            COLORREF colour) = 0;
    virtual bool drawPictureFor(const tile_info* info, int position, int width, int height,
                                const BYTE* picture, int bpp) = 0;
};

} // namespace nZuLib::nZuDraw
