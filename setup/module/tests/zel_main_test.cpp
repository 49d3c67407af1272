// The ZEL main dialog through its show call: five heap pages made in order, all saved by OK whether
// shown or not and freed on every way out, the page-changed message answered, the backup buttons
// only for company 28.
#include "family_fixture.h"
#include "setup_testing/record_builder.h"
#include "test_support/sequence.h"
#include "zel_orb/zel_record.h"

using namespace family_testing;

namespace {

// The order matters as well as the names: it is the order in which the pages are made, and the
// tests expect destroy and delete to follow it.
const std::vector<std::string> ZEL_PAGES{"record", "camera", "sound", "event", "system"};
using strings = std::vector<std::string>;

class ZelMain : public family_test {
protected:
    void SetUp() override {
        family_test::SetUp();
        // The base set-up comes first; from here on the log and the page map identify the dialog's
        // pages by these names.
        record_pages<zuRSetupZELMainDlg>(ZEL_PAGES);
    }
    setup_testing::record_builder record{ZEL_LAYOUT, ZEL_RECORD_SIZE};
    firmware fw{false};
};

TEST_F(ZelMain, OkSavesEveryPageShownOrNotThenFreesThem) {
    const std::vector<std::uint8_t> before = record.bytes();
    strings atStart, onTab3;
    // Values are copied while the dialog is open, because OK deletes the page objects and a
    // pointer kept from here would dangle by the time of the checks.
    std::map<std::string, std::pair<page_values, UINT>> seen;
    LRESULT changed = -1;
    d.on_dialog(IDD_ZEL_MAIN, [&](HWND h) {
        atStart = shown();
        for (const auto& [name, p] : pages)
            seen[name] = {p->values, p->templateId};
        // SendMessage waits for the handler and returns its answer, which a posted message could
        // not give. The start value -1 ensures that the 0 checked later came from the dialog.
        changed = SendMessage(h, WM_SETUP_PAGE_CHANGED, reinterpret_cast<WPARAM>(pages["sound"]->m_hWnd), 0);
        // Tabs count from zero, so 3 is the event page.
        click_tab(h, IDC_ZEL_TABS, 3);
        onTab3 = shown();
        // Clearing the log here drops what opening and tab switching wrote, leaving only the steps
        // that OK causes.
        log->clear();
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(ShowSetupZEL4(record.data(), 3, 11, fw.text, PICTURE), STP_OK);
    EXPECT_EQ(atStart, strings{"record"});
    EXPECT_EQ(onTab3, strings{"event"});
    EXPECT_EQ(changed, 0);
    // The work goes in four full rounds, not page by page: no page saves before all five have
    // exchanged, and no page object is deleted before all five windows are destroyed.
    EXPECT_EQ(*log, (strings{"record.exchange", "camera.exchange", "sound.exchange", "event.exchange",
                             "system.exchange", "record.save",     "camera.save",    "sound.save",
                             "event.save",      "system.save",     "record.destroy", "camera.destroy",
                             "sound.destroy",   "event.destroy",   "system.destroy", "record.delete",
                             "camera.delete",   "sound.delete",    "event.delete",   "system.delete"}));
    const std::map<std::string, UINT> templates{
        {"record", 218}, {"camera", 219}, {"sound", 220}, {"event", 243}, {"system", 244}};
    for (const auto& [name, v] : seen) {
        SCOPED_TRACE(name);
        EXPECT_EQ(v.second, templates.at(name));
        EXPECT_EQ(v.first.record, record.data());
        EXPECT_NE(v.first.mainDialog, nullptr) << "every page knows its main dialog";
        // Only the camera page is handed the picture source; the others must hold 0.
        EXPECT_EQ(v.first.pictureSource, name == "camera" ? PICTURE : 0);
    }
    // Nothing was edited, so five saves must write back exactly the bytes that were loaded.
    EXPECT_EQ(record.bytes(), before);
}

TEST_F(ZelMain, CancelClosingAndTheFirmwareRequestFreeThePagesAndSaveNothing) {
    const std::vector<std::uint8_t> before = record.bytes();
    struct end_case {
        const char* name;
        std::function<void(HWND)> end;
        bool relayed;
    };
    // The three endings differ in one result: only the firmware request is passed on to the notify
    // window, with its parameters 1 and 0 unchanged. It is posted, so the script returns before
    // the dialog handles it.
    const end_case ends[] = {
        {"Cancel", [](HWND h) { driver::click(driver::control(h, IDCANCEL)); }, false},
        {"closed", [](HWND) { CloseCurrentDialog(); }, false},
        {"firmware upgrade", [](HWND h) { PostMessage(h, WM_SETUP_FW_UPGRADE, 1, 0); }, true},
    };
    for (const end_case& e : ends) {
        SCOPED_TRACE(e.name);
        // The log and the received messages build up across passes, so both are emptied before
        // each ending.
        log->clear();
        notify.received.clear();
        d.on_dialog(IDD_ZEL_MAIN, e.end);
        EXPECT_EQ(ShowSetupZEL4(record.data(), 13, 10, fw.text, PICTURE), STP_CANCEL);
        // Messages still waiting for the notify window are collected before the checks; otherwise
        // a relayed request could be missed.
        notify.drain();
        EXPECT_TRUE(logged("save").empty());
        // Comparing with the whole list proves that each page is deleted exactly once and in the
        // order of making.
        EXPECT_EQ(logged("delete"), ZEL_PAGES);
        EXPECT_EQ(logged("destroy"), ZEL_PAGES);
        if (e.relayed) {
            EXPECT_TRUE(test_support::same_steps(test_support::message_steps(notify.received),
                                                 {{WM_SETUP_FW_UPGRADE, {1, 0}}}));
        } else {
            EXPECT_TRUE(notify.received.empty());
        }
        EXPECT_EQ(record.bytes(), before);
    }
}

TEST_F(ZelMain, BackupButtonsOnlyForCompany28AndApplyNever) {
    for (int company : {0, 28, 65}) {
        SCOPED_TRACE(company);
        theSetupApp().companyCode = company;
        // The two apply flags start as the opposite of what is expected, so a script that did not
        // run cannot pass.
        bool restore = false, backup = false, apply = true, applyEnabled = false;
        strings tabs;
        d.on_dialog(IDD_ZEL_MAIN, [&](HWND h) {
            restore = visible(h, remote_setup_main::IDC_RESTORE);
            backup = visible(h, remote_setup_main::IDC_BACKUP);
            apply = visible(h, remote_setup_main::IDC_APPLY);
            // Hidden and disabled are separate window states: the apply button is expected to be
            // invisible yet still enabled.
            applyEnabled = IsWindowEnabled(driver::control(h, remote_setup_main::IDC_APPLY)) != FALSE;
            for (int i = 0; i < tab_count(h, IDC_ZEL_TABS); ++i)
                tabs.push_back(win::u16_to_utf8(tab_text(h, IDC_ZEL_TABS, i)));
            driver::click(driver::control(h, IDCANCEL));
        });
        EXPECT_EQ(ShowSetupZEL4(record.data(), 3, 11, fw.text, PICTURE), STP_CANCEL);
        EXPECT_EQ(restore, company == 28);
        EXPECT_EQ(backup, company == 28);
        EXPECT_FALSE(apply);
        EXPECT_TRUE(applyEnabled);
        // The five tab texts and their order must be the same for each of the three companies.
        EXPECT_EQ(tabs, (strings{"T10059", "T10009", "T10060", "T20059", "T10056"}));
    }
}

} // namespace
