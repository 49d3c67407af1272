// Overlay surfaces of the software DirectDraw: the capabilities a device reports, what UpdateOverlay
// accepts under stretch limits and alignment, the overlay composed over a window where its primary
// holds the destination key, hiding, and colour-keyed BltFast; a drawing thread's request to show every
// window again while one of them goes away.
#include "ddraw_test_util.h"

#include "test_support/wait.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <thread>
#include <vector>

using namespace ddraw_test;

namespace {

constexpr DWORD yv12 = MAKEFOURCC('Y', 'V', '1', '2');
constexpr DWORD key_value = 0x0A0001; // COLORREF 0x1000A on a 32-bit surface

class Overlay : public ::testing::Test {
protected:
    void SetUp() override {
        ui::set_monitors({{RECT{0, 0, 800, 600}, RECT{0, 0, 800, 600}}});
        media::testing::reset_overlay_caps();
        dd_ = make_device();
        ASSERT_TRUE(dd_);
    }
    void TearDown() override {
        overlay_.reset();
        primary_.reset();
        clipper_.reset();
        if (hwnd_)
            DestroyWindow(hwnd_);
        media::testing::reset_overlay_caps();
        ui::set_monitors({});
    }

    ref<IDirectDrawSurface7> make_overlay(int w, int h) {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.ddsCaps.dwCaps = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
        d.dwWidth = static_cast<DWORD>(w);
        d.dwHeight = static_cast<DWORD>(h);
        d.ddpfPixelFormat = fourcc(yv12);
        IDirectDrawSurface7* s = nullptr;
        last_ = dd_->CreateSurface(&d, &s, nullptr);
        return ref<IDirectDrawSurface7>(s);
    }

    // A window at (x, y) with the primary shown through it and an overlay of w x h.
    void open(int x, int y, int w, int h) {
        hwnd_ = make_window(x, y, w, h);
        ASSERT_TRUE(hwnd_);
        primary_ = make_primary(dd_.get());
        ASSERT_TRUE(primary_);
        IDirectDrawClipper* c = nullptr;
        ASSERT_EQ(dd_->CreateClipper(0, &c, nullptr), DD_OK);
        clipper_.reset(c);
        clipper_->SetHWnd(0, hwnd_);
        primary_->SetClipper(clipper_.get());
        overlay_ = make_overlay(w, h);
        ASSERT_TRUE(overlay_);
    }

    // Fills the window's primary area: the key on the left half, grey on the right.
    void paint_primary(int w, int h) {
        auto comp = make_surface(dd_.get(), w, h, nullptr);
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = 0x808080;
        comp->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
        fx.dwFillColor = key_value;
        RECT left{0, 0, w / 2, h};
        comp->Blt(&left, nullptr, nullptr, DDBLT_COLORFILL, &fx);
        RECT dest = client_on_monitor(RECT{0, 0, w, h});
        ASSERT_EQ(primary_->Blt(&dest, comp.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    }

    RECT client_on_monitor(RECT r) {
        POINT o{0, 0};
        ClientToScreen(hwnd_, &o);
        return RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
    }

    HRESULT show(RECT src, RECT dest, bool keyed = true) {
        DDOVERLAYFX fx{};
        fx.dwSize = sizeof fx;
        fx.dckDestColorkey = DDCOLORKEY{key_value, key_value};
        const DWORD flags = DDOVER_SHOW | DDOVER_DDFX | (keyed ? DDOVER_KEYDESTOVERRIDE : 0);
        return overlay_->UpdateOverlay(&src, primary_.get(), &dest, flags, &fx);
    }

    DWORD shown(int x, int y) {
        std::vector<DWORD> rows;
        int w = 0;
        int h = 0;
        if (!media::presented_pixels(hwnd_, rows, w, h) || x >= w || y >= h)
            return 0xDEADBEEF;
        return rows[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
    }

    DDCAPS caps() {
        DDCAPS c{};
        c.dwSize = sizeof c;
        dd_->GetCaps(&c, nullptr);
        return c;
    }

    ref<IDirectDraw7> dd_;
    ref<IDirectDrawSurface7> primary_;
    ref<IDirectDrawClipper> clipper_;
    ref<IDirectDrawSurface7> overlay_;
    HWND hwnd_ = nullptr;
    HRESULT last_ = DD_OK;
};

} // namespace

TEST_F(Overlay, TheDeviceReportsItsOverlayOrNone) {
    DDCAPS c = caps();
    EXPECT_TRUE(c.dwCaps & DDCAPS_OVERLAY);
    EXPECT_TRUE(c.dwCaps & DDCAPS_OVERLAYSTRETCH);
    EXPECT_TRUE(c.dwCKeyCaps & DDCKEYCAPS_DESTOVERLAY);
    EXPECT_EQ(c.dwMaxVisibleOverlays, 1u);
    EXPECT_EQ(c.dwCurrVisibleOverlays, 0u);
    EXPECT_FALSE(c.dwCaps & (DDCAPS_ALIGNBOUNDARYSRC | DDCAPS_ALIGNSIZEDEST));

    media::testing::overlay_caps limited;
    limited.stretch = false;
    limited.dest_colour_key = false;
    limited.align_size_dest = 8;
    media::testing::set_overlay_caps(limited);
    c = caps();
    EXPECT_TRUE(c.dwCaps & DDCAPS_OVERLAY);
    EXPECT_FALSE(c.dwCaps & DDCAPS_OVERLAYSTRETCH);
    EXPECT_FALSE(c.dwCKeyCaps & DDCKEYCAPS_DESTOVERLAY);
    EXPECT_TRUE(c.dwCaps & DDCAPS_ALIGNSIZEDEST);
    EXPECT_EQ(c.dwAlignSizeDest, 8u);

    media::testing::overlay_caps none;
    none.overlay = false;
    media::testing::set_overlay_caps(none);
    c = caps();
    EXPECT_FALSE(c.dwCaps & DDCAPS_OVERLAY);
    EXPECT_EQ(c.dwMaxVisibleOverlays, 0u);
    EXPECT_FALSE(make_overlay(64, 64));
    EXPECT_EQ(last_, DDERR_NOOVERLAYHW);
}

TEST_F(Overlay, UpdateOverlayKeepsToTheCapabilities) {
    open(100, 100, 200, 100);
    struct update_case {
        const char* name;
        media::testing::overlay_caps caps;
        RECT src;
        RECT dest; // client coordinates of the window
        HRESULT want;
    };
    auto with = [](auto change) {
        media::testing::overlay_caps c;
        change(c);
        return c;
    };
    const RECT whole{0, 0, 200, 100};
    const update_case cases[] = {
        {"same size", {}, whole, whole, DD_OK},
        {"stretched", {}, whole, RECT{0, 0, 300, 150}, DD_OK},
        {"no stretch hardware", with([](auto& c) { c.stretch = false; }), whole, RECT{0, 0, 300, 100},
         DDERR_UNSUPPORTED},
        {"below the minimum", with([](auto& c) { c.min_stretch = 1500; }), whole, RECT{0, 0, 290, 100},
         DDERR_INVALIDPARAMS},
        {"at the minimum", with([](auto& c) { c.min_stretch = 1500; }), whole, RECT{0, 0, 300, 100}, DD_OK},
        {"above the maximum", with([](auto& c) { c.max_stretch = 1200; }), whole, RECT{0, 0, 250, 100},
         DDERR_INVALIDPARAMS},
        {"source boundary", with([](auto& c) { c.align_boundary_src = 4; }), RECT{2, 0, 198, 100},
         RECT{0, 0, 196, 100}, DDERR_XALIGN},
        {"source boundary kept", with([](auto& c) { c.align_boundary_src = 4; }), RECT{4, 0, 198, 100},
         RECT{0, 0, 194, 100}, DD_OK},
        {"source width", with([](auto& c) { c.align_size_src = 8; }), RECT{0, 0, 198, 100},
         RECT{0, 0, 198, 100}, DDERR_XALIGN},
        {"destination boundary", with([](auto& c) { c.align_boundary_dest = 16; }), whole,
         RECT{4, 0, 204, 100}, DDERR_XALIGN},
        {"destination width", with([](auto& c) { c.align_size_dest = 16; }), whole, RECT{0, 0, 200, 100},
         DDERR_XALIGN},
        {"destination width kept", with([](auto& c) { c.align_size_dest = 16; }), whole, RECT{0, 0, 208, 100},
         DD_OK},
        {"source beyond the surface", {}, RECT{0, 0, 201, 100}, whole, DDERR_INVALIDRECT},
        {"destination beyond the monitor", {}, whole, RECT{0, 0, 200, 600}, DDERR_INVALIDRECT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        media::testing::set_overlay_caps(c.caps);
        EXPECT_EQ(show(c.src, client_on_monitor(c.dest)), c.want);
        const auto now = media::testing::shown_overlays();
        EXPECT_EQ(now.size(), c.want == DD_OK ? 1u : 0u);
        if (c.want == DD_OK) {
            ASSERT_EQ(now.size(), 1u);
            EXPECT_EQ(now[0].dest.left, client_on_monitor(c.dest).left);
            EXPECT_EQ(now[0].source.right, c.src.right);
        }
        EXPECT_EQ(overlay_->UpdateOverlay(nullptr, primary_.get(), nullptr, DDOVER_HIDE, nullptr), DD_OK);
        EXPECT_TRUE(media::testing::shown_overlays().empty());
    }
    // Only a primary surface takes an overlay, and only an overlay surface is placed.
    auto plain = make_surface(dd_.get(), 200, 100, nullptr);
    RECT d = client_on_monitor(whole);
    EXPECT_EQ(overlay_->UpdateOverlay(nullptr, plain.get(), &d, DDOVER_SHOW, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(plain->UpdateOverlay(nullptr, primary_.get(), &d, DDOVER_SHOW, nullptr),
              DDERR_NOTAOVERLAYSURFACE);
}

TEST_F(Overlay, OnlyAsManyOverlaysShowAsTheDeviceAllows) {
    open(0, 0, 100, 100);
    auto second = make_overlay(100, 100);
    ASSERT_TRUE(second);
    const RECT whole{0, 0, 100, 100};
    ASSERT_EQ(show(whole, client_on_monitor(whole)), DD_OK);
    EXPECT_EQ(caps().dwCurrVisibleOverlays, 1u);
    RECT d = client_on_monitor(whole);
    EXPECT_EQ(second->UpdateOverlay(nullptr, primary_.get(), &d, DDOVER_SHOW, nullptr), DDERR_OUTOFCAPS);
    // Moving the shown one is fine; releasing it frees the hardware.
    EXPECT_EQ(show(RECT{0, 0, 50, 50}, client_on_monitor(whole)), DD_OK);
    overlay_.reset();
    EXPECT_EQ(caps().dwCurrVisibleOverlays, 0u);
    EXPECT_EQ(second->UpdateOverlay(nullptr, primary_.get(), &d, DDOVER_SHOW, nullptr), DD_OK);
}

// The window shows the overlay where its primary holds the key, the primary elsewhere.
TEST_F(Overlay, TheOverlayShowsThroughTheKeyUntilHidden) {
    open(50, 40, 200, 100);
    paint_primary(200, 100);
    fill_yv12(overlay_.get(), 81, 90, 240); // red
    const RECT whole{0, 0, 200, 100};
    ASSERT_EQ(show(whole, client_on_monitor(whole)), DD_OK);
    EXPECT_TRUE(near(shown(20, 50), 0xFF0000, 40)) << std::hex << shown(20, 50);
    EXPECT_EQ(shown(150, 50), 0x808080u);
    // A picture blitted into the shown overlay appears at once.
    auto blue = make_surface(dd_.get(), 16, 16, nullptr);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x0000FF;
    blue->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
    RECT part{0, 0, 40, 40};
    ASSERT_EQ(overlay_->Blt(&part, blue.get(), nullptr, DDBLT_DONOTWAIT, nullptr), DD_OK);
    EXPECT_TRUE(near(shown(20, 20), 0x0000FF, 40)) << std::hex << shown(20, 20);
    // Stretched over part of the window: keyed pixels beyond the overlay keep the key colour.
    ASSERT_EQ(show(RECT{0, 0, 100, 50}, client_on_monitor(RECT{0, 0, 50, 100})), DD_OK);
    EXPECT_TRUE(near(shown(10, 10), 0x0000FF, 40)) << std::hex << shown(10, 10);
    EXPECT_EQ(shown(70, 50), key_value);
    ASSERT_EQ(overlay_->UpdateOverlay(nullptr, primary_.get(), nullptr, DDOVER_HIDE, nullptr), DD_OK);
    EXPECT_EQ(shown(20, 50), key_value);
    // Without keying in hardware, the overlay covers its whole rectangle.
    media::testing::overlay_caps no_key;
    no_key.dest_colour_key = false;
    media::testing::set_overlay_caps(no_key);
    ASSERT_EQ(show(whole, client_on_monitor(whole)), DD_OK);
    EXPECT_FALSE(media::testing::shown_overlays()[0].keyed);
    EXPECT_NE(shown(150, 50), 0x808080u);
    // A lost overlay is not shown and refuses to move until restored.
    media::testing::lose_all_surfaces();
    EXPECT_EQ(show(whole, client_on_monitor(whole)), DDERR_SURFACELOST);
    EXPECT_EQ(shown(150, 50), 0x808080u);
    EXPECT_EQ(overlay_->Restore(), DD_OK);
    EXPECT_EQ(show(whole, client_on_monitor(whole)), DD_OK);
}

TEST_F(Overlay, BltFastLeavesOutTheSourceKey) {
    auto text = make_surface(dd_.get(), 8, 8, nullptr);
    auto comp = make_surface(dd_.get(), 8, 8, nullptr);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x112233;
    comp->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
    fx.dwFillColor = 0; // black, the key
    text->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
    fx.dwFillColor = 0xFFFFFF;
    RECT mark{2, 2, 4, 4};
    text->Blt(&mark, nullptr, nullptr, DDBLT_COLORFILL, &fx);
    EXPECT_EQ(comp->BltFast(0, 0, text.get(), nullptr, DDBLTFAST_SRCCOLORKEY), DDERR_INVALIDPARAMS);
    DDCOLORKEY black{0, 0};
    ASSERT_EQ(text->SetColorKey(DDCKEY_SRCBLT, &black), DD_OK);
    ASSERT_EQ(comp->BltFast(0, 0, text.get(), nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(pixel(comp.get(), 3, 3), 0xFFFFFFu);
    EXPECT_EQ(pixel(comp.get(), 0, 0), 0x112233u);
    // Without the key everything is copied; nothing lands outside the surface.
    RECT from{0, 0, 4, 4};
    ASSERT_EQ(comp->BltFast(4, 4, text.get(), &from, DDBLTFAST_NOCOLORKEY), DD_OK);
    EXPECT_EQ(pixel(comp.get(), 4, 4), 0u);
    EXPECT_EQ(pixel(comp.get(), 7, 7), 0xFFFFFFu);
    EXPECT_EQ(comp->BltFast(5, 5, text.get(), &from, DDBLTFAST_NOCOLORKEY), DDERR_INVALIDRECT);
}

namespace {

// Counts the paints a widget gets.
class paint_counter final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint;
        return false;
    }
    int paints = 0;
};

} // namespace

// An overlay moved by a drawing thread shows every window again. When it moves just as one of the
// windows goes away (gone from the windows, its view and screen not yet), the window that stays still
// repaints at the next request. The moment is held by the first to hear of the view's end.
TEST_F(Overlay, AWindowGoingAwayAsAllWindowsRepaintLeavesTheOtherRepainting) {
    open(0, 0, 160, 120);
    const auto move_overlay = [&] {
        std::thread drawer([&] {
            show(RECT{0, 0, 160, 120}, client_on_monitor(RECT{0, 0, 160, 120}), false);
        });
        drawer.join();
    };
    // A window's screen, made on the window's thread as its first drawing makes it.
    const auto make_screen = [](HWND h) {
        HDC dc = media::window_screen_dc(h);
        ASSERT_NE(dc, nullptr);
        media::release_window_screen_dc(h, dc);
    };
    // Which of the two goes matters to a request that wakes the windows' thread through one of them.
    for (const bool later_goes : {true, false}) {
        SCOPED_TRACE(later_goes ? "the later of the two goes" : "the earlier of the two goes");
        HWND a = make_window(200, 0, 160, 120);
        HWND b = make_window(400, 0, 160, 120);
        ASSERT_TRUE(a && b);
        const HWND going = later_goes ? std::max(a, b) : std::min(a, b);
        const HWND staying = going == a ? b : a;
        // Told first of the view's end, before the window's screen made below is.
        QObject::connect(ui::view_of(going), &QObject::destroyed, move_overlay);
        ASSERT_NO_FATAL_FAILURE(make_screen(a));
        ASSERT_NO_FATAL_FAILURE(make_screen(b));
        QWidget* layer = ui::view_of(staying)->findChild<QWidget*>();
        ASSERT_NE(layer, nullptr);
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents(); // the paints the screens' making asked for
        paint_counter counter;
        layer->installEventFilter(&counter);
        DestroyWindow(going);
        counter.paints = 0;
        move_overlay();
        EXPECT_TRUE(test_support::wait_until([&] { return counter.paints > 0; }, std::chrono::seconds(10),
                                             [] { QApplication::processEvents(); }))
            << "the window that stays does not repaint";
        layer->removeEventFilter(&counter);
        DestroyWindow(staying);
    }
}
