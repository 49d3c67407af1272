#pragma once
// DirectDraw 7 as the video wall uses it, in software: one device per monitor, a primary surface
// shown through the window its clipper names, off-screen RGB and YUV surfaces with Lock and pitch,
// colour fill, stretching blits with colour conversion, GetDC on RGB surfaces, and lost surfaces
// that come back with Restore. Overlay surfaces are shown over the primary wherever it holds the
// destination colour key, within the stretch limits and alignment the device's capabilities give;
// they are composed into the windows' views in software.

#include "com/types.h"
#include "ui/desktop.h"
#include "ui/gdi.h"

#include <string>
#include <vector>

// Results.
constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_INVALIDRECT = make_hresult(0x88760096);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = make_hresult(0x88760091);
constexpr HRESULT DDERR_SURFACELOST = make_hresult(0x887601C2);
constexpr HRESULT DDERR_SURFACEBUSY = make_hresult(0x887601AE);
constexpr HRESULT DDERR_NOTLOCKED = make_hresult(0x887602E6);
constexpr HRESULT DDERR_CANTCREATEDC = make_hresult(0x8876024D);
constexpr HRESULT DDERR_NOCLIPLIST = make_hresult(0x887600CD);
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DDERR_NOOVERLAYHW = make_hresult(0x8876014F);
constexpr HRESULT DDERR_OUTOFCAPS = make_hresult(0x88760154);
constexpr HRESULT DDERR_XALIGN = make_hresult(0x88760230);
constexpr HRESULT DDERR_NOTAOVERLAYSURFACE = make_hresult(0x88760244);

// Surface description flags, capabilities, pixel formats, locks, blits, cooperative levels.
constexpr DWORD DDSD_CAPS = 0x1;
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_LPSURFACE = 0x800;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_OVERLAY = 0x80;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x4000;
constexpr DWORD DDPF_FOURCC = 0x4;
constexpr DWORD DDPF_RGB = 0x40;
constexpr DWORD DDLOCK_SURFACEMEMORYPTR = 0x0;
constexpr DWORD DDLOCK_WAIT = 0x1;
constexpr DWORD DDLOCK_WRITEONLY = 0x20;
constexpr DWORD DDBLT_COLORFILL = 0x400;
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x0;
constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x1;
constexpr DWORD DDBLTFAST_WAIT = 0x10;
constexpr DWORD DDCKEY_DESTOVERLAY = 0x4;
constexpr DWORD DDCKEY_SRCBLT = 0x8;
constexpr DWORD DDOVER_HIDE = 0x200;
constexpr DWORD DDOVER_KEYDESTOVERRIDE = 0x800;
constexpr DWORD DDOVER_SHOW = 0x4000;
constexpr DWORD DDOVER_DDFX = 0x80000;
// Driver capabilities.
constexpr DWORD DDCAPS_ALIGNBOUNDARYDEST = 0x2;
constexpr DWORD DDCAPS_ALIGNSIZEDEST = 0x4;
constexpr DWORD DDCAPS_ALIGNBOUNDARYSRC = 0x8;
constexpr DWORD DDCAPS_ALIGNSIZESRC = 0x10;
constexpr DWORD DDCAPS_OVERLAY = 0x800;
constexpr DWORD DDCAPS_OVERLAYFOURCC = 0x2000;
constexpr DWORD DDCAPS_OVERLAYSTRETCH = 0x4000;
constexpr DWORD DDCAPS_COLORKEY = 0x400000;
constexpr DWORD DDCKEYCAPS_DESTOVERLAY = 0x200;
constexpr DWORD DDBLT_WAIT = 0x1000000;
constexpr DWORD DDBLT_DONOTWAIT = 0x8000000;
constexpr DWORD DDSCL_NORMAL = 0x8;
constexpr DWORD DDENUM_ATTACHEDSECONDARYDEVICES = 0x1;
constexpr DWORD DDENUM_DETACHEDSECONDARYDEVICES = 0x2;
constexpr DWORD DDENUM_NONDISPLAYDEVICES = 0x4;

constexpr DWORD MAKEFOURCC(char a, char b, char c, char d) {
    return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
           (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) |
           (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}

struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount; // also the bits per pixel of a FourCC format
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};
struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};
struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};
struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
};
struct DDBLTFX {
    DWORD dwSize;
    DWORD dwFillColor;
};
// Stretch factors are in thousandths (1000 = no stretch); alignments in pixels.
struct DDCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DWORD dwMaxVisibleOverlays;
    DWORD dwCurrVisibleOverlays;
    DWORD dwAlignBoundarySrc;
    DWORD dwAlignSizeSrc;
    DWORD dwAlignBoundaryDest;
    DWORD dwAlignSizeDest;
    DWORD dwMinOverlayStretch;
    DWORD dwMaxOverlayStretch;
};
struct DDOVERLAYFX {
    DWORD dwSize;
    DDCOLORKEY dckDestColorkey;
    DDCOLORKEY dckSrcColorkey;
    DWORD dwDDFX;
    DWORD dwFlags;
};

class IDirectDrawClipper {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT SetHWnd(DWORD flags, HWND hwnd) = 0;
    virtual HRESULT GetHWnd(HWND* hwnd) = 0;

protected:
    ~IDirectDrawClipper() = default;
};

class IDirectDrawSurface7 {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT Blt(RECT* dest, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags,
                        DDBLTFX* fx) = 0;
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Unlock(RECT* rect) = 0;
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) = 0;
    virtual HRESULT IsLost() = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
    // An unscaled copy to (x, y), optionally leaving out the source's colour-keyed pixels.
    virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source, RECT* sourceRect, DWORD trans) = 0;
    virtual HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) = 0;
    // Points an off-screen system-memory surface at the caller's memory: DDSD_LPSURFACE, with
    // DDSD_WIDTH, DDSD_HEIGHT, DDSD_PITCH and DDSD_PIXELFORMAT when they change; flags must be 0. The
    // caller keeps the memory as long as the surface is used, and it is never cleared by the surface.
    virtual HRESULT SetSurfaceDesc(DDSURFACEDESC2* desc, DWORD flags) = 0;
    // Shows, moves or hides an overlay surface over the primary surface dest.
    virtual HRESULT UpdateOverlay(RECT* sourceRect, IDirectDrawSurface7* dest, RECT* destRect, DWORD flags,
                                  DDOVERLAYFX* fx) = 0;

protected:
    ~IDirectDrawSurface7() = default;
};

class IDirectDraw7 {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
    virtual HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation) = 0;
    virtual HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, void* outer) = 0;
    virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, void* outer) = 0;

protected:
    ~IDirectDraw7() = default;
};

extern const GUID IID_IDirectDraw7;

// The device of a monitor (its GUID from the enumeration) or, with a null GUID, the primary display.
HRESULT DirectDrawCreateEx(const GUID* device, void** object, REFIID iid, void* outer);

// Enumeration reports the primary display driver (null GUID, no monitor), then one device per monitor.
using LPDDENUMCALLBACKEXA = BOOL (*)(GUID* guid, LPSTR description, LPSTR driverName, LPVOID context,
                                     HMONITOR monitor);
HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD flags);

namespace media {

// A DIB section whose first row in memory is the top one (surfaces, composed walls, screens).
HBITMAP create_top_down_dib(int width, int height, int bits_per_pixel, BYTE** bits);

// Copies the window's presented pixels as 32-bit rows (top-down, 0xFFRRGGBB: opaque, as the window
// shows them) of its client size; empty when nothing was presented. For tests and the wall's own checks.
bool presented_pixels(HWND hwnd, std::vector<DWORD>& rows, int& width, int& height);

// A context drawing on what the screen shows inside a window (the GDI path to the screen); freed
// with release_window_screen_dc on the same thread, which shows the result. Until then the window's
// screen is locked against the other threads: draw, then release.
HDC window_screen_dc(HWND hwnd);
void release_window_screen_dc(HWND hwnd, HDC dc);

namespace testing {
// Marks every surface that exists now as lost, as a mode change or a locked desktop would.
void lose_all_surfaces();

// What every device reports of its overlay hardware. The default is a card with one YUV overlay
// that stretches freely, keys on a destination colour and needs no alignment.
struct overlay_caps {
    bool overlay = true;
    bool stretch = true;
    bool dest_colour_key = true;
    DWORD max_visible = 1;
    DWORD min_stretch = 0; // thousandths, 0 = no limit
    DWORD max_stretch = 0;
    DWORD align_boundary_src = 0; // 0 = no alignment needed
    DWORD align_size_src = 0;
    DWORD align_boundary_dest = 0;
    DWORD align_size_dest = 0;
};
void set_overlay_caps(const overlay_caps& caps);
void reset_overlay_caps();

// An overlay the screen shows now: rectangles as last given to UpdateOverlay (the destination in its
// monitor's coordinates), the monitor's index and the key it shows through (keyed false: everywhere).
struct overlay_state {
    RECT source;
    RECT dest;
    size_t monitor;
    bool keyed;
    DDCOLORKEY key;
};
std::vector<overlay_state> shown_overlays();

// The display's format: 32, 565 (RGB 5-6-5) or 555 (RGB 5-5-5) bits; off-screen surfaces asked in
// another RGB format are refused, and YV12 too when asked. 0 and false: every format is made.
void set_display_format(int bits, bool refuse_yv12);
} // namespace testing

} // namespace media
