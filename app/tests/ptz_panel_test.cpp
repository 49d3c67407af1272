/*
 * Drives a real PTZ panel window with mouse presses and window messages, and checks the
 * ptz_control calls that a scripted viewer host records. The fixture sets the company code before
 * the panel exists, loads the built skin into it and then clears the recorded calls, so a test
 * sees what it causes itself. Each test runs for four company codes, because lists, visible
 * buttons and command sequences differ between them. Recorded calls are compared whole and in
 * order, so an extra or early command also fails.
 */
#include "ptz_panel.h"
#include "timeline_fixtures.h"
#include "viewer_fixture.h"

#include "ui/commctrl.h"
#include "ui/desktop.h"
#include "ui/testing/driver.h"

#include <QTest>

#include <gtest/gtest.h>
#include "test_support/build_paths.h"

using namespace timeline_test;
using namespace app;
using ui::testing::driver;

namespace {

using calls = std::vector<std::string>;

// The PTZ panel, keeping the drags it asks of itself.
class watched_ptz : public ptz_panel {
public:
    int caption_drags = 0;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        // In Win32 this message with HTCAPTION starts a window move, so counting it shows that the
        // panel asked to be dragged. It still goes on to the base class.
        if (msg == WM_NCLBUTTONDOWN && wp == HTCAPTION)
            ++caption_drags;
        return ptz_panel::WindowProc(msg, wp, lp);
    }
};

class ptz_panel_test : public ::testing::TestWithParam<WORD> {
protected:
    // The steps build on each other: a connected script and a parent window, then the panel with
    // its links set before Create, then the skin. A failed ASSERT leaves early and skips the test
    // body, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(host.started()) << host.failure;
        script.connected = true;
        ASSERT_TRUE(control.create(400, 400));
        panel = std::make_unique<watched_ptz>(); // the company decides its buttons
        panel->set_links(nullptr, &host.viewer);
        ASSERT_TRUE(panel->Create(IDD_PTZ_PANEL, &control));
        const std::string path_text = std::string(DURVEL_BIN_DIR) + "/durv.skn";
        const char* path = path_text.c_str();
        const long long size = skin_file::file_size(path);
        // Stops a size of zero or below before the cast to an unsigned type could turn it into a
        // huge one.
        ASSERT_GT(size, 0);
        skin = std::make_unique<skin_block>(static_cast<std::size_t>(size));
        skin_file reader;
        ASSERT_EQ(reader.read_into(path, *skin), 1);
        panel->set_skin(skin.get());
        panel->ShowWindow(SW_SHOW);
        test_support::pump_messages();
        script.calls.clear();
    }
    // SetUp may have stopped before the panel or its window existed, hence both checks.
    void TearDown() override {
        if (panel && panel->m_hWnd)
            panel->DestroyWindow();
    }
    HWND item(int id) const { return ::GetDlgItem(panel->m_hWnd, id); }
    // A person's press and release on a button, a few pixels into it.
    void press(int id) {
        QTest::mousePress(ui::view_of(item(id)), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    }
    void release(int id) {
        QTest::mouseRelease(ui::view_of(item(id)), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    }
    // The pump handles messages that the click has posted. press and release do not pump, so tests
    // that use them alone see what happens at once.
    void click(int id) {
        press(id);
        release(id);
        test_support::pump_messages();
    }
    calls ptz() const { return script.only({"ptz_control"}); }

    // Declared first, so it is built before the other members and destroyed after them.
    company_scope company{GetParam()};
    viewer_test::script script;
    viewer_test::viewer_host host{script};
    recording_parent control;
    // Declared before the panel, which gets a bare pointer to this block, so the block is
    // destroyed after it.
    std::unique_ptr<skin_block> skin;
    std::unique_ptr<watched_ptz> panel;
};

TEST_P(ptz_panel_test, HeldButtonsMoveAtTheSpeedAndStopOnRelease) {
    struct hold {
        int id;
        std::string command;
    };
    // The second number is the speed, 4 after a skin load. Plus and minus send 8 and 7 here, and 6
    // and 5 once zoom is chosen.
    const hold holds[] = {
        {IDC_PTZ_UP, "ptz_control 3 4 0"},        {IDC_PTZ_DOWN, "ptz_control 4 4 0"},
        {IDC_PTZ_LEFT, "ptz_control 1 4 0"},      {IDC_PTZ_RIGHT, "ptz_control 2 4 0"},
        {IDC_PTZ_LEFT_UP, "ptz_control 20 4 0"},  {IDC_PTZ_LEFT_DOWN, "ptz_control 21 4 0"},
        {IDC_PTZ_RIGHT_UP, "ptz_control 22 4 0"}, {IDC_PTZ_RIGHT_DOWN, "ptz_control 23 4 0"},
        {IDC_PTZ_PLUS, "ptz_control 8 4 0"},      {IDC_PTZ_MINUS, "ptz_control 7 4 0"}};
    for (const hold& h : holds) {
        SCOPED_TRACE(h.id);
        script.calls.clear();
        press(h.id);
        EXPECT_EQ(ptz(), calls{h.command});
        release(h.id);
        EXPECT_EQ(ptz(), (calls{h.command, "ptz_control 0 0 0"}));
    }
    // Zoom chosen: + and - zoom.
    click(IDC_PTZ_ZOOM);
    EXPECT_EQ(panel->button(IDC_PTZ_ZOOM)->get_checked(), 1);
    EXPECT_EQ(panel->button(IDC_PTZ_FOCUS)->get_checked(), 0);
    script.calls.clear();
    click(IDC_PTZ_PLUS);
    click(IDC_PTZ_MINUS);
    EXPECT_EQ(ptz(),
              (calls{"ptz_control 6 4 0", "ptz_control 0 0 0", "ptz_control 5 4 0", "ptz_control 0 0 0"}));

    // A new speed from the trackbar, whatever the scroll code.
    HWND bar = item(IDC_PTZ_SPEED);
    // The bar is set to 7 directly and the high word of the message is zero, so the speed has to
    // come from asking the bar.
    for (WORD code : {TB_PAGEUP, TB_PAGEDOWN, TB_THUMBTRACK}) {
        ::SendMessage(bar, TBM_SETPOS, TRUE, 7);
        panel->SendMessage(WM_HSCROLL, code, reinterpret_cast<LPARAM>(bar));
        EXPECT_EQ(panel->speed(), 7) << code;
    }
    script.calls.clear();
    click(IDC_PTZ_UP);
    EXPECT_EQ(ptz(), (calls{"ptz_control 3 7 0", "ptz_control 0 0 0"}));

    // Without a connection nothing is held.
    script.connected = false;
    script.calls.clear();
    click(IDC_PTZ_UP);
    EXPECT_TRUE(ptz().empty());
}

TEST_P(ptz_panel_test, SwingAndPresetsFollowTheCompany) {
    const WORD company_code = GetParam();
    // In Win32 CB_SETCURSEL sends the parent no selection notice, so the panel has to read the
    // lists when a button is clicked.
    auto pick = [&](int id, int index) {
        ::SendMessage(item(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    };
    // Index 3 gives the 3 in "ptz_control 10 3 0". The index is sent and not the item's text: for
    // companies 30 and 46 the list starts at 1.
    pick(IDC_PTZ_PRESET, 3);
    if (company_code != 65) {
        pick(IDC_PTZ_SWING_FROM, 2);
        if (company_code != 46)
            pick(IDC_PTZ_SWING_TO, 1);
    }
    script.calls.clear();
    click(IDC_PTZ_SWING);
    click(IDC_PTZ_SWING);
    click(IDC_PTZ_PRESET_RUN);
    click(IDC_PTZ_PRESET_SET);
    click(IDC_PTZ_SWING);
    click(IDC_PTZ_PRESET_RUN);

    calls expected;
    switch (company_code) {
        case 65: // no swing button; the pen and sequence buttons instead
            expected = {"ptz_control 10 3 0", "ptz_control 9 3 0", "ptz_control 10 3 0"};
            break;
        case 46: // one swing parameter, always 0 in the second place; the click ends the swing it started
            expected = {"ptz_control 11 2 0", "ptz_control 11 2 0", "ptz_control 11 2 0",
                        "ptz_control 11 2 0", "ptz_control 10 3 0", "ptz_control 9 3 0",
                        "ptz_control 11 2 0", "ptz_control 11 2 0", "ptz_control 10 3 0"};
            break;
        default:
            // Click by click: the first swing sends 11 twice, the second 12 twice, run sends 10
            // and set sends 9. The third swing is still going when run is clicked again, so 12 0 0
            // comes before the last 10.
            expected = {"ptz_control 11 2 1", "ptz_control 11 2 1", "ptz_control 12 0 0",
                        "ptz_control 12 0 0", "ptz_control 10 3 0", "ptz_control 9 3 0",
                        "ptz_control 11 2 1", "ptz_control 11 2 1", "ptz_control 12 0 0",
                        "ptz_control 10 3 0"};
            break;
    }
    EXPECT_EQ(ptz(), expected);

    if (company_code == 65) {
        script.calls.clear();
        click(IDC_PTZ_AUTO_PEN);
        click(IDC_PTZ_SEQUENCE);
        EXPECT_EQ(ptz(), (calls{"ptz_control 18 4 0", "ptz_control 0 0 0", "ptz_control 18 3 0",
                                "ptz_control 19 4 0", "ptz_control 0 0 0", "ptz_control 19 3 0"}));
    }

    // Hide stops a running swing, connected or not.
    if (company_code != 65 && company_code != 46) {
        // The last preset run ended the swing, so this click starts a new one. Its own calls are
        // cleared before Hide.
        click(IDC_PTZ_SWING);
        script.connected = false;
        script.calls.clear();
        click(IDC_PTZ_HIDE);
        EXPECT_EQ(ptz(), calls{"ptz_control 12 0 0"});
        EXPECT_FALSE(::IsWindowVisible(panel->m_hWnd));
    }
}

TEST_P(ptz_panel_test, ListsFigureAndDragging) {
    const WORD company_code = GetParam();
    auto count = [&](int id) { return static_cast<int>(::SendMessage(item(id), CB_GETCOUNT, 0, 0)); };
    auto text = [&](int id, int index) {
        // CB_GETLBTEXT is not told the buffer size, so 16 units must hold the item and its closing
        // zero.
        char16_t buffer[16] = {};
        ::SendMessage(item(id), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
        return std::u16string(buffer);
    };
    struct list_case {
        WORD company;
        int from, to, preset;
        const char16_t* first;
    };
    // One row per company code of the suite. A code added there needs a row here, or its lists go
    // unchecked.
    const list_case cases[] = {{0, 256, 256, 256, u"0"},
                               {30, 128, 128, 128, u"1"},
                               {46, 4, 0, 240, u"1"},
                               {65, 256, 256, 256, u"0"}};
    for (const list_case& c : cases) {
        if (c.company != company_code)
            continue;
        EXPECT_EQ(count(IDC_PTZ_SWING_FROM), c.from);
        EXPECT_EQ(count(IDC_PTZ_SWING_TO), c.to);
        EXPECT_EQ(count(IDC_PTZ_PRESET), c.preset);
        EXPECT_EQ(text(IDC_PTZ_PRESET, 0), c.first);
        EXPECT_EQ(::SendMessage(item(IDC_PTZ_PRESET), CB_GETCURSEL, 0, 0), 0);
    }
    EXPECT_EQ(::IsWindowEnabled(item(IDC_PTZ_SWING_TO)) != FALSE, company_code != 46);
    EXPECT_EQ(::IsWindowVisible(item(IDC_PTZ_SWING)) != FALSE, company_code != 65);
    EXPECT_EQ(::IsWindowVisible(item(IDC_PTZ_AUTO_PEN)) != FALSE, company_code == 65);

    // The figure shows the speed plus one: 5 after a skin load.
    EXPECT_EQ(panel->speed(), 4);
    EXPECT_EQ(::SendMessage(item(IDC_PTZ_SPEED), TBM_GETPOS, 0, 0), 4);
    EXPECT_EQ(panel->figure_colour(), RGB(255, 200, 40));
    RECT client{};
    ::GetClientRect(panel->m_hWnd, &client);
    EXPECT_EQ(client.right, 118);
    EXPECT_EQ(client.bottom, 339);
    driver::grab(panel->m_hWnd,
                 company_code == 0 ? "ptz_panel" : "ptz_panel_company" + std::to_string(company_code));

    // Pressing the body drags the panel like its caption.
    ::SendMessage(panel->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 5));
    // Lets a posted caption message reach the counter before it is read.
    test_support::pump_messages();
    EXPECT_EQ(panel->caption_drags, company_code == 46 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(companies, ptz_panel_test, ::testing::Values(0, 30, 46, 65));

} // namespace
