// The event pages inside their main dialogs, opened through the show calls with recording pages behind
// the other tabs: every field round-trips per camera group, edits land in their own fields when the
// group changes or OK saves, the masks and '0'/'1' bytes, the frequency lists by company, and what
// models, companies and versions show. Every step compares the whole record.
#include "family_fixture.h"
#include "setup/event_rows.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"
#include "vkd/vkd_record.h"
#include "vkd/zuRSetupVKDEventDlg.h"

#include <algorithm>

using namespace family_testing;

namespace {

using bytes = std::vector<std::uint8_t>;
using strings = std::vector<std::string>;
using E = event_rows;

LRESULT selection(HWND page, int id) {
    return SendMessage(driver::control(page, id), CB_GETCURSEL, 0, 0);
}
bool checked(HWND page, int id) {
    return SendMessage(driver::control(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
bool enabled(HWND page, int id) {
    return IsWindowEnabled(driver::control(page, id)) != FALSE;
}

class VkdEvent : public family_test {
protected:
    void SetUp() override {
        family_test::SetUp();
        const strings names{"record", "camera", "sound", "event", "system", "simple"};
        record_pages<zuRSetupVKDMainDlg>(names, {zuRSetupVKDMainDlg::event},
                                         [](int) { return std::make_unique<zuRSetupVKDEventDlg>(); });
        // Values every list and box shows.
        for (std::size_t i = 0; i < 16; ++i) {
            r.set_le32("alarm_inputs.operation", std::uint32_t(i % 2), i);
            r.set_le32("alarm_inputs.type", std::uint32_t((i / 2) % 2), i);
            for (const char* f :
                 {"alarm_out.by_input", "alarm_out.by_vloss", "alarm_out.by_motion", "buzzer.by_input",
                  "buzzer.by_vloss", "buzzer.by_motion", "mail.by_input", "mail.by_vloss", "mail.by_motion"})
                r.set_u8(f, std::uint8_t((i + std::string(f).size()) % 3 == 0 ? '1' : '0'), i);
        }
        r.set_le32("alarm_out.operation", 1).set_le32("alarm_out.mode", 0).set_le32("alarm_out.duration", 7);
        r.set_le32("alarm_out.type", 1).set_le32("alarm_out.hdd_relays", 0x10);
        r.set_le32("buzzer.operation", 0).set_le32("buzzer.hdd", 1).set_le32("buzzer.mode", 1);
        r.set_le32("buzzer.duration", 10).set_le32("mail.notification", 1).set_le32("mail.hdd", 0);
        r.set_le32("mail.booting", 1).set_le32("mail.frequency", 20).set_le32("disk_full", 1);
        r.set_le32("smart_alarm", 1).set_le32("check_interval", 23).set_u8("ptz_presets.operation", 1);
        for (std::size_t c = 0; c < 16; ++c)
            for (std::size_t j = 0; j < 16; ++j) {
                r.set_u8("ptz_presets.alarm_on", std::uint8_t(j % 2), c, j);
                r.set_u8("ptz_presets.vloss_on", std::uint8_t((j + 1) % 2), c, j);
                r.set_u8("ptz_presets.motion_on", std::uint8_t(j % 2), c, j);
            }
    }
    int show(int model, const std::function<void(HWND main, HWND page)>& script) {
        d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
            click_tab(h, IDC_VKD_TABS, 3);
            auto* m = dynamic_cast<zuRSetupVKDMainDlg*>(CWnd::FromHandlePermanent(h));
            script(h, m->page(zuRSetupVKDMainDlg::event).window().m_hWnd);
            if (::IsWindow(h))
                driver::click(driver::control(h, IDOK));
        });
        return ShowSetupVKD(r.data(), model, 11, fw.text, PICTURE);
    }
    std::string why(const bytes& a, const bytes& b) const {
        return setup_testing::describe(setup_testing::diff_records(a, b, VKD_LAYOUT));
    }
    strings changes(const bytes& a) {
        strings got = setup_testing::changed_fields(a, r.bytes(), VKD_LAYOUT);
        std::sort(got.begin(), got.end());
        return got;
    }

    setup_testing::record_builder r{VKD_LAYOUT, VKD_RECORD_SIZE};
    firmware fw{false};
};

TEST_F(VkdEvent, EveryGroupRoundTripsUnchangedAndShowsItsEntries) {
    for (int company : {0, 65}) {
        SCOPED_TRACE(company);
        theSetupApp().companyCode = company;
        const bytes before = r.bytes();
        EXPECT_EQ(show(25,
                       [&](HWND, HWND page) {
                           for (const auto& [radio, first] : {std::pair{255, 4}, std::pair{240, 8},
                                                              std::pair{241, 12}, std::pair{254, 0}}) {
                               driver::click(driver::control(page, radio));
                               for (int k = 0; k < 4; ++k) {
                                   const std::size_t i = std::size_t(first + k);
                                   EXPECT_EQ(selection(page, 332 + k), LRESULT(i % 2));
                                   EXPECT_EQ(selection(page, E::IDC_INPUT_TYPE[k]), LRESULT((i / 2) % 2));
                                   EXPECT_EQ(checked(page, 292 + k),
                                             r.bytes()[r.offset("alarm_out.by_input", i)] == '1');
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
    bytes afterGroup;
    EXPECT_EQ(show(25,
                   [&](HWND, HWND page) {
                       driver::click(driver::control(page, 255));
                       driver::click(driver::control(page, 292)); // input 5 drives the alarm out
                       driver::click(driver::control(page, 321)); // video loss 6 sends e-mail
                       driver::pick(driver::control(page, 334), 1 - 6 % 2);
                       driver::pick(driver::control(page, 1104), 1 - (7 / 2) % 2);
                       driver::pick(driver::control(page, 331), 2);
                       driver::click(driver::control(page, 254));
                       afterGroup = r.bytes();
                   }),
              STP_OK);
    const std::uint8_t flipped5 = before[r.offset("alarm_out.by_input", 4)] == '1' ? '0' : '1';
    const std::uint8_t flipped6 = before[r.offset("mail.by_vloss", 5)] == '1' ? '0' : '1';
    EXPECT_EQ(afterGroup[r.offset("alarm_out.by_input", 4)], flipped5);
    EXPECT_EQ(afterGroup[r.offset("mail.by_vloss", 5)], flipped6);
    EXPECT_EQ(changes(before), (strings{"alarm_inputs.operation[6]", "alarm_inputs.type[7]",
                                        "alarm_out.by_input[4]", "alarm_out.duration", "mail.by_vloss[5]"}))
        << why(before, r.bytes());
    EXPECT_EQ(setup::record_view(r.data(), r.size()).s32(r.offset("alarm_out.duration")), 2);
}

// The HDD list shows relay 1's bit of the mask and writes only that bit.
TEST_F(VkdEvent, HddMaskShowsAndWritesRelayOnesBit) {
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
        show(25, [&](HWND, HWND page) {
            shown = selection(page, 1299);
            count = SendMessage(driver::control(page, 1299), CB_GETCOUNT, 0, 0);
            text = driver::text(driver::control(page, 1299));
        });
        EXPECT_EQ(count, row.company == 65 ? 31 : 21);
        EXPECT_EQ(shown, row.shown);
        if (row.number >= 0) {
            EXPECT_EQ(text, theSetupApp().FormatText(10199, row.number).str());
        }
        EXPECT_EQ(r.bytes(), before) << why(before, r.bytes());
    }
}

// Bytes other than '0' and '1' show unchecked and are saved as the box says.
TEST_F(VkdEvent, OtherBytesThanDigitsShowUnchecked) {
    r.set_u8("buzzer.by_motion", 'x', 2)
        .set_u8("buzzer.by_motion", 1, 3)
        .set_u8("alarm_out.by_input", '1', 0);
    bool shown2 = true, shown3 = true;
    show(25, [&](HWND, HWND page) {
        shown2 = checked(page, 314);
        shown3 = checked(page, 315);
    });
    EXPECT_FALSE(shown2);
    EXPECT_FALSE(shown3);
    EXPECT_EQ(r.bytes()[r.offset("buzzer.by_motion", 2)], '0');
    EXPECT_EQ(r.bytes()[r.offset("buzzer.by_motion", 3)], '0');
}

// Company 71 enables the alarm-out, buzzer and e-mail controls by their operation lists.
TEST_F(VkdEvent, Company71EnablingRules) {
    theSetupApp().companyCode = 71;
    r.set_le32("alarm_out.operation", 0).set_le32("buzzer.operation", 1).set_le32("buzzer.mode", 0);
    r.set_le32("mail.notification", 0);
    show(25, [&](HWND, HWND page) {
        for (int id : {292, 303, 330, 329, 347, 331})
            EXPECT_FALSE(enabled(page, id)) << id;
        for (int id : {304, 315, 349, 339, 338})
            EXPECT_TRUE(enabled(page, id)) << id;
        for (int id : {316, 327, 343, 1299, 554})
            EXPECT_FALSE(enabled(page, id)) << id;
        EXPECT_FALSE(visible(page, 1098));
        driver::pick(driver::control(page, 328), 1);
        for (int id : {292, 303, 330, 329, 347, 331})
            EXPECT_TRUE(enabled(page, id)) << id;
        driver::pick(driver::control(page, 329), 1);
        EXPECT_FALSE(enabled(page, 331));
        driver::pick(driver::control(page, 348), 1);
        EXPECT_TRUE(enabled(page, 1299));
    });
}

// What each model and company shows.
TEST_F(VkdEvent, GroupsAndRowsByModelAndCompany) {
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
            EXPECT_EQ(visible(page, 6247), !row.smart);
            EXPECT_EQ(visible(page, 554), !row.smart);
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
