// The PTZ dialog driven as a person would: each family's block in, lists picked, OK or Cancel, the
// block out byte for byte; the three list dialogs shown and closed.
#include "setup/zuRSetupPtzDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "ui/testing/driver.h"
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>
#include "test_support/build_paths.h"

using ui::testing::driver;

namespace {

// An ASSERT that fails in SetUp keeps the test body from running, so no dialog is opened when the
// language folder can't be loaded.
struct ptz_fixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(theSetupApp().Open(win::utf8_to_u16(MORVEX_LANG_FOLDER), 0, 2, nullptr));
    }
};

// The cast wraps, so the bytes run 0xA0 to 0xFF, then start again from 0x00 at index 96.
// Neighbouring bytes differ, so a byte that is lost or shifted on its way through the dialog shows
// up in the comparison.
std::vector<BYTE> pattern(std::size_t n) {
    std::vector<BYTE> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<BYTE>(0xA0 + i);
    return v;
}

// Copies four bytes in the machine's own order, with no need for alignment. There is no range
// check: at + 4 must not exceed the size of the block.
void put_int(std::vector<BYTE>& b, std::size_t at, std::int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

// CB_GETCURSEL answers CB_ERR, which is -1, when the list has no selection; the QX case expects
// just that for its PT speed.
int selection(HWND dlg, int id) {
    return static_cast<int>(SendMessage(driver::control(dlg, id), CB_GETCURSEL, 0, 0));
}

struct pick {
    int id;
    int index;
};

// One family's run: set fills the dialog before it opens, shown and channel are what it must
// display, picks are the choices made, and get reads the block back after it closes. expect edits
// a copy of the input block, so it names only the bytes that OK changes.
struct family_case {
    const char* name;
    int model;
    std::vector<BYTE> block;
    std::function<void(zuRSetupPtzDlg&, const BYTE*)> set;
    std::function<void(zuRSetupPtzDlg&, BYTE*)> get;
    std::u16string channel;
    std::vector<pick> shown; // selections on opening
    std::vector<pick> picks;
    std::function<void(std::vector<BYTE>&)> expect; // the block after OK, from the block before
    bool lowerRowsHidden;
};

TEST_F(ptz_fixture, FamilyBlocksRoundTrip) {
    std::vector<BYTE> zel = pattern(12);
    // Bytes 4 to 9 hold list positions, in the order PT speed, zoom, focus, iris, auto focus, auto
    // iris. The other six keep their pattern values and must come back as they went in.
    zel[4] = 2, zel[5] = 3, zel[6] = 4, zel[7] = 5, zel[8] = 1, zel[9] = 0;
    std::vector<BYTE> vkd = pattern(8);
    // This family stores digits as characters: '7' selects position 7 of the PT speed list, '1'
    // and '0' the positions of auto focus and auto iris.
    vkd[4] = '7', vkd[5] = '1', vkd[6] = '0';
    std::vector<BYTE> qx = pattern(448);
    // Offsets 16 and 20 hold auto focus and auto iris as 0 or 1. The speeds at 24, 28 and 32 are
    // multiples of ten, and the list position is value / 10 - 1: 30 opens at position 2, and
    // picking position 9 stores 100.
    put_int(qx, 16, 1), put_int(qx, 20, 0), put_int(qx, 24, 30), put_int(qx, 28, 40), put_int(qx, 32, 50);
    // 35 lies between two list entries, so the PT speed list opens with nothing selected. No pick
    // touches it, and OK must then leave the stored 35 alone instead of writing a default.
    put_int(qx, 40, 35); // no such speed
    const family_case cases[] = {
        {"ZEL",
         0,
         zel,
         [](zuRSetupPtzDlg& d, const BYTE* b) { d.setSettingsZEL(b, 3, u"PELCO-D"); },
         [](zuRSetupPtzDlg& d, BYTE* b) { d.getSettingsZEL(b); },
         u"3",
         {{IDC_PTZ_PT_SPEED, 2},
          {IDC_PTZ_ZOOM_SPEED, 3},
          {IDC_PTZ_FOCUS_SPEED, 4},
          {IDC_PTZ_IRIS_SPEED, 5},
          {IDC_PTZ_AUTO_FOCUS, 1},
          {IDC_PTZ_AUTO_IRIS, 0}},
         {{IDC_PTZ_PT_SPEED, 9}, {IDC_PTZ_IRIS_SPEED, 0}, {IDC_PTZ_AUTO_IRIS, 1}},
         [](std::vector<BYTE>& b) { b[4] = 9, b[7] = 0, b[9] = 1; },
         false},
        {"VKB",
         0,
         zel,
         [](zuRSetupPtzDlg& d, const BYTE* b) { d.setSettingsVKB(b, 12, u"PELCO-P"); },
         [](zuRSetupPtzDlg& d, BYTE* b) { d.getSettingsVKB(b); },
         u"12",
         {{IDC_PTZ_PT_SPEED, 2}, {IDC_PTZ_AUTO_FOCUS, 1}},
         {{IDC_PTZ_ZOOM_SPEED, 6}, {IDC_PTZ_AUTO_FOCUS, 0}},
         [](std::vector<BYTE>& b) { b[5] = 6, b[8] = 0; },
         false},
        {"VKD model",
         25,
         vkd,
         [](zuRSetupPtzDlg& d, const BYTE* b) {
             // The model goes in ahead of the settings. This is the one case that expects the
             // lower rows hidden, so it reads and picks only PT speed and the two auto lists.
             d.setModel(25);
             d.setSettingsVKD(b, 5, u"SAMSUNG");
         },
         [](zuRSetupPtzDlg& d, BYTE* b) { d.getSettingsVKD(b); },
         u"5",
         {{IDC_PTZ_PT_SPEED, 7}, {IDC_PTZ_AUTO_FOCUS, 1}, {IDC_PTZ_AUTO_IRIS, 0}},
         {{IDC_PTZ_PT_SPEED, 1}, {IDC_PTZ_AUTO_IRIS, 1}},
         [](std::vector<BYTE>& b) { b[4] = '1', b[6] = '1'; },
         true},
        {"QX with a stored 35 kept",
         0,
         qx,
         [](zuRSetupPtzDlg& d, const BYTE* b) { d.setSettingsQX(b, u"PELCO-D", 0, 4); },
         [](zuRSetupPtzDlg& d, BYTE* b) { d.getSettingsQX(b, u"PELCO-D"); },
         u"1",
         {{IDC_PTZ_PT_SPEED, -1},
          {IDC_PTZ_ZOOM_SPEED, 2},
          {IDC_PTZ_FOCUS_SPEED, 3},
          {IDC_PTZ_IRIS_SPEED, 4},
          {IDC_PTZ_AUTO_FOCUS, 1}},
         {{IDC_PTZ_ZOOM_SPEED, 9}, {IDC_PTZ_IRIS_SPEED, 0}, {IDC_PTZ_AUTO_IRIS, 1}},
         [](std::vector<BYTE>& b) { put_int(b, 24, 100), put_int(b, 32, 10), put_int(b, 20, 1); },
         false},
    };
    for (const auto& fc : cases) {
        // Each pass builds its own dialog from the same block, so choices accepted in the OK pass
        // can't show up in the Cancel pass.
        for (bool ok : {true, false}) {
            SCOPED_TRACE(std::string(fc.name) + (ok ? " OK" : " Cancel"));
            zuRSetupPtzDlg dlg;
            fc.set(dlg, fc.block.data());
            driver d;
            std::u16string channel;
            std::vector<int> shown;
            bool hidden = false;
            // The handler has to be registered before DoModal, which doesn't return until the
            // dialog is closed. It runs while the dialog is up and leaves its findings in the
            // locals it captures by reference.
            d.on_dialog(IDD_PTZ_PROPERTIES, [&](HWND h) {
                channel = driver::text(driver::control(h, IDC_PTZ_CHANNEL));
                // The selections are read before any pick, since the picks below change some of
                // the same lists.
                for (const auto& s : fc.shown)
                    shown.push_back(selection(h, s.id));
                // True only if both controls are invisible; the zoom list and the iris label stand
                // for the rows that the VKD model does without.
                hidden = !IsWindowVisible(driver::control(h, IDC_PTZ_ZOOM_SPEED)) &&
                         !IsWindowVisible(driver::control(h, IDC_PTZ_IRIS_LABEL));
                for (const auto& p : fc.picks)
                    driver::pick(driver::control(h, p.id), p.index);
                // The picture is taken after the picks and in the OK pass only. The VKD layout has
                // a name of its own because its rows differ.
                if (ok)
                    driver::grab(h, fc.lowerRowsHidden ? "zursetup_ptz_dlg_vkd" : "zursetup_ptz_dlg");
                driver::click(driver::control(h, ok ? IDOK : IDCANCEL));
            });
            // The handler has finished by the time DoModal returns, so channel, shown and hidden
            // are filled for the checks below.
            EXPECT_EQ(dlg.DoModal(), ok ? IDOK : IDCANCEL);
            EXPECT_EQ(channel, fc.channel);
            for (std::size_t i = 0; i < fc.shown.size(); ++i)
                EXPECT_EQ(shown[i], fc.shown[i].index) << "list " << fc.shown[i].id;
            EXPECT_EQ(hidden, fc.lowerRowsHidden);
            // The output starts as zeros and not as a copy of the input, so the pattern bytes can
            // only come from what the dialog kept. For ZEL after OK that is A0 A1 A2 A3 09 03 04
            // 00 01 01 AA AB.
            std::vector<BYTE> out(fc.block.size(), 0);
            fc.get(dlg, out.data());
            std::vector<BYTE> expected = fc.block;
            // After Cancel the expected block stays equal to the input, although the same picks
            // were made.
            if (ok)
                fc.expect(expected);
            EXPECT_EQ(out, expected);
        }
    }
}

TEST_F(ptz_fixture, ListDialogsShowTheirLabelsAndClose) {
    const struct {
        const char* name;
        UINT id;
        // A factory, so that each dialog is created only when its row is reached.
        std::function<CDialog*()> make;
        int caption;
        const char* shot;
    } rows[] = {
        {"tour", IDD_PTZ_TOUR, [] { return new zuRSetupPtzTourDlg(); }, 20492, "zursetup_ptz_tour_dlg"},
        {"preset", IDD_PTZ_PRESET, [] { return new zuRSetupPtzPresetDlg(); }, 20491,
         "zursetup_ptz_preset_dlg"},
        {"pattern", IDD_PTZ_PATTERN, [] { return new zuRSetupPtzPatternDlg(); }, 20490,
         "zursetup_ptz_pattern_dlg"},
    };
    CzuRemoteSetupApp& app = theSetupApp();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The loop owns the dialog and deletes it through CDialog at the end of the row, after the
        // checks.
        std::unique_ptr<CDialog> dlg(r.make());
        driver d;
        std::u16string caption, label, add, close;
        bool still_open = false;
        d.on_dialog(r.id, [&](HWND h) {
            caption = driver::text(h);
            label = driver::text(driver::control(h, 684));
            add = driver::text(driver::control(h, IDC_PTZ_LIST_ADD));
            close = driver::text(driver::control(h, IDOK));
            // Add is pressed first to show that it doesn't end the dialog. still_open has to be
            // read here, inside the handler, as there is no window left to find once DoModal
            // returns.
            driver::click(driver::control(h, IDC_PTZ_LIST_ADD));
            still_open = driver::find_dialog(r.id) == h;
            driver::grab(h, r.shot);
            driver::click(driver::control(h, IDOK));
        });
        EXPECT_EQ(dlg->DoModal(), IDOK);
        // The expected texts come from the loaded language by number. The caption differs for each
        // dialog, while the label, Add and Close texts are the same three for all rows.
        EXPECT_EQ(caption, app.GetText(r.caption).str());
        EXPECT_EQ(label, app.GetText(20423).str());
        EXPECT_EQ(add, app.GetText(10055).str());
        EXPECT_EQ(close, app.GetText(10147).str());
        EXPECT_TRUE(still_open);
    }
}

} // namespace
