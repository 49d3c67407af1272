// The QX system dialog as a frame: its sections and sub-pages, Apply's saves and address check, the
// SMTP page saved at every section change, the preset server of company code 233, and WM_CLOSE.
#include "qx_test_support.h"

#include <fstream>
#include <sstream>
#include "test_support/build_paths.h"

using namespace qx_test;

namespace {

using network = zuRSetupQXSystemNetworkDlg;

// Every page the frame holds, and which one shows.
std::vector<CWnd*> all_pages(frame& f) {
    // Built from the frame's own page table, so a page added there is covered by the visibility
    // checks without a change here. The pointers are good while the frame lives.
    std::vector<CWnd*> out;
    for (const frame::page_entry& e : frame::pageTable())
        out.push_back(&e.page(f));
    return out;
}
// Comparing this list with a one-element vector checks two things together: that the wanted page
// shows and that no other page does. An empty list means no page shows.
std::vector<CWnd*> visible_pages(frame& f) {
    std::vector<CWnd*> out;
    for (CWnd* p : all_pages(f))
        if (p->IsWindowVisible())
            out.push_back(p);
    return out;
}

// Gives the name used in failure traces and picture names. The array is indexed by the
// enumerator's value, so its order must follow the enum, starting with camera at 0.
const char* section_name(frame::section s) {
    const char* names[] = {"camera", "sound", "user", "event", "mail"};
    return names[static_cast<int>(s)];
}

// Icon 255 marks the current section's button and 254 the others. Checking the five together
// catches a button left highlighted after a change.
void expect_icons(frame& f, frame::section shown) {
    for (frame::section s : {frame::section::camera, frame::section::sound, frame::section::user,
                             frame::section::event, frame::section::mail}) {
        SCOPED_TRACE(section_name(s));
        EXPECT_EQ(f.sectionButton(s).icon_id(), s == shown ? 255 : 254);
    }
}

// A record whose pages show plain values, for the pictures.
record_builder plain_record() {
    auto r = fresh_record();
    for (auto name : {"sound.live_audio", "sound.audio_channel", "sound.network_send",
                      "sound.network_receive", "sound.key_pad", "smtp.security", "auto_logout"})
        r.set_le32(name, 1);
    r.set_le32("logout_minutes", 5).set_le32("smtp.port", 25);
    r.set_text("smtp.server", CString(u"mail.example.com")).set_text("smtp.user", CString(u"recorder"));
    r.set_text("smtp.password", CString(u"secret")).set_text("smtp.sender", CString(u"dvr@example.com"));
    r.set_text("smtp.test_address", CString(u"admin@example.com"));
    // Empties the eight user slots before filling the first, so that the user list in the pictures
    // does not depend on what fresh_record puts there.
    for (std::size_t n = 0; n < 8; ++n)
        r.set_text("users.id", CString(u""), n);
    r.set_text("users.id", CString(u"ADMIN"), 0).set_text("users.group", CString(u"ADMIN"), 0);
    r.set_text("users.email", CString(u"admin@example.com"), 0).set_le32("users.notify", 1, 0);
    return r;
}

// Walks the navigation three ways: by the section buttons, by the page messages sent straight to
// the frame, and by the sub-menu buttons on the pages themselves. It ends with Cancel.
TEST_F(QxSystem, SectionButtonsAndSubPages) {
    auto rec = plain_record();
    const INT_PTR r = run_frame(d, rec.data(), [&](frame& f) {
        // Open on the Camera section with the title page.
        EXPECT_EQ(f.currentSection(), frame::section::camera);
        expect_icons(f, frame::section::camera);
        EXPECT_EQ(visible_pages(f), std::vector<CWnd*>{&f.m_titlePage});
        // Every page stands at one place in the frame's client area.
        for (CWnd* p : all_pages(f)) {
            // GetWindowRect answers in screen coordinates, so the corner is converted to the
            // frame's client area. A hidden window has a rectangle too, which lets the pages not
            // showing be checked as well.
            RECT rc;
            p->GetWindowRect(&rc);
            POINT at{rc.left, rc.top};
            f.ScreenToClient(&at);
            EXPECT_EQ(at.x, 95);
            EXPECT_EQ(at.y, 0);
            EXPECT_EQ(rc.right - rc.left, 608);
            EXPECT_EQ(rc.bottom - rc.top, 455);
        }
        struct section_row {
            int button;
            frame::section sec;
            CWnd* first;
        };
        // Camera stands last because the dialog opens on it; pressing it after the others makes it
        // a real change of section.
        const section_row sections[] = {{frame::IDC_SOUND_SECTION, frame::section::sound, &f.m_soundPage},
                                        {frame::IDC_USER_SECTION, frame::section::user, &f.m_userListPage},
                                        {frame::IDC_EVENT_SECTION, frame::section::event, &f.m_hddPage},
                                        {frame::IDC_MAIL_SECTION, frame::section::mail, &f.m_networkPage},
                                        {frame::IDC_CAMERA_SECTION, frame::section::camera, &f.m_titlePage}};
        for (const section_row& s : sections) {
            SCOPED_TRACE(section_name(s.sec));
            press(f, s.button);
            EXPECT_EQ(f.currentSection(), s.sec);
            expect_icons(f, s.sec);
            // Entering a section shows its first page and hides the one of the section just left.
            EXPECT_EQ(visible_pages(f), s.first ? std::vector<CWnd*>{s.first} : std::vector<CWnd*>{});
            driver::grab(f.m_hWnd, std::string("zursetup_qx_system_main_dlg_") + section_name(s.sec));
        }

        // Fixes the current section for the loop below, where the icons must stay on User whatever
        // page is asked for.
        press(f, frame::IDC_USER_SECTION);
        struct sub_row {
            UINT message;
            WPARAM sub;
            CWnd* shown;
        };
        // Numbers outside a section's range, such as 0 and 6 for the camera pages, are paired with
        // nullptr: the frame must then show no page, not fall back to the first.
        const sub_row subs[] = {{WM_SETUP_SHOW_USER_PAGE, 2, &f.m_rightsPage},
                                {WM_SETUP_SHOW_USER_PAGE, 3, &f.m_logoutPage},
                                {WM_SETUP_SHOW_USER_PAGE, 4, nullptr},
                                {WM_SETUP_SHOW_USER_PAGE, 1, &f.m_userListPage},
                                {WM_SETUP_SHOW_USER_PAGE, 0, nullptr},
                                {WM_SETUP_SHOW_SOUND_PAGE, 1, &f.m_soundPage},
                                {WM_SETUP_SHOW_SOUND_PAGE, 2, nullptr},
                                {WM_SETUP_SHOW_MAIL_PAGE, 1, &f.m_networkPage},
                                {WM_SETUP_SHOW_MAIL_PAGE, 0, nullptr},
                                {WM_SETUP_SHOW_CAMERA_PAGE, 1, &f.m_titlePage},
                                {WM_SETUP_SHOW_CAMERA_PAGE, 2, &f.m_colorPage},
                                {WM_SETUP_SHOW_CAMERA_PAGE, 3, &f.m_ptzPage},
                                {WM_SETUP_SHOW_CAMERA_PAGE, 4, &f.m_motionPage},
                                {WM_SETUP_SHOW_CAMERA_PAGE, 5, &f.m_ipCameraPage},
                                {WM_SETUP_SHOW_CAMERA_PAGE, 6, nullptr},
                                {WM_SETUP_SHOW_CAMERA_PAGE, 0, nullptr},
                                {WM_SETUP_SHOW_EVENT_PAGE, 1, &f.m_hddPage},
                                {WM_SETUP_SHOW_EVENT_PAGE, 2, &f.m_alarmInputPage},
                                {WM_SETUP_SHOW_EVENT_PAGE, 3, &f.m_alarmOutputPage},
                                {WM_SETUP_SHOW_EVENT_PAGE, 4, &f.m_buzzerPage},
                                {WM_SETUP_SHOW_EVENT_PAGE, 5, &f.m_emailPage},
                                {WM_SETUP_SHOW_EVENT_PAGE, 6, nullptr}};
        for (const sub_row& s : subs) {
            SCOPED_TRACE(std::to_string(s.message) + " " + std::to_string(s.sub));
            // Hiding the pages first means that whatever is visible afterwards was shown by this
            // message; a page left over from the previous row would spoil the nullptr rows.
            for (CWnd* p : all_pages(f))
                p->ShowWindow(SW_HIDE);
            EXPECT_EQ(::SendMessage(f.m_hWnd, s.message, s.sub, 0), 0);
            EXPECT_EQ(visible_pages(f), s.shown ? std::vector<CWnd*>{s.shown} : std::vector<CWnd*>{});
            // The page messages change the page alone. Even when an event or camera page comes up,
            // the highlighted button remains the User one.
            expect_icons(f, frame::section::user); // no icon moves, nothing is saved
        }
        // A page's own sub-menu button asks the frame.
        ::SendMessage(f.m_hWnd, WM_SETUP_SHOW_USER_PAGE, 1, 0);
        // The path here runs from the button through its page to the frame, which then swaps the
        // pages; the loop above sent the message directly.
        driver::click(item(f.m_userListPage, qx::IDC_USER_RIGHTS_BUTTON));
        EXPECT_EQ(visible_pages(f), std::vector<CWnd*>{&f.m_rightsPage});
        driver::click(item(f.m_rightsPage, qx::IDC_USER_LOGOUT_BUTTON));
        EXPECT_EQ(visible_pages(f), std::vector<CWnd*>{&f.m_logoutPage});

        // The camera and event pages' sub-buttons, each pressed on every page of its section; the IP
        // camera button shows on the IP camera page only.
        struct sub_menu {
            // The two lists run in parallel: ids[i] is the button that leads to pages[i]. Because
            // ids is a bare pointer, its array must have at least as many entries as pages.
            frame::section sec;
            std::vector<CWnd*> pages;
            const int* ids;
        };
        const sub_menu menus[] = {
            {frame::section::camera,
             {&f.m_titlePage, &f.m_colorPage, &f.m_ptzPage, &f.m_motionPage, &f.m_ipCameraPage},
             qx::IDC_CAMERA_SUB_BUTTONS},
            {frame::section::event,
             {&f.m_hddPage, &f.m_alarmInputPage, &f.m_alarmOutputPage, &f.m_buzzerPage, &f.m_emailPage},
             qx::IDC_EVENT_SUB_BUTTONS}};
        for (const sub_menu& m : menus) {
            SCOPED_TRACE(section_name(m.sec));
            for (std::size_t from = 0; from < m.pages.size(); ++from)
                for (std::size_t to = 0; to < m.pages.size(); ++to) {
                    SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
                    for (CWnd* p : all_pages(f))
                        p->ShowWindow(SW_HIDE);
                    // The starting page is shown directly and not through the frame. It has to be
                    // visible, since IsWindowVisible is false for a button whose parent is hidden.
                    m.pages[from]->ShowWindow(SW_SHOW);
                    HWND button = item(*m.pages[from], m.ids[to]);
                    const bool ip_button = m.ids[to] == qx::IDC_IP_CAMERA_BUTTON;
                    // Other buttons must be visible on whichever page they are tried; the IP
                    // camera button must be visible exactly when the starting page is the IP
                    // camera page.
                    EXPECT_EQ(::IsWindowVisible(button) != FALSE,
                              !ip_button || m.pages[from] == &f.m_ipCameraPage);
                    // A hidden button cannot be clicked by a person, so that pair ends with the
                    // visibility check.
                    if (!::IsWindowVisible(button))
                        continue;
                    driver::click(button);
                    // When from equals to, the button leads to the page it is on, which must
                    // remain the one shown.
                    EXPECT_EQ(visible_pages(f), std::vector<CWnd*>{m.pages[to]});
                }
        }
        press(f, IDCANCEL);
    });
    EXPECT_EQ(r, IDCANCEL);
}

// OK first writes the edited pages and then checks the addresses, so a refusal keeps the dialog
// open but does not take the writes back.
TEST_F(QxSystem, ApplySavesThenChecksTheAddresses) {
    struct address_row {
        const char16_t* test;
        const char16_t* sender;
        bool refused;
    };
    // An address without "@" is refused when both fields hold text. If either is empty the other
    // is not held against the user: an empty test address with sender "nobody" passes.
    const address_row rows[] = {{u"admin@example.com", u"nobody", true},
                                {u"nobody", u"dvr@example.com", true},
                                {u"", u"nobody", false},
                                {u"nobody", u"", false},
                                {u"admin@example.com", u"dvr@example.com", false}};
    for (const address_row& row : rows) {
        SCOPED_TRACE(win::u16_to_utf8(row.test) + " / " + win::u16_to_utf8(row.sender));
        auto rec = fresh_record();
        rec.set_text("smtp.test_address", CString(row.test)).set_text("smtp.sender", CString(row.sender));
        // Starts at 0 so that picking item 1 is a visible change, which proves the save took place
        // in the refused rows too.
        rec.set_le32("sound.network_send", 0);
        auto expected = rec;
        expected.set_le32("sound.network_send", 1);
        // The driver is shared by the rows, so a box from an earlier row would otherwise be
        // counted in this one.
        d.clear_message_boxes();
        const INT_PTR r = run_frame(d, rec.data(), [&](frame& f) {
            press(f, frame::IDC_SOUND_SECTION);
            driver::pick(item(f.m_soundPage, zuRSetupQXSystemSoundDlg::IDC_NETWORK_SEND), 1);
            press(f, IDOK);
            // With accepted addresses OK has already ended the dialog, and there is nothing left
            // on the screen to examine.
            if (!row.refused)
                return;
            ASSERT_EQ(d.message_boxes().size(), 1u);
            const auto& box = d.message_boxes()[0];
            // The message text takes the missing character as its argument.
            EXPECT_EQ(box.text, theSetupApp().FormatText(30134, u"@").str());
            EXPECT_EQ(box.caption, theSetupApp().GetText(10058).str());
            EXPECT_EQ(box.icon(), static_cast<UINT>(MB_ICONWARNING));
            EXPECT_TRUE(f.IsWindowVisible()) << "the dialog stays";
            // The saves already stand in the record.
            expect_same_record(expected.bytes(), rec.bytes());
            // After the refusal the dialog is still running and needs Cancel to return, which is
            // why a refused row expects IDCANCEL from run_frame.
            press(f, IDCANCEL);
        });
        EXPECT_EQ(r, row.refused ? IDCANCEL : IDOK);
        if (!row.refused) {
            EXPECT_TRUE(d.message_boxes().empty());
        }
        // For a refused row this is the second comparison: Cancel must not have rolled the sound
        // setting back.
        expect_same_record(expected.bytes(), rec.bytes());
    }
}

// Leaving the mail section stores an edited SMTP page, whereas pressing the Event button again
// drops an HDD event edit. The record is compared while the dialog is open, to see the write
// happen at the section change.
TEST_F(QxSystem, ASectionChangeWritesTheEditedSmtpPage) {
    auto rec = fresh_record();
    auto expected = rec;
    expected.set_text("smtp.server", CString(u"smtp.example.org"));
    const INT_PTR r = run_frame(d, rec.data(), [&](frame& f) {
        // Untouched, a section change writes nothing.
        press(f, frame::IDC_SOUND_SECTION);
        // Compared with a newly built record instead of expected, which already contains the
        // server name typed further down.
        expect_same_record(fresh_record().bytes(), rec.bytes());
        press(f, frame::IDC_MAIL_SECTION);
        driver::replace_text(item(f.m_networkPage, network::IDC_SERVER), u"smtp.example.org");
        // Going to another section is what triggers the write; no OK is pressed in this test.
        press(f, frame::IDC_USER_SECTION);
        expect_same_record(expected.bytes(), rec.bytes());
        // Entering E-Mail again shows what was written.
        press(f, frame::IDC_MAIL_SECTION);
        // Entering the section loads the page from the record, so the text seen here has made the
        // trip through it.
        EXPECT_EQ(text(f.m_networkPage, network::IDC_SERVER), u"smtp.example.org");
        press(f, IDCANCEL);
    });
    EXPECT_EQ(r, IDCANCEL);
    expect_same_record(expected.bytes(), rec.bytes()); // Cancel undoes nothing
}

// The library opened on a folder of its own: the language file and a config.ini the deployer wrote.
class QxPreset : public QxSystem {
protected:
    // Puts the language file and the given config.ini into one folder, because Open takes a single
    // folder for both. It must run before the dialog opens, and may be called again in the same
    // test with another company or configuration.
    void open(int company, const std::string& config) {
        // Binary mode copies the bytes as they are, without line-end translation.
        std::ifstream lang(std::string(MORVEX_LANG_FOLDER) + "/LANG_ENG.ini", std::ios::binary);
        std::stringstream text;
        text << lang.rdbuf();
        folder_.put("LANG_ENG.ini", text.str());
        folder_.put("config.ini", config);
        ASSERT_TRUE(theSetupApp().Open(win::utf8_to_u16(folder_.path()), company, 2, nullptr));
    }
    // The library object is global to the process, so it is opened again on the usual folder with
    // company 0; otherwise the preset would leak into later tests. The temporary folder still
    // exists here, as members are destroyed after TearDown.
    void TearDown() override {
        QxSystem::TearDown();
        theSetupApp().Open(win::utf8_to_u16(MORVEX_LANG_FOLDER), 0, 2, nullptr);
    }
    test_support::temp_folder folder_{"qx_preset"};
};

constexpr const char* preset_config = "[SMTP_DEFAULT]\nSERVER=smtp.example.net\nPORT=587\nUSER=test\n";
constexpr const char* preset_with_password =
    "[SMTP_DEFAULT]\nSERVER=smtp.example.net\nPORT=587\nUSER=test\nPASSWORD=p4ss-word\n";

TEST_F(QxPreset, TheConfiguredServerOffersItselfToCompany233Only) {
    // stored_matches says whether the record already has the preset's server; shown and checked
    // are the states expected of the default-server box when the mail section opens.
    struct preset_row {
        const char* name;
        int company;
        const char* config;
        bool stored_matches;
        bool shown, checked;
    };
    // The box shows for company 233 with a configured SERVER. It starts checked when the stored
    // values agree with the configuration, and a configured password counts in that comparison, as
    // the fourth row shows.
    const preset_row rows[] = {
        {"233, the record holds the preset", 233, preset_config, true, true, true},
        {"233, the record holds another server", 233, preset_config, false, true, false},
        {"233 without a configured server", 233, "[SMTP_DEFAULT]\nPORT=587\n", true, false, false},
        {"233, a configured password the record lacks", 233, preset_with_password, true, true, false},
        {"another company", 0, preset_config, true, false, false}};
    for (const preset_row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.company, row.config);
        auto rec = fresh_record();
        // Keeps the address check from refusing the OK at the end.
        rec.set_text("smtp.test_address", CString(u""));
        rec.set_text("smtp.server", CString(row.stored_matches ? u"smtp.example.net" : u"mail.example.com"));
        // Port and user equal the preset in each row, so the state of the box is decided by the
        // server, the password or the company alone.
        rec.set_le32("smtp.port", 587).set_text("smtp.user", CString(u"test"));
        auto expected = rec;
        const INT_PTR r = run_frame(d, rec.data(), [&](frame& f) {
            press(f, frame::IDC_MAIL_SECTION);
            CWnd& page = f.m_networkPage;
            EXPECT_EQ(::IsWindowVisible(item(page, network::IDC_USE_DEFAULT)) != FALSE, row.shown);
            EXPECT_EQ(page.IsDlgButtonChecked(network::IDC_USE_DEFAULT) == BST_CHECKED, row.checked);
            // A checked box locks the five server fields, an unchecked or hidden one leaves them
            // enabled; hence one flag serves for both expectations.
            for (int id : {network::IDC_SERVER, network::IDC_PORT, network::IDC_USER, network::IDC_PASSWORD,
                           network::IDC_SECURITY})
                EXPECT_EQ(::IsWindowEnabled(item(page, id)) == FALSE, row.checked) << id;
            // Two rows get here: the one with another server and the one whose password the record
            // lacks.
            if (row.shown && !row.checked) {
                driver::grab(f.m_hWnd, "zursetup_qx_system_network_dlg_preset");
                // Checking fills and locks the server fields; unchecking unlocks and keeps the texts.
                driver::click(item(page, network::IDC_USE_DEFAULT));
                EXPECT_EQ(text(page, network::IDC_SERVER), u"smtp.example.net");
                EXPECT_FALSE(::IsWindowEnabled(item(page, network::IDC_SERVER)));
                // The second click unlocks the fields without restoring the former texts, so OK
                // saves the preset's values as if they had been typed.
                driver::click(item(page, network::IDC_USE_DEFAULT));
                EXPECT_TRUE(::IsWindowEnabled(item(page, network::IDC_SERVER)));
                EXPECT_EQ(text(page, network::IDC_SERVER), u"smtp.example.net");
            }
            press(f, IDOK);
        });
        EXPECT_EQ(r, IDOK);
        // The filled-in values stay after unchecking and are saved. Port and user were equal
        // already, so the server is the sole change in the second row.
        if (row.shown && !row.checked)
            expected.set_text("smtp.server", CString(u"smtp.example.net"))
                .set_le32("smtp.port", 587)
                .set_text("smtp.user", CString(u"test"));
        // This compares pointers, not texts. It works because the row was given this very
        // constant; a literal with the same content might compare unequal.
        if (row.config == preset_with_password)
            expected.set_text("smtp.password", CString(u"p4ss-word"));
        expect_same_record(expected.bytes(), rec.bytes());
    }
}

// A configuration that names the server alone: ticking the box puts in the server and leaves the port
// and the user as the record holds them, rather than blanking them.
TEST_F(QxPreset, ADefaultOfTheServerAloneLeavesThePortAndUserAsStored) {
    // PORT and USER are absent from this configuration, which is different from being configured
    // as empty.
    open(233, "[SMTP_DEFAULT]\nSERVER=smtp.example.net\n");
    auto rec = fresh_record();
    rec.set_text("smtp.test_address", CString(u"")).set_text("smtp.server", CString(u"mail.example.com"));
    // Both values differ from those of the other preset, so blanking or filling them would show.
    rec.set_le32("smtp.port", 25).set_text("smtp.user", CString(u"alice"));
    auto expected = rec;
    // The stored user and port are expected to outlive both the click and the save.
    expected.set_text("smtp.server", CString(u"smtp.example.net"));
    // Read inside the callback while the controls exist, and compared after the dialog has ended.
    std::u16string port, user;
    const INT_PTR r = run_frame(d, rec.data(), [&](frame& f) {
        press(f, frame::IDC_MAIL_SECTION);
        CWnd& page = f.m_networkPage;
        driver::click(item(page, network::IDC_USE_DEFAULT));
        port = text(page, network::IDC_PORT);
        user = text(page, network::IDC_USER);
        press(f, IDOK);
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(port, u"25");
    EXPECT_EQ(user, u"alice");
    expect_same_record(expected.bytes(), rec.bytes());
}

// A WM_CLOSE that comes to the frame itself (not through the library's close): the user editor ends
// first, then the frame as Cancel. The library's close, also over the editor's box, is a dispatch test.
TEST_F(QxSystem, CloseEndsTheEditorFirstThenTheFrameAsCancel) {
    auto rec = fresh_record();
    for (std::size_t n = 1; n < 8; ++n)
        rec.set_text("users.id", CString(u""), n); // room for a user
    const std::vector<std::uint8_t> before = rec.bytes();
    bool editor_shown = false;
    bool editor_forgotten_first = false;
    // SetTimer needs a plain function pointer, and a lambda converts to one if it captures
    // nothing. A static can be used without capture, so the handle travels this way.
    static HWND frame_window = nullptr;
    const INT_PTR r = run_frame(d, rec.data(), [&](frame& f) {
        frame_window = f.m_hWnd;
        press(f, frame::IDC_USER_SECTION);
        // Must be set up before the Add button is clicked, because that click opens a modal editor
        // and does not return until the editor is gone.
        d.on_dialog(IDD_QX_SYSTEM_USER_ADD, [&](HWND e) {
            editor_shown = true;
            // The 20 ms timer is served by the editor's own message loop, so the close arrives
            // once the editor is truly running and not while it is being created.
            SetTimer(e, 41, 20, [](HWND w, UINT, UINT_PTR id, DWORD) {
                // Makes the timer fire once. It is stopped before the close is sent, since the
                // editor window may not outlive that call.
                KillTimer(w, id);
                ::SendMessage(frame_window, WM_CLOSE, 0, 0);
            });
        });
        driver::click(item(f.m_userListPage, zuRSetupQXSystemUserManagementDlg::IDC_ADD));
        // Evaluated as soon as the click returns: the frame's window must still exist while the
        // user page has already let go of its editor. This pins down the order in which the two
        // end.
        editor_forgotten_first = ::IsWindow(f.m_hWnd) && f.m_userListPage.openEditor() == nullptr;
    });
    // The callback presses neither OK nor Cancel, so this result comes from the WM_CLOSE alone.
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_TRUE(editor_shown);
    EXPECT_TRUE(editor_forgotten_first) << "the editor ended before the frame";
    // Neither dialog may leave an entry behind, or later tests would start with a modal dialog
    // believed to be open.
    EXPECT_TRUE(ui::modal_stack().empty());
    expect_same_record(before, rec.bytes());
}

} // namespace
