// The record settings dialog as a page meets it: entries in, a person's choices, the capacity
// left and the OK button that follows it, entries out byte for byte; which columns show.
#include "setup/zuRSetupRecordDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "ui/testing/driver.h"
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include "test_support/build_paths.h"

using ui::testing::driver;

namespace {

using entry4 = std::array<std::uint8_t, 4>;
using entry8 = std::array<std::uint8_t, 8>;

// The buffer starts zeroed and strncpy writes at most size - 1 characters, so the text is always
// terminated, even when a longer string is cut.
struct firmware {
    char text[FIRMWARE_TEXT_SIZE] = {};
    explicit firmware(const char* s) { std::strncpy(text, s, sizeof(text) - 1); }
};
// The two texts differ only in the last number but one, 1 against 0, which is the flag the column
// test calls F6.
const firmware f6_on{"VKB16.2.0.1.1.0.1.3"};
const firmware f6_off{"VKB16.2.0.1.1.0.0.3"};

// Gives -1 when the list has no selection, as for a stored size that the list doesn't offer.
int sel(HWND dlg, int id) {
    return static_cast<int>(SendMessage(driver::control(dlg, id), CB_GETCURSEL, 0, 0));
}
// IsWindowVisible also looks at the parent windows, so the answer means something only while the
// dialog is on screen, that is, inside a script.
bool shown(HWND dlg, int id) {
    return IsWindowVisible(driver::control(dlg, id)) != FALSE;
}
bool ok_enabled(HWND dlg) {
    return IsWindowEnabled(driver::control(dlg, IDOK)) != FALSE;
}

class RecordDlg : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(theSetupApp().Open(win::utf8_to_u16(MORVEX_LANG_FOLDER), 0, 2, nullptr));
    }
    // The application object outlives a test, and TearDown runs even after a failed check, so a
    // company code set by one test can't change the columns or audio rules of the next.
    void TearDown() override { theSetupApp().companyCode = 0; }
    // Runs the dialog with a script; returns DoModal's answer.
    INT_PTR run(zuRSetupRecordDlg& dlg, const std::function<void(HWND)>& script) {
        // The script must end by clicking OK or Cancel, because DoModal waits until the dialog is
        // closed.
        driver d;
        d.on_dialog(IDD_RECORD_SETTINGS, script);
        return dlg.DoModal();
    }
};

} // namespace

TEST_F(RecordDlg, ZelCapacityFollowsTheChoicesAndOkWritesEntries) {
    zuRSetupRecordDlg dlg;
    dlg.setModel(3, 10);
    dlg.setRecordMode(1);
    // Size 4, 30 fps, quality 1, and a packed byte with alarm in the high half and audio in the
    // low half: 0x21 opens alarm at position 2 and audio at position 1. Size and rate are stored
    // as values, not positions, so 4 shows as position 2 and 30 as position 6.
    const entry4 in{4, 30, 1, 0x21};
    for (int r = 0; r < 4; ++r)
        dlg.setChannelEntryZEL(r, in.data(), 0);
    const INT_PTR result = run(dlg, [&](HWND h) {
        EXPECT_EQ(driver::text(h), u"Record Properties");
        EXPECT_EQ(sel(h, IDC_REC_SIZE), 2);
        EXPECT_EQ(sel(h, IDC_REC_RATE + 3), 6);
        EXPECT_EQ(sel(h, IDC_REC_QUALITY + 1), 1);
        EXPECT_EQ(sel(h, IDC_REC_AUDIO), 1);
        EXPECT_EQ(sel(h, IDC_REC_ALARM), 2);
        // 4 x 4 x 30 = 480 of 123.
        EXPECT_EQ(dlg.remaining(), -357);
        EXPECT_EQ(driver::text(driver::control(h, IDC_REC_REMAINING)), u"Remaining: -357 fps");
        // A negative remainder blocks OK, so a plan over the capacity can't be accepted.
        EXPECT_FALSE(ok_enabled(h));
        EXPECT_EQ(driver::text(driver::control(h, IDC_REC_ROW_LABEL + 3)), u"4");
        driver::grab(h, "zursetuprecorddlg_over");
        // Position 0 is size 1 and position 3 is 7 fps. The capacity is worked out again while the
        // dialog is open, without waiting for OK.
        for (int r = 0; r < 4; ++r) {
            driver::pick(driver::control(h, IDC_REC_SIZE + r), 0);
            driver::pick(driver::control(h, IDC_REC_RATE + r), 3);
        }
        // 4 x 1 x 7 = 28.
        EXPECT_EQ(dlg.remaining(), 95);
        EXPECT_TRUE(ok_enabled(h));
        // Only row 2 gets a new quality and audio input, so that rows 0 and 2 must come out
        // different.
        driver::pick(driver::control(h, IDC_REC_QUALITY + 2), 3);
        driver::pick(driver::control(h, IDC_REC_AUDIO + 2), 2);
        driver::grab(h, "zursetuprecorddlg");
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    entry4 out{};
    dlg.getChannelEntryZEL(0, out.data());
    // Row 0 has the new size and rate, while its quality and packed byte are as they were.
    EXPECT_EQ(out, (entry4{1, 7, 1, 0x21}));
    dlg.getChannelEntryZEL(2, out.data());
    // Audio position 2 replaces only the low half of 0x21, giving 0x22; the alarm half stays 2.
    EXPECT_EQ(out, (entry4{1, 7, 3, 0x22}));
}

TEST_F(RecordDlg, VkbCapacityCountsTheFramesUsedElsewhere) {
    zuRSetupRecordDlg dlg;
    dlg.setModel(7, 10);
    dlg.setUsedFrames(50.2f);
    const entry4 fast{1, 30, 0, 0}, slow{1, 1, 0, 0};
    dlg.setChannelEntry4(0, 0, fast.data(), 1, 1);
    for (int r = 1; r < 4; ++r)
        dlg.setChannelEntry4(0, r, slow.data(), 1, 1);
    // A size that is in no list: no selection, and OK keeps the byte.
    const entry4 odd{3, 1, 2, 0x10};
    // Replaces the slow entry that the loop has just put in row 3.
    dlg.setChannelEntry4(0, 7, odd.data(), 1, 1); // row 7 is row 3
    run(dlg, [&](HWND h) {
        EXPECT_EQ(sel(h, IDC_REC_SIZE + 3), -1);
        // 50.2 + 25 + 2 x 0.79 + 0 (no size) + 0.9999, cut: 77; 107 - 77.
        EXPECT_EQ(dlg.remaining(), 30);
        // The stored 30 appears as 25 in the PAL list, and 25 is also what the capacity sum
        // counts.
        EXPECT_EQ(driver::text(driver::control(h, IDC_REC_RATE)), u"25") << "PAL rates shown";
        driver::click(driver::control(h, IDOK));
    });
    entry4 out{};
    dlg.getChannelEntry4(3, out.data());
    // The missing selection isn't written back as a size: 3 survives OK.
    EXPECT_EQ(out, odd);
    dlg.getChannelEntry4(0, out.data());
    EXPECT_EQ(out, fast) << "the rate is stored from the NTSC list";

    // The same plan with a valid size in row 3. Its 0.79 now counts: 50.2 + 25 + 3 x 0.79 + 0.9999
    // is cut to 78, and 107 - 78 leaves 29, one less than before.
    zuRSetupRecordDlg four;
    four.setModel(7, 10);
    four.setUsedFrames(50.2f);
    four.setChannelEntry4(0, 0, fast.data(), 1, 1);
    for (int r = 1; r < 4; ++r)
        four.setChannelEntry4(0, r, slow.data(), 1, 1);
    run(four, [&](HWND h) {
        EXPECT_EQ(four.remaining(), 29);
        driver::click(driver::control(h, IDCANCEL));
    });
}

TEST_F(RecordDlg, VkdWithoutBudgetShowsNoTextAndKeepsOkEnabled) {
    zuRSetupRecordDlg dlg;
    dlg.setModel(25, 10);
    dlg.setFirmwareText(f6_off.text);
    // The eight-byte entries hold list positions, unlike the four-byte ones: 2 is the third size
    // and 5 the sixth rate.
    const entry8 big{2, 5, 0, 0, 0, 7, 7, 7};
    for (int r = 0; r < 4; ++r)
        dlg.setChannelEntry8(0, r, big.data(), 0, 0);
    run(dlg, [&](HWND h) {
        EXPECT_EQ(driver::text(driver::control(h, IDC_REC_REMAINING)), u"");
        EXPECT_TRUE(ok_enabled(h));
        // A change of rate makes the dialog look at the plan again; with no budget to exceed, OK
        // must stay enabled.
        driver::pick(driver::control(h, IDC_REC_RATE + 1), 4);
        EXPECT_TRUE(ok_enabled(h));
        driver::click(driver::control(h, IDCANCEL));
    });
    entry8 out{};
    dlg.getChannelEntry8(1, out.data());
    // Row 1 is read because its rate was picked as position 4 above; the stored 5 must still be
    // there.
    EXPECT_EQ(out, big) << "Cancel changes nothing";
}

TEST_F(RecordDlg, VkdWeeklyEntriesRoundTripAndKeepTheirLastBytes) {
    zuRSetupRecordDlg dlg;
    dlg.setModel(23, 10);
    dlg.setFirmwareText(f6_on.text);
    dlg.setScheduleMode(1);
    // The 2 and 5 given here and to setHour are the same pair that setEntryVKD receives below, so
    // these are the entries the dialog opens and writes.
    dlg.setChannel(2);
    dlg.setHour(5);
    dlg.setRecordMode(2);
    for (int r = 0; r < 4; ++r) {
        // Size, rate, quality, audio and alarm positions, then three bytes that the lists don't
        // show. Size and audio vary with the row, and the last byte differs in each, so mixed-up
        // rows would be noticed.
        const entry8 e{static_cast<std::uint8_t>(r % 3),   1, 2, static_cast<std::uint8_t>(r), 1, 0xA0, 0xB0,
                       static_cast<std::uint8_t>(0xC0 + r)};
        dlg.setEntryVKD(8, r, 2, 5, e.data(), 0, 0);
    }
    // An entry beside the edited ones, at 6 instead of 5; OK must not touch it.
    const entry8 other_hour{0, 0, 0, 0, 0, 1, 1, 1};
    dlg.setEntryVKD(8, 0, 2, 6, other_hour.data(), 0, 0);
    run(dlg, [&](HWND h) {
        EXPECT_EQ(driver::text(h), u"Continuous/Motion Record Properties");
        EXPECT_EQ(sel(h, IDC_REC_SIZE + 2), 2);
        EXPECT_EQ(sel(h, IDC_REC_AUDIO + 3), 3);
        // The label counts from one: first channel 8, row 0, shown as 9.
        EXPECT_EQ(driver::text(driver::control(h, IDC_REC_ROW_LABEL)), u"9");
        // 123 - (1 + 2 + 4 + 1) x 2 fps.
        EXPECT_EQ(dlg.remaining(), 107);
        EXPECT_TRUE(shown(h, IDC_REC_ALARM));
        driver::pick(driver::control(h, IDC_REC_ALARM + 1), 3);
        driver::pick(driver::control(h, IDC_REC_QUALITY), 0);
        driver::click(driver::control(h, IDOK));
    });
    entry8 out{};
    dlg.getEntryVKD(0, 2, 5, out.data());
    // Only byte 2, the quality, went from 2 to 0; the three bytes at the end are intact.
    EXPECT_EQ(out, (entry8{0, 1, 0, 0, 1, 0xA0, 0xB0, 0xC0}));
    dlg.getEntryVKD(1, 2, 5, out.data());
    // Row 1 got alarm position 3 in byte 4 and keeps its own last byte, 0xC1.
    EXPECT_EQ(out, (entry8{1, 1, 2, 1, 3, 0xA0, 0xB0, 0xC1}));
    dlg.getEntryVKD(0, 2, 6, out.data());
    EXPECT_EQ(out, other_hour);
}

TEST_F(RecordDlg, OneAudioInputServesOneChannel) {
    // Set before the dialog is built; TearDown puts it back to 0.
    theSetupApp().companyCode = 33;
    zuRSetupRecordDlg dlg;
    dlg.setModel(8, 10);
    const entry4 e{1, 1, 0, 0x40};
    for (int r = 0; r < 4; ++r) {
        entry4 x = e;
        // The low half is the audio position, so rows 0 to 3 start on four different inputs,
        // positions 0, 1, 2 and 3.
        x[3] = static_cast<std::uint8_t>(0x40 | r);
        dlg.setChannelEntry4(0, r, x.data(), 0, 1);
    }
    run(dlg, [&](HWND h) {
        // Row 2 takes input "1" from row 0, which falls back to none (position 4 for this model).
        driver::pick(driver::control(h, IDC_REC_AUDIO + 2), 0);
        // The positions go from 0, 1, 2, 3 to 4, 1, 0, 3: the row that chose keeps the input and
        // the earlier holder gives it up.
        EXPECT_EQ(sel(h, IDC_REC_AUDIO + 0), 4);
        EXPECT_EQ(sel(h, IDC_REC_AUDIO + 2), 0);
        // Row 0 takes "2" from row 1.
        driver::pick(driver::control(h, IDC_REC_AUDIO + 0), 1);
        EXPECT_EQ(sel(h, IDC_REC_AUDIO + 1), 4);
        // Choosing none frees nothing.
        driver::pick(driver::control(h, IDC_REC_AUDIO + 3), 4);
        // Row 1 is already on none when row 3 joins it, so none, unlike an input, can be held by
        // several rows at once.
        EXPECT_EQ(sel(h, IDC_REC_AUDIO + 0), 1);
        driver::click(driver::control(h, IDCANCEL));
    });
}

TEST_F(RecordDlg, ColumnsShowByCompanyModelVersionAndFirmware) {
    // One setup and the columns it should show. layout 0 forbids the alarm column, and
    // first_channel 4 opens the dialog on channels 5 to 8.
    struct column_case {
        int company, model, version;
        bool f6;
        std::uint8_t layout;
        int first_channel;
        bool alarm, audio;
    };
    const column_case cases[] = {
        {0, 15, 10, false, 1, 0, true, true},   // version 10 and a listed model
        {0, 15, 10, false, 0, 0, false, true},  // ... unless the page forbids the column
        {0, 15, 9, false, 1, 0, false, true},   // too old
        {33, 8, 10, false, 1, 0, true, true},   // company 33's own models
        {0, 8, 10, false, 1, 0, false, true},   // ... not for others
        {0, 7, 0, true, 1, 0, true, true},      // flag F6
        {0, 27, 0, false, 1, 0, true, true},    // a VKD model
        {71, 23, 10, false, 1, 0, false, true}, // company 71's model 23
        {65, 25, 10, true, 1, 0, false, true},  // company 65 with F6
        {33, 7, 10, false, 1, 4, false, true},  // company 33, model 7: audio hidden for channels 5 to 8
        {1048, 7, 10, false, 1, 4, false, false}, {1048, 7, 10, false, 1, 0, false, true},
    };
    for (const column_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.company << "/" << c.model << "/" << c.version << "/" << c.f6
                                        << "/" << int(c.layout) << "/" << c.first_channel);
        // Set again for each case before its dialog is built, since the rules depend on the
        // company.
        theSetupApp().companyCode = c.company;
        zuRSetupRecordDlg dlg;
        dlg.setModel(c.model, c.version);
        dlg.setFirmwareText(c.f6 ? f6_on.text : f6_off.text);
        dlg.setLayoutFlag(c.layout);
        const entry4 e{1, 1, 0, 0};
        for (int r = 0; r < 4; ++r)
            dlg.setChannelEntry4(c.first_channel, r, e.data(), 0, 1);
        run(dlg, [&](HWND h) {
            // The heading and a cell of the last row are both checked, so a column that is only
            // partly hidden fails.
            EXPECT_EQ(shown(h, IDC_REC_ALARM_HEAD), c.alarm);
            EXPECT_EQ(shown(h, IDC_REC_ALARM + 3), c.alarm);
            // Only companies 1048 and 33 have an audio rule here; for the others the column must
            // show. For these two it must be hidden when the first channel is 4, so 33/7 with
            // first channel 4 expects no audio column even though its table entry says true.
            const bool audio_rule = c.company == 1048 || c.company == 33;
            EXPECT_EQ(shown(h, IDC_REC_AUDIO + 1), audio_rule ? c.audio && c.first_channel != 4 : true);
            driver::click(driver::control(h, IDCANCEL));
        });
    }
}
