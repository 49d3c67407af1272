/*
 * Shows decoded pictures in a window with texts drawn over them. A picture goes from the caller's
 * memory through a picture surface, stretched, onto a back surface sized to the window at set-up,
 * and presenting copies that to the screen; a GDI bitmap replaces the surfaces when
 * create_directdraw cannot set DirectDraw up. That call has to come first, since draw_frame
 * refuses pictures until one path exists, and a drawn picture appears only at the next present.
 * One non-recursive mutex guards surfaces, tiles and texts: public methods take it, and private
 * helpers rely on the caller holding it.
 */
#include "zuOverlayDDraw.h"

#include "bitmap_helpers.h"
#include "win/thread.h"

#include <QDate>
#include <QLocale>
#include <QTime>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace {

// Pixel shifts of the four outline passes: left, up, down and right of the text's own place.
constexpr int outline_offsets[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
constexpr int diagonal_offsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF title_outline = RGB(1, 0, 10);
constexpr COLORREF black = RGB(0, 0, 0);
constexpr DWORD video_flag_classes = 21; // the size shows as its resolution class

// One table for the whole process, shared by every window of this class and built on first use.
std::vector<ddraw_device_entry>& devices() {
    static std::vector<ddraw_device_entry> table;
    return table;
}

// Called by DirectDraw once for each device; returning FALSE ends the enumeration, so the table
// stops at 32 entries. Null strings become empty ones.
BOOL enumerate_device(GUID* guid, LPSTR description, LPSTR driver, LPVOID, HMONITOR monitor) {
    auto& table = devices();
    if (table.size() >= 32)
        return FALSE;
    // The zeroed entry, with copies cut to one byte less than the arrays, keeps both strings
    // terminated.
    ddraw_device_entry e{};
    std::strncpy(e.description, description != nullptr ? description : "", sizeof e.description - 1);
    std::strncpy(e.driver, driver != nullptr ? driver : "", sizeof e.driver - 1);
    // The GUID is copied by value so that the entry does not depend on the pointer handed to the
    // callback.
    if (guid != nullptr)
        e.guid = *guid;
    e.monitor = monitor;
    table.push_back(e);
    // Each guid_ptr points into its own table entry, so a push_back that reallocates would leave
    // the earlier ones dangling; all are set again after each addition.
    for (auto& d : table) // the vector may have moved
        d.guid_ptr = d.monitor != nullptr ? &d.guid : nullptr;
    return TRUE;
}

// The user's locale: the short date, and the time with its seconds.
std::u16string locale_date(int y, int m, int d) {
    return QLocale().toString(QDate(y, m, d), QLocale::ShortFormat).toStdU16String();
}

// Short time formats often lack seconds, so ":ss" is put right after the minutes: "h:mm AP"
// becomes "h:mm:ss AP", which keeps the AM/PM mark at the end. A format without "mm" is used as it
// is.
std::u16string locale_time(int h, int m, int s) {
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("ss"))) {
        const auto at = format.indexOf(QLatin1String("mm"));
        if (at >= 0)
            format.insert(at + 2, QLatin1String(":ss"));
    }
    return QLocale().toString(QTime(h, m, s), format).toStdU16String();
}

// Draws the text once per offset in the outline colour and then in white on top. The caller must
// have set a transparent background mode, otherwise each pass would paint a filled box over the
// one before.
void outlined_text(HDC dc, int x, int y, const std::u16string& text, COLORREF outline,
                   const int (&offsets)[4][2]) {
    const auto* s = reinterpret_cast<LPCWSTR>(text.c_str());
    const int n = static_cast<int>(text.size());
    SetTextColor(dc, outline);
    for (const auto& o : offsets)
        TextOut(dc, x + o[0], y + o[1], s, n);
    SetTextColor(dc, white);
    TextOut(dc, x, y, s, n);
}

} // namespace

BEGIN_MESSAGE_MAP(zuOverlayDDraw, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_DESTROY()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

zuOverlayDDraw::zuOverlayDDraw() {
    // The table outlives a window, so it is emptied first; otherwise a second window would list
    // each device twice.
    devices().clear();
    DirectDrawEnumerateExA(&enumerate_device, nullptr,
                           DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES |
                               DDENUM_NONDISPLAYDEVICES);
    // A null font is tolerated: draw_osd then writes with whatever font the device context already
    // has.
    m_font = CreateFont(24, 0, 0, 0, 700, 0, 0, 0, 0 /* ANSI */, 0, 0, 0, 0x20 /* Swiss */,
                        reinterpret_cast<LPCWSTR>(u"Microsoft Sans Serif"));
    clear_tiles(true);
}

zuOverlayDDraw::~zuOverlayDDraw() {
    release_directdraw();
    sws_freeContext(m_sws);
    if (m_font != nullptr)
        DeleteObject(m_font);
}

const std::vector<ddraw_device_entry>& zuOverlayDDraw::device_table() {
    return devices();
}

// Returns a copy made under the lock, so the caller can read it while the display thread draws. An
// index out of range gives a default tile with key -1.
overlay_tile zuOverlayDDraw::tile(int index) const {
    std::lock_guard lock(m_draw_lock);
    return index >= 0 && index < static_cast<int>(m_tiles.size()) ? m_tiles[static_cast<std::size_t>(index)]
                                                                  : overlay_tile{};
}

std::size_t zuOverlayDDraw::pos_lines_shown() const {
    std::lock_guard lock(m_draw_lock);
    return m_pos_lines.size();
}

// True only while a complete DirectDraw set-up exists; on the GDI path it stays false and uses_gdi
// is true instead.
bool zuOverlayDDraw::ready() const {
    std::lock_guard lock(m_draw_lock);
    return m_ready;
}

bool zuOverlayDDraw::uses_gdi() const {
    std::lock_guard lock(m_draw_lock);
    return m_gdi;
}

zuOverlayDDraw::picture_mode zuOverlayDDraw::mode() const {
    std::lock_guard lock(m_draw_lock);
    return m_mode;
}

// The size fixed at the last set-up, which differs from the client area once the window has been
// resized.
SIZE zuOverlayDDraw::back_size() const {
    std::lock_guard lock(m_draw_lock);
    return m_back_size;
}

// Counts set-ups attempted, including those that failed.
int zuOverlayDDraw::setups() const {
    std::lock_guard lock(m_draw_lock);
    return m_setups;
}

void zuOverlayDDraw::set_video_flag(DWORD value) {
    std::lock_guard lock(m_draw_lock);
    m_video_flag = value;
}

void zuOverlayDDraw::set_pos_manager(CPosLogMgr* manager) {
    std::lock_guard lock(m_draw_lock);
    m_pos = manager;
}

void zuOverlayDDraw::set_pos_display(bool on) {
    std::lock_guard lock(m_draw_lock);
    m_pos_display = on;
}

void zuOverlayDDraw::set_timezone(const _sDVR_TIMEZONE& tz) {
    std::lock_guard lock(m_draw_lock);
    m_clock.setTimezone(tz);
}

_sDVR_TIMEZONE zuOverlayDDraw::clock_timezone() const {
    std::lock_guard lock(m_draw_lock);
    _sDVR_TIMEZONE tz{};
    m_clock.getTimezone(tz);
    return tz;
}

std::int32_t zuOverlayDDraw::clock_time() const {
    std::lock_guard lock(m_draw_lock);
    return m_clock.getTime();
}

// Resets all tiles to their defaults. With keys_too false the key and channel survive, so
// set_channel_title still recognises its tile, but the title, time, size and has_frame are lost
// until they are delivered again.
void zuOverlayDDraw::clear_tiles(bool keys_too) {
    for (overlay_tile& t : m_tiles) {
        const int key = t.key;
        const int channel = t.channel;
        t = overlay_tile{};
        if (!keys_too) {
            t.key = key;
            t.channel = channel;
        }
    }
}

// Frees both the DirectDraw objects and the GDI bitmap. Every pointer is nulled, so it can run on
// a half-finished set-up or twice in a row. It leaves m_gdi and m_back_size alone; callers that
// need them changed do so themselves.
void zuOverlayDDraw::release_directdraw() {
    // The surfaces go before the DirectDraw object that made them.
    for (IDirectDrawSurface7** s : {&m_picture, &m_back, &m_primary}) {
        if (*s != nullptr)
            (*s)->Release();
        *s = nullptr;
    }
    if (m_dd != nullptr)
        m_dd->Release();
    m_dd = nullptr;
    if (m_gdi_back != nullptr)
        DeleteObject(m_gdi_back);
    m_gdi_back = nullptr;
    // The pixel memory belongs to the bitmap and went with it, so it is only forgotten here, not
    // freed.
    m_gdi_bits = nullptr;
    m_ready = false;
    m_mode = mode_none;
}

// Works out where on the primary surface the client area lies. It uses m_monitor, which therefore
// has to be set first.
void zuOverlayDDraw::update_destination() {
    RECT client{0, 0, 0, 0};
    ::GetClientRect(m_hWnd, &client);
    POINT origin{0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    MONITORINFOEXW mi{};
    mi.cbSize = sizeof mi;
    RECT mon{0, 0, 0, 0};
    if (GetMonitorInfoW(m_monitor, &mi))
        mon = mi.rcMonitor;
    // Coordinates are relative to the monitor's top left corner, not the desktop's. A 640x480
    // client area at desktop x 2020, y 100 on a monitor that starts at 1920, 0 gives left 100, top
    // 100, right 740, bottom 580. If the monitor query fails, mon stays zero and desktop
    // coordinates are used.
    m_dest = RECT{origin.x - mon.left, origin.y - mon.top, origin.x - mon.left + client.right,
                  origin.y - mon.top + client.bottom};
}

// Builds everything from scratch for the monitor the window is on now. Any failure returns at once
// and leaves the objects made so far in place, so the caller has to call release_directdraw. On
// success the caller sets m_ready.
zuOverlayDDraw::setup_result zuOverlayDDraw::setup_directdraw() {
    release_directdraw();
    m_monitor = MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST);
    RECT client{0, 0, 0, 0};
    ::GetClientRect(m_hWnd, &client);
    // An empty client area, as in a minimised window, would ask for a surface of size zero, so
    // each side is at least 1.
    m_back_size = SIZE{std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)};
    update_destination();
    // The device whose monitor holds the window; the primary display driver without one.
    const GUID* device = nullptr;
    // Matched by monitor handle; entries without a monitor are skipped. With no match device stays
    // null, which selects the primary display driver.
    for (const ddraw_device_entry& e : devices())
        if (e.monitor != nullptr && e.monitor == m_monitor)
            device = &e.guid;
    void* object = nullptr;
    if (DirectDrawCreateEx(device, &object, IID_IDirectDraw7, nullptr) != DD_OK || object == nullptr)
        return setup_result::failed;
    m_dd = static_cast<IDirectDraw7*>(object);
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    if (m_dd->SetCooperativeLevel(m_hWnd, DDSCL_NORMAL) != DD_OK || m_dd->GetCaps(&caps, nullptr) != DD_OK)
        return setup_result::failed;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (m_dd->CreateSurface(&desc, &m_primary, nullptr) != DD_OK)
        return setup_result::failed;
    desc = DDSURFACEDESC2{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = static_cast<DWORD>(m_back_size.cx);
    desc.dwHeight = static_cast<DWORD>(m_back_size.cy);
    if (m_dd->CreateSurface(&desc, &m_back, nullptr) != DD_OK)
        return setup_result::failed;
    // A new surface holds undefined contents, and a present may come before the first picture.
    fill_back_black();

    // The picture surface, once at the largest picture size: YV12, 5-6-5, 5-5-5, the display's own.
    struct attempt {
        bool fourcc;
        DWORD r, g, b;
    };
    const attempt attempts[] = {
        {true, 0, 0, 0}, {false, 0xF800, 0x07E0, 0x001F}, {false, 0x7C00, 0x03E0, 0x001F}};
    HRESULT made = DDERR_GENERIC;
    // Stops at the first format the driver accepts. The fourth round has no entry in attempts: it
    // leaves out the pixel format, so DirectDraw picks the display's.
    for (int i = 0; i < 4 && made != DD_OK; ++i) {
        desc = DDSURFACEDESC2{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        desc.dwWidth = picture_surface_width;
        desc.dwHeight = picture_surface_height;
        if (i < 3) {
            desc.dwFlags |= DDSD_PIXELFORMAT;
            DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
            pf.dwSize = sizeof pf;
            if (attempts[i].fourcc) {
                pf.dwFlags = DDPF_FOURCC;
                pf.dwFourCC = MAKEFOURCC('Y', 'V', '1', '2');
                pf.dwRGBBitCount = 12;
            } else {
                pf.dwFlags = DDPF_RGB;
                pf.dwRGBBitCount = 16;
                pf.dwRBitMask = attempts[i].r;
                pf.dwGBitMask = attempts[i].g;
                pf.dwBBitMask = attempts[i].b;
            }
        }
        made = m_dd->CreateSurface(&desc, &m_picture, nullptr);
    }
    if (made != DD_OK)
        return setup_result::no_picture_surface;
    // The format is read back from the surface because the last attempt does not say what it
    // produced. Both 16-bit layouts have the same bit count and are told apart by the green mask,
    // six bits wide in 5-6-5. With another bit count m_mode keeps the mode_none that
    // release_directdraw set.
    DDSURFACEDESC2 got{};
    got.dwSize = sizeof got;
    m_picture->GetSurfaceDesc(&got);
    const DDPIXELFORMAT& pf = got.ddpfPixelFormat;
    if (pf.dwRGBBitCount == 12)
        m_mode = mode_yv12;
    else if (pf.dwRGBBitCount == 16)
        m_mode = pf.dwGBitMask == 0x07E0 ? mode_rgb565 : mode_rgb555;
    else if (pf.dwRGBBitCount == 24)
        m_mode = mode_rgb24;
    else if (pf.dwRGBBitCount == 32)
        m_mode = mode_rgb32;
    DDSURFACEDESC2 lock{};
    lock.dwSize = sizeof lock;
    if (m_picture->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr) == DD_OK) {
        auto* base = static_cast<BYTE*>(lock.lpSurface);
        const std::size_t luma = static_cast<std::size_t>(lock.lPitch) * lock.dwHeight;
        if (m_mode == mode_yv12) {
            std::memset(base, 0, luma);
            // Neutral chroma is 128, not 0, which would show as green. The two chroma planes
            // together take half the luma size: with a pitch of 1600 and 1200 rows, 1,920,000
            // bytes of luma are followed by 960,000 of chroma.
            std::memset(base + luma, 128, luma / 2);
        } else {
            std::memset(base, 0, luma);
        }
        m_picture->Unlock(nullptr);
    }
    // The primary surface is the whole screen; the clipper bound to the window keeps blits inside
    // its visible part, so windows lying over it are not painted on.
    IDirectDrawClipper* clipper = nullptr;
    if (m_dd->CreateClipper(0, &clipper, nullptr) != DD_OK)
        return setup_result::failed;
    clipper->SetHWnd(0, m_hWnd);
    const HRESULT attached = m_primary->SetClipper(clipper);
    clipper->Release(); // the primary keeps it
    return attached == DD_OK ? setup_result::done : setup_result::failed;
}

void zuOverlayDDraw::report_no_picture_surface() {
    ::MessageBox(m_hWnd, reinterpret_cast<LPCWSTR>(u"DirectDraw Decoded Create Fail"),
                 reinterpret_cast<LPCWSTR>(u""), MB_OK);
}

// Returns 1 when DirectDraw is ready and 0 otherwise. 0 does not mean that nothing can be shown:
// the GDI path may have been set up, which uses_gdi tells. The argument is ignored.
int zuOverlayDDraw::create_directdraw(int) {
    setup_result result = setup_result::failed;
    {
        std::lock_guard lock(m_draw_lock);
        ++m_setups;
        result = setup_directdraw();
        if (result == setup_result::done) {
            m_gdi = false;
            clear_tiles(true);
            m_ready = true;
            return 1;
        }
        release_directdraw();
        // Pictures then go through GDI onto a back picture of the window's size.
        RECT client{0, 0, 0, 0};
        ::GetClientRect(m_hWnd, &client);
        m_back_size = SIZE{std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)};
        // Top-down rows let convert_picture write from the first byte with a positive pitch, and
        // 32 bits per pixel make a row exactly width * 4 bytes with no padding. If the bitmap
        // cannot be made, m_gdi stays false and draw_frame returns -1.
        m_gdi_back = media::create_top_down_dib(m_back_size.cx, m_back_size.cy, 32, &m_gdi_bits);
        m_gdi = m_gdi_back != nullptr;
        m_mode = mode_rgb32;
    }
    if (result == setup_result::no_picture_surface)
        report_no_picture_surface();
    return 0;
}

// Clears whichever back picture exists; it does nothing when neither does, so it may be called at
// any stage.
void zuOverlayDDraw::fill_back_black() {
    if (m_back != nullptr) {
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = 0;
        m_back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    }
    if (m_gdi_bits != nullptr)
        std::memset(m_gdi_bits, 0, static_cast<std::size_t>(m_back_size.cx) * m_back_size.cy * 4);
}

// The back is blackened because the old picture would otherwise stay until the next draw_frame.
// The texts are drawn only while the type is 1.
void zuOverlayDDraw::set_split_type(int type) {
    std::lock_guard lock(m_draw_lock);
    m_split = type;
    fill_back_black();
    present_locked();
}

void zuOverlayDDraw::set_tile(int index, int key, int channel_plus_1) {
    std::lock_guard lock(m_draw_lock);
    if (index < 0 || index >= static_cast<int>(m_tiles.size()))
        return;
    m_tiles[static_cast<std::size_t>(index)].key = key;
    m_tiles[static_cast<std::size_t>(index)].channel = channel_plus_1;
}

// Only tile 0 carries a title. A key other than the one set_tile stored is ignored, which drops
// titles meant for another source. The channel is stored plus one, so channel 0 becomes camera 1.
void zuOverlayDDraw::set_channel_title(int key, int channel, const std::u16string& text) {
    std::lock_guard lock(m_draw_lock);
    if (key != m_tiles[0].key)
        return;
    m_tiles[0].channel = channel + 1;
    m_tiles[0].title = text;
}

void zuOverlayDDraw::clear_pos_lines() {
    // The pointer is copied under the lock but used after it is let go, so the manager has to stay
    // alive until this call returns.
    CPosLogMgr* manager = nullptr;
    {
        std::lock_guard lock(m_draw_lock);
        manager = m_pos;
    }
    // The manager's own lock, not within the draw lock.
    if (manager != nullptr)
        manager->reset_cursor();
    std::lock_guard lock(m_draw_lock);
    m_pos_lines.clear();
}

// Converts and scales in one step, and succeeds only when all output rows were written. The source
// is tightly packed: luma, then Cb, then Cr, each chroma plane a quarter of the luma.
bool zuOverlayDDraw::convert_picture(int width, int height, const BYTE* picture, AVPixelFormat format,
                                     BYTE* out, int pitch, int out_width, int out_height) {
    // Returns the same context while sizes and format are unchanged; otherwise it frees the old
    // one and makes a new one, so m_sws must always take the result.
    m_sws = sws_getCachedContext(m_sws, width, height, AV_PIX_FMT_YUV420P, out_width, out_height, format,
                                 SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (m_sws == nullptr)
        return false;
    const auto luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // For 704x480 the luma is 337,920 bytes, so Cb starts at 337,920 and Cr at 422,400.
    const std::uint8_t* const planes[4] = {picture, picture + luma, picture + luma + luma / 4, nullptr};
    const int strides[4] = {width, width / 2, width / 2, 0};
    std::uint8_t* const dst[4] = {out, nullptr, nullptr, nullptr};
    const int dst_strides[4] = {pitch, 0, 0, 0};
    return sws_scale(m_sws, planes, strides, 0, height, dst, dst_strides) == out_height;
}

// Gets the picture to where the next step reads it: the back bitmap on the GDI path, the picture
// surface otherwise. On false the caller must not blit.
bool zuOverlayDDraw::fill_picture_surface(int width, int height, const BYTE* picture) {
    if (m_gdi) {
        // Converted and stretched over the back picture in one go.
        return m_gdi_bits != nullptr && convert_picture(width, height, picture, AV_PIX_FMT_BGR0, m_gdi_bits,
                                                        m_back_size.cx * 4, m_back_size.cx, m_back_size.cy);
    }
    // The cheap way first: when the surface takes the picture's own memory nothing is copied. If
    // it refuses, the planes are copied below.
    if (m_mode == mode_yv12 && point_picture_surface(width, height, picture))
        return true;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (m_picture->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        return false;
    auto* base = static_cast<BYTE*>(desc.lpSurface);
    const auto pitch = static_cast<std::size_t>(desc.lPitch);
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    bool filled = true;
    if (m_mode == mode_yv12) {
        const BYTE* y = picture;
        const BYTE* cb = y + w * h;
        const BYTE* cr = cb + w * h / 4;
        // Plane positions follow the surface's pitch and height, not the picture's. With pitch
        // 1600 and height 1200, V starts at 1,920,000 and U a quarter of that further on, at
        // 2,400,000. The source has Cb first, so the two planes change places in the copy.
        BYTE* v = base + pitch * desc.dwHeight;         // V follows the luma
        BYTE* u = base + pitch * desc.dwHeight * 5 / 4; // then U
        // Copied row by row because the surface's pitch is usually wider than the picture.
        for (std::size_t r = 0; r < h; ++r)
            std::memcpy(base + r * pitch, y + r * w, w);
        for (std::size_t r = 0; r < h / 2; ++r) {
            std::memcpy(u + r * (pitch / 2), cb + r * (w / 2), w / 2);
            std::memcpy(v + r * (pitch / 2), cr + r * (w / 2), w / 2);
        }
    } else {
        // Converted into the surface's own RGB layout, row by row at its pitch.
        const AVPixelFormat format = m_mode == mode_rgb565   ? AV_PIX_FMT_RGB565LE
                                     : m_mode == mode_rgb555 ? AV_PIX_FMT_RGB555LE
                                     : m_mode == mode_rgb24  ? AV_PIX_FMT_BGR24
                                                             : AV_PIX_FMT_BGR0;
        // The output has the picture's own size; stretching to the window is left to the blit in
        // draw_frame.
        filled =
            convert_picture(width, height, picture, format, base, static_cast<int>(pitch), width, height);
    }
    m_picture->Unlock(nullptr);
    if (m_mode != mode_yv12)
        Sleep(1);
    return filled;
}

bool zuOverlayDDraw::point_picture_surface(int width, int height, const BYTE* picture) {
    // The picture is scaled from where it lies in the ring item (which stays put until it is drawn)
    // instead of being copied into the surface first: the surface is given its memory, its size
    // and the picture's plane order (Cb before Cr).
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_LPSURFACE | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    // Rows in the ring item are packed without padding, so the pitch is the width itself.
    desc.lPitch = width;
    desc.ddpfPixelFormat.dwSize = sizeof desc.ddpfPixelFormat;
    desc.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
    desc.ddpfPixelFormat.dwFourCC = MAKEFOURCC('I', '4', '2', '0');
    desc.ddpfPixelFormat.dwRGBBitCount = 12;
    desc.lpSurface = const_cast<BYTE*>(picture); // only read, by the blit that follows
    return m_picture->SetSurfaceDesc(&desc, 0) == DD_OK;
}

// Puts one picture on the back surface without showing it. The size checks need only the arguments
// and so come before the lock. A 4:2:0 picture takes width * height * 3 / 2 bytes, 506,880 for
// 704x480, and the descriptor has to declare at least that many, or planes would be read past the
// picture's end.
int zuOverlayDDraw::draw_frame(int, const frame_descriptor& d, const BYTE* picture) {
    const int width = d.width;
    const int height = d.height;
    const std::size_t bytes = d.picture_bytes;
    if (picture == nullptr || width == 0 || height == 0 || width > picture_surface_width ||
        height > picture_surface_height || bytes > playback_engine::max_picture_bytes ||
        static_cast<std::size_t>(width) * height * 3 / 2 > bytes)
        return -1;
    std::lock_guard lock(m_draw_lock);
    if (!m_ready && !m_gdi)
        return -1;
    // All tiles get the picture size, but only tile 0 gets the time and has_frame, as it is the
    // one draw_osd shows.
    for (overlay_tile& t : m_tiles) {
        t.width = width;
        t.height = height;
    }
    overlay_tile& t0 = m_tiles[0];
    t0.year = d.time.year;
    t0.month = d.time.month;
    t0.day = d.time.day;
    t0.hour = d.time.hour;
    t0.minute = d.time.minute;
    t0.second = d.time.second;
    t0.has_frame = true;
    m_clock.assignDTime(d.time);
    if (!fill_picture_surface(width, height, picture))
        return -1;
    // On the GDI path the conversion has already scaled the picture onto the back bitmap.
    if (m_gdi)
        return 0;
    // Only the part the picture fills is taken, since the surface can be larger. The null
    // destination rectangle stretches it over the whole back surface.
    RECT area{0, 0, width, height};
    m_back->Blt(nullptr, m_picture, &area, DDBLT_WAIT, nullptr);
    return 0;
}

// Names the picture size and sets how far left of the right edge the label begins. With the class
// flag, 704x480 gives D1, 704x240 gives 2CIF and width 352 gives CIF at any height; other widths
// keep the plain form such as 640x480.
std::u16string zuOverlayDDraw::size_label(DWORD video_flag, int width, int height, int& from_right) {
    const std::u16string plain = QString::asprintf("%dx%d", width, height).toStdU16String();
    if (video_flag != video_flag_classes) {
        from_right = 100;
        return plain;
    }
    from_right = 50;
    if (width == 352)
        return u"CIF";
    if (width == 704)
        return height >= 480 ? u"D1" : u"2CIF";
    return plain;
}

// Writes the texts straight onto the back picture, so they stay there until a new picture or a
// black fill covers them. Called for every present and every capture.
void zuOverlayDDraw::draw_osd(HDC dc, int width, int height) {
    if (m_split != 1)
        return;
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old_font = m_font != nullptr ? SelectObject(dc, m_font) : nullptr;
    const overlay_tile& t = m_tiles[0];
    outlined_text(dc, 10, 5, t.has_frame ? t.title : std::u16string(u" "), title_outline, outline_offsets);
    if (t.has_frame) {
        // The texts are formatted again only when what they show changed, not at every picture.
        const std::array<int, 9> shown{t.year,  t.month,  t.day,
                                       t.hour,  t.minute, t.second,
                                       t.width, t.height, static_cast<int>(m_video_flag)};
        // m_osd_of must hold everything the three strings depend on; a new input left out of it
        // would leave an old text on screen.
        if (shown != m_osd_of) {
            m_osd_of = shown;
            m_osd_date = locale_date(t.year, t.month, t.day);
            m_osd_time = locale_time(t.hour, t.minute, t.second);
            m_osd_size = size_label(m_video_flag, t.width, t.height, m_osd_size_from_right);
        }
        outlined_text(dc, 10, height - 45, m_osd_date, title_outline, outline_offsets);
        outlined_text(dc, 10, height - 25, m_osd_time, title_outline, outline_offsets);
        outlined_text(dc, width - m_osd_size_from_right, 5, m_osd_size, black, outline_offsets);
        if (m_pos_display && m_pos != nullptr) {
            // Brings the lines up to date with the picture's own time, not the wall clock, so they
            // follow the recording.
            m_pos->collect_due(m_pos_lines, t.year, t.month, t.day, t.hour, t.minute, t.second);
            int y = pos_top;
            for (const pos_entry& e : m_pos_lines) {
                // Compared with the camera number, which is the channel plus one. A skipped line
                // does not advance y, so the shown ones stand without gaps at 50, 70, 90 and so
                // on.
                if (e.number != t.channel)
                    continue;
                outlined_text(dc, pos_left, y, e.text, black, diagonal_offsets);
                y += pos_step;
            }
        }
    }
    if (!m_pos_display)
        m_pos_lines.clear();
    // The font is selected out again because the destructor deletes it, and a font still selected
    // in a device context cannot be deleted.
    if (old_font != nullptr)
        SelectObject(dc, old_font);
}

void zuOverlayDDraw::present() {
    std::lock_guard lock(m_draw_lock);
    present_locked();
}

// The body of present for callers that already hold the draw lock; taking the mutex a second time
// on the same thread would deadlock.
void zuOverlayDDraw::present_locked() {
    if (m_gdi && m_gdi_back != nullptr) {
        HDC back = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(back, m_gdi_back);
        draw_osd(back, m_back_size.cx, m_back_size.cy);
        if (HDC screen = media::window_screen_dc(m_hWnd)) {
            RECT client{0, 0, 0, 0};
            ::GetClientRect(m_hWnd, &client);
            StretchBlt(screen, 0, 0, client.right, client.bottom, back, 0, 0, m_back_size.cx, m_back_size.cy,
                       SRCCOPY);
            media::release_window_screen_dc(m_hWnd, screen);
        }
        // The bitmap has to leave the device context before that is deleted, so that
        // release_directdraw can later delete the bitmap.
        SelectObject(back, old);
        DeleteDC(back);
        return;
    }
    if (m_primary == nullptr || m_back == nullptr)
        return;
    HDC dc = nullptr;
    if (m_back->GetDC(&dc) == DD_OK) {
        draw_osd(dc, m_back_size.cx, m_back_size.cy);
        // The device context must be given back before the blit, as the surface stays locked while
        // it is out.
        m_back->ReleaseDC(dc);
    }
    RECT dest = m_dest;
    // A display mode change, for example, can lose the surfaces' memory. Restore brings back the
    // memory but not its contents, so the back is blackened and the picture returns with the next
    // draw_frame.
    if (m_primary->Blt(&dest, m_back, nullptr, DDBLT_WAIT, nullptr) != DD_OK) {
        for (IDirectDrawSurface7* s : {m_primary, m_back, m_picture})
            if (s != nullptr)
                s->Restore();
        fill_back_black();
    }
}

std::size_t zuOverlayDDraw::capture_bytes() const {
    std::lock_guard lock(m_draw_lock);
    // Three bytes per pixel, rounded up to a multiple of 4: a width of 101 gives 303 bytes, stored
    // as 304.
    return static_cast<std::size_t>((m_back_size.cx * 3 + 3) & ~3) * static_cast<std::size_t>(m_back_size.cy);
}

bool zuOverlayDDraw::capture_picture(BITMAPINFOHEADER* info, BYTE* bits, std::size_t capacity, int& width,
                                     int& height, int& bits_per_pixel) {
    // capture_bytes takes the draw lock itself, so it has to be called before the lock below.
    const std::size_t needed = capture_bytes();
    if (info == nullptr || bits == nullptr || capacity < needed)
        return false;
    std::lock_guard lock(m_draw_lock);
    width = m_back_size.cx;
    height = m_back_size.cy;
    bits_per_pixel = 24;
    bool read = false;
    // Read from the back picture rather than the screen, so windows lying over this one do not
    // appear in the capture.
    if (m_gdi && m_gdi_back != nullptr) {
        HDC back = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(back, m_gdi_back);
        draw_osd(back, width, height);
        CMyBitmap copy(back, width, height);
        read = copy.get_bits(bits, capacity);
        SelectObject(back, old);
        DeleteDC(back);
    } else if (m_back != nullptr) {
        HDC dc = nullptr;
        if (m_back->GetDC(&dc) == DD_OK) {
            draw_osd(dc, width, height);
            CMyBitmap copy(dc, width, height);
            read = copy.get_bits(bits, capacity);
            m_back->ReleaseDC(dc);
        }
    }
    *info = BITMAPINFOHEADER{};
    info->biSize = sizeof(BITMAPINFOHEADER);
    info->biWidth = width;
    // A positive height marks the rows as bottom-up.
    info->biHeight = height;
    info->biPlanes = 1;
    info->biBitCount = 24;
    info->biCompression = BI_RGB;
    info->biSizeImage = static_cast<DWORD>(width * height * 3);
    return read;
}

// On the same monitor only the destination rectangle changes. A DirectDraw object serves one
// monitor's device, so a move to another one rebuilds everything; the GDI path needs no rebuild.
// Unlike create_directdraw, a failure here does not switch to GDI.
void zuOverlayDDraw::reposition() {
    setup_result result = setup_result::done;
    {
        std::lock_guard lock(m_draw_lock);
        const HMONITOR now = MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST);
        if (now != m_monitor && !m_gdi) {
            m_ready = false;
            ++m_setups;
            result = setup_directdraw();
            if (result == setup_result::done)
                m_ready = true;
            else
                release_directdraw();
            // The new surfaces hold no picture yet, so the tiles' frame data goes too, while keys
            // and channels stay for the titles and pictures to come.
            clear_tiles(false);
            fill_back_black();
        }
        update_destination();
        present_locked();
    }
    if (result == setup_result::no_picture_surface)
        report_no_picture_surface();
}

// BeginPaint and EndPaint mark the window as painted; without them Windows would keep sending
// WM_PAINT. The fill remains visible only where present has nothing to show, as before any set-up.
void zuOverlayDDraw::OnPaint() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (dc != nullptr) {
        RECT client{0, 0, 0, 0};
        ::GetClientRect(m_hWnd, &client);
        HBRUSH brush = CreateSolidBrush(background);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
    }
    ::EndPaint(m_hWnd, &ps);
    present();
}

// Claims the erasing as done, so Windows does not clear the window first and make the video
// flicker; OnPaint does the fill.
BOOL zuOverlayDDraw::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void zuOverlayDDraw::OnSize(UINT, int, int) {
    // The surfaces keep their sizes: a larger window shows the back surface stretched. The picture is
    // shown again at once at the new size: a smaller window would keep the top left of the larger
    // picture until the next one came, which is never while paused.
    std::lock_guard lock(m_draw_lock);
    update_destination();
    present_locked();
}

// A move can take the window to another monitor, which reposition checks.
void zuOverlayDDraw::OnMove(int, int) {
    reposition();
}

void zuOverlayDDraw::OnDestroy() {
    // The wait comes before the lock is taken, so a picture being drawn on the display thread can
    // still finish.
    Sleep(100);
    std::lock_guard lock(m_draw_lock);
    release_directdraw();
    // release_directdraw leaves this flag set; with it cleared too, draw_frame turns down any
    // later picture.
    m_gdi = false;
}

// Hands the event to the parent, and returns only when the parent has handled it. The point stays
// in this window's client coordinates and is not converted to the parent's.
void zuOverlayDDraw::forward_mouse(UINT message, UINT flags, CPoint point) {
    HWND parent = ::GetParent(m_hWnd);
    if (parent != nullptr)
        ::SendMessage(parent, message, flags, MAKELPARAM(point.x, point.y));
}

void zuOverlayDDraw::OnMouseMove(UINT flags, CPoint point) {
    forward_mouse(WM_MOUSEMOVE, flags, point);
}

void zuOverlayDDraw::OnLButtonDown(UINT flags, CPoint point) {
    // The parent handles the press first; the focus is set afterwards, so this window ends up with
    // it even if the parent moved it.
    forward_mouse(WM_LBUTTONDOWN, flags, point);
    ::SetFocus(m_hWnd);
}

void zuOverlayDDraw::OnLButtonUp(UINT flags, CPoint point) {
    forward_mouse(WM_LBUTTONUP, flags, point);
}

void zuOverlayDDraw::OnLButtonDblClk(UINT flags, CPoint point) {
    forward_mouse(WM_LBUTTONDBLCLK, flags, point);
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessage(parent, WM_LBUTTONDBLCLK, 0, 0);
}
