// The event pages inside their main dialogs, opened through the show calls with recording pages behind
// the other tabs: every field round-trips per camera group, edits land in their own fields when the
// group changes or OK saves, the masks and '0'/'1' bytes, the frequency lists by company, and what
// models, companies and versions show. Every step compares the whole record.
#include "family_fixture.h"
#include "setup/event_rows.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"
#include "vkb/vkb_record.h"
#include "vkb/zuRSetupVKBEventDlg.h"
#include "vkd/vkd_record.h"
#include "vkd/zuRSetupVKDEventDlg.h"
#include "zel_orb/zel_record.h"
#include "zel_orb/zuRSetupZELEventDlg.h"

#include <algorithm>
#include <span>

using namespace family_testing;

namespace {

using bytes = std::vector<std::uint8_t>;
using strings = std::vector<std::string>;
using E = event_rows;

// Gives CB_ERR (-1) when the list has no entry selected. That is why the tests start their result
// variables at -2: a script that never ran cannot pass for an empty selection.
LRESULT selection(HWND page, int id) {
    return SendMessage(driver::control(page, id), CB_GETCURSEL, 0, 0);
}
// Compares with BST_CHECKED, so any other state of the box, an indeterminate one included, counts
// as unchecked.
bool checked(HWND page, int id) {
    return SendMessage(driver::control(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
// Reads the control's own enabled state, which does not depend on its being visible. A hidden
// control may therefore still report TRUE, and visibility has to be tested on its own.
bool enabled(HWND page, int id) {
    return IsWindowEnabled(driver::control(page, id)) != FALSE;
}

// Fixture for the VKD event page. It owns one record, which show() hands to the real main dialog.
// A test changes controls in its script, and OK, pressed at the end of show(), writes the rest
// into the same record, so a test copies the bytes before calling show() to have something to
// compare with.
class VkdEvent : public family_test {
protected:
    void SetUp() override {
        family_test::SetUp();
        // The order of the names is the order of the tabs: "event" stands at index 3, the index
        // show() clicks. Only that page is created as the real dialog class here.
        const strings names{"record", "camera", "sound", "event", "system", "simple"};
        record_pages<zuRSetupVKDMainDlg>(names, {zuRSetupVKDMainDlg::event},
                                         [](int) { return std::make_unique<zuRSetupVKDEventDlg>(); });
        // Values every list and box shows.
        for (std::size_t i = 0; i < 16; ++i) {
            // Operation runs 0,1,0,1 and type 0,0,1,1, so the four rows of a group hold all four
            // combinations and a page that mixed up the two lists or two rows would show it.
            r.set_le32("alarm_inputs.operation", std::uint32_t(i % 2), i);
            r.set_le32("alarm_inputs.type", std::uint32_t((i / 2) % 2), i);
            // The length of the name shifts the pattern of each field. "alarm_out.by_input" has 18
            // letters, so its '1's fall on entries 0, 3, 6 and so on, while "mail.by_vloss" has 13
            // and gets them on 2, 5, 8. The period of 3 does not divide the group size of 4, so
            // neighbouring groups differ too.
            for (const char* f :
                 {"alarm_out.by_input", "alarm_out.by_vloss", "alarm_out.by_motion", "buzzer.by_input",
                  "buzzer.by_vloss", "buzzer.by_motion", "mail.by_input", "mail.by_vloss", "mail.by_motion"})
                r.set_u8(f, std::uint8_t((i + std::string(f).size()) % 3 == 0 ? '1' : '0'), i);
        }
        // The duration is the index of the list entry, not seconds: choosing entry 2 later stores
        // 2.
        r.set_le32("alarm_out.operation", 1).set_le32("alarm_out.mode", 0).set_le32("alarm_out.duration", 7);
        // 0x10 has only bit 4 set, which belongs to relay 5. The HDD list, showing relay 1, must
        // read 0, and the round trip must still bring bit 4 back.
        r.set_le32("alarm_out.type", 1).set_le32("alarm_out.hdd_relays", 0x10);
        r.set_le32("buzzer.operation", 0).set_le32("buzzer.hdd", 1).set_le32("buzzer.mode", 1);
        // A frequency of 20 has an entry under both ways of storing it: index 20 for company 65,
        // and for the other companies the number 21 at index 11.
        r.set_le32("buzzer.duration", 10).set_le32("mail.notification", 1).set_le32("mail.hdd", 0);
        r.set_le32("mail.booting", 1).set_le32("mail.frequency", 20).set_le32("disk_full", 1);
        r.set_le32("smart_alarm", 1).set_le32("check_interval", 23).set_u8("ptz_presets.operation", 1);
        // The first index is the PTZ channel, the second the input or camera. The video-loss bytes
        // are the opposite of the alarm and motion bytes, so columns that were swapped would
        // change the record.
        for (std::size_t c = 0; c < 16; ++c)
            for (std::size_t j = 0; j < 16; ++j) {
                r.set_u8("ptz_presets.alarm_on", std::uint8_t(j % 2), c, j);
                r.set_u8("ptz_presets.vloss_on", std::uint8_t((j + 1) % 2), c, j);
                r.set_u8("ptz_presets.motion_on", std::uint8_t(j % 2), c, j);
            }
    }
    // Runs the main dialog on the record with the event tab in front, passes the script the
    // handles of the dialog and the page, then presses OK. The handler has to be registered before
    // ShowSetupVKD opens the dialog. The version is fixed at 11, and the result is the one the
    // show call returns.
    int show(int model, const std::function<void(HWND main, HWND page)>& script) {
        d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
            click_tab(h, IDC_VKD_TABS, 3);
            // FromHandlePermanent gives the object the program itself attached to the window and
            // never makes a temporary CWnd, so the cast can reach the real dialog class.
            auto* m = dynamic_cast<zuRSetupVKDMainDlg*>(CWnd::FromHandlePermanent(h));
            script(h, m->page(zuRSetupVKDMainDlg::event).window().m_hWnd);
            // A script may close the dialog itself, and then there is no OK button left to press.
            if (::IsWindow(h))
                driver::click(driver::control(h, IDOK));
        });
        return ShowSetupVKD(r.data(), model, 11, fw.text, PICTURE);
    }
    std::string why(const bytes& a, const bytes& b) const {
        return setup_testing::describe(setup_testing::diff_records(a, b, VKD_LAYOUT));
    }
    // Names the fields that differ from the earlier copy. Sorting makes the result independent of
    // the layout's order, so expected lists must be written in text order, where "[10]" comes
    // before "[2]".
    strings changes(const bytes& a) {
        strings got = setup_testing::changed_fields(a, r.bytes(), VKD_LAYOUT);
        std::sort(got.begin(), got.end());
        return got;
    }

    // The test framework builds a new fixture for each test, so edits do not reach the next test.
    // Within one test, loop passes share this record and must set or restore what they rely on.
    setup_testing::record_builder r{VKD_LAYOUT, VKD_RECORD_SIZE};
    firmware fw{false};
};

TEST_F(VkdEvent, EveryGroupRoundTripsUnchangedAndShowsItsEntries) {
    for (int company : {0, 65}) {
        SCOPED_TRACE(company);
        theSetupApp().companyCode = company;
        // A copy, because the dialog writes into the record itself while the script runs and again
        // at OK.
        const bytes before = r.bytes();
        EXPECT_EQ(show(25,
                       [&](HWND, HWND page) {
                           // Each pair is a group's radio button and its first entry, counted from
                           // 0. The page opens on group 1, so clicking 2, 3, 4 and then 1 leaves
                           // every group once, and each departure writes four entries back. A
                           // wrong write in any group would break the comparison at the end.
                           for (const auto& [radio, first] : {std::pair{255, 4}, std::pair{240, 8},
                                                              std::pair{241, 12}, std::pair{254, 0}}) {
                               driver::click(driver::control(page, radio));
                               for (int k = 0; k < 4; ++k) {
                                   // For radio 255 and k = 1 this is entry 5: operation 5 % 2 = 1,
                                   // type (5 / 2) % 2 = 0, and the caption "6".
                                   const std::size_t i = std::size_t(first + k);
                                   EXPECT_EQ(selection(page, 332 + k), LRESULT(i % 2));
                                   // The type lists are found through a table of IDs, while the
                                   // operation lists and the boxes have consecutive IDs and can be
                                   // reached by adding k.
                                   EXPECT_EQ(selection(page, E::IDC_INPUT_TYPE[k]), LRESULT((i / 2) % 2));
                                   // The stored value is the character '1', so the test compares
                                   // with that and not with nonzero; '0' is nonzero as well.
                                   EXPECT_EQ(checked(page, 292 + k),
                                             r.bytes()[r.offset("alarm_out.by_input", i)] == '1');
                                   // Captions count from 1, entries from 0, hence the + 1. The box
                                   // IDs run in fours: 292 to 295 for inputs, 296 to 299 for video
                                   // loss, 300 to 303 for motion.
                                   EXPECT_EQ(driver::text(driver::control(page, 296 + k)),
                                             win::utf8_to_u16(std::to_string(first + k + 1)));
                               }
                           }
                           EXPECT_EQ(selection(page, 347), 0) << "relay 1's bit of 0x10";
                       }),
                  STP_OK);
        EXPECT_EQ(r.bytes(), before) << why(before, r.bytes());
    }
}

// A group change writes the shown rows into their entries at once; OK writes the page-wide fields.
TEST_F(VkdEvent, EditsReachTheirEntriesWhenTheGroupChanges) {
    const bytes before = r.bytes();
    // Taken while the dialog is still open, so it separates what the group change wrote from what
    // OK writes afterwards.
    bytes afterGroup;
    EXPECT_EQ(show(25,
                   [&](HWND, HWND page) {
                       // Group 2 maps rows 0 to 3 to entries 4 to 7, so the box, list and entry
                       // numbers below differ by that offset.
                       driver::click(driver::control(page, 255));
                       driver::click(driver::control(page, 292)); // input 5 drives the alarm out
                       driver::click(driver::control(page, 321)); // video loss 6 sends e-mail
                       // List 334 is row 2, entry 6, which holds 6 % 2 = 0, so this picks 1.
                       // Choosing the opposite of the stored value makes sure that the field
                       // really changes.
                       driver::pick(driver::control(page, 334), 1 - 6 % 2);
                       // This list belongs to row 3, entry 7, whose type is (7 / 2) % 2 = 1, so
                       // entry 0 is picked.
                       driver::pick(driver::control(page, 1104), 1 - (7 / 2) % 2);
                       // The duration belongs to the whole page and not to a group. It was 7 and
                       // becomes 2.
                       driver::pick(driver::control(page, 331), 2);
                       driver::click(driver::control(page, 254));
                       afterGroup = r.bytes();
                   }),
              STP_OK);
    // Entry 4 starts as '0' because (4 + 18) % 3 is 1, and must become '1'. The mail byte of entry
    // 5 starts as '1' because (5 + 13) % 3 is 0, and must become '0'.
    const std::uint8_t flipped5 = before[r.offset("alarm_out.by_input", 4)] == '1' ? '0' : '1';
    const std::uint8_t flipped6 = before[r.offset("mail.by_vloss", 5)] == '1' ? '0' : '1';
    // These two checks use the copy made before OK, so they fail if the group's boxes are only
    // written when the dialog closes.
    EXPECT_EQ(afterGroup[r.offset("alarm_out.by_input", 4)], flipped5);
    EXPECT_EQ(afterGroup[r.offset("mail.by_vloss", 5)], flipped6);
    // The complete list of changes also proves the reverse: no other entry, and nothing in the
    // rows of group 1 that came back on display, was touched.
    EXPECT_EQ(changes(before), (strings{"alarm_inputs.operation[6]", "alarm_inputs.type[7]",
                                        "alarm_out.by_input[4]", "alarm_out.duration", "mail.by_vloss[5]"}))
        << why(before, r.bytes());
    EXPECT_EQ(setup::record_view(r.data(), r.size()).s32(r.offset("alarm_out.duration")), 2);
}

// The HDD list shows relay 1's bit of the mask and writes only that bit.
TEST_F(VkdEvent, HddMaskShowsAndWritesRelayOnesBit) {
    // 3 sets the bits of relays 1 and 2. The list must show 1, and choosing 0 must leave 2, the
    // bit of relay 2.
    r.set_le32("alarm_out.hdd_relays", 3);
    LRESULT shown = -2;
    show(25, [&](HWND, HWND page) {
        shown = selection(page, 347);
        driver::pick(driver::control(page, 347), 0);
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(setup::record_view(r.data(), r.size()).le32(r.offset("alarm_out.hdd_relays")), 2u);
}

// Company 65 stores the frequency list's index; the others the number shown less one (9..29). A value
// the list lacks shows no selection and stays.
TEST_F(VkdEvent, FrequencyByCompany) {
    // For company 0 the list runs from 10 to 30, so the stored value is the index plus 9: 9 is
    // index 0 and 29 is index 20. The values 8 and 30 lie just outside either end. Company 65
    // counts from 0 to 30, where index, number and stored value are the same.
    const struct {
        int company;
        std::uint32_t stored;
        LRESULT shown;
        int number; // the entry's number, -1 for none
    } rows[] = {{65, 0, 0, 0},   {65, 30, 30, 30},   {0, 9, 0, 10},
                {0, 29, 20, 30}, {0, 8, CB_ERR, -1}, {0, 30, CB_ERR, -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.company << " " << row.stored);
        theSetupApp().companyCode = row.company;
        r.set_le32("mail.frequency", row.stored);
        const bytes before = r.bytes();
        LRESULT shown = -2;
        LRESULT count = 0;
        std::u16string text;
        // The script only reads. OK then runs over a list that may have no selection, and the byte
        // comparison below proves that the stored number is not replaced by CB_ERR or by a
        // default.
        show(25, [&](HWND, HWND page) {
            shown = selection(page, 1299);
            count = SendMessage(driver::control(page, 1299), CB_GETCOUNT, 0, 0);
            text = driver::text(driver::control(page, 1299));
        });
        // Company 65 offers 0 to 30, which makes 31 entries; the others offer 10 to 30, which
        // makes 21.
        EXPECT_EQ(count, row.company == 65 ? 31 : 21);
        EXPECT_EQ(shown, row.shown);
        // Without a selection there is no entry text to compare, so the rows marked -1 skip this
        // check.
        if (row.number >= 0) {
            EXPECT_EQ(text, theSetupApp().FormatText(10199, row.number).str());
        }
        EXPECT_EQ(r.bytes(), before) << why(before, r.bytes());
    }
}

// Bytes other than '0' and '1' show unchecked; a box the operator changes is saved as its digit, one
// left alone keeps its byte.
TEST_F(VkdEvent, OtherBytesThanDigitsShowUncheckedAndStayUntilChanged) {
    // Entry 2 gets a letter and entry 3 the number 1, which is not the character '1'. Entry 0 gets
    // a real '1', so that one box is known to start checked.
    r.set_u8("buzzer.by_motion", 'x', 2)
        .set_u8("buzzer.by_motion", 1, 3)
        .set_u8("alarm_out.by_input", '1', 0);
    // Both start as true, so the checks for false below fail if the script never runs.
    bool shown2 = true, shown3 = true;
    show(25, [&](HWND, HWND page) {
        shown2 = checked(page, 314);
        shown3 = checked(page, 315);
        // The box shows unchecked for 'x', so one click checks it and the byte becomes '1'. Its
        // neighbour, box 315, is not touched and has to keep the number 1 and not turn into '0'.
        driver::click(driver::control(page, 314));
        driver::click(driver::control(page, 292)); // '1' to '0'
    });
    EXPECT_FALSE(shown2);
    EXPECT_FALSE(shown3);
    EXPECT_EQ(r.bytes()[r.offset("buzzer.by_motion", 2)], '1');
    EXPECT_EQ(r.bytes()[r.offset("buzzer.by_motion", 3)], 1);
    EXPECT_EQ(r.bytes()[r.offset("alarm_out.by_input", 0)], '0');
}

// Company 71 enables the alarm-out, buzzer and e-mail controls by their operation lists.
TEST_F(VkdEvent, Company71EnablingRules) {
    theSetupApp().companyCode = 71;
    // The starting values put the three parts in different states: alarm out off, buzzer on, mail
    // off. Each part must follow its own operation list and no other.
    r.set_le32("alarm_out.operation", 0).set_le32("buzzer.operation", 1).set_le32("buzzer.mode", 0);
    r.set_le32("mail.notification", 0);
    show(25, [&](HWND, HWND page) {
        // 292 and 303 are the first and last of the twelve alarm-out boxes, so the two ends stand
        // for the whole run. The buzzer's run is 304 to 315 and the mail's 316 to 327.
        for (int id : {292, 303, 330, 329, 347, 331})
            EXPECT_FALSE(enabled(page, id)) << id;
        for (int id : {304, 315, 349, 339, 338})
            EXPECT_TRUE(enabled(page, id)) << id;
        for (int id : {316, 327, 343, 1299, 554})
            EXPECT_FALSE(enabled(page, id)) << id;
        EXPECT_FALSE(visible(page, 1098));
        // Picking the alarm-out operation must enable its controls at once, without OK or a group
        // change.
        driver::pick(driver::control(page, 328), 1);
        for (int id : {292, 303, 330, 329, 347, 331})
            EXPECT_TRUE(enabled(page, id)) << id;
        // The duration depends on two lists: even with the operation on, mode 1 disables it again.
        driver::pick(driver::control(page, 329), 1);
        EXPECT_FALSE(enabled(page, 331));
        // The mail notification was stored as 0, so the frequency list was disabled until this
        // pick.
        driver::pick(driver::control(page, 348), 1);
        EXPECT_TRUE(enabled(page, 1299));
    });
}

// What each model and company shows.
TEST_F(VkdEvent, GroupsAndRowsByModelAndCompany) {
    // Model 23 has neither the group label nor the second radio button, 27 adds them, and 25 adds
    // the later groups as well. The last two rows use the same model, so the difference between
    // them comes from the company alone.
    const struct {
        int model, company;
        bool label, radio2, radios34, type, smart;
    } rows[] = {{23, 0, false, false, false, false, false},
                {27, 0, true, true, false, false, false},
                {25, 0, true, true, true, false, false},
                {25, 65, true, true, true, true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.model << " " << row.company);
        theSetupApp().companyCode = row.company;
        show(row.model, [&](HWND, HWND page) {
            EXPECT_EQ(visible(page, 603), row.label);
            EXPECT_EQ(visible(page, 255), row.radio2);
            EXPECT_EQ(visible(page, 240), row.radios34);
            EXPECT_EQ(visible(page, 330), row.type);
            EXPECT_EQ(visible(page, 345), row.smart);
            EXPECT_EQ(visible(page, 362), row.smart);
            // These two controls are the counterpart of the smart rows: wherever 345 and 362 show,
            // they are hidden, and the other way round.
            EXPECT_EQ(visible(page, 6247), !row.smart);
            EXPECT_EQ(visible(page, 554), !row.smart);
            // Hidden in every row of the table. 612 and 365 belong to the PTZ presets, whose
            // values are still kept and saved, as the PTZ channel test further down relies on.
            EXPECT_FALSE(visible(page, 612));
            EXPECT_FALSE(visible(page, 365));
            EXPECT_FALSE(visible(page, 1296));
        });
    }
}

TEST_F(VkdEvent, Picture) {
    show(25, [&](HWND, HWND page) { driver::grab(page, "zuRSetupVKDEventDlg"); });
}

} // namespace

namespace {

// One size of the VKB record with everything a test needs to run it, so the same test body can
// loop over both sizes.
struct vkb_size {
    const char* name;
    std::span<const setup::layout_block> layout;
    std::size_t size;
    // Also the number of relays in the relay list, and the length of each block of bytes inside a
    // channel's PTZ presets.
    std::size_t channels;
    int model;
    // Chooses the show call for the record, and tells which extra fields and which group buttons
    // to expect.
    bool eight;
};
const vkb_size VKB_SIZES[] = {{"16", VKB16_LAYOUT, VKB16_RECORD_SIZE, 16, 5, false},
                              {"8", VKB8_LAYOUT, VKB8_RECORD_SIZE, 8, 7, true}};

// Fixture for the VKB event page. It keeps no record of its own, because the layout depends on the
// size: a test builds one with valid(), and show() works on that record in place.
class VkbEvent : public family_test {
protected:
    void SetUp() override {
        family_test::SetUp();
        // There is one more tab than in VKD, but "event" is still at index 3.
        const strings names{"record", "camera", "sound", "event", "system", "simple", "saver"};
        record_pages<zuRSetupVKBMainDlg>(names, {zuRSetupVKBMainDlg::event},
                                         [](int) { return std::make_unique<zuRSetupVKBEventDlg>(); });
    }
    // Values every list shows, in a record of the size.
    static setup_testing::record_builder valid(const vkb_size& s) {
        setup_testing::record_builder r(s.layout, s.size);
        for (std::size_t i = 0; i < s.channels; ++i) {
            // In this record the operations and types are single bytes, and boxes are stored as
            // the numbers 0 and 1, not as the characters VKD uses.
            r.set_u8("alarm_inputs.operation", std::uint8_t(i % 2), i)
                .set_u8("alarm_inputs.type", std::uint8_t(i / 2 % 2), i);
            // Buzzer, mail, video loss and motion get patterns with different periods, so that
            // reading one column in place of another would show up as a changed byte.
            r.set_u8("alarm_inputs.buzzer", std::uint8_t(i % 3 == 0), i)
                .set_u8("alarm_inputs.mail", std::uint8_t(i % 2), i);
            r.set_u8("cameras.buzzer_vloss", std::uint8_t(i % 2), i)
                .set_u8("cameras.mail_vloss", std::uint8_t(i % 3 == 1), i);
            r.set_u8("cameras.buzzer_motion", std::uint8_t(i % 4 == 0), i)
                .set_u8("cameras.mail_motion", 1, i);
            // Durations are stored as seconds and each must be one of these 11 values to have a
            // list entry. Relay index i gets entry i % 11, so relay index 13 gets 13 % 11 = 2,
            // which is 10 seconds. The round-trip test counts on this order.
            r.set_le32("relays.duration",
                       std::vector<std::uint32_t>{0, 5, 10, 15, 20, 30, 40, 60, 120, 180, 300}[i % 11], i);
            r.set_u8("relays.type", std::uint8_t(i % 2), i)
                .set_u8("relays.mode", std::uint8_t((i + 1) % 2), i);
            r.set_u8("relays.operation", std::uint8_t(i % 2), i)
                .set_u8("relays.stop_record", std::uint8_t(i % 2), i);
        }
        r.set_le32("buzzer.duration", 60).set_u8("buzzer.operation", 1).set_u8("buzzer.mode", 0);
        // A check interval of 12 is shown at index 11, since the list starts at 1.
        r.set_le32("check_interval", 12).set_le32("temperature", 40).set_le32("smart_alarm", 1);
        r.set_u8("buzzer.hdd", 1)
            .set_u8("mail.hdd", 0)
            .set_u8("mail.panic", 1)
            .set_u8("mail.notification", 1);
        r.set_u8("mail.frequency", 17).set_u8("ptz_presets.operation", 1);
        // The buzzer and mail stop-record fields are set only for the 8-channel layout, while the
        // relays' field above is set for both sizes.
        if (s.eight)
            r.set_u8("buzzer.stop_record", 1).set_u8("mail.stop_record", 0);
        const std::size_t n = s.channels;
        // A channel's presets are blocks of n bytes. Blocks 0, 2 and 4 hold the 0/1 values set
        // here; block 1, starting at byte n, holds the numbers list 365 shows. With n = 8, block 2
        // starts at byte 16, with n = 16 at byte 32.
        for (std::size_t c = 0; c < n; ++c)
            for (std::size_t j = 0; j < n; ++j)
                for (std::size_t a : {0u, 2u, 4u})
                    r.set_u8("ptz_presets", std::uint8_t((j + a) % 2), c, a * n + j);
        return r;
    }
    // Works like VKD's show(), but the record, version, firmware flags and model can differ on
    // each call. The record is changed in place, so the caller's builder holds the saved result
    // afterwards.
    int show(const vkb_size& s, setup_testing::record_builder& r,
             const std::function<void(HWND page)>& script, int version = 11, bool flags = false,
             int model = 0) {
        // Built for each call because the flags vary. It stays alive until the show call has
        // returned, since its text is passed in there.
        firmware fw(flags);
        d.on_dialog(IDD_VKB_MAIN, [&](HWND h) {
            click_tab(h, IDC_VKB_TABS, 3);
            auto* m = dynamic_cast<zuRSetupVKBMainDlg*>(CWnd::FromHandlePermanent(h));
            script(m->page(zuRSetupVKBMainDlg::event).window().m_hWnd);
            if (::IsWindow(h))
                driver::click(driver::control(h, IDOK));
        });
        // A model of 0 means the usual model of this size; a test for one special model passes its
        // number.
        const int m = model != 0 ? model : s.model;
        return s.eight ? ShowSetupVKB8(r.data(), m, version, fw.text, PICTURE)
                       : ShowSetupVKB16(r.data(), m, version, fw.text, PICTURE);
    }
    static std::string why(const vkb_size& s, const bytes& a, const bytes& b) {
        return setup_testing::describe(setup_testing::diff_records(a, b, s.layout));
    }
};

TEST_F(VkbEvent, EveryGroupAndRelayRoundTripsUnchanged) {
    for (const vkb_size& s : VKB_SIZES)
        for (int company : {0, 28, 65}) {
            SCOPED_TRACE(testing::Message() << s.name << " company " << company);
            theSetupApp().companyCode = company;
            setup_testing::record_builder r = valid(s);
            const bytes before = r.bytes();
            EXPECT_EQ(show(s, r,
                           [&](HWND page) {
                               // The relay list and the PTZ channel list both have one entry per
                               // channel of the record.
                               EXPECT_EQ(SendMessage(driver::control(page, 279), CB_GETCOUNT, 0, 0),
                                         LRESULT(s.channels));
                               EXPECT_EQ(SendMessage(driver::control(page, 363), CB_GETCOUNT, 0, 0),
                                         LRESULT(s.channels));
                               // The 8-channel page has two groups only. Both sequences end on
                               // group 1, so each group is left, and so written back, before OK.
                               for (int radio : s.eight ? std::vector<int>{255, 254}
                                                        : std::vector<int>{255, 240, 241, 254})
                                   driver::click(driver::control(page, radio));
                               // Leaving a relay writes its settings back, so going to 1, 3 and
                               // back to 0 stores relays 0, 1 and 3 during the run. For relay 3
                               // the duration shows index 3 and the mode (3 + 1) % 2 = 0.
                               for (int relay : {1, 3, 0}) {
                                   driver::pick(driver::control(page, 279), relay);
                                   EXPECT_EQ(selection(page, 331), LRESULT(relay % 11));
                                   EXPECT_EQ(selection(page, 329), LRESULT((relay + 1) % 2));
                               }
                               EXPECT_EQ(selection(page, 362), 11);
                               EXPECT_EQ(visible(page, 240), !s.eight);
                           }),
                      STP_OK);
            EXPECT_EQ(r.bytes(), before) << why(s, before, r.bytes());
            // Puts the company back to 0, so that it is not left set when the loop ends.
            theSetupApp().companyCode = 0;
        }
}

// A mask check sets the shown relay's bit at the click; a second click restores it. The relay's own
// settings are written into its entry when the relay changes.
TEST_F(VkbEvent, MaskClicksSetTheShownRelaysBit) {
    for (const vkb_size& s : VKB_SIZES) {
        SCOPED_TRACE(s.name);
        setup_testing::record_builder r = valid(s);
        // The value comes first and the entry last: input 5 gets 0x5, the bits of relays 1 and 3.
        // Together the masks cover a bit to clear among few, a bit to set in an empty mask, and a
        // bit to clear in a full one.
        r.set_le32("alarm_inputs.relays", 0x5, 4).set_le32("cameras.vloss_relays", 0, 5);
        r.set_le32("cameras.motion_relays", 0xFFFFFFFF, 6).set_le32("hdd_relays", 0);
        const bytes before = r.bytes();
        bytes afterClicks, afterDouble;
        show(s, r, [&](HWND page) {
            // Group 2 again, so rows 0, 1 and 2 are entries 4, 5 and 6, the ones whose masks were
            // set above.
            driver::click(driver::control(page, 255));
            driver::pick(driver::control(page, 279), 2); // relay 3: bit 2
            // 0x5 & 0x4 is not 0, so the box must already be checked for relay 3.
            EXPECT_TRUE(checked(page, 292));
            driver::click(driver::control(page, 292)); // input 5 off for relay 3
            driver::click(driver::control(page, 297)); // video loss 6 on
            driver::click(driver::control(page, 302)); // motion 7 off
            // The HDD list works on the shown relay's bit as well, and the copy on the next line
            // expects it to be written at the pick.
            driver::pick(driver::control(page, 347), 1);
            // Copied before any relay change or OK, so only writes made at the click itself can be
            // in it.
            afterClicks = r.bytes();
            driver::click(driver::control(page, 297));
            driver::click(driver::control(page, 297));
            afterDouble = r.bytes();
            // Entry 4 is 20 seconds, and relay 3 held 10. Unlike the masks, this is only written
            // when the next line moves the list away from relay 3.
            driver::pick(driver::control(page, 331), 4);
            driver::pick(driver::control(page, 279), 0);
        });
        setup::record_view v(afterClicks.data(), afterClicks.size());
        // The bit of relay 3 is 0x4. Clearing it turns 0x5 into 0x1 and 0xFFFFFFFF into
        // 0xFFFFFFFB; setting it turns 0 into 0x4. All other relays' bits must come through
        // unchanged.
        EXPECT_EQ(v.le32(r.offset("alarm_inputs.relays", 4)), 0x1u);
        EXPECT_EQ(v.le32(r.offset("cameras.vloss_relays", 5)), 0x4u);
        EXPECT_EQ(v.le32(r.offset("cameras.motion_relays", 6)), 0xFFFFFFFBu);
        EXPECT_EQ(v.le32(r.offset("hdd_relays")), 0x4u);
        EXPECT_EQ(afterDouble, afterClicks);
        EXPECT_EQ(setup::record_view(r.data(), r.size()).s32(r.offset("relays.duration", 2)), 20);
        strings got = setup_testing::changed_fields(before, r.bytes(), s.layout);
        std::sort(got.begin(), got.end());
        // relays.duration[2] is the only relay field allowed here. An entry for index 0 would mean
        // that the settings were written under the relay just chosen and not the one being left.
        EXPECT_EQ(got, (strings{"alarm_inputs.relays[4]", "cameras.motion_relays[6]",
                                "cameras.vloss_relays[5]", "hdd_relays", "relays.duration[2]"}))
            << why(s, before, r.bytes());
    }
}

// A fixed-input model (model 13) keeps alarm inputs 1..4 on every group; the camera rows follow it.
TEST_F(VkbEvent, FixedInputRowsStayInputsOneToFour) {
    const vkb_size& s = VKB_SIZES[1];
    setup_testing::record_builder r = valid(s);
    // Input 1 has the bit of relay 1 and input 5 has none. If the rows followed the group, the
    // click below would set a bit in entry 4, and the list of changes would name it.
    r.set_le32("alarm_inputs.relays", 0x1, 0).set_le32("alarm_inputs.relays", 0, 4);
    const bytes before = r.bytes();
    std::u16string label, cameraLabel;
    show(
        s, r,
        [&](HWND page) {
            // With the relay list hidden the page stays on relay 1, so the boxes work on bit 0.
            EXPECT_FALSE(visible(page, 279));
            driver::click(driver::control(page, 255));
            // Read after switching to group 2: the caption of the input row must still be 1, while
            // the camera row has moved on to 5.
            label = driver::text(driver::control(page, 257));
            cameraLabel = driver::text(driver::control(page, 296));
            EXPECT_EQ(selection(page, 332), 0); // input 1's operation
            // Clears bit 0 of entry 0, from 0x1 to 0.
            driver::click(driver::control(page, 292));
            driver::pick(driver::control(page, 333), 0); // input 2's operation (stored 1)
        },
        11, false, 13);
    EXPECT_EQ(label, u"1");
    EXPECT_EQ(cameraLabel, u"5");
    strings got = setup_testing::changed_fields(before, r.bytes(), s.layout);
    std::sort(got.begin(), got.end());
    // Both edits land in entries 0 and 1. With moving rows they would have been entries 4 and 5.
    EXPECT_EQ(got, (strings{"alarm_inputs.operation[1]", "alarm_inputs.relays[0]"}))
        << why(s, before, r.bytes());
}

// Frequency, panic, PTZ presets and stop-record rows by setup version, company and firmware; model 9
// with F6 hides the alarm inputs on groups 9..16.
TEST_F(VkbEvent, GatesByVersionCompanyAndFirmware) {
    // Rows are paired so that one value differs. Versions 8 and 9 separate the frequency row,
    // versions 10 and 11 of company 28 the panic and preset rows, and the two rows of company 65
    // differ only in the firmware flags, which decide the stop-record rows.
    const struct {
        int version, company;
        bool flags;
        bool frequency, panic, presets, stop;
    } rows[] = {{8, 0, false, false, false, false, false}, {9, 0, false, true, false, false, false},
                {11, 28, false, false, true, true, false}, {10, 28, false, false, false, false, false},
                {11, 65, true, true, false, false, true},  {11, 65, false, true, false, false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "version " << row.version << " company " << row.company);
        theSetupApp().companyCode = row.company;
        setup_testing::record_builder r = valid(VKB_SIZES[1]);
        r.set_u8("mail.frequency", 40); // a value the list lacks: kept whatever the version
        const bytes before = r.bytes();
        show(
            VKB_SIZES[1], r,
            [&](HWND page) {
                EXPECT_EQ(visible(page, 350), row.frequency);
                EXPECT_EQ(visible(page, 553), row.panic);
                EXPECT_EQ(visible(page, 612), row.presets);
                EXPECT_EQ(visible(page, 365), row.presets);
                EXPECT_EQ(visible(page, 336), row.stop);
                EXPECT_EQ(visible(page, 554), row.stop);
            },
            row.version, row.flags);
        // The frequency is 40 in every pass, so this covers both cases: a list on display without
        // a selection, and a list that is hidden.
        EXPECT_EQ(r.bytes(), before) << why(VKB_SIZES[1], before, r.bytes());
        theSetupApp().companyCode = 0;
    }
    setup_testing::record_builder r = valid(VKB_SIZES[0]);
    show(
        VKB_SIZES[0], r,
        [&](HWND page) {
            // Group 3 is the first group past input 8, so the input heading and the first
            // operation list must go. Returning to group 2 must bring the heading back, which
            // shows that hiding follows the group and is not permanent.
            driver::click(driver::control(page, 240));
            EXPECT_FALSE(visible(page, 434));
            EXPECT_FALSE(visible(page, 332));
            driver::click(driver::control(page, 255));
            EXPECT_TRUE(visible(page, 434));
        },
        11, true, 9);
}

// Stop-record settings live in the 8-channel record only.
TEST_F(VkbEvent, StopRecordOnlyInTheEightChannelRecord) {
    // Company 65 together with the flags passed below puts the stop-record rows on the page, as
    // the table of the previous test shows.
    theSetupApp().companyCode = 65;
    for (const vkb_size& s : VKB_SIZES) {
        SCOPED_TRACE(s.name);
        setup_testing::record_builder r = valid(s);
        const bytes before = r.bytes();
        show(
            s, r,
            [&](HWND page) {
                // Each pick is the opposite of what valid() stored for the 8-channel record: 0 to
                // 1 for the relay, 1 to 0 for the buzzer, 0 to 1 for the mail. All three therefore
                // count as changes there.
                driver::pick(driver::control(page, 336), 1);
                driver::pick(driver::control(page, 346), 0);
                driver::pick(driver::control(page, 554), 1);
            },
            11, true);
        strings got = setup_testing::changed_fields(before, r.bytes(), s.layout);
        std::sort(got.begin(), got.end());
        // The same picks on the 16-channel record must change nothing, although relays.stop_record
        // is a name its layout knows.
        const strings expected =
            s.eight ? strings{"buzzer.stop_record", "mail.stop_record", "relays.stop_record[0]"} : strings{};
        EXPECT_EQ(got, expected) << why(s, before, r.bytes());
    }
}

TEST_F(VkbEvent, Pictures) {
    for (const vkb_size& s : VKB_SIZES) {
        // Company 28 puts the preset group on the 16-channel picture; the 8-channel one is taken
        // with company 0.
        theSetupApp().companyCode = s.eight ? 0 : 28;
        setup_testing::record_builder r = valid(s);
        show(s, r, [&](HWND page) {
            driver::grab(page, s.eight ? "zuRSetupVKBEventDlg_8" : "zuRSetupVKBEventDlg");
        });
    }
    theSetupApp().companyCode = 65;
    setup_testing::record_builder r = valid(VKB_SIZES[0]);
    show(VKB_SIZES[0], r, [&](HWND page) { driver::grab(page, "zuRSetupVKBEventDlg_342"); });
}

} // namespace

namespace {

// Fixture for the ZEL event page. Like VKD's it owns one record, but there are only four inputs
// and cameras, so all rows are on the page at once and there is no group to change. Only the PTZ
// channel switches what is shown.
class ZelEvent : public family_test {
protected:
    void SetUp() override {
        family_test::SetUp();
        const strings names{"record", "camera", "sound", "event", "system"};
        record_pages<zuRSetupZELMainDlg>(names, {zuRSetupZELMainDlg::event},
                                         [](int) { return std::make_unique<zuRSetupZELEventDlg>(); });
        for (std::size_t i = 0; i < 4; ++i) {
            r.set_u8("alarm_inputs.operation", std::uint8_t(i % 2), i)
                .set_u8("alarm_inputs.type", std::uint8_t(i / 2), i);
            r.set_u8("alarm_inputs.out", std::uint8_t(i % 2), i)
                .set_u8("alarm_inputs.buzzer", std::uint8_t(i == 2), i);
            r.set_u8("alarm_inputs.mail", 1, i);
            // Again the length of the name shifts the pattern. "cameras.out_vloss" has 17 letters
            // and is 1 for even entries, "cameras.buzzer_vloss" has 20 and is 1 for odd ones.
            for (const char* f : {"cameras.out_vloss", "cameras.buzzer_vloss", "cameras.mail_vloss",
                                  "cameras.out_motion", "cameras.buzzer_motion", "cameras.mail_motion"})
                r.set_u8(f, std::uint8_t((i + std::string(f).size()) % 2), i);
        }
        // Stored as seconds: 120 is entry 8 of the list, which the round-trip test checks.
        r.set_le32("alarm_out.duration", 120).set_u8("alarm_out.type", 1).set_u8("alarm_out.mode", 0);
        r.set_u8("alarm_out.operation", 1).set_le32("buzzer.duration", 0).set_u8("buzzer.operation", 0);
        r.set_u8("buzzer.mode", 1).set_u8("buzzer.remote", 1).set_u8("buzzer.keypad", 0);
        r.set_le32("check_interval", 24).set_le32("temperature", 55).set_le32("smart_alarm", 1);
        r.set_u8("alarm_out.disk", 1)
            .set_u8("buzzer.disk", 0)
            .set_u8("mail.hdd", 1)
            .set_u8("mail.notification", 0);
        // 30 is the last of the 31 entries of the frequency list.
        r.set_u8("mail.frequency", 30).set_u8("ptz_presets.operation", 1);
        // Blocks of four bytes per channel. The offsets 0, 8 and 16 hold the 0/1 values; the
        // numbers for the inputs sit between them, from offset 4. Adding c gives neighbouring
        // channels opposite values.
        for (std::size_t c = 0; c < 4; ++c)
            for (std::size_t a : {0u, 8u, 16u})
                for (std::size_t j = 0; j < 4; ++j)
                    r.set_u8("ptz_presets", std::uint8_t((c + j) % 2), c, a + j);
    }
    // Same course as the other two: event tab, script, OK if the dialog still exists. Only the
    // version varies; the model is fixed at 3.
    int show(int version, const std::function<void(HWND page)>& script) {
        d.on_dialog(IDD_ZEL_MAIN, [&](HWND h) {
            click_tab(h, IDC_ZEL_TABS, 3);
            auto* m = dynamic_cast<zuRSetupZELMainDlg*>(CWnd::FromHandlePermanent(h));
            script(m->page(zuRSetupZELMainDlg::event)->window().m_hWnd);
            if (::IsWindow(h))
                driver::click(driver::control(h, IDOK));
        });
        return ShowSetupZEL4(r.data(), 3, version, fw.text, PICTURE);
    }
    std::string why(const bytes& a) {
        return setup_testing::describe(setup_testing::diff_records(a, r.bytes(), ZEL_LAYOUT));
    }

    setup_testing::record_builder r{ZEL_LAYOUT, ZEL_RECORD_SIZE};
    firmware fw{false};
};

TEST_F(ZelEvent, EveryFieldRoundTripsAndEditsLandInTheirOwn) {
    for (int company : {0, 28, 65}) {
        SCOPED_TRACE(company);
        theSetupApp().companyCode = company;
        // Taken anew for each company, so each pass is judged by itself.
        const bytes before = r.bytes();
        EXPECT_EQ(show(11, [&](HWND page) { EXPECT_EQ(selection(page, 331), 8); }), STP_OK);
        EXPECT_EQ(r.bytes(), before) << why(before);
    }
    theSetupApp().companyCode = 0;
    const bytes before = r.bytes();
    // One edit for each kind of storage: an input's box, a camera's box, a list stored as seconds,
    // and a list stored as its index.
    show(11, [&](HWND page) {
        driver::click(driver::control(page, 293));   // input 2 drives the alarm out
        driver::click(driver::control(page, 322));   // video loss 3 sends e-mail
        driver::pick(driver::control(page, 338), 3); // buzzer 15 s
        driver::pick(driver::control(page, 341), 0); // remote control
    });
    const std::size_t c2 = 2;
    strings got = setup_testing::changed_fields(before, r.bytes(), ZEL_LAYOUT);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got,
              (strings{"alarm_inputs.out[1]", "buzzer.duration", "buzzer.remote", "cameras.mail_vloss[2]"}))
        << why(before);
    setup::record_view v(r.data(), r.size());
    // Entry 3 stands for 15 seconds, and the seconds are what the record holds.
    EXPECT_EQ(v.s32(r.offset("buzzer.duration")), 15);
    EXPECT_EQ(v.u8(r.offset("cameras.mail_vloss", c2)), before[r.offset("cameras.mail_vloss", c2)] ^ 1);
}

// Stored numbers outside their range show as they are (an interval no entry shows) and stay; a
// changed temperature is clamped to 0..100, a chosen interval stored as its index + 1.
TEST_F(ZelEvent, CheckIntervalAndTemperature) {
    // The interval list covers 1 to 24, with the index one less than the value: 24 shows at 23 and
    // 1 at 0, while 0 and 25 have no entry. As a signed number 0xFFFFFFFF is -1, a temperature
    // below the range that must survive when nobody edits it.
    const struct {
        std::uint32_t interval, temperature;
        LRESULT shown;
        const char16_t* typed; // null: left alone
        int picked;            // -1: left alone
        std::uint32_t intervalAfter, temperatureAfter;
    } rows[] = {{0, 150, CB_ERR, nullptr, -1, 0, 150},
                {25, 20, CB_ERR, u"150", -1, 25, 100},
                {24, 0xFFFFFFFF, 23, nullptr, 4, 5, 0xFFFFFFFF},
                {1, 100, 0, u"-3", 0, 1, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.interval);
        // Sets both fields in every pass, so what the row before left behind has no effect.
        r.set_le32("check_interval", row.interval).set_le32("temperature", row.temperature);
        LRESULT shown = -2;
        show(11, [&](HWND page) {
            shown = selection(page, 362);
            // Only a row with text changes the edit field. This tells an out-of-range number that
            // is merely displayed, and kept, from one that was typed, and clamped: 150 stays 150
            // in the first row, but typing 150 gives 100 in the second.
            if (row.typed != nullptr)
                SetDlgItemText(page, zuRSetupZELEventDlg::IDC_TEMPERATURE, row.typed);
            if (row.picked >= 0)
                driver::pick(driver::control(page, 362), row.picked);
        });
        EXPECT_EQ(shown, row.shown);
        setup::record_view v(r.data(), r.size());
        EXPECT_EQ(v.le32(r.offset("check_interval")), row.intervalAfter);
        EXPECT_EQ(v.le32(r.offset("temperature")), row.temperatureAfter);
    }
}

// The frequency row (byte 9306) by version and company, the PTZ presets from version 11 and company
// 28, the remote-control row hidden for company 33 but saved.
TEST_F(ZelEvent, GatesByVersionAndCompany) {
    // The frequency row needs version 10 and is missing for company 28; the presets need both
    // version 11 and company 28.
    const struct {
        int version, company;
        bool frequency, presets, remote;
    } rows[] = {{9, 0, false, false, true},
                {10, 0, true, false, true},
                {11, 28, false, true, true},
                {11, 0, true, false, true},
                {10, 33, true, false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.version << " " << row.company);
        theSetupApp().companyCode = row.company;
        r.set_u8("mail.frequency", 17).set_u8("buzzer.remote", 1);
        const bytes before = r.bytes();
        show(row.version, [&](HWND page) {
            EXPECT_EQ(visible(page, 350), row.frequency);
            EXPECT_EQ(visible(page, 372), row.frequency);
            EXPECT_EQ(visible(page, 612), row.presets);
            EXPECT_EQ(visible(page, 365), row.presets);
            EXPECT_EQ(visible(page, 341), row.remote);
            // The list is filled with its 31 entries even in the rows where it is hidden.
            EXPECT_EQ(SendMessage(driver::control(page, 350), CB_GETCOUNT, 0, 0), 31);
            // Both picks are made in every row. The expected values below take the new number only
            // where the row is on display.
            driver::pick(driver::control(page, 350), 3);
            driver::pick(driver::control(page, 341), 0);
        });
        // A hidden row keeps what the record held.
        setup::record_view v(r.data(), r.size());
        const std::uint8_t frequency = before[r.offset("mail.frequency")];
        const std::uint8_t remote = before[r.offset("buzzer.remote")];
        EXPECT_EQ(v.u8(r.offset("mail.frequency")), row.frequency ? 3 : frequency);
        EXPECT_EQ(v.u8(r.offset("buzzer.remote")), row.remote ? 0 : remote);
        // All rows share the fixture's record, so the edits are undone before the next one.
        r.bytes() = before;
    }
}

// Switching the preset channel stores the shown channel's values and shows the next one's.
TEST_F(ZelEvent, PresetChannelSwitchKeepsEachChannel) {
    theSetupApp().companyCode = 28;
    // In channel 1 the box for input 1 is (0 + 0) % 2 = 0, so the click in the script turns it on.
    const bytes before = r.bytes();
    bool first = false, back = false;
    show(11, [&](HWND page) {
        driver::click(driver::control(page, 364)); // channel 1, alarm input 1
        driver::pick(driver::control(page, 365), 200);
        // Moving to channel 3 has to store the values of channel 1 first; otherwise returning to
        // it would show the old number and not 200.
        driver::pick(driver::control(page, 363), 2);
        first = checked(page, 364);
        driver::pick(driver::control(page, 363), 0);
        back = checked(page, 364);
        EXPECT_EQ(selection(page, 365), 200);
    });
    // Channel 3 holds 0 for input 1, so the box must change back to unchecked and not keep the
    // state of channel 1.
    EXPECT_EQ(first, ((2 + 0) % 2) != 0);
    EXPECT_EQ(back, before[r.offset("ptz_presets", 0)] == 0);
    strings got = setup_testing::changed_fields(before, r.bytes(), ZEL_LAYOUT);
    // The presets of one channel form a single field in the layout, so both edits appear as one
    // name. There is no ptz_presets[2], which shows that passing through channel 3 left it alone.
    EXPECT_EQ(got, strings{"ptz_presets[0]"}) << why(before);
    // Four on/off bytes come first, so the number for input 1 is at offset 4.
    EXPECT_EQ(r.bytes()[r.offset("ptz_presets", 0) + 4], 200);
}

TEST_F(ZelEvent, Picture) {
    theSetupApp().companyCode = 28;
    show(11, [&](HWND page) { driver::grab(page, "zuRSetupZELEventDlg"); });
}

} // namespace

namespace {

// After a restore while group 9..12 is shown, the page shows group 1..4 and OK writes entries 0..3.
TEST_F(VkdEvent, ReloadShowsGroupOneAndOkWritesItsEntries) {
    const bytes before = r.bytes();
    show(25, [&](HWND main, HWND page) {
        // Leaves group 1, so that the reload has a different group to return from.
        driver::click(driver::control(page, 240));
        r.set_le32("alarm_inputs.operation", 0, 0);
        // Calls the page's load directly, the step in which it reads the record again.
        dynamic_cast<zuRSetupVKDMainDlg*>(CWnd::FromHandlePermanent(main))
            ->page(zuRSetupVKDMainDlg::event)
            .loadFromRecord();
        // The radio buttons, the caption and the lists must agree. If only the buttons moved back,
        // the next edit would go to an entry the operator does not see.
        EXPECT_EQ(IsDlgButtonChecked(page, 254), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(page, 240), BST_UNCHECKED);
        EXPECT_EQ(driver::text(driver::control(page, 257)), u"1");
        EXPECT_EQ(selection(page, 332), 0);
        // Entry 1 holds 1 and becomes 0. If the page still worked on group 3, the change would
        // land in entry 9.
        driver::pick(driver::control(page, 333), 0);
    });
    strings got = changes(before);
    EXPECT_EQ(got, (strings{"alarm_inputs.operation[1]"})) << why(before, r.bytes());
}

// Companies 48 and 1048 replace captions only where text 40002 exists; ZEL's lists take 40006 and
// 40013 the same way; company 65 heads ZEL's inputs "CH" and lists its alarm-out types as 20060/20061.
TEST_F(ZelEvent, CompanyTexts) {
    // The numbers are the IDs of the texts expected in each place. Company 48 runs without the
    // special texts and company 0 with them, so the table shows that both the company and the text
    // are needed.
    const struct {
        int company;
        bool withTexts;
        int header, operation, mode, type;
    } rows[] = {{1048, true, 40002, 40007, 40013, 10042},
                {48, false, 20002, 10061, 10038, 10042},
                {0, true, 20002, 10061, 10038, 10042},
                {65, true, 20002, 10061, 10038, 20060}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.company);
        theSetupApp().companyCode = row.company;
        texts.reset();
        // Without arguments all texts exist; the list names the IDs that are left out.
        if (row.withTexts)
            texts.emplace();
        else
            texts.emplace(std::initializer_list<int>{40002, 40006, 40013});
        std::u16string header, chHead, operation, mode, type;
        show(11, [&](HWND page) {
            header = driver::text(driver::control(page, 434));
            chHead = driver::text(driver::control(page, 435));
            // CB_GETLBTEXT takes no buffer size and copies the whole entry, so the buffer must be
            // longer than any text read here. Entry 0 is read whatever the list has selected.
            WCHAR buf[64] = {};
            SendMessage(driver::control(page, 332), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf));
            operation = buf;
            SendMessage(driver::control(page, 329), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf));
            mode = buf;
            SendMessage(driver::control(page, 330), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf));
            type = buf;
        });
        EXPECT_EQ(header, T(row.header));
        EXPECT_EQ(operation, T(row.operation));
        EXPECT_EQ(mode, T(row.mode));
        EXPECT_EQ(type, T(row.type));
        // Company 48 gets 10095 although 40004 is not among the texts left out: the missing 40002
        // decides for this heading too.
        EXPECT_EQ(chHead, row.company == 65 ? u"CH" : row.company == 1048 ? T(40004) : T(10095));
    }
}

TEST_F(VkbEvent, CaptionsOfCompanies48And1048) {
    for (bool with40002 : {true, false}) {
        SCOPED_TRACE(with40002);
        theSetupApp().companyCode = 1048;
        texts.reset();
        // Only 40002 is taken away in the second pass, yet all three captions below fall back. The
        // page asks for that one text and then uses the whole set or none of it.
        if (with40002)
            texts.emplace();
        else
            texts.emplace(std::initializer_list<int>{40002});
        setup_testing::record_builder r = valid(VKB_SIZES[0]);
        std::u16string group, alarm, duration;
        show(VKB_SIZES[0], r, [&](HWND page) {
            group = driver::text(driver::control(page, 434));
            alarm = driver::text(driver::control(page, 436));
            duration = driver::text(driver::control(page, 449));
        });
        EXPECT_EQ(group, with40002 ? T(40002) : T(20002));
        EXPECT_EQ(alarm, with40002 ? T(40004) : T(10095));
        EXPECT_EQ(duration, with40002 ? T(40015) : T(10105));
    }
}

// The relay list is hidden and disabled, so no click reaches it: the test announces a new selection the
// way the list itself would.
void choose_unreachable(HWND page, int id, int index) {
    // CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELCHANGE has to
    // be sent separately. It must come second, since the page reads the new selection while
    // handling it.
    HWND list = driver::control(page, id);
    SendMessage(list, CB_SETCURSEL, WPARAM(index), 0);
    SendMessage(page, WM_COMMAND, MAKEWPARAM(WORD(id), CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// A relay change saves the shown group under the old relay's bit and shows the new relay's bit of the
// HDD mask; edits made before it stay, and OK writes the new relay's bit.
TEST_F(VkdEvent, RelayChangeKeepsEditsAndMovesTheHddBit) {
    // The relay is an index into the list and also the number of the bit. Index 16 is the last
    // entry of model 25, and 7 lies within the 9 entries of model 27.
    const struct {
        int model;
        LRESULT entries;
        int relay;
    } rows[] = {{25, 17, 1}, {25, 17, 16}, {27, 9, 7}};
    // 0x82 sets bits 1 and 7 and leaves bit 0 clear, so switching relay 1 on in the script is a
    // real change and gives 0x83.
    const std::uint32_t mask = 0x82;
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.model << " relay " << row.relay);
        r.set_le32("alarm_out.hdd_relays", mask).set_le32("alarm_out.operation", 1);
        const bytes before = r.bytes();
        // What the list must show after the change, worked out from 0x83: 1 for index 1, 0 for
        // index 16, 1 for index 7.
        const int shownBit = int(((mask | 1u) >> row.relay) & 1u);
        LRESULT entries = 0, shown = -2;
        show(row.model, [&](HWND, HWND page) {
            entries = SendMessage(driver::control(page, zuRSetupVKDEventDlg::IDC_RELAY), CB_GETCOUNT, 0, 0);
            // The first three edits are made before the relay change, which must neither drop them
            // nor reload old values over them.
            driver::pick(driver::control(page, 347), 1); // relay 1's bit on
            driver::click(driver::control(page, 292));   // input 1 drives the alarm out
            driver::pick(driver::control(page, 328), 0);
            choose_unreachable(page, zuRSetupVKDEventDlg::IDC_RELAY, row.relay);
            shown = selection(page, 347);
            // Picks the opposite of what is shown, so OK has to flip exactly the new relay's bit.
            driver::pick(driver::control(page, 347), 1 - shownBit);
        });
        EXPECT_EQ(entries, row.entries);
        EXPECT_EQ(shown, shownBit);
        // Copied for its layout only. The bytes are then set back to the earlier state and the
        // expected edits applied to them, so the comparison covers the whole record.
        setup_testing::record_builder expected = r;
        expected.bytes() = before;
        // The exclusive or flips the one bit: 0x83 becomes 0x81 for index 1, 0x10083 for index 16
        // and 0x03 for index 7.
        expected.set_le32("alarm_out.hdd_relays", (mask | 1u) ^ (1u << row.relay));
        expected.set_u8("alarm_out.by_input", before[r.offset("alarm_out.by_input", 0)] == '1' ? '0' : '1',
                        0);
        expected.set_le32("alarm_out.operation", 0);
        EXPECT_TRUE(r.bytes() == expected.bytes()) << why(expected.bytes(), r.bytes());
        r.bytes() = before;
    }
}

// A PTZ channel change stores the shown rows' presets in the old channel's block and shows the new
// channel's; the other edits on the page still reach the record at OK.
TEST_F(VkdEvent, PtzChannelChangeKeepsEachChannelAndTheOtherEdits) {
    // The second row repeats the steps on group 2, where the first row of the page is entry 4. The
    // preset must then be stored by channel and by group together.
    const struct {
        int radio;
        std::size_t first;
    } rows[] = {{254, 0}, {255, 4}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.radio);
        const bytes before = r.bytes();
        LRESULT third = -2, back = -2;
        // Starts as true, so the check for false below fails if the script does not run.
        bool groupShown = true;
        show(25, [&](HWND, HWND page) {
            driver::click(driver::control(page, row.radio));
            driver::click(driver::control(page, 292)); // the row's input drives the alarm out
            // VKD keeps the preset group hidden: no person reaches it, so its lists are told of a
            // choice the way they would tell it themselves.
            groupShown = IsWindowVisible(driver::control(page, E::IDC_PTZ_CHANNEL)) != FALSE;
            // Channel 1 gets 200 and channel 3 gets 7. Two different numbers make it visible if a
            // change stored one channel's value in the other's block.
            choose_unreachable(page, 365, 200);
            // The operation belongs to the whole page. It is set before the channel change to
            // prove that the change does not reload it from the record.
            choose_unreachable(page, E::IDC_PTZ_OPERATION, 0);
            choose_unreachable(page, E::IDC_PTZ_CHANNEL, 2);
            third = selection(page, 365);
            choose_unreachable(page, 365, 7);
            // Going back to channel 1 is what stores the 7 in channel 3; OK alone would only see
            // the channel on display.
            choose_unreachable(page, E::IDC_PTZ_CHANNEL, 0);
            back = selection(page, 365);
        });
        EXPECT_FALSE(groupShown);
        // The offset gives the start of channel 3's numbers, and row.first selects the entry that
        // the page's first row shows.
        EXPECT_EQ(third, LRESULT(before[r.offset("ptz_presets.alarm", 2) + row.first]));
        EXPECT_EQ(back, 200);
        setup_testing::record_builder expected = r;
        expected.bytes() = before;
        const std::size_t by = r.offset("alarm_out.by_input", row.first);
        expected.set_u8("alarm_out.by_input", before[by] == '1' ? '0' : '1', row.first);
        expected.set_u8("ptz_presets.operation", 0);
        // The arguments are the value, the channel and the input: 200 for channel 1 and 7 for
        // channel 3.
        expected.set_u8("ptz_presets.alarm", 200, 0, row.first).set_u8("ptz_presets.alarm", 7, 2, row.first);
        EXPECT_TRUE(r.bytes() == expected.bytes()) << why(expected.bytes(), r.bytes());
        r.bytes() = before;
    }
}

// The same with the preset group on display (company 28): the buzzer box and the preset box edited
// before the channel change both reach the record.
TEST_F(VkbEvent, PtzChannelChangeKeepsEachChannelAndTheOtherEdits) {
    theSetupApp().companyCode = 28;
    for (const vkb_size& s : VKB_SIZES) {
        SCOPED_TRACE(s.name);
        setup_testing::record_builder r = valid(s);
        const bytes before = r.bytes();
        LRESULT third = -2, back = -2;
        bool thirdOn = true;
        show(s, r, [&](HWND page) {
            // This edit is outside the presets. It must still be there after two channel changes,
            // each of which redraws part of the page.
            driver::click(driver::control(page, 304)); // input 1 drives the buzzer
            driver::click(driver::control(page, 364)); // channel 1 moves on input 1
            driver::pick(driver::control(page, 365), 200);
            driver::pick(driver::control(page, E::IDC_PTZ_CHANNEL), 2);
            third = selection(page, 365);
            thirdOn = checked(page, 364);
            driver::pick(driver::control(page, 365), 7);
            driver::pick(driver::control(page, E::IDC_PTZ_CHANNEL), 0);
            back = selection(page, 365);
        });
        // Within a channel's block the on/off bytes start at 0 and the numbers at n, so the number
        // for input 1 is at byte 8 or 16, depending on the size.
        const std::size_t n = s.channels, ch0 = r.offset("ptz_presets", 0), ch2 = r.offset("ptz_presets", 2);
        EXPECT_EQ(third, LRESULT(before[ch2 + n]));
        // The record holds 0 here, so the box must be unchecked; the variable starts as true to
        // catch a script that did not run.
        EXPECT_EQ(thirdOn, before[ch2] != 0);
        EXPECT_EQ(back, 200);
        setup_testing::record_builder expected = r;
        expected.bytes() = before;
        // valid() gives entry 0 the value 1, so the click leaves 0. The preset box on the next
        // line goes the other way, from 0 to 1.
        expected.set_u8("alarm_inputs.buzzer", before[r.offset("alarm_inputs.buzzer", 0)] == 0 ? 1 : 0, 0);
        expected.set_u8("ptz_presets", before[ch0] == 0 ? 1 : 0, 0, 0);
        expected.set_u8("ptz_presets", 200, 0, n).set_u8("ptz_presets", 7, 2, n);
        EXPECT_TRUE(r.bytes() == expected.bytes()) << why(s, expected.bytes(), r.bytes());
    }
}

// A box ticked before a preset channel change still reaches the record at OK.
TEST_F(ZelEvent, PresetChannelChangeKeepsTheOtherEdits) {
    theSetupApp().companyCode = 28;
    const bytes before = r.bytes();
    show(11, [&](HWND page) {
        driver::click(driver::control(page, 293)); // input 2 drives the alarm out
        // Only the channel changes and no preset is edited, so the presets must come back as they
        // were and the box alone may differ.
        driver::pick(driver::control(page, E::IDC_PTZ_CHANNEL), 2);
    });
    setup_testing::record_builder expected = r;
    expected.bytes() = before;
    // Entry 1 starts as 1, so one click must leave 0.
    expected.set_u8("alarm_inputs.out", before[r.offset("alarm_inputs.out", 1)] == 0 ? 1 : 0, 1);
    EXPECT_TRUE(r.bytes() == expected.bytes()) << why(expected.bytes());
}

} // namespace
namespace {

using Untouched = family_test;

// OK over pages the operator left alone gives back any record as it came: values no control shows,
// bytes other than 0 and 1 behind boxes, numbers out of range, titles filling their fields.
TEST_F(Untouched, OkLeavesAnyRecordAsItWas) {
    // Each row is one main dialog with its record. The four show calls have the same signature, so
    // one pointer type serves them all.
    const struct {
        const char* name;
        std::span<const setup::layout_block> layout;
        std::size_t size;
        int model;
        int (*show)(BYTE*, int, int, const char*, INT_PTR);
        UINT id;
    } rows[] = {{"VKD", VKD_LAYOUT, VKD_RECORD_SIZE, 25, &ShowSetupVKD, IDD_VKD_MAIN},
                {"ZEL", ZEL_LAYOUT, ZEL_RECORD_SIZE, 3, &ShowSetupZEL4, IDD_ZEL_MAIN},
                {"VKB 16", VKB16_LAYOUT, VKB16_RECORD_SIZE, 5, &ShowSetupVKB16, IDD_VKB_MAIN},
                {"VKB 8", VKB8_LAYOUT, VKB8_RECORD_SIZE, 7, &ShowSetupVKB8, IDD_VKB_MAIN}};
    for (const auto& row : rows)
        for (int company : {0, 28, 65}) {
            SCOPED_TRACE(testing::Message() << row.name << " company " << company);
            theSetupApp().companyCode = company;
            // Used as the builder makes it, without the setup values of the other fixtures, which
            // were chosen so that every control could show them. A new record is built for each
            // company.
            setup_testing::record_builder r(row.layout, row.size);
            // The VKB record page clears, at every OK, an hour scheduled where its rate is 0.
            if (row.id == IDD_VKB_MAIN)
                r.fill("sets.continuous", 0).fill("sets.motion", 0).fill("sets.alarm", 0);
            const bytes before = r.bytes();
            // Presses OK as soon as the dialog is up, without opening a tab. No recording pages
            // are registered in this test.
            d.on_dialog(row.id, [&](HWND h) { driver::click(driver::control(h, IDOK)); });
            // The flags are on here, unlike in most tests above, so company 65 also runs with its
            // stop-record rows.
            firmware fw(true);
            EXPECT_EQ(row.show(r.data(), row.model, 11, fw.text, PICTURE), STP_OK);
            EXPECT_EQ(r.bytes(), before)
                << setup_testing::describe(setup_testing::diff_records(before, r.bytes(), row.layout));
        }
}

} // namespace
