/*
 * Builds a valid record and runs the main dialog over it, so that a test can compare the record's
 * bytes before and after. A test takes a record from orb_record, copies its bytes and hands
 * run_main a script; run_main gives the dialog the record's own data, and the driver calls the
 * script once the dialog is up. The free helpers read and work controls through live window
 * handles, so they belong inside a script. The texts come from a numbered table set up before the
 * test body, and T gives the text of an id to compare with.
 */
#pragma once
// What the ORB dialog tests share: the numbered language table, a record whose every field holds a
// value its control can show, the main dialog run as its owner would run it, and a person's steps.

#include "setup/CzuRemoteSetupApp.h"
#include "setup_testing/numbered_texts.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"
#include "ui/commctrl.h"
#include "ui/testing/driver.h"
#include "win/strconv.h"
#include "zel_orb/orb_record.h"
#include "zel_orb/zuRSetupORBMainDlg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "test_support/build_paths.h"

namespace orb_testing {

using ui::testing::driver;
using strings = std::vector<std::string>;
using bytes = std::vector<std::uint8_t>;

// These follow the order of the tabs in the main dialog. The tests index their arrays of pages
// with them, so moving a tab means changing both.
constexpr int TAB_RECORD = 0;
constexpr int TAB_CAMERA = 1;
constexpr int TAB_SOUND = 2;
constexpr int TAB_EVENT = 3;
constexpr int TAB_SYSTEM = 4;

inline std::u16string T(int id) {
    return setup_testing::numbered_texts::of(id);
}

// The protocol table's entries: code and name, then the end.
struct protocol {
    std::int32_t code;
    const char* name;
};

// A record whose every field its page shows holds a value the page can show and saves back as it is:
// NTSC, titles as a save leaves them, three PTZ protocols.
inline setup_testing::record_builder orb_record(bool pal = false) {
    setup_testing::record_builder r(ORB_LAYOUT, ORB_RECORD_SIZE);
    // The size code is also the camera's weight in the frame budget. With the NTSC rates below the
    // load is 1x1 + 2x2 + 4x3 + 1x7 = 24 of 123, which leaves room for a test to pick more.
    const std::uint8_t sizes[4] = {1, 2, 4, 1};
    const std::uint8_t rates[4] = {1, 2, 3, 7};
    for (std::size_t c = 0; c < 4; ++c) {
        const auto u = static_cast<std::uint8_t>(c);
        r.set_u8("record.size", sizes[c], c).set_u8("record.rate", rates[c], c);
        r.set_le32("record.quality", static_cast<std::uint32_t>(c), c);
        r.set_u8("record.timer_on", 1, c).set_u8("record.timer_mode", 1, c);
        // Stop hours are stored one lower than shown: the 19 of the first camera reads 20 in its
        // edit.
        r.set_u8("record.timer_start", u + 1, c).set_u8("record.timer_stop", u + 19, c);
        r.set_u8("event_record.motion_on", u % 2, c).set_u8("event_record.sensitivity", u + 4, c);
        r.set_u8("event_record.region", 1, c);
        r.set_u8("event_record.alarm_on", 1 - u % 2, c).set_u8("event_record.alarm_start", u + 6, c);
        r.set_u8("event_record.alarm_stop", u + 15, c);
        r.set_u8("cameras.covert", 0, c).set_u8("cameras.ptz_address", u + 1, c);
        // The table below has three protocols, so cameras 1 to 3 get 10, 20 and 30 and camera 4
        // goes back to 10.
        r.set_u8("cameras.ptz_protocol", c == 3 ? 10 : static_cast<std::uint8_t>(10 * (c + 1)), c);
        r.set_u8("cameras.brightness", u + 40, c).set_u8("cameras.contrast", u + 50, c);
        r.set_u8("cameras.colour", u + 60, c).set_u8("cameras.tint", u + 70, c);
        r.set_u8("sound.audio_rec", u % 2, c).set_u8("sound.audio_channel", u, c);
        r.set_u8("alarms.status", u % 2, c).set_u8("alarms.camera", 3 - u, c);
        r.set_u8("alarms.type", 1 - u % 2, c).set_u8("alarms.relay_out", u % 2, c);
        r.set_u8("alarms.relay_mode", u % 2, c);
    }
    // Padded with spaces to 12 characters, a form that a save leaves as it is.
    const char* const titles[4] = {"FRONT DOOR  ", "YARD        ", "GARAGE 2    ", "HALL        "};
    for (std::size_t c = 0; c < 4; ++c)
        r.set_text("cameras.title", CString(win::utf8_to_u16(titles[c]).c_str()), c);
    // Seconds, held in two bytes because 300 does not fit in one.
    const std::uint16_t durations[4] = {5, 10, 20, 300};
    for (std::size_t c = 0; c < 4; ++c)
        r.set_le16("alarms.relay_duration", durations[c], c);
    r.set_u8("event_record.pre_motion", 2).set_u8("event_record.post_motion", 30);
    r.set_u8("event_record.pre_alarm", 1).set_u8("event_record.post_alarm", 60);
    r.set_le16("cameras.baud", 9600);
    r.set_u8("sound.live_audio", 0).set_u8("sound.monitor_channel", 1).set_u8("sound.network_audio", 0);
    r.set_u8("alarms.relay_type", 1);
    const std::uint8_t buzzers[5] = {1, 0, 1, 0, 1};
    for (std::size_t i = 0; i < 5; ++i)
        r.set_u8("system.buzzers", buzzers[i], i);
    r.set_u8("system.overwrite", 1).set_u8("system.network_speed", 3);
    r.set_text("system.sw_version", u"ORB 1.2.3").set_text("system.hw_version", u"HW 4");
    r.set_u8("system.video_system", pal ? 1 : 0);
    r.set_le16("system.disks", 2).set_le32("system.disk_size", 500);
    const protocol protocols[] = {{10, "PELCO-D"}, {20, "PELCO-P"}, {30, "FASTRAX"}, {-1, ""}};
    for (std::size_t i = 0; i < std::size(protocols); ++i) {
        r.set_le32("ptz_protocols", static_cast<std::uint32_t>(protocols[i].code), i);
        const std::string name = protocols[i].name;
        bytes text(name.begin(), name.end());
        // The name is stored with its terminator at a fixed distance from the entry's start. The
        // closing entry has code -1, stored as 0xFFFFFFFF, and its empty name becomes a single
        // zero byte.
        text.push_back(0);
        r.set_bytes("ptz_protocols", text, i, ORB_PROTOCOL_NAME_AT);
    }
    return r;
}

// Gives CB_ERR (-1) when nothing is selected. Control ids are unique only within one page: 1222 is
// the network audio list on the sound page and a relay's duration on the event page, so the handle
// must be that of the right page.
inline int selection(HWND page, int id) {
    return static_cast<int>(SendMessage(driver::control(page, id), CB_GETCURSEL, 0, 0));
}
inline int item_count(HWND page, int id) {
    return static_cast<int>(SendMessage(driver::control(page, id), CB_GETCOUNT, 0, 0));
}
inline std::u16string item_text(HWND page, int id, int index) {
    // CB_GETLBTEXT is not told the size of the buffer, so an item may have at most 127 characters
    // and its terminator.
    WCHAR buf[128] = {};
    SendMessage(driver::control(page, id), CB_GETLBTEXT, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(buf));
    return buf;
}
inline std::u16string shown_item(HWND page, int id) {
    const int i = selection(page, id);
    return i < 0 ? std::u16string() : item_text(page, id, i);
}
inline std::u16string text_of(HWND page, int id) {
    return driver::text(driver::control(page, id));
}
inline bool enabled(HWND page, int id) {
    return IsWindowEnabled(driver::control(page, id)) != FALSE;
}
// Types into an edit, then moves the focus on, as a person tabbing out of it.
inline void type_and_leave(HWND page, int id, const std::u16string& text, int next) {
    driver::focus(driver::control(page, id));
    driver::replace_text(driver::control(page, id), text);
    driver::focus(driver::control(page, next));
}
inline void click_tab(HWND dlg, int index) {
    HWND tab = driver::control(dlg, IDC_ORB_TABS);
    RECT r{};
    // A real click on the middle of the tab makes the control notify its parent, which
    // TCM_SETCURSEL would not do, and that notice is what switches the page.
    SendMessage(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    driver::click_at(tab, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

class orb_test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(theSetupApp().Open(win::utf8_to_u16(MORVEX_LANG_FOLDER), 0, 2, nullptr));
        texts.emplace();
    }
    void TearDown() override { theSetupApp().companyCode = 0; }

    // Runs the main dialog over the record as its owner would; the script acts inside it.
    INT_PTR run_main(setup_testing::record_builder& record,
                     std::function<void(zuRSetupORBMainDlg&, HWND)> script) {
        // DoModal returns only when the dialog has ended, so the script has to click OK or Cancel,
        // or otherwise bring about the end. The dialog and its pages are gone once this returns; a
        // script copies what it wants to check into variables of the test.
        zuRSetupORBMainDlg dlg(nullptr);
        dlg.setRecord(record.data());
        d.on_dialog(IDD_ORB_MAIN, [&](HWND h) { script(dlg, h); });
        return dlg.DoModal();
    }
    // The changed fields after a step, each once, in record order.
    static strings changed(const bytes& before, const bytes& after) {
        return setup_testing::changed_fields(before, after, ORB_LAYOUT);
    }
    static std::string told(const bytes& before, const bytes& after) {
        return setup_testing::describe(setup_testing::diff_records(before, after, ORB_LAYOUT));
    }

    driver d;
    std::optional<setup_testing::numbered_texts> texts;
};

} // namespace orb_testing
