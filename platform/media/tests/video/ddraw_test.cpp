// Software DirectDraw as the wall relies on it: devices per monitor, surfaces with their pitch and
// plane layout, colour fill, converting and stretching blits, GetDC, lost surfaces, the primary
// surface shown in its clipper's window, also drawn from another thread; DrawDib; image files by
// extension.
#include "media/ddraw.h"
#include "media/drawdib.h"
#include "media/image_encoder.h"

#include "ui/window.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "ddraw_test_util.h"

namespace {

using namespace ddraw_test;

struct enumerated {
    bool has_guid;
    GUID guid;
    HMONITOR monitor;
};

BOOL collect(GUID* g, LPSTR, LPSTR, LPVOID ctx, HMONITOR m) {
    static_cast<std::vector<enumerated>*>(ctx)->push_back({g != nullptr, g ? *g : GUID{}, m});
    return TRUE;
}

class DirectDraw : public ::testing::Test {
protected:
    void TearDown() override { ui::set_monitors({}); }
};

} // namespace

TEST_F(DirectDraw, DevicesAndMonitors) {
    ui::set_monitors(
        {{RECT{0, 0, 800, 600}, RECT{0, 0, 800, 600}}, {RECT{800, 0, 1824, 768}, RECT{800, 0, 1824, 768}}});
    std::vector<enumerated> devices;
    ASSERT_EQ(DirectDrawEnumerateExA(collect, &devices, DDENUM_ATTACHEDSECONDARYDEVICES), DD_OK);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_FALSE(devices[0].has_guid); // the primary display driver
    EXPECT_EQ(devices[0].monitor, nullptr);
    EXPECT_TRUE(devices[1].has_guid && devices[2].has_guid);
    EXPECT_FALSE(devices[1].guid == devices[2].guid);
    // Each listed device can be created; an unknown GUID cannot.
    EXPECT_NE(make_device(nullptr), nullptr);
    EXPECT_NE(make_device(&devices[2].guid), nullptr);
    GUID unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(make_device(&unknown), nullptr);
    // Without the secondary flag only the primary display is listed.
    devices.clear();
    DirectDrawEnumerateExA(collect, &devices, 0);
    EXPECT_EQ(devices.size(), 1u);

    HWND hwnd = make_window(900, 100, 200, 100);
    HMONITOR m = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    MONITORINFOEXW mi{};
    mi.cbSize = sizeof mi;
    ASSERT_TRUE(GetMonitorInfoW(m, &mi));
    EXPECT_EQ(mi.rcMonitor.left, 800);
    EXPECT_EQ(mi.rcMonitor.right, 1824);
    EXPECT_EQ(std::u16string(mi.szDevice), u"\\\\.\\DISPLAY2");
    EXPECT_EQ(mi.dwFlags, 0u);
    // Far outside every monitor: the nearest, or none when asked.
    MoveWindow(hwnd, 5000, 100, 200, 100, FALSE);
    EXPECT_EQ(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), m);
    EXPECT_EQ(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL), nullptr);
    DestroyWindow(hwnd);
}

TEST_F(DirectDraw, Yv12SurfacesKeepTheirPlanesBehindTheLuminance) {
    auto dd = make_device();
    ASSERT_TRUE(dd);
    DDPIXELFORMAT pf = fourcc(MAKEFOURCC('Y', 'V', '1', '2'));
    auto s = make_surface(dd.get(), 704, 576, &pf);
    ASSERT_TRUE(s);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(d.dwWidth, 704u);
    EXPECT_EQ(d.dwHeight, 576u);
    EXPECT_GE(d.lPitch, 704);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 12u);
    EXPECT_EQ(d.ddpfPixelFormat.dwFourCC, MAKEFOURCC('Y', 'V', '1', '2'));
    // The last byte of the third plane is inside the surface.
    auto* base = static_cast<BYTE*>(d.lpSurface);
    base[static_cast<size_t>(d.lPitch) * 576 * 3 / 2 - 1] = 7;
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
}

// Colour conversion and stretching: pure colours in YV12 come out as their RGB values.
TEST_F(DirectDraw, BltConvertsAndStretchesIntoRgb) {
    auto dd = make_device();
    DDPIXELFORMAT yv12 = fourcc(MAKEFOURCC('Y', 'V', '1', '2'));
    auto pic = make_surface(dd.get(), 64, 48, &yv12);
    auto comp = make_surface(dd.get(), 200, 100, nullptr);
    ASSERT_TRUE(pic && comp);
    struct colour_case {
        const char* name;
        BYTE y, u, v;
        DWORD rgb;
    };
    // BT.601 limited range.
    const colour_case cases[] = {
        {"black", 16, 128, 128, 0x000000},
        {"white", 235, 128, 128, 0xFFFFFF},
        {"red", 81, 90, 240, 0xFF0000},
        {"blue", 41, 240, 110, 0x0000FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill_yv12(pic.get(), c.y, c.u, c.v);
        RECT dst{20, 10, 120, 90}; // stretched 64 x 48 -> 100 x 80
        ASSERT_EQ(comp->Blt(&dst, pic.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
        EXPECT_TRUE(near(pixel(comp.get(), 70, 50), c.rgb)) << std::hex << pixel(comp.get(), 70, 50);
    }
    // Colour fill of a part, then a blit that reaches past the edge is clipped.
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x00FF00;
    RECT part{0, 0, 10, 10};
    ASSERT_EQ(comp->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    EXPECT_EQ(pixel(comp.get(), 5, 5), 0x00FF00u);
    EXPECT_NE(pixel(comp.get(), 15, 5), 0x00FF00u);
    RECT over{150, 50, 250, 150};
    EXPECT_EQ(comp->Blt(&over, pic.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    RECT outside_source{0, 0, 65, 48};
    EXPECT_EQ(comp->Blt(&part, pic.get(), &outside_source, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
}

// A surface pointed at the caller's I420 picture is scaled from it as it lies, follows later
// changes of that memory, and leaves it alone when restored; what it cannot point at is refused.
TEST_F(DirectDraw, SetSurfaceDescPointsAtTheCallersPicture) {
    auto dd = make_device();
    DDPIXELFORMAT yv12 = fourcc(MAKEFOURCC('Y', 'V', '1', '2'));
    auto pic = make_surface(dd.get(), 16, 16, &yv12);
    auto comp = make_surface(dd.get(), 100, 60, nullptr);
    ASSERT_TRUE(pic && comp);
    constexpr int w = 64, h = 48;
    std::vector<BYTE> i420(w * h * 3 / 2);
    auto paint = [&](BYTE y, BYTE u, BYTE v) {
        std::memset(i420.data(), y, w * h);
        std::memset(i420.data() + w * h, u, w * h / 4);
        std::memset(i420.data() + w * h * 5 / 4, v, w * h / 4);
    };
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_LPSURFACE | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    d.dwWidth = w;
    d.dwHeight = h;
    d.lPitch = w;
    d.ddpfPixelFormat = fourcc(MAKEFOURCC('I', '4', '2', '0'));
    d.lpSurface = i420.data();
    ASSERT_EQ(pic->SetSurfaceDesc(&d, 0), DD_OK);
    DDSURFACEDESC2 got{};
    got.dwSize = sizeof got;
    ASSERT_EQ(pic->GetSurfaceDesc(&got), DD_OK);
    EXPECT_EQ(got.dwWidth, DWORD{w});
    EXPECT_EQ(got.dwHeight, DWORD{h});
    EXPECT_EQ(got.lPitch, w);

    paint(81, 90, 240); // red: U before V
    RECT dst{10, 5, 90, 55};
    ASSERT_EQ(comp->Blt(&dst, pic.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_TRUE(near(pixel(comp.get(), 50, 30), 0xFF0000)) << std::hex << pixel(comp.get(), 50, 30);
    paint(41, 240, 110); // blue, in the same memory
    ASSERT_EQ(comp->Blt(&dst, pic.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_TRUE(near(pixel(comp.get(), 50, 30), 0x0000FF)) << std::hex << pixel(comp.get(), 50, 30);

    media::testing::lose_all_surfaces();
    EXPECT_EQ(pic->Restore(), DD_OK);
    EXPECT_EQ(i420[0], 41); // the caller's picture is not cleared

    struct refusal {
        const char* name;
        DWORD flags;
        DWORD call_flags;
        int width;
        HRESULT result;
    };
    const refusal refusals[] = {
        {"no memory flag", DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH, 0, w, DDERR_INVALIDPARAMS},
        {"flags not 0", d.dwFlags, 1, w, DDERR_INVALIDPARAMS},
        {"odd planar width", d.dwFlags, 0, w - 1, DDERR_INVALIDPARAMS},
        {"pitch below the width", d.dwFlags, 0, w + 2, DDERR_INVALIDPARAMS},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        DDSURFACEDESC2 bad = d;
        bad.dwFlags = r.flags;
        bad.dwWidth = static_cast<DWORD>(r.width);
        EXPECT_EQ(pic->SetSurfaceDesc(&bad, r.call_flags), r.result);
    }
    auto primary = make_primary(dd.get());
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->SetSurfaceDesc(&d, 0), DDERR_SURFACEBUSY);
}

TEST_F(DirectDraw, GetDcDrawsOnTheSurfacePixels) {
    auto dd = make_device();
    auto comp = make_surface(dd.get(), 100, 50, nullptr);
    HDC dc = nullptr;
    ASSERT_EQ(comp->GetDC(&dc), DD_OK);
    HDC second = nullptr;
    EXPECT_EQ(comp->GetDC(&second), DDERR_CANTCREATEDC);
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
    RECT r{10, 10, 30, 20};
    FillRect(dc, &r, b);
    DeleteObject(b);
    EXPECT_EQ(comp->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(pixel(comp.get(), 15, 15), 0x0000FFu);
    EXPECT_EQ(pixel(comp.get(), 5, 5), 0u);
    // YUV surfaces have no DC.
    DDPIXELFORMAT yv12 = fourcc(MAKEFOURCC('Y', 'V', '1', '2'));
    auto pic = make_surface(dd.get(), 16, 16, &yv12);
    EXPECT_EQ(pic->GetDC(&dc), DDERR_CANTCREATEDC);
}

TEST_F(DirectDraw, LostSurfacesRefuseUntilRestored) {
    auto dd = make_device();
    auto comp = make_surface(dd.get(), 32, 32, nullptr);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x123456;
    ASSERT_EQ(comp->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    media::testing::lose_all_surfaces();
    EXPECT_EQ(comp->IsLost(), DDERR_SURFACELOST);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(comp->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    HDC dc = nullptr;
    EXPECT_EQ(comp->GetDC(&dc), DDERR_SURFACELOST);
    EXPECT_EQ(comp->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACELOST);
    EXPECT_EQ(comp->Restore(), DD_OK);
    EXPECT_EQ(comp->IsLost(), DD_OK);
    EXPECT_EQ(pixel(comp.get(), 3, 3), 0u); // contents are gone
    // Surfaces made after the loss are fine.
    auto fresh = make_surface(dd.get(), 8, 8, nullptr);
    EXPECT_EQ(fresh->IsLost(), DD_OK);
}

// The primary surface covers the monitor; a blit to it shows inside the clipper's window only.
TEST_F(DirectDraw, ThePrimaryShowsThroughTheClippersWindow) {
    ui::set_monitors({{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 768}}});
    HWND hwnd = make_window(100, 50, 200, 150);
    auto dd = make_device();
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_NORMAL), DD_OK);
    auto primary = make_primary(dd.get());
    ASSERT_TRUE(primary);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(primary->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 1024u);
    EXPECT_EQ(d.dwHeight, 768u);
    IDirectDrawClipper* clip_raw = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clip_raw, nullptr), DD_OK);
    ref<IDirectDrawClipper> clip(clip_raw);
    clip->SetHWnd(0, hwnd);
    primary->SetClipper(clip.get());

    auto comp = make_surface(dd.get(), 200, 150, nullptr);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0xFF8000;
    comp->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
    // The window's client area on the monitor.
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    RECT dest{origin.x + 50, origin.y + 50, origin.x + 250, origin.y + 200};
    ASSERT_EQ(primary->Blt(&dest, comp.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    const shown_rows shown = presented(hwnd);
    ASSERT_FALSE(shown.rows.empty());
    EXPECT_EQ(shown.width, 200);
    EXPECT_EQ(shown.height, 150);
    EXPECT_EQ(shown.at(60, 60) & 0xFFFFFF, 0xFF8000u);
    EXPECT_NE(shown.at(10, 10) & 0xFFFFFF, 0xFF8000u);
    DestroyWindow(hwnd);
}

// A colour fill leaves the unused top byte of 32-bit pixels as the fill value has it (0 here); the
// window still shows those pixels opaque, in its own picture as in the pixels presented to it.
TEST_F(DirectDraw, FilledPixelsShowOpaqueWhateverTheirTopByte) {
    ui::set_monitors({{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 768}}});
    // A window inside another, as the wall sits in the viewer's dialog: a picture of it keeps alpha.
    HWND top = make_window(100, 50, 140, 110);
    test_support::host_options inside;
    inside.style = WS_CHILD | WS_VISIBLE;
    inside.parent = top;
    HWND hwnd = test_support::host_window(10, 10, 120, 90, inside);
    ASSERT_NE(hwnd, nullptr);
    QApplication::processEvents();
    auto dd = make_device();
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_NORMAL), DD_OK);
    auto primary = make_primary(dd.get(), hwnd);
    ASSERT_NE(primary, nullptr);
    auto comp = make_surface(dd.get(), 120, 90, nullptr);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    RECT dest{origin.x, origin.y, origin.x + 120, origin.y + 90};
    QWidget* view = nullptr;
    for (DWORD fill : {0x000000u, 0xFF8000u, 0x00000Au}) {
        SCOPED_TRACE(fill);
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = fill;
        ASSERT_EQ(comp->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
        EXPECT_EQ(pixel(comp.get(), 5, 5), fill) << "the surface holds the fill colour";
        ASSERT_EQ(primary->Blt(&dest, comp.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
        const shown_rows shown = presented(hwnd);
        ASSERT_FALSE(shown.rows.empty());
        EXPECT_EQ(shown.at(60, 45), 0xFF000000u | fill);
        view = ui::view_of(hwnd);
        ASSERT_NE(view, nullptr);
        const QImage shot = view->grab().toImage();
        EXPECT_EQ(shot.pixel(60, 45), 0xFF000000u | fill);
    }
    DestroyWindow(top);
}

// A drawing thread blits to the primary and draws through the GDI path while the window paints:
// every paint shows one whole picture, never the top of one and the bottom of another.
TEST_F(DirectDraw, ADrawingThreadAndTheWindowsPaintsShareTheScreen) {
    ui::set_monitors({{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 768}}});
    constexpr int w = 160;
    constexpr int h = 120;
    HWND hwnd = make_window(100, 50, w, h);
    auto dd = make_device();
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_NORMAL), DD_OK);
    auto primary = make_primary(dd.get(), hwnd);
    ASSERT_NE(primary, nullptr);
    auto picture = make_surface(dd.get(), w, h, nullptr);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    RECT dest{origin.x, origin.y, origin.x + w, origin.y + h};
    // Two pictures, as surface pixels and as GDI colours.
    constexpr DWORD pixels[] = {0x2040FF, 0xFF8000};
    constexpr COLORREF colours[] = {RGB(0x20, 0x40, 0xFF), RGB(0xFF, 0x80, 0x00)};
    auto blit = [&](int k) {
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = pixels[k];
        picture->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
        return primary->Blt(&dest, picture.get(), nullptr, DDBLT_WAIT, nullptr);
    };
    // The first blit, on the window's thread, makes the window's screen.
    ASSERT_EQ(blit(0), DD_OK);
    QWidget* view = ui::view_of(hwnd);
    ASSERT_NE(view, nullptr);

    constexpr int rounds = 300;
    std::atomic<bool> done{false};
    std::thread drawer([&] {
        for (int i = 0; i < rounds; ++i) {
            if (i % 3 != 2) {
                blit(i % 2);
                continue;
            }
            HDC dc = media::window_screen_dc(hwnd);
            RECT all{0, 0, w, h};
            HBRUSH brush = CreateSolidBrush(colours[i % 2]);
            FillRect(dc, &all, brush);
            DeleteObject(brush);
            media::release_window_screen_dc(hwnd, dc);
        }
        done = true;
    });
    int torn = 0;
    while (!done) {
        const QImage shot = view->grab().toImage();
        torn += shot.pixel(0, 0) != shot.pixel(w - 1, h - 1);
        QApplication::processEvents();
    }
    drawer.join();
    EXPECT_EQ(torn, 0) << "one picture per paint";
    const QRgb last = view->grab().toImage().pixel(w / 2, h / 2);
    EXPECT_EQ(last & 0xFFFFFFu, pixels[(rounds - 1) % 2]);
    DestroyWindow(hwnd);
}

TEST(DrawDib, BottomUpDibsStretchUpright) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 40;
    bi.bmiHeader.biHeight = -20;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(target);
    SelectObject(dc, target);
    // A 4 x 2 bottom-up 24-bit DIB: the first row in memory is the bottom one (blue), the top is red.
    BITMAPINFOHEADER src{};
    src.biSize = sizeof src;
    src.biWidth = 4;
    src.biHeight = 2;
    src.biPlanes = 1;
    src.biBitCount = 24;
    BYTE rows[2][12];
    for (int x = 0; x < 4; ++x) {
        rows[0][x * 3 + 0] = 255; // B of the bottom row
        rows[0][x * 3 + 1] = 0;
        rows[0][x * 3 + 2] = 0;
        rows[1][x * 3 + 0] = 0;
        rows[1][x * 3 + 1] = 0;
        rows[1][x * 3 + 2] = 255; // R of the top row
    }
    HDRAWDIB dd = DrawDibOpen();
    ASSERT_TRUE(DrawDibDraw(dd, dc, 0, 0, 40, 20, &src, rows, 0, 0, 4, 2, DDF_BUFFER));
    auto* px = static_cast<DWORD*>(bits);
    EXPECT_EQ(px[2 * 40 + 5] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px[17 * 40 + 5] & 0xFFFFFF, 0x0000FFu);
    // A source window outside the DIB is refused.
    EXPECT_FALSE(DrawDibDraw(dd, dc, 0, 0, 40, 20, &src, rows, 2, 0, 4, 2, 0));
    EXPECT_TRUE(DrawDibClose(dd));
    EXPECT_FALSE(DrawDibClose(dd));
    DeleteDC(dc);
    DeleteObject(target);
}

TEST(ImageEncoder, TheExtensionChoosesTheEncoderInAnyCase) {
    const auto dir = std::filesystem::temp_directory_path() / ("image_encoder_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 3;
    h.biHeight = 2; // bottom-up
    h.biPlanes = 1;
    h.biBitCount = 32;
    const DWORD px[6] = {0x0000FF, 0x0000FF, 0x0000FF, 0xFF0000, 0xFF0000, 0xFF0000};
    struct file_case {
        const char* name;
        bool saved;
    };
    const file_case cases[] = {{"a.bmp", true}, {"a.PNG", true},  {"a.Jpeg", true},
                               {"a.jpg", true}, {"a.xyz", false}, {"noextension", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        EXPECT_EQ(media::save_dib_image(path.u16string(), h, px, sizeof px), c.saved);
        EXPECT_EQ(std::filesystem::exists(path), c.saved);
    }
    QImage png(QString::fromStdString((dir / "a.PNG").string()));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.pixel(0, 0) & 0xFFFFFF, 0xFF0000u); // the top row is the last in memory
    EXPECT_EQ(png.pixel(0, 1) & 0xFFFFFF, 0x0000FFu);
    // A buffer shorter than the header's rows is refused.
    EXPECT_FALSE(media::save_dib_image((dir / "short.bmp").u16string(), h, px, sizeof px - 4));
    std::filesystem::remove_all(dir);
}

// The window's picture a context from window_screen_dc draws on, as the context's own selection shows.
HBITMAP selected_picture(HDC dc) {
    HBITMAP probe = CreateCompatibleBitmap(dc, 1, 1);
    auto picture = static_cast<HBITMAP>(SelectObject(dc, probe));
    SelectObject(dc, picture);
    DeleteObject(probe);
    return picture;
}

// A window resized, or gone, while a context draws on what its screen shows: the picture under the
// context stays valid until the context is released, and is freed then.
TEST_F(DirectDraw, AScreenPictureOutlivesTheWindowsChangeUntilItsContextIsReleased) {
    ui::set_monitors({{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 768}}});
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "resized");
        HWND hwnd = make_window(100, 50, 100, 80);
        HDC dc = media::window_screen_dc(hwnd);
        ASSERT_NE(dc, nullptr);
        const HBITMAP first = selected_picture(dc);
        ASSERT_NE(first, nullptr);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        const RECT all{0, 0, 100, 80};
        if (destroyed) {
            DestroyWindow(hwnd);
            QApplication::processEvents();
        } else {
            MoveWindow(hwnd, 100, 50, 300, 200, TRUE);
            QApplication::processEvents();
            // A nested draw on the same thread meets the new size and makes the screen's new picture.
            HDC inner = media::window_screen_dc(hwnd);
            ASSERT_NE(inner, nullptr);
            EXPECT_NE(selected_picture(inner), first);
            FillRect(inner, &all, blue);
            media::release_window_screen_dc(hwnd, inner);
        }
        // The first context still draws on its own picture.
        EXPECT_NE(FillRect(dc, &all, red), 0);
        media::release_window_screen_dc(hwnd, dc);
        EXPECT_FALSE(DeleteObject(first)) << "the old picture is freed with its context, not left behind";
        if (!destroyed) {
            const shown_rows shown = presented(hwnd);
            ASSERT_FALSE(shown.rows.empty());
            EXPECT_EQ(shown.width, 300);
            EXPECT_EQ(shown.height, 200);
            EXPECT_EQ(shown.at(50, 40), 0xFF0000FFu);
            DestroyWindow(hwnd);
        }
        DeleteObject(red);
        DeleteObject(blue);
    }
}
