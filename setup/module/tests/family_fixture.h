#pragma once
// What the family main dialogs' tests share: the library opened on the notify window, the numbered
// language table, recording pages put in through a family's page maker, and a person's steps on the
// dialog (a tab, OK, Cancel).

#include "morvex.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/record_tables.h"
#include "setup/zuRSetupRecordDlg.h"
#include "setup_module/setup_dispatch.h"
#include "setup_testing/numbered_texts.h"
#include "setup_testing/recording_page.h"
#include "test_support/notify_window.h"
#include "test_support/build_paths.h"
#include "ui/commctrl.h"
#include "ui/testing/driver.h"
#include "vkb/zuRSetupVKBMainDlg.h"
#include "vkd/zuRSetupVKDMainDlg.h"
#include "win/strconv.h"
#include "zel_orb/zuRSetupZELMainDlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace family_testing {

using ui::testing::driver;

constexpr INT_PTR PICTURE = 0x5A5A1234;

// A firmware text whose fields 4 and 6 start with '1' or not.
struct firmware {
    char text[STP_FIRMWARE_TEXT] = {};
    explicit firmware(bool flags) {
        std::strncpy(text, flags ? "VKB16.2.0.1.1.0.1.3" : "VKB16.2.0.1.0.0.0.0", sizeof(text));
    }
};

inline void click_tab(HWND dlg, int tabId, int index) {
    HWND tab = driver::control(dlg, tabId);
    RECT r{};
    SendMessage(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    driver::click_at(tab, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

inline int tab_count(HWND dlg, int tabId) {
    return static_cast<int>(SendMessage(driver::control(dlg, tabId), TCM_GETITEMCOUNT, 0, 0));
}

inline int current_tab(HWND dlg, int tabId) {
    return static_cast<int>(SendMessage(driver::control(dlg, tabId), TCM_GETCURSEL, 0, 0));
}

inline std::u16string tab_text(HWND dlg, int tabId, int index) {
    WCHAR buf[64] = {};
    TCITEM item{TCIF_TEXT, 0, 0, buf, 64, 0, 0};
    SendMessage(driver::control(dlg, tabId), TCM_GETITEM, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(&item));
    return buf;
}

inline bool visible(HWND dlg, int id) {
    return IsWindowVisible(driver::control(dlg, id)) != FALSE;
}

// Counts the page-changed messages ZEL pages send their main dialog, once `watch` put it on one.
struct page_change_counter {
    static int& count() {
        static int n = 0;
        return n;
    }
    static void watch(HWND mainDialog) {
        count() = 0;
        previous() = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(mainDialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&proc)));
    }

private:
    static WNDPROC& previous() {
        static WNDPROC p = nullptr;
        return p;
    }
    static LRESULT proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_SETUP_PAGE_CHANGED)
            ++count();
        return CallWindowProc(previous(), h, msg, wp, lp);
    }
};

class family_test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(theSetupApp().Open(win::utf8_to_u16(MORVEX_LANG_FOLDER), 0, 2, notify.hwnd()));
        texts.emplace();
    }
    void TearDown() override {
        theSetupApp().companyCode = 0;
        zuRSetupVKDMainDlg::setPageMaker({});
        zuRSetupZELMainDlg::setPageMaker({});
        zuRSetupVKBMainDlg::setPageMaker({});
        notify.drain();
    }

    // Recording pages for every role but the `real` ones, named after `names` (by role).
    template <class Dialog>
    void record_pages(const std::vector<std::string>& names, std::set<int> real = {},
                      std::function<std::unique_ptr<family_page>(int)> make_real = {}) {
        Dialog::setPageMaker([this, names, real, make_real](typename Dialog::page_role role) {
            if (real.count(role) != 0)
                return make_real(role);
            auto p = std::make_unique<setup_testing::recording_page>(names[role], log);
            pages[names[role]] = p.get();
            if (failing == names[role])
                p->failExchange = true;
            return std::unique_ptr<family_page>(std::move(p));
        });
    }

    // Recording pages for the `roles` only; every other role gets the family's own page, so a test of
    // one page is not touched by what the others write.
    template <class Dialog> void stand_in(std::set<int> roles) {
        Dialog::setPageMaker([this, roles](typename Dialog::page_role role) -> std::unique_ptr<family_page> {
            if (roles.count(role) == 0)
                return nullptr;
            const std::string name = "stand-in " + std::to_string(role);
            auto p = std::make_unique<setup_testing::recording_page>(name, log);
            pages[name] = p.get();
            return p;
        });
    }
    // Stand-ins for the camera and event pages, which write what they show when they start or when OK
    // saves them, so a test of another page sees its own writes alone.
    void stand_in_camera_and_event() {
        stand_in<zuRSetupVKDMainDlg>({zuRSetupVKDMainDlg::camera, zuRSetupVKDMainDlg::event});
        stand_in<zuRSetupZELMainDlg>({zuRSetupZELMainDlg::camera, zuRSetupZELMainDlg::event});
        stand_in<zuRSetupVKBMainDlg>({zuRSetupVKBMainDlg::camera, zuRSetupVKBMainDlg::event});
    }

    // The log entries of one kind ("save", "reload") in order, as the page names.
    std::vector<std::string> logged(const std::string& what) const {
        std::vector<std::string> out;
        for (const std::string& e : *log)
            if (e.size() > what.size() + 1 && e.compare(e.size() - what.size(), what.size(), what) == 0 &&
                e[e.size() - what.size() - 1] == '.')
                out.push_back(e.substr(0, e.size() - what.size() - 1));
        return out;
    }
    // The recording pages shown now.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const auto& [name, p] : pages)
            if (::IsWindow(p->m_hWnd) && p->IsWindowVisible())
                out.push_back(name);
        return out;
    }

    test_support::notify_window notify;
    driver d;
    std::optional<setup_testing::numbered_texts> texts;
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    std::map<std::string, setup_testing::recording_page*> pages;
    std::string failing;
};

// A control's text, a list's entry count and its selection.
inline std::u16string field_text(HWND dlg, int id) {
    return driver::text(driver::control(dlg, id));
}
inline int combo_count(HWND dlg, int id) {
    return static_cast<int>(SendMessage(driver::control(dlg, id), CB_GETCOUNT, 0, 0));
}
inline int combo_selection(HWND dlg, int id) {
    return static_cast<int>(SendMessage(driver::control(dlg, id), CB_GETCURSEL, 0, 0));
}

// The middle of a grid's cell, in the grid's client coordinates.
inline POINT cell_centre(const zuRSetupRecordTableBase& g, int row, int hour) {
    const CRect r = g.cellRect();
    return POINT{r.left + 1 + g.columnWidth() * hour + g.columnWidth() / 2,
                 r.top + 1 + g.rowHeight() * row + g.rowHeight() / 2};
}

// The record-settings dialog filled as a person does: every row's size and rate, then the button;
// its picture under `picture` when one is given.
inline std::function<void(HWND)> choose(int size, int rate, int button = IDOK, std::string picture = {}) {
    return [=](HWND h) {
        for (int r = 0; r < 4; ++r) {
            driver::pick(driver::control(h, IDC_REC_SIZE + r), size);
            driver::pick(driver::control(h, IDC_REC_RATE + r), rate);
        }
        if (!picture.empty())
            driver::grab(h, picture);
        // A button the dialog keeps disabled would leave it open: fail, and leave with Cancel.
        if (IsWindowEnabled(driver::control(h, button)) == FALSE) {
            ADD_FAILURE() << "button " << button << " is disabled";
            driver::click(driver::control(h, IDCANCEL));
            return;
        }
        driver::click(driver::control(h, button));
    };
}

inline std::u16string T(int id) {
    return setup_testing::numbered_texts::of(id);
}

// A Set button of a record page pressed, its record-settings dialog ended with `end` as it opened.
inline void press_set(driver& d, HWND page, int button, int end) {
    d.on_dialog(IDD_RECORD_SETTINGS, choose(0, 0, end));
    driver::click(driver::control(page, button));
}

// The lists' entries picked (list id, entry), then `act`; what the lists show afterwards, in order.
using list_picks = std::vector<std::pair<int, int>>;
inline std::vector<int> shown_after(HWND page, const list_picks& picks, const std::function<void()>& act) {
    for (const auto& [id, entry] : picks)
        driver::pick(driver::control(page, id), entry);
    act();
    std::vector<int> shown;
    for (const auto& pick : picks)
        shown.push_back(combo_selection(page, pick.first));
    return shown;
}
inline std::vector<int> entries_of(const list_picks& picks) {
    std::vector<int> entries;
    for (const auto& pick : picks)
        entries.push_back(pick.second);
    return entries;
}

// The record pages' frame-budget warning, shown once.
inline void expect_budget_warning(const driver& d) {
    ASSERT_EQ(d.message_boxes().size(), 1u);
    EXPECT_EQ(d.message_boxes()[0].text, T(20115));
    EXPECT_EQ(d.message_boxes()[0].caption, T(10058));
    EXPECT_EQ(d.message_boxes()[0].icon(), UINT(MB_ICONWARNING));
}

} // namespace family_testing
