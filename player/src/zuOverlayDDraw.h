#pragma once
// The player's video window: one decoded picture at a time, stretched over the window through
// DirectDraw on the monitor that holds it (YV12 where the display offers it, else converted to
// the display's RGB), with the camera title, the date and time, the picture size and the
// point-of-sale lines drawn over it. Pictures come from the display thread, messages on the
// user-interface thread; the draw lock keeps them apart.

#include "CPosLogMgr.h"
#include "media/ddraw.h"
#include "playback_engine.h"
#include "ui/afx.h"
#include "xtime/zuXTime.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct overlay_tile {
    int key = -1;
    int channel = -1; // channel + 1: the camera number
    std::u16string title;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int width = 0;
    int height = 0;
    bool has_frame = false;
};

struct SwsContext;

struct ddraw_device_entry {
    char description[128];
    char driver[128];
    GUID* guid_ptr; // null for the primary display driver
    GUID guid;
    HMONITOR monitor;
};

class zuOverlayDDraw : public CStatic {
public:
    static constexpr UINT control_id = 9999;
    static constexpr int picture_surface_width = 1600;
    static constexpr int picture_surface_height = 1200;
    static constexpr COLORREF background = RGB(10, 0, 20);
    static constexpr int pos_left = 40;
    static constexpr int pos_top = 50;
    static constexpr int pos_step = 20;

    enum picture_mode { mode_yv12, mode_rgb555, mode_rgb565, mode_rgb24, mode_rgb32, mode_none };

    zuOverlayDDraw();
    ~zuOverlayDDraw() override;

    // Set-up and state, on the user-interface thread.
    int create_directdraw(int use_overlay);
    void set_split_type(int type);
    void set_tile(int index, int key, int channel_plus_1);
    // These three also while the display thread draws: they take the draw lock.
    void set_video_flag(DWORD value);
    void set_pos_manager(CPosLogMgr* manager);
    void set_pos_display(bool on);
    // The open file's time zone, for the window's clock.
    void set_timezone(const _sDVR_TIMEZONE& tz);
    void clear_pos_lines();
    void reposition();

    // Per picture, on the display thread.
    void set_channel_title(int key, int channel, const std::u16string& text);
    // 0, or -1 when nothing was drawn (a zero size, more picture bytes than a ring item holds).
    int draw_frame(int key, const frame_descriptor& descriptor, const BYTE* picture);
    void present();
    void update_overlay() {}

    // Bytes capture_picture needs: the back surface as bottom-up 24-bit rows padded to 4 bytes.
    std::size_t capture_bytes() const;
    // Draws the texts and reads the back surface; false when `capacity` is below capture_bytes().
    bool capture_picture(BITMAPINFOHEADER* info, BYTE* bits, std::size_t capacity, int& width, int& height,
                         int& bits_per_pixel);

    // The picture-size label and its x offset from the right edge.
    static std::u16string size_label(DWORD video_flag, int width, int height, int& from_right);

    bool ready() const;
    bool uses_gdi() const;
    picture_mode mode() const;
    SIZE back_size() const;
    int setups() const;
    overlay_tile tile(int index) const;
    std::size_t pos_lines_shown() const;
    // The window's clock: its time zone, and the GMT time of the last picture drawn.
    _sDVR_TIMEZONE clock_timezone() const;
    std::int32_t clock_time() const;
    static const std::vector<ddraw_device_entry>& device_table();

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);
    void OnMove(int x, int y);
    void OnDestroy();
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    enum class setup_result { done, failed, no_picture_surface };
    setup_result setup_directdraw();
    // Tells that no picture surface could be made; outside the draw lock, since the box waits.
    void report_no_picture_surface();
    void release_directdraw();
    void clear_tiles(bool keys_too);
    void fill_back_black();
    bool fill_picture_surface(int width, int height, const BYTE* picture);
    // The planar 4:2:0 picture, scaled to out_width x out_height, into `out` in `format`.
    bool convert_picture(int width, int height, const BYTE* picture, AVPixelFormat format, BYTE* out,
                         int pitch, int out_width, int out_height);
    bool point_picture_surface(int width, int height, const BYTE* picture);
    void draw_osd(HDC dc, int width, int height);
    void present_locked();
    void update_destination();
    void forward_mouse(UINT message, UINT flags, CPoint point);

    mutable std::mutex m_draw_lock;
    bool m_ready = false;
    bool m_gdi = false; // pictures through GDI: DirectDraw could not be set up
    HMONITOR m_monitor = nullptr;
    IDirectDraw7* m_dd = nullptr;
    IDirectDrawSurface7* m_primary = nullptr;
    IDirectDrawSurface7* m_back = nullptr;
    IDirectDrawSurface7* m_picture = nullptr;
    picture_mode m_mode = mode_none;
    SIZE m_back_size{0, 0};
    RECT m_dest{0, 0, 0, 0};
    SwsContext* m_sws = nullptr;  // the colour conversion, kept while the sizes stay
    HBITMAP m_gdi_back = nullptr; // the back picture of the GDI path
    BYTE* m_gdi_bits = nullptr;
    HFONT m_font = nullptr;
    std::array<overlay_tile, 16> m_tiles;
    int m_split = 1;
    DWORD m_video_flag = 0;
    bool m_pos_display = false;
    CPosLogMgr* m_pos = nullptr;
    pos_list m_pos_lines;
    zuXTime m_clock{0, -1, -1}; // the run-time's local time until a file gives its zone
    int m_setups = 0;
    // The on-screen date, time and size as last formatted, and what they were formatted from.
    std::array<int, 9> m_osd_of{};
    std::u16string m_osd_date;
    std::u16string m_osd_time;
    std::u16string m_osd_size;
    int m_osd_size_from_right = 0;
};
