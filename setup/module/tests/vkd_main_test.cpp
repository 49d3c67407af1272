// The VKD main dialog as a person meets it through its show call: which record page the mode byte
// shows and OK saves, what Cancel, the record-mode switch, the firmware-upgrade request and closing
// over a page's editor do, and a page whose entry is refused. Every step compares the whole record.
#include "family_fixture.h"
#include "setup/zuRSetupPtzDlg.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"
#include "test_support/sequence.h"
#include "vkd/vkd_record.h"

using namespace family_testing;

namespace {

// The order counts: these are the names the log uses, and the creation test below expects the
// pages to be made in this same order.
const std::vector<std::string> VKD_PAGES{"full", "camera", "sound", "event", "system", "simple"};
using strings = std::vector<std::string>;

class VkdMain : public family_test {
protected:
    void SetUp() override {
        family_test::SetUp();
        record_pages<zuRSetupVKDMainDlg>(VKD_PAGES);
    }
    setup_testing::record_builder record{VKD_LAYOUT, VKD_RECORD_SIZE};
    firmware fw{false};
};

TEST_F(VkdMain, TheModeByteChoosesTheRecordPageShownAndSaved) {
    // shownAtStart and shownOnTab0 are separate because they differ when the mode byte names
    // neither record page: nothing is shown at first, and a click on the first tab then brings up
    // the full page.
    struct mode_case {
        std::uint8_t mode;
        strings shownAtStart;
        strings shownOnTab0;
        strings saved;
    };
    // The full and simple pages share tab 0, so a save covers five of the six pages. Mode 0 takes
    // simple and mode 1 full; mode 2 starts empty but still saves full.
    const mode_case cases[] = {
        {0, {"simple"}, {"simple"}, {"simple", "camera", "sound", "event", "system"}},
        {1, {"full"}, {"full"}, {"full", "camera", "sound", "event", "system"}},
        {2, {}, {"full"}, {"full", "camera", "sound", "event", "system"}},
    };
    for (const mode_case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // The three cases write to one log, so the entries of the case before must go or its saves
        // would be counted again.
        log->clear();
        record.set_u8("record_mode", c.mode);
        const std::vector<std::uint8_t> before = record.bytes();
        strings atStart, onTab0, onTab2;
        int tabs = 0;
        d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
            atStart = shown();
            tabs = tab_count(h, IDC_VKD_TABS);
            // Leaving for tab 2 first makes the later click on tab 0 a real change of tab, which
            // is what brings up the full page in mode 2.
            click_tab(h, IDC_VKD_TABS, 2);
            onTab2 = shown();
            click_tab(h, IDC_VKD_TABS, 0);
            onTab0 = shown();
            EXPECT_TRUE(logged("save").empty()) << "a tab change saves nothing";
            driver::click(driver::control(h, IDOK));
        });
        EXPECT_EQ(ShowSetupVKD(record.data(), 25, 11, fw.text, PICTURE), STP_OK);
        EXPECT_EQ(tabs, 5);
        EXPECT_EQ(atStart, c.shownAtStart);
        EXPECT_EQ(onTab2, strings{"sound"});
        EXPECT_EQ(onTab0, c.shownOnTab0);
        EXPECT_EQ(logged("save"), c.saved);
        EXPECT_EQ(logged("exchange"), c.saved) << "each saved page's data exchange runs first";
        // A mode byte of 2 is kept as well: opening, changing tabs and OK put no 0 or 1 in its
        // place.
        EXPECT_EQ(record.bytes(), before);
    }
}

TEST_F(VkdMain, PagesAreMadeInOrderWithTheirValuesAndTemplates) {
    // Company 65 differs from company 0 in one value checked here, the template of the full page:
    // 699 in place of 337.
    for (int company : {0, 65}) {
        SCOPED_TRACE(company);
        theSetupApp().companyCode = company;
        log->clear();
        std::map<std::string, std::pair<page_values, UINT>> seen;
        std::map<int, bool> buttons;
        std::u16string caption;
        strings tabs;
        d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
            for (const auto& [name, p] : pages)
                seen[name] = {p->values, p->templateId};
            for (int id : {remote_setup_main::IDC_RESTORE, remote_setup_main::IDC_BACKUP, IDOK, IDCANCEL})
                buttons[id] = visible(h, id);
            caption = driver::text(h);
            for (int i = 0; i < tab_count(h, IDC_VKD_TABS); ++i)
                tabs.push_back(win::u16_to_utf8(tab_text(h, IDC_VKD_TABS, i)));
            driver::grab(h, company == 0 ? "zuRSetupVKDMainDlg" : "zuRSetupVKDMainDlg_company65");
            driver::click(driver::control(h, IDCANCEL));
        });
        EXPECT_EQ(ShowSetupVKD(record.data(), 27, 10, fw.text, PICTURE), STP_CANCEL);
        EXPECT_EQ(logged("create"), (strings{"full", "camera", "sound", "event", "system", "simple"}));
        EXPECT_EQ(seen["full"].second, company == 65 ? 699u : 337u);
        EXPECT_EQ(seen["camera"].second, 340u);
        EXPECT_EQ(seen["sound"].second, 334u);
        EXPECT_EQ(seen["event"].second, 339u);
        EXPECT_EQ(seen["system"].second, 333u);
        EXPECT_EQ(seen["simple"].second, 335u);
        for (const auto& [name, v] : seen) {
            SCOPED_TRACE(name);
            // The address is compared, not the content: a page must work on the caller's own
            // buffer, since a copy would keep its saves from reaching the caller.
            EXPECT_EQ(v.first.record, record.data());
            EXPECT_EQ(v.first.model, 27);
            EXPECT_EQ(v.first.version, 10);
            EXPECT_EQ(v.first.pictureSource, name == "camera" ? PICTURE : 0);
            // Three pages get a pointer back to the main dialog; camera, sound and event must get
            // null.
            EXPECT_EQ(v.first.mainDialog != nullptr, name == "full" || name == "system" || name == "simple");
            ASSERT_NE(v.first.firmwareText, nullptr);
        }
        EXPECT_FALSE(buttons[remote_setup_main::IDC_RESTORE]);
        EXPECT_FALSE(buttons[remote_setup_main::IDC_BACKUP]);
        EXPECT_TRUE(buttons[IDOK]);
        EXPECT_EQ(caption, T(20004));
        EXPECT_EQ(tabs, (strings{"T10059", "T10009", "T10060", "T20059", "T10056"}));
        EXPECT_TRUE(logged("save").empty()) << "Cancel saves nothing";
    }
}

TEST_F(VkdMain, TheRecordModeSwitchWarnsUnlessCompany71AndReloadsTheChosenPage) {
    for (int company : {0, 71}) {
        SCOPED_TRACE(company);
        theSetupApp().companyCode = company;
        record.set_u8("record_mode", 1);
        const std::vector<std::uint8_t> before = record.bytes();
        strings afterSimple, afterFull, afterOther;
        std::size_t reloadsAfterSimple = 0;
        d.clear_message_boxes();
        d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
            // Cleared inside the script so that whatever the pages logged while the dialog opened
            // does not count as a reload of the switch.
            log->clear();
            SendMessage(h, WM_SETUP_RECORD_MODE, 0, 0);
            afterSimple = shown();
            reloadsAfterSimple = logged("reload").size();
            EXPECT_EQ(logged("reload"), strings{"simple"});
            SendMessage(h, WM_SETUP_RECORD_MODE, 1, 0);
            afterFull = shown();
            EXPECT_EQ(logged("reload"), (strings{"simple", "full"}));
            // 7 names neither record page. The full page chosen just before stays in view, and the
            // message box count of 3 below shows that this switch warns as well.
            SendMessage(h, WM_SETUP_RECORD_MODE, 7, 0);
            afterOther = shown();
            driver::click(driver::control(h, IDCANCEL));
        });
        EXPECT_EQ(ShowSetupVKD(record.data(), 23, 11, fw.text, PICTURE), STP_CANCEL);
        EXPECT_EQ(afterSimple, strings{"simple"});
        EXPECT_EQ(afterFull, strings{"full"});
        EXPECT_EQ(afterOther, strings{"full"});
        EXPECT_EQ(reloadsAfterSimple, 1u);
        if (company == 71) {
            EXPECT_TRUE(d.message_boxes().empty());
        } else {
            // An ASSERT, because the lines below index the first box and must not run on an empty
            // list.
            ASSERT_EQ(d.message_boxes().size(), 3u);
            EXPECT_EQ(d.message_boxes()[0].text, T(30002));
            EXPECT_EQ(d.message_boxes()[0].caption, T(10058));
            EXPECT_EQ(d.message_boxes()[0].icon(), static_cast<UINT>(MB_ICONWARNING));
        }
        EXPECT_EQ(record.bytes(), before) << "the switch leaves the record to the pages";
    }
}

TEST_F(VkdMain, AFirmwareUpgradeRequestReachesTheViewerUnchangedAndCancels) {
    const std::vector<std::uint8_t> before = record.bytes();
    // The script posts the request and clicks nothing, so the dialog has to end itself, and with
    // STP_CANCEL.
    d.on_dialog(IDD_VKD_MAIN, [&](HWND h) { PostMessage(h, WM_SETUP_FW_UPGRADE, 1, 0); });
    EXPECT_EQ(ShowSetupVKD(record.data(), 25, 11, fw.text, PICTURE), STP_CANCEL);
    notify.drain();
    EXPECT_TRUE(test_support::same_steps(test_support::message_steps(notify.received),
                                         {{WM_SETUP_FW_UPGRADE, {1, 0}}}));
    EXPECT_TRUE(logged("save").empty());
    EXPECT_EQ(record.bytes(), before);
}

TEST_F(VkdMain, OkWithARefusedEntryShowsThatPageAndSavesNothing) {
    failing = "event";
    // SetUp has already recorded the pages while no page was set to fail, so they are recorded
    // again once failing is set.
    record_pages<zuRSetupVKDMainDlg>(VKD_PAGES);
    record.set_u8("record_mode", 1);
    int tab = -1;
    strings shownAfterOk;
    bool open = false;
    d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
        driver::click(driver::control(h, IDOK));
        open = IsWindowVisible(h) != FALSE;
        tab = current_tab(h, IDC_VKD_TABS);
        shownAfterOk = shown();
        // The refused OK leaves the dialog open, so the script has to close it or the show call
        // would not return.
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(ShowSetupVKD(record.data(), 25, 11, fw.text, PICTURE), STP_CANCEL);
    EXPECT_TRUE(open);
    EXPECT_EQ(tab, 3);
    EXPECT_EQ(shownAfterOk, strings{"event"});
    // Full, camera and sound come before event and accept their entries, yet none of them is
    // saved: the refusal must be found before the first save.
    EXPECT_TRUE(logged("save").empty());
}

} // namespace
