/*
 * Drives the real page inside a small modal host and checks what it shows and what it writes. A
 * test builds settings with sample(), and run() opens the host and hands a script the page window
 * once it exists. The script works the controls and ends by clicking OK or Cancel, which lets
 * run() return. After that the test compares the settings with what it expects. Control and text
 * numbers are often written out, so a changed id in the page shows up as a failure.
 */
#include "setup_display/zusetup_config.h"

#include "ui/dialog.h"
#include "ui/testing/driver.h"
#include "viewer_settings/module_settings.h"
#include "viewer_settings/password_protect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

using ui::testing::driver;

namespace {

// A stand-in for the Local Setup dialog: it hands the page a copy of the viewer's settings, and
// copies the page's block back only on OK.
constexpr UINT IDD_HOST = 9179;
const ui::dialog_template_registration host_template{
    {IDD_HOST,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     300,
     275,
     u"Local Setup",
     u"MS Shell Dlg",
     8,
     {
         {IDOK, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 190, 255, 50, 14},
         {IDCANCEL, WC_BUTTON, WS_VISIBLE | WS_TABSTOP, 0, u"Cancel", 243, 255, 50, 14},
     }}};

// Keeps a reference to the test's settings, which must outlive it. Cancel is not overridden, so
// that way out leaves them untouched.
class local_setup_host : public CDialog {
public:
    local_setup_host(client_settings& viewer_settings, WORD company_code)
        : CDialog(IDD_HOST), viewer_(viewer_settings) {
        page.setCompanyCode(company_code);
        page.setVersionText(CString(u"DVR 2.7.1"));
    }
    zusetup_config page;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The block has to be in place before Create, because the page's OnInitDialog reads it
        // during that call.
        std::memcpy(&page.m_client_settings, &viewer_, sizeof viewer_);
        page.Create(IDD_SETUP_CONFIG, this);
        // Placed at the top left, as the Local Setup dialog places it in its tab.
        RECT r{};
        ::GetWindowRect(page.m_hWnd, &r);
        // The rectangle is in screen coordinates, so just its width and height are used.
        page.MoveWindow(0, 0, r.right - r.left, r.bottom - r.top);
        // The page's template has no WS_VISIBLE, so it would stay hidden without this.
        page.ShowWindow(SW_SHOW);
        return TRUE;
    }
    void OnOK() override {
        // Copied before the base class ends the dialog.
        std::memcpy(&viewer_, &page.m_client_settings, sizeof viewer_);
        CDialog::OnOK();
    }

private:
    client_settings& viewer_;
};

// The values are mixed so that swapped controls are noticed: title and date are on while name,
// time and resolution are off, and the two list positions differ. Zeroing the block first gives
// the unset fields known values for the later memcmp checks.
client_settings sample() {
    client_settings s;
    std::memset(&s, 0, sizeof s);
    s.osd_title = 1;
    s.osd_date = 1;
    s.video_output = 1;
    s.sequence_interval = 3;
    s.alarm_popup = 2;
    s.quality_improve = 1;
    viewer::store_text(s.save_folder, viewer::save_folder_units, u"/home/op/Save Folder/");
    viewer::store_text(s.client_password, viewer::client_password_units,
                       viewer::hash_client_password(u"local"));
    return s;
}

// Runs the host with a script that gets the page's window; returns the host's result.
INT_PTR run(client_settings& viewer_settings, WORD company,
            const std::function<void(local_setup_host&, HWND page)>& script, driver& d) {
    local_setup_host host(viewer_settings, company);
    // Registered before DoModal, which blocks until the script closes the host. The page handle is
    // read when the script runs, since the page has no window before then.
    d.on_dialog(IDD_HOST, [&](HWND) { script(host, host.page.m_hWnd); });
    return host.DoModal();
}

bool checked(HWND page, int id) {
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}
// Gives the position in the list, or -1 with nothing selected.
LRESULT selection(HWND page, int id) {
    return SendDlgItemMessage(page, id, CB_GETCURSEL, 0, 0);
}
std::u16string folder_of(const client_settings& s) {
    return viewer::field_text(s.save_folder, viewer::save_folder_units + 1);
}
std::u16string password_of(const client_settings& s) {
    return viewer::field_text(s.client_password, viewer::client_password_units + 1);
}

// CB_GETLBTEXT is not told the buffer size, so entries must stay below 64 characters; the times
// and the "none" text do.
std::u16string item_text(HWND combo, int index) {
    WCHAR buf[64] = {};
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf));
    return buf;
}

} // namespace

TEST(SetupDisplayPage, ShowsTheSettingsAndItsTexts) {
    driver d;
    client_settings viewer_settings = sample();
    // A copy to compare with byte by byte after OK.
    const client_settings before = viewer_settings;
    INT_PTR result = run(
        viewer_settings, 0,
        [&](local_setup_host&, HWND page) {
            // The expected states follow sample(): 1038 and 1040 are the title and date boxes, and
            // 240 is the renderer button for output 1.
            EXPECT_TRUE(checked(page, 1038));
            EXPECT_FALSE(checked(page, 1039));
            EXPECT_TRUE(checked(page, 1040));
            EXPECT_FALSE(checked(page, 1043));
            EXPECT_FALSE(checked(page, 227));
            EXPECT_FALSE(checked(page, 239));
            EXPECT_TRUE(checked(page, 240));
            EXPECT_FALSE(checked(page, 241));
            EXPECT_EQ(selection(page, zusetup_config_ids::IDC_SEQUENCE), 3);
            EXPECT_EQ(selection(page, zusetup_config_ids::IDC_ALARM_POPUP), 2);
            EXPECT_TRUE(checked(page, 289));
            EXPECT_EQ(driver::text(driver::control(page, zusetup_config_ids::IDC_SAVE_FOLDER)), u"/home/op/Save Folder/");
            // The stored hash is never shown as the password.
            EXPECT_EQ(driver::text(driver::control(page, zusetup_config_ids::IDC_PASSWORD)), u"");
            // Repeats the page's table as plain numbers, so that an edit to one of the two lists
            // alone is caught.
            const std::pair<int, lang::text_id> texts[] = {
                {216, 20468}, {1038, 10011}, {1039, 10035}, {1040, 10171}, {1043, 10107}, {227, 20138},
                {217, 20469}, {239, 10174},  {240, 20470},  {241, 10173},  {245, 30106},  {218, 20471},
                {222, 20472}, {413, 20473},  {223, 10175},  {224, 10175},  {219, 20500},  {289, 20474},
                {220, 20475}, {221, 10053},  {432, 20031}};
            for (const auto& [id, text] : texts) {
                // If a text were missing from the language table, the comparison below could pass
                // with both sides empty; this check rules that out.
                EXPECT_FALSE(viewer::language_text(text).empty()) << text;
                EXPECT_EQ(driver::text(driver::control(page, id)), viewer::language_text(text)) << id;
            }
            EXPECT_EQ(item_text(driver::control(page, zusetup_config_ids::IDC_ALARM_POPUP), 0), viewer::language_text(10040));
            SendMessage(page, WM_CLOSE, 0, 0); // only the Local Setup dialog closes the page
            EXPECT_TRUE(IsWindow(page) && IsWindowVisible(page));
            auto file = driver::grab(GetParent(page), "zusetup_config");
            EXPECT_TRUE(std::filesystem::exists(file));
            // Comes last, as it ends the dialog and the page with it.
            driver::click(driver::control(GetParent(page), IDOK));
        },
        d);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(std::memcmp(&viewer_settings, &before, sizeof before), 0); // nothing changed, nothing written
}

// Code 0 stands for an edition with neither row, and 71 shows that its own time lists bring no
// extra row.
TEST(SetupDisplayPage, PasswordAndVersionRowsFollowTheEdition) {
    const struct {
        WORD code;
        bool password;
        bool version;
    } editions[] = {{0, false, false},  {32, true, false}, {33, true, false}, {49, true, false},
                    {233, true, false}, {30, false, true}, {71, false, false}};
    for (const auto& e : editions) {
        SCOPED_TRACE(e.code);
        driver d;
        client_settings s = sample();
        run(
            s, e.code,
            [&](local_setup_host&, HWND page) {
                // IsWindowVisible also needs the parents to be visible, so these checks rely on
                // the host having shown the page. Comparing with FALSE turns the BOOL into a bool.
                EXPECT_EQ(IsWindowVisible(driver::control(page, zusetup_config_ids::IDC_PASSWORD_LABEL)) != FALSE, e.password);
                EXPECT_EQ(IsWindowVisible(driver::control(page, zusetup_config_ids::IDC_PASSWORD)) != FALSE, e.password);
                EXPECT_EQ(IsWindowVisible(driver::control(page, zusetup_config_ids::IDC_VERSION_LABEL)) != FALSE, e.version);
                EXPECT_EQ(IsWindowVisible(driver::control(page, zusetup_config_ids::IDC_VERSION)) != FALSE, e.version);
                if (e.version) {
                    EXPECT_EQ(driver::text(driver::control(page, zusetup_config_ids::IDC_VERSION)), u"DVR 2.7.1");
                }
                driver::click(driver::control(GetParent(page), IDCANCEL));
            },
            d);
    }
}

// Checks the entries and their order, since the settings store positions in these lists.
TEST(SetupDisplayPage, ChoiceListsFollowTheEdition) {
    const struct {
        WORD code;
        std::vector<std::u16string> sequence;
        std::vector<std::u16string> alarm_after_none;
    } editions[] = {
        {71,
         {u"5", u"7", u"10", u"15", u"20", u"30", u"40", u"60"},
         {u"5", u"7", u"10", u"15", u"20", u"30", u"40", u"60"}},
        {0,
         {u"2", u"3", u"5", u"10", u"30", u"60", u"300"},
         {u"2", u"3", u"5", u"10", u"15", u"20", u"30", u"60"}},
    };
    for (const auto& e : editions) {
        SCOPED_TRACE(e.code);
        driver d;
        client_settings s = sample();
        // Position 6 exists in both lists but means 40 seconds on edition 71 and 300 on the other,
        // so one stored number checks both.
        s.sequence_interval = 6;
        run(
            s, e.code,
            [&](local_setup_host&, HWND page) {
                HWND seq = driver::control(page, zusetup_config_ids::IDC_SEQUENCE), alarm = driver::control(page, zusetup_config_ids::IDC_ALARM_POPUP);
                ASSERT_EQ(SendMessage(seq, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(e.sequence.size()));
                for (std::size_t i = 0; i < e.sequence.size(); ++i)
                    EXPECT_EQ(item_text(seq, static_cast<int>(i)), e.sequence[i]);
                // The extra entry is the "none" text at position 0, which is why the loop below
                // reads from i + 1.
                ASSERT_EQ(SendMessage(alarm, CB_GETCOUNT, 0, 0),
                          static_cast<LRESULT>(e.alarm_after_none.size() + 1));
                for (std::size_t i = 0; i < e.alarm_after_none.size(); ++i)
                    EXPECT_EQ(item_text(alarm, static_cast<int>(i + 1)), e.alarm_after_none[i]);
                EXPECT_EQ(item_text(seq, static_cast<int>(selection(page, zusetup_config_ids::IDC_SEQUENCE))), e.sequence[6]);
                driver::click(driver::control(GetParent(page), IDCANCEL));
            },
            d);
    }
}

// Runs the same changes twice, ending once with OK and once with Cancel.
TEST(SetupDisplayPage, EveryChangeReachesTheCopyAtOnceAndOnlyOkKeepsIt) {
    for (int button : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(button);
        driver d;
        client_settings viewer_settings = sample();
        const client_settings before = viewer_settings;
        // Filled from the page before the closing click, so it shows what the handlers wrote and
        // not what OK did.
        client_settings seen{};
        run(
            viewer_settings, 0,
            [&](local_setup_host& host, HWND page) {
                // One click flips a box: title, date and quality go from 1 to 0, while name, time
                // and resolution go from 0 to 1.
                for (int id : {1038, 1039, 1040, 1043, 227, 289})
                    driver::click(driver::control(page, id));
                driver::click(driver::control(page, zusetup_config_ids::IDC_GDI));
                driver::pick(driver::control(page, zusetup_config_ids::IDC_SEQUENCE), 6);
                // Position 0 differs from the sample's 2, so a pick that was not stored would be
                // noticed.
                driver::pick(driver::control(page, zusetup_config_ids::IDC_ALARM_POPUP), 0);
                std::memcpy(&seen, &host.page.m_client_settings, sizeof seen);
                driver::click(driver::control(GetParent(page), button));
            },
            d);
        EXPECT_EQ(seen.osd_title, 0);
        EXPECT_EQ(seen.osd_name, 1);
        EXPECT_EQ(seen.osd_date, 0);
        EXPECT_EQ(seen.osd_time, 1);
        EXPECT_EQ(seen.osd_resolution, 1);
        EXPECT_EQ(seen.quality_improve, 0);
        EXPECT_EQ(seen.video_output, 2);
        EXPECT_EQ(seen.sequence_interval, 6);
        EXPECT_EQ(seen.alarm_popup, 0);
        // After OK the settings equal the snapshot byte for byte; after Cancel they equal the copy
        // taken before the page opened.
        if (button == IDOK)
            EXPECT_EQ(std::memcmp(&viewer_settings, &seen, sizeof seen), 0);
        else
            EXPECT_EQ(std::memcmp(&viewer_settings, &before, sizeof before), 0);
    }
}

// Covers a path that needs the separator, paths that already end with it, the root, and a percent
// sign that must come through literally.
TEST(SetupDisplayPage, ChosenFolderEndsWithOneSeparatorAndIsStoredUnchanged) {
    const struct {
        std::u16string chosen;
        std::u16string stored;
    } cases[] = {
        {u"/media/E/video", u"/media/E/video/"},
        {u"/", u"/"},
        {u"/media/E/", u"/media/E/"},
        {u"/srv/100% clips", u"/srv/100% clips/"},
        {u"", u"/home/op/Save Folder/"}, // cancelled: nothing changes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.chosen).utf8());
        driver d;
        // Queued before the host opens, so the browser gets its answer at once; the empty path
        // plays a cancelled choice.
        d.answer_file_dialogs({c.chosen});
        client_settings viewer_settings = sample();
        std::u16string shown;
        run(
            viewer_settings, 0,
            [&](local_setup_host&, HWND page) {
                driver::click(driver::control(page, zusetup_config_ids::IDC_BROWSE));
                shown = driver::text(driver::control(page, zusetup_config_ids::IDC_SAVE_FOLDER));
                driver::click(driver::control(GetParent(page), IDOK));
            },
            d);
        ASSERT_EQ(d.file_dialogs().size(), 1u);
        EXPECT_EQ(d.file_dialogs()[0].kind, ui::file_dialog_request::folder);
        // The browser's title is the folder shown before the choice, so it is the sample's folder
        // in each case.
        EXPECT_EQ(d.file_dialogs()[0].title, u"/home/op/Save Folder/");
        // The edit and the settings are checked separately, because the page sets them in two
        // steps.
        EXPECT_EQ(shown, c.stored);
        EXPECT_EQ(folder_of(viewer_settings), c.stored);
    }
}

TEST(SetupDisplayPage, TypedPasswordReplacesTheStoredOneWithin63Characters) {
    // Seven characters over the limit, so the expected text is the first 63.
    const std::u16string seventy(70, u'p');
    const struct {
        const char* name;
        bool type;
        std::u16string typed;
        std::u16string stored; // empty: the hash stays
    } cases[] = {
        {"left alone", false, u"", u""},
        {"typed", true, u"new pass", u"new pass"},
        {"too long", true, seventy, seventy.substr(0, 63)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        driver d;
        client_settings viewer_settings = sample();
        // Taken before the run, because a hash made anew from the same password would differ.
        const std::u16string hash = password_of(viewer_settings);
        bool masked = false;
        // Edition 33 is one of those that show the password row, so the edit can be typed into.
        run(
            viewer_settings, 33,
            [&](local_setup_host&, HWND page) {
                // The style is read from the live control, so the check covers the window and not
                // just the template.
                masked = (static_cast<DWORD>(GetWindowLong(driver::control(page, zusetup_config_ids::IDC_PASSWORD), GWL_STYLE)) &
                          ES_PASSWORD) != 0;
                if (c.type)
                    driver::type(driver::control(page, zusetup_config_ids::IDC_PASSWORD), c.typed);
                driver::click(driver::control(GetParent(page), IDOK));
            },
            d);
        EXPECT_TRUE(masked);
        // What was typed is expected word for word, as the page does not hash it. With nothing
        // typed, the hash has to survive the page clearing its edit at the start.
        EXPECT_EQ(password_of(viewer_settings), c.type ? c.stored : hash);
    }
}
