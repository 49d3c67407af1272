// The VKB main dialog through its show calls: tabs, the record page shown and the pages saved over
// companies, models and firmware flags; the record-mode switch's reset of the schedules, byte for
// byte; the firmware request relayed as 11050.
#include "family_fixture.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"
#include "test_support/sequence.h"
#include "vkb/vkb_record.h"

using namespace family_testing;

namespace {

// These strings key the pages map and the log, so every expected page name in the tests below has
// to be spelled as it is here.
const std::vector<std::string> VKB_PAGES{"full", "camera", "sound", "event", "system", "simple", "saver"};
using strings = std::vector<std::string>;

class VkbMain : public family_test {
protected:
    void SetUp() override {
        family_test::SetUp();
        record_pages<zuRSetupVKBMainDlg>(VKB_PAGES);
    }
    // Shows the model's record (16 or 8 channels) and answers with OK after noting what it showed.
    int show(setup_testing::record_builder& record, int model, bool flags) {
        firmware fw(flags);
        // The buffer's size picks the entry point and the model is only passed along, so a caller
        // must build the record with the layout that eight() gives for the same model.
        return record.size() == VKB16_RECORD_SIZE ? ShowSetupVKB16(record.data(), model, 11, fw.text, PICTURE)
                                                  : ShowSetupVKB8(record.data(), model, 11, fw.text, PICTURE);
    }
};

// Models that take the 8-channel record. Both table-driven tests use this to choose the layout and
// the expected record pointer.
bool eight(int model) {
    return model == 7 || model == 8 || model == 17 || model == 18;
}

TEST_F(VkbMain, TabsRecordPageAndSavedPagesFollowCompanyModelAndFirmware) {
    const strings saved_full{"full", "camera", "sound", "event", "system"};
    const strings saved_full_saver{"full", "saver", "camera", "sound", "event", "system"};
    const strings saved_simple_saver{"simple", "saver", "camera", "sound", "event", "system"};
    // The first four fields are inputs, with mode written to record_mode. The last three are
    // expectations: the tab count, the page on tab 0, and the pages saved by OK in exact order.
    struct vkb_case {
        int company;
        int model;
        bool flags;
        std::uint8_t mode;
        int tabs;
        std::string tab0;
        strings saved;
    };
    // The simple page needs both mode 0 and a model that has it. With company 133, model 9 shows
    // simple at mode 0 and full at mode 1, while model 5 stays on full even at mode 0. Firmware
    // flags can add the sixth tab too: company 0 with model 9 goes from five tabs to six.
    const vkb_case cases[] = {
        {0, 5, false, 0, 5, "full", saved_full},
        {0, 9, false, 0, 5, "full", saved_full},
        {28, 9, false, 0, 5, "full", saved_full},
        {65, 9, false, 0, 5, "full", saved_full},
        {133, 9, false, 0, 6, "simple", saved_simple_saver},
        {133, 9, false, 1, 6, "full", saved_full_saver},
        {133, 5, false, 0, 6, "full", saved_full_saver},
        {133, 15, false, 0, 5, "full", saved_full},
        {133, 7, false, 0, 6, "simple", saved_simple_saver},
        {133, 8, false, 2, 6, "full", saved_full_saver},
        {133, 17, false, 0, 5, "full", saved_full},
        {0, 17, true, 0, 6, "full", saved_full_saver},
        {0, 9, true, 0, 6, "simple", saved_simple_saver},
        {0, 7, true, 1, 6, "full", saved_full_saver},
        {0, 15, true, 0, 6, "full", saved_full_saver},
    };
    for (const vkb_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "company " << c.company << " model " << c.model << " flags "
                                        << c.flags << " mode " << int(c.mode));
        theSetupApp().companyCode = c.company;
        setup_testing::record_builder record(eight(c.model) ? VKB8.blocks : VKB16.blocks,
                                             eight(c.model) ? VKB8_RECORD_SIZE : VKB16_RECORD_SIZE);
        record.set_u8("record_mode", c.mode);
        // Taken after record_mode is set, so the comparison at the end of the loop covers only
        // what the dialog does to the buffer.
        const std::vector<std::uint8_t> before = record.bytes();
        log->clear();
        int tabs = 0;
        strings atStart, onTab5, onTab0;
        bool backup = false;
        std::map<std::string, UINT> templates;
        std::map<std::string, std::pair<BYTE*, BYTE*>> records;
        // The handler runs while show() is still inside the dialog, so it fills locals that are
        // checked once show() has returned.
        d.on_dialog(IDD_VKB_MAIN, [&](HWND h) {
            tabs = tab_count(h, IDC_VKB_TABS);
            atStart = shown();
            backup = visible(h, remote_setup_main::IDC_BACKUP) && visible(h, remote_setup_main::IDC_RESTORE);
            for (const auto& [name, p] : pages) {
                templates[name] = p->templateId;
                records[name] = {p->values.record, p->values.record8};
            }
            // Index 5 exists only when there are six tabs. With five, onTab5 stays empty, which is
            // what the check below expects.
            if (tabs == 6) {
                click_tab(h, IDC_VKB_TABS, 5);
                onTab5 = shown();
            }
            // Moving to tab 1 first means the click on tab 0 has to bring its page back, instead
            // of finding it already shown.
            click_tab(h, IDC_VKB_TABS, 1);
            click_tab(h, IDC_VKB_TABS, 0);
            onTab0 = shown();
            driver::click(driver::control(h, IDOK));
        });
        EXPECT_EQ(show(record, c.model, c.flags), STP_OK);
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_EQ(atStart, strings{c.tab0});
        EXPECT_EQ(onTab0, strings{c.tab0});
        EXPECT_EQ(onTab5, c.tabs == 6 ? strings{"saver"} : strings{});
        // Save order differs from tab order: saver sits on tab 5 but is saved second, straight
        // after the full or simple page.
        EXPECT_EQ(logged("save"), c.saved);
        EXPECT_EQ(backup, c.company == 28);
        // Indexing the map yields 0 for a page that was never recorded, so a missing page fails
        // here as a wrong template number.
        EXPECT_EQ(templates["full"], c.company == 65 ? 341u : 250u);
        EXPECT_EQ(templates["event"], c.company == 65 ? 342u : 249u);
        EXPECT_EQ(templates["saver"], 318u);
        // Exactly one of the two pointers is set, and it must be the caller's own buffer, so pages
        // work on the record in place and not on a copy.
        for (const auto& [name, r] : records) {
            SCOPED_TRACE(name);
            EXPECT_EQ(r.first, eight(c.model) ? nullptr : record.data());
            EXPECT_EQ(r.second, eight(c.model) ? record.data() : nullptr);
        }
        EXPECT_EQ(record.bytes(), before);
    }
}

// What the record-mode switch resets: every cell of both blocks in every set, the schedules, the
// four times and the schedule mode; nothing else.
void expect_reset(const setup_testing::record_builder& record, const std::vector<std::uint8_t>& before,
                  const vkb_layout& l, std::uint8_t size_code) {
    // The cast is needed to call bytes() on a const builder; the result is only read.
    const std::vector<std::uint8_t>& after = const_cast<setup_testing::record_builder&>(record).bytes();
    std::vector<std::uint8_t> expected = before;
    expected[l.scheduleMode.offset] = 0;
    for (const setup::layout_block* b : {&l.preEvent, &l.preEventCopy, &l.postEvent, &l.postEventCopy}) {
        expected[b->offset] = 5;
        expected[b->offset + 1] = expected[b->offset + 2] = expected[b->offset + 3] = 0;
    }
    for (std::size_t set = 0; set < 8; ++set) {
        for (const setup::layout_block* cells : {&l.cells, &l.alarmCells})
            for (std::size_t c = 0; c < l.channels; ++c)
                for (std::size_t h = 0; h < 24; ++h) {
                    // Each channel takes 96 bytes, 24 cells of 4. Channel 2, cell 5 therefore
                    // starts 2 * 96 + 4 * 5 = 212 bytes into the set. The cell's fourth byte is
                    // not assigned, so it must keep its earlier value.
                    const std::size_t at = cells->element(set) + 96 * c + 4 * h;
                    expected[at] = size_code;
                    expected[at + 1] = 15;
                    expected[at + 2] = 3;
                }
        // The size of continuous bounds all three writes, which relies on motion and alarm having
        // sets at least as long.
        for (std::size_t i = 0; i < l.continuous.size; ++i) {
            expected[l.continuous.element(set) + i] = 1;
            expected[l.motion.element(set) + i] = 0;
            expected[l.alarm.element(set) + i] = 0;
        }
    }
    // Comparing inside EXPECT_TRUE lets a failure print the differences by layout block instead of
    // two whole byte vectors.
    EXPECT_TRUE(after == expected) << setup_testing::describe(
        setup_testing::diff_records(expected, after, l.blocks));
}

TEST_F(VkbMain, TheRecordModeSwitchWarnsResetsTheSchedulesAndSwitchesThePage) {
    // size_code is the first byte expected in every reset cell: 2 for model 8 with company 133,
    // and 1 in the other cases.
    struct reset_case {
        int model;
        int company;
        std::uint8_t size_code;
    };
    const reset_case cases[] = {{9, 0, 1}, {5, 71, 1}, {7, 0, 1}, {8, 133, 2}};
    for (const reset_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model);
        theSetupApp().companyCode = c.company;
        const vkb_layout& l = eight(c.model) ? VKB8 : VKB16;
        setup_testing::record_builder record(l.blocks, l.size);
        record.set_u8("record_mode", 1);
        const std::vector<std::uint8_t> before = record.bytes();
        d.clear_message_boxes();
        strings afterSimple, afterFull;
        d.on_dialog(IDD_VKB_MAIN, [&](HWND h) {
            // Cleared inside the handler so that anything logged while the dialog opened does not
            // count, and the one reload must come from the switch.
            log->clear();
            // SendMessage returns only after the dialog has handled the switch, so shown() can be
            // read straight away. The first argument is the new mode: 0 brings up simple, 1 brings
            // up full.
            SendMessage(h, WM_SETUP_RECORD_MODE, 0, 0);
            afterSimple = shown();
            EXPECT_EQ(logged("reload"), strings{"simple"});
            SendMessage(h, WM_SETUP_RECORD_MODE, 1, 0);
            afterFull = shown();
            driver::click(driver::control(h, IDCANCEL));
        });
        EXPECT_EQ(show(record, c.model, false), STP_CANCEL);
        EXPECT_EQ(afterSimple, strings{"simple"});
        EXPECT_EQ(afterFull, strings{"full"});
        // One box per switch, two in all. ASSERT stops the test here, because the next line
        // indexes the first box.
        ASSERT_EQ(d.message_boxes().size(), 2u) << "a warning for every company";
        EXPECT_EQ(d.message_boxes()[0].text, T(30002));
        // The dialog was cancelled, yet the reset is still expected in the buffer: the switch
        // writes to the record at once and Cancel does not undo it.
        expect_reset(record, before, l, c.size_code);
    }
}

TEST_F(VkbMain, TheFirmwareRequestGoesOnAsTheViewersOpenRequest) {
    setup_testing::record_builder record(VKB16_LAYOUT, VKB16_RECORD_SIZE);
    const std::vector<std::uint8_t> before = record.bytes();
    // No button is clicked here, so the posted request itself has to end the dialog, and show()
    // then reports a cancel.
    d.on_dialog(IDD_VKB_MAIN, [&](HWND h) { PostMessage(h, WM_SETUP_FW_UPGRADE, 1, 0); });
    EXPECT_EQ(show(record, 5, true), STP_CANCEL);
    // Drained before the check so that notifications still waiting in the queue are counted in
    // received.
    notify.drain();
    EXPECT_TRUE(test_support::same_steps(test_support::message_steps(notify.received),
                                         {{WM_SETUP_OPEN_FW_UPGRADE, {1, 0}}}));
    EXPECT_TRUE(logged("save").empty());
    EXPECT_EQ(record.bytes(), before);
}

} // namespace
