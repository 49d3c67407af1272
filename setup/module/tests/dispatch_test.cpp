// The show calls as a person meets them: which dialog opens, what it was handed and in which order,
// what its end means for the caller; closing from the caller's timer; the fetch, show and store
// sequence over a recording SDK double.
#include "setup_module/setup_dispatch.h"

#include "morvex.h"
#include "test_support/grid_registry.h"
#include "test_support/notify_window.h"
#include "test_support/sequence.h"
#include "test_support/build_paths.h"
#include "qx/zuRSetupQXRecordMainDlg.h"
#include "qx/zuRSetupQXSystemMainDlg.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/remote_setup_main.h"
#include "ui/commctrl.h"
#include "vkb/vkb_record.h"
#include "vkd/vkd_record.h"
#include "zel_orb/zel_record.h"
#include "setup/firmware_flags.h"
#include "setup_module/zuRSetupSelectDlg.h"
#include "ui/testing/driver.h"
#include "vka/zuRSetupVKAMainDlg.h"
#include "vka/zuRSetupVKARecordMainDlg.h"
#include "vkb/zuRSetupVKBMainDlg.h"
#include "vkd/zuRSetupVKDMainDlg.h"
#include "zel_orb/zuRSetupZELMainDlg.h"
#include "qx/qx_record_layout.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using ui::testing::driver;
using test_support::notify_window;

namespace {

// Only compared with what a dialog reports as its picture source, so a dropped, truncated or
// swapped argument shows up as a mismatch.
constexpr INT_PTR PICTURE = 0x5A5A1234;
// 0x0203 is 515, larger than any model number the tests pass (133 at most). Model and version are
// neighbouring int parameters, so the compiler would accept them swapped; these values make such a
// swap fail.
constexpr int VERSION = 0x0203;

// A firmware text whose field 4 starts with '1', field 6 with '1' and field 7 with '3'.
struct firmware {
    // Zeroed, so that the bytes after the terminator are defined: the tests compare all
    // STP_FIRMWARE_TEXT bytes of it with memcmp.
    char text[STP_FIRMWARE_TEXT] = {};
    // Pads with zeros up to the array's end but adds no terminator when the source fills the
    // array, so the literal must be shorter than STP_FIRMWARE_TEXT. Counted from 0, the fields of
    // "VKB16.2.0.1.1.0.1.3" are VKB16, 2, 0, 1, 1, 0, 1, 3: field 4 is "1", field 6 is "1" and
    // field 7 is "3".
    explicit firmware(const char* s) { std::strncpy(text, s, sizeof(text)); }
};

// Dispatches what is already queued for this thread and returns when the queue is empty; it does
// not wait for new messages. A test calls it when a posted message may still be under way after
// the show call has returned.
void pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

// What a family dialog showed and was handed, taken inside its loop.
struct seen_dialog {
    UINT id = 0;
    // Copied by value while the dialog runs, all STP_FIRMWARE_TEXT bytes of it. It stays empty for
    // the QX record dialog, from which look_at reads no firmware text; the flags are filled for
    // the QX system dialog alone.
    std::vector<char> firmware;
    firmware_flags flags;
    std::u16string caption;
    // What CurrentDialog() answered inside the loop. This and the other dialog pointers are for
    // comparing addresses or testing against null once the show call has returned; do not follow
    // them then, since the dialog has ended.
    CWnd* current = nullptr;
    CWnd* self = nullptr;
    // What the QX dialogs keep of their setters (they record no calls).
    BYTE* record = nullptr;
    // Addresses inside the caller's record, not copies, so a test can check them as the record's
    // start plus an offset.
    BYTE* qx_block = nullptr;
    BYTE* qx_cameras = nullptr;
    int model = 0;
    HWND notify = nullptr;
    INT_PTR picture = 0;
    // The VKA dialogs keep what they are handed instead of noting their setter calls.
    zuRSetupVKAMainDlg* vka = nullptr;
    zuRSetupVKARecordMainDlg* vka_rec = nullptr;
    BYTE* vka_record = nullptr;
    int vka_model = 0, vka_version = 0;
    HWND vka_notify = nullptr;
    INT_PTR vka_picture = 0;
};

// Must run inside the dialog's modal loop, while the handle still maps to its C++ object. It
// starts from a fresh seen_dialog and fills the fields of whichever of the four frame types the
// casts find; the others keep their defaults, so nothing of an earlier dialog lingers.
seen_dialog look_at(HWND h, UINT id) {
    seen_dialog s;
    s.id = id;
    s.vka = dynamic_cast<zuRSetupVKAMainDlg*>(CWnd::FromHandlePermanent(h));
    s.vka_rec = dynamic_cast<zuRSetupVKARecordMainDlg*>(CWnd::FromHandlePermanent(h));
    auto* qx = dynamic_cast<zuRSetupQXSystemMainDlg*>(CWnd::FromHandlePermanent(h));
    auto* qx_rec = dynamic_cast<zuRSetupQXRecordMainDlg*>(CWnd::FromHandlePermanent(h));
    // An EXPECT because gtest's ASSERT macros need a function returning void. For a window of none
    // of the four types the failure is recorded and the common fields below are still filled.
    EXPECT_TRUE(s.vka != nullptr || s.vka_rec != nullptr || qx != nullptr || qx_rec != nullptr);
    if (qx_rec != nullptr) {
        s.record = qx_rec->record();
        s.qx_block = qx_rec->recordBlock();
        s.qx_cameras = qx_rec->cameraBlock();
        s.model = qx_rec->model();
        s.notify = qx_rec->notifyWindow();
        s.picture = qx_rec->pictureSource();
    }
    if (s.vka_rec != nullptr) {
        // Takes the full length instead of stopping at the terminator, because the callers also
        // check that the bytes behind it were handed over.
        s.firmware.assign(s.vka_rec->firmwareText(), s.vka_rec->firmwareText() + STP_FIRMWARE_TEXT);
        s.vka_record = s.vka_rec->recordBlock();
        s.vka_model = s.vka_rec->model();
        s.vka_version = s.vka_rec->version();
        s.vka_notify = s.vka_rec->notifyWindow();
        s.vka_picture = s.vka_rec->pictureSource();
    }
    if (qx != nullptr) {
        s.firmware.assign(qx->firmwareText(), qx->firmwareText() + STP_FIRMWARE_TEXT);
        s.flags = qx->flags();
        s.record = qx->record();
        s.model = qx->model();
        s.notify = qx->notifyWindow();
        s.picture = qx->pictureSource();
    }
    if (s.vka != nullptr) {
        s.firmware.assign(s.vka->firmwareText(), s.vka->firmwareText() + STP_FIRMWARE_TEXT);
        s.vka_record = s.vka->record();
        s.vka_model = s.vka->model();
        s.vka_version = s.vka->version();
        s.vka_notify = s.vka->notifyWindow();
        s.vka_picture = s.vka->pictureSource();
    }
    s.caption = driver::text(h);
    // Has to be asked here: once the show call has returned, CurrentDialog() answers null, which
    // the tests check separately.
    s.current = CurrentDialog();
    s.self = CWnd::FromHandlePermanent(h);
    return s;
}

class ShowCalls : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before each ShowCalls test, so a test may clear theSetupApp().opened, as two of
        // them do, without arranging for the next one. The window given here is the one the
        // dialogs are later expected to report as their notify window. If Open fails, the ASSERT
        // keeps the test body from running.
        ASSERT_TRUE(theSetupApp().Open(win::utf8_to_u16(MORVEX_LANG_FOLDER), 0, 2, notify.hwnd()));
    }
    // Drains messages a test left in the queue, so they are not dispatched during the next test.
    void TearDown() override { pump(); }
    // As a member it is constructed before SetUp opens the library and destroyed after TearDown
    // has drained the queue.
    test_support::grid_registry grids{GRID_MODULE};

    // Answers a family dialog: OK or Cancel after noting what it showed and saving its picture.
    void answer(UINT id, int button, const std::string& picture = {}) {
        // The handler runs later, inside the show call's modal loop, when answer has long
        // returned. Hence the captures by value: picture is a reference, often to the temporary of
        // the default argument, and the capture copies the string.
        d.on_dialog(id, [this, id, button, picture](HWND h) {
            seen = look_at(h, id);
            // This dialog needs more than a click on OK, so it is answered separately; no picture
            // is saved on this path.
            if (id == IDD_QX_SYSTEM_MAIN) {
                answer_qx_system(h, button);
                return;
            }
            if (!picture.empty())
                driver::grab(h, picture);
            driver::click(driver::control(h, button));
        });
    }
    // The QX system dialog's OK is Apply, which checks the mail addresses: the operator empties the test
    // address first (an empty address skips the check).
    void answer_qx_system(HWND h, int button) {
        // Cancel needs no preparation, because the address check belongs to Apply.
        if (button == IDOK) {
            driver::click(driver::control(h, zuRSetupQXSystemMainDlg::IDC_MAIL_SECTION));
            auto* qx = dynamic_cast<zuRSetupQXSystemMainDlg*>(CWnd::FromHandlePermanent(h));
            driver::replace_text(
                driver::control(qx->m_networkPage.m_hWnd, zuRSetupQXSystemNetworkDlg::IDC_TEST_ADDRESS), u"");
        }
        driver::click(driver::control(h, button));
        // If the click did not end the dialog, its modal loop would wait for ever and the whole
        // test run would hang. So the failure is recorded and the dialog is ended by force.
        // Visibility is the test here because EndDialog hides the window at once, while its
        // destruction waits until the loop unwinds.
        if (IsWindowVisible(h)) {
            ADD_FAILURE() << "the QX system dialog stayed open";
            EndDialog(h, IDCANCEL);
        }
    }
    // Chooses in Setup Select.
    void choose(int button) {
        // QX and VKA show Setup Select before the family dialog, so a test registers both this
        // choice and the answer for the dialog that follows, and only then makes the show call.
        d.on_dialog(IDD_SETUP_SELECT, [this, button](HWND h) {
            select_current = CurrentDialog();
            select_caption = driver::text(h);
            driver::grab(h, "zuRSetupSelectDlg");
            driver::click(driver::control(h, button));
        });
    }

    // The notify window whose handle SetUp passes to Open. Its received list is what the firmware
    // upgrade test reads.
    notify_window notify;
    driver d;
    // Replaced as a whole each time answer handles a family dialog. When no such dialog opens it
    // keeps the values of the one before, so tests vary the model between two show calls to prove
    // that the second dialog really ran.
    seen_dialog seen;
    CWnd* select_current = nullptr;
    std::u16string select_caption;
    firmware fw{"VKB16.2.0.1.1.0.1.3"};
};

// Fills a record with a pattern instead of zeros, so that a byte changed or moved by a dialog
// stands out. Byte 0 is 3, byte 1 is 10, byte 36 is 255, and byte 37 is 262, stored as 6. Since 7
// is odd, the values repeat only after 256 bytes, so a block shifted by less than that does not
// match.
std::vector<BYTE> record_of(std::size_t size) {
    std::vector<BYTE> r(size);
    for (std::size_t i = 0; i < size; ++i)
        r[i] = static_cast<BYTE>(i * 7 + 3);
    return r;
}

} // namespace

TEST_F(ShowCalls, NothingShowsBeforeTheLibraryIsOpened) {
    // SetUp has just opened the library; clearing the flag puts the show calls back to their
    // answer for an unopened one.
    theSetupApp().opened = false;
    std::vector<BYTE> r = record_of(STP_RECORD_VKA);
    for (auto show :
         {ShowSetupQX, ShowSetupVKA1648, ShowSetupVKD, ShowSetupVKB16, ShowSetupVKB8, ShowSetupZEL4}) {
        // Asked twice on purpose: the first refusal must leave nothing behind that would let the
        // second call through.
        EXPECT_EQ(show(r.data(), 10, 0, fw.text, PICTURE), STP_NOT_OPENED);
        EXPECT_EQ(show(r.data(), 10, 0, fw.text, PICTURE), STP_NOT_OPENED);
    }
    // A refused call must not leave an entry on the modal stack either, or a later
    // CloseCurrentDialog would aim at a dialog that never ran.
    EXPECT_TRUE(ui::modal_stack().empty());
    EXPECT_EQ(CurrentDialog(), nullptr);
}

TEST_F(ShowCalls, ANullRecordShowsNothing) {
    // The library is open here, so the answer is STP_CANCEL and not STP_NOT_OPENED. No dialog
    // handler is registered, since the null check has to come before any window.
    for (auto show :
         {ShowSetupQX, ShowSetupVKA1648, ShowSetupVKD, ShowSetupVKB16, ShowSetupVKB8, ShowSetupZEL4})
        EXPECT_EQ(show(nullptr, 10, 0, fw.text, PICTURE), STP_CANCEL);
}

// The remote-setup families: what each main dialog was handed, and what its end means for the record.
TEST_F(ShowCalls, RemoteSetupDialogsAreHandedTheCallersValues) {
    struct family_case {
        const char* name;
        // One pointer type serves all families because the show calls share their parameter list:
        // record, model, version, firmware text, picture source.
        int (*show)(BYTE*, int, int, const char*, INT_PTR);
        UINT id;
        std::size_t size;
        int model;
        // VKB16 and VKB8 open the same dialog resource and class, which has one accessor per
        // record kind. This tells the handler which of the two to read.
        bool eight;
    };
    const family_case cases[] = {
        {"VKD", ShowSetupVKD, IDD_VKD_MAIN, STP_RECORD_VKD, 23, false},
        {"ZEL", ShowSetupZEL4, IDD_ZEL_MAIN, STP_RECORD_ZEL4, 3, false},
        {"VKB16", ShowSetupVKB16, IDD_VKB_MAIN, STP_RECORD_VKB16, 5, false},
        {"VKB8", ShowSetupVKB8, IDD_VKB_MAIN, STP_RECORD_VKB8, 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> r = record_of(c.size);
        // The dialog works on the caller's record in place, so the comparison afterwards needs a
        // copy taken before.
        const std::vector<BYTE> before = r;
        // Filled by the handler inside the modal loop and checked after the show call has
        // returned. The expectations stay outside the handler so that they can also set the values
        // against the call's result.
        struct handed {
            int model = 0, version = 0;
            HWND notify = nullptr;
            INT_PTR picture = 0;
            const void* record = nullptr;
            std::vector<char> firmware;
            firmware_flags flags;
            std::u16string caption;
            CWnd* current = nullptr;
            CWnd* self = nullptr;
        } seen_main;
        for (int button : {IDCANCEL, IDOK}) {
            // Registered again for each button, since the handler carries the button it is to
            // press. The rest is captured by reference, which is sound because the show call below
            // runs the handler before this scope ends.
            d.on_dialog(c.id, [&, button](HWND h) {
                auto* m = dynamic_cast<remote_setup_main*>(CWnd::FromHandlePermanent(h));
                ASSERT_NE(m, nullptr);
                seen_main.model = m->model();
                seen_main.version = m->version();
                seen_main.notify = m->notifyWindow();
                seen_main.picture = m->pictureSource();
                // The common values come from the base type remote_setup_main, but each family
                // hands out its record through its own class, hence the casts.
                if (auto* vkb = dynamic_cast<zuRSetupVKBMainDlg*>(m))
                    seen_main.record = c.eight ? vkb->record8() : vkb->record16();
                else if (auto* vkd = dynamic_cast<zuRSetupVKDMainDlg*>(m))
                    seen_main.record = vkd->record();
                else if (auto* zel = dynamic_cast<zuRSetupZELMainDlg*>(m))
                    seen_main.record = zel->record();
                seen_main.firmware.assign(m->firmwareText(), m->firmwareText() + STP_FIRMWARE_TEXT);
                seen_main.flags = m->flags();
                seen_main.caption = driver::text(h);
                seen_main.current = CurrentDialog();
                seen_main.self = m;
                driver::click(driver::control(h, button));
            });
            EXPECT_EQ(c.show(r.data(), c.model, VERSION, fw.text, PICTURE),
                      button == IDOK ? STP_OK : STP_CANCEL);
            EXPECT_EQ(seen_main.model, c.model);
            EXPECT_EQ(seen_main.version, VERSION);
            EXPECT_EQ(seen_main.notify, notify.hwnd());
            EXPECT_EQ(seen_main.picture, PICTURE);
            EXPECT_EQ(seen_main.record, r.data());
            // memcmp and not a string comparison: it also covers the padding behind the
            // terminator.
            EXPECT_EQ(0, std::memcmp(seen_main.firmware.data(), fw.text, STP_FIRMWARE_TEXT))
                << "the whole text is copied";
            // Follows from the text: its fields 4 and 6, counted from 0, are both "1".
            EXPECT_TRUE(seen_main.flags.f6);
            EXPECT_TRUE(seen_main.flags.f4);
            EXPECT_EQ(seen_main.caption, theSetupApp().GetText(20004).str());
            EXPECT_EQ(seen_main.current, seen_main.self) << "getWnd answers the family dialog while it runs";
            EXPECT_EQ(CurrentDialog(), nullptr);
            // Checked for OK as well as Cancel. With OK the pages write their fields back, and the
            // record holds pattern bytes such as 3, 10 and 17 where real settings would be, so a
            // page must not correct values it merely loaded.
            EXPECT_EQ(r, before) << "pages that load and save unchanged leave the record as it was";
        }
    }
}

TEST_F(ShowCalls, QxSystemAndRecordDialogs) {
    std::vector<BYTE> r = record_of(STP_RECORD_QX);
    choose(IDC_SELECT_SYSTEM);
    answer(IDD_QX_SYSTEM_MAIN, IDOK);
    // Two dialogs run one after the other inside this call: Setup Select, answered with the system
    // button, and then the QX system dialog.
    EXPECT_EQ(ShowSetupQX(r.data(), 122, VERSION, fw.text, PICTURE), STP_OK);
    EXPECT_EQ(select_caption, u"Setup Select");
    ASSERT_NE(select_current, nullptr) << "getWnd answers Setup Select while it runs";
    // Shows that CurrentDialog() moved on from Setup Select to the family dialog and did not keep
    // its first answer.
    EXPECT_NE(select_current, seen.self);
    EXPECT_EQ(seen.current, seen.self);
    EXPECT_EQ(seen.notify, notify.hwnd());
    EXPECT_EQ(seen.picture, PICTURE);
    EXPECT_EQ(seen.record, r.data());
    EXPECT_EQ(seen.model, 122);
    // Compares up to the terminator only, unlike the memcmp used for the other families.
    EXPECT_EQ(std::string(seen.firmware.data()), std::string(fw.text));
    // Field 7 of the text is "3", which gives level 3, and any level but zero makes f7() true.
    EXPECT_EQ(seen.flags.f7Level, 3);
    EXPECT_TRUE(seen.flags.f7());
    EXPECT_EQ(seen.caption, theSetupApp().GetText(20207).str());
    // The second round uses model 123 instead of 122, so the model check proves that a new dialog
    // was opened and filled.
    choose(IDC_SELECT_SYSTEM);
    answer(IDD_QX_SYSTEM_MAIN, IDCANCEL);
    EXPECT_EQ(ShowSetupQX(r.data(), 123, VERSION, fw.text, PICTURE), STP_CANCEL);
    EXPECT_EQ(seen.model, 123);

    choose(IDC_SELECT_RECORD);
    answer(IDD_QX_RECORD_MAIN, IDCANCEL, "zuRSetupQXRecordMainDlg");
    EXPECT_EQ(ShowSetupQX(r.data(), 132, VERSION, fw.text, PICTURE), STP_CANCEL);
    EXPECT_EQ(seen.notify, notify.hwnd());
    EXPECT_EQ(seen.picture, PICTURE);
    // Besides the whole record, the record dialog is given two addresses inside it. They are
    // checked against the caller's own buffer, so handing it a copy of the record would fail.
    EXPECT_EQ(seen.qx_block, r.data() + 33256);
    EXPECT_EQ(seen.qx_cameras, r.data() + 5336);
    EXPECT_EQ(seen.record, r.data());
    EXPECT_EQ(seen.model, 132);
    EXPECT_EQ(seen.caption, u"Record Setup");
    EXPECT_EQ(CurrentDialog(), nullptr);
}

// A QX record whose fields hold values the pages' lists cannot show; its addresses empty, so Apply ends.
setup_testing::record_builder odd_qx_record() {
    setup_testing::record_builder r(qx::record_layout, qx::RECORD_SIZE);
    // Each value is one the pages have no entry for, such as -1 for the audio channel. The port
    // 70000 is above 65535, the highest a TCP port can be. A page that stored what it displays,
    // and not what it loaded, would alter these fields.
    r.set_le32("sound.live_audio", 7).set_le32("sound.audio_channel", -1).set_le32("smtp.security", 5);
    r.set_le32("auto_logout", 9).set_le32("logout_minutes", 4).set_le32("smtp.port", 70000);
    // The empty test address lets Apply skip its address check. The sender has no @, and still the
    // dialog must end with OK and leave that text alone.
    r.set_text("smtp.test_address", CString(u"")).set_text("smtp.sender", CString(u"no-at-sign"));
    // The last argument is the index in the user list: this empties the entry with index 5 and
    // leaves the others as the builder made them.
    r.set_text("users.id", CString(u""), 5);
    return r;
}

TEST_F(ShowCalls, QxSystemThroughSetupSelectKeepsWhatItCannotShow) {
    auto rec = odd_qx_record();
    // A copy, because the show call edits the builder's bytes in place.
    const std::vector<std::uint8_t> before = rec.bytes();
    choose(IDC_SELECT_SYSTEM);
    d.on_dialog(IDD_QX_SYSTEM_MAIN, [](HWND h) {
        // Changing the section writes the page being left into the record. Walking through all
        // four therefore sends the odd values through loading and saving, which pressing OK on the
        // first page alone would not do.
        for (int section :
             {zuRSetupQXSystemMainDlg::IDC_SOUND_SECTION, zuRSetupQXSystemMainDlg::IDC_USER_SECTION,
              zuRSetupQXSystemMainDlg::IDC_MAIL_SECTION, zuRSetupQXSystemMainDlg::IDC_EVENT_SECTION})
            driver::click(driver::control(h, section));
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(ShowSetupQX(rec.data(), 122, VERSION, fw.text, PICTURE), STP_OK);
    // Compares field by field through the layout, so a failure names the fields that changed and
    // not just a byte position.
    const auto changes = setup_testing::diff_records(before, rec.bytes(), qx::record_layout);
    EXPECT_TRUE(changes.empty()) << setup_testing::describe(changes);

    // Cancel: 1, and what the section change already wrote stays.
    auto expected = rec;
    // The expectation is the current record with this one field changed. That proves two things at
    // once: the server name survives Cancel, and nothing else was written.
    expected.set_text("smtp.server", CString(u"smtp.example.org"));
    choose(IDC_SELECT_SYSTEM);
    d.on_dialog(IDD_QX_SYSTEM_MAIN, [](HWND h) {
        driver::click(driver::control(h, zuRSetupQXSystemMainDlg::IDC_MAIL_SECTION));
        auto* qx = dynamic_cast<zuRSetupQXSystemMainDlg*>(CWnd::FromHandlePermanent(h));
        driver::replace_text(
            driver::control(qx->m_networkPage.m_hWnd, zuRSetupQXSystemNetworkDlg::IDC_SERVER),
            u"smtp.example.org");
        // Leaving the mail section is what writes the typed server name into the record. Without
        // this click the test would no longer show that Cancel keeps what a section change has
        // stored.
        driver::click(driver::control(h, zuRSetupQXSystemMainDlg::IDC_SOUND_SECTION));
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(ShowSetupQX(rec.data(), 122, VERSION, fw.text, PICTURE), STP_CANCEL);
    const auto kept = setup_testing::diff_records(expected.bytes(), rec.bytes(), qx::record_layout);
    EXPECT_TRUE(kept.empty()) << setup_testing::describe(kept);
}

// The viewer's close while the user editor is open, alone or under its address box.
TEST_F(ShowCalls, ClosingTheQxSystemDialogEndsTheUserEditorFirst) {
    for (bool with_box : {false, true}) {
        SCOPED_TRACE(with_box ? "editor and box" : "editor");
        auto rec = odd_qx_record();
        // Empties the entries with index 1 to 7 and keeps the one with index 0, so that Add finds
        // a free place and opens the editor.
        for (std::size_t n = 1; n < 8; ++n)
            rec.set_text("users.id", CString(u""), n); // room for a user
        const std::vector<std::uint8_t> before = rec.bytes();
        INT_PTR editor_gone_first = 0;
        choose(IDC_SELECT_SYSTEM);
        d.on_dialog(IDD_QX_SYSTEM_MAIN, [&](HWND h) {
            auto* qx = dynamic_cast<zuRSetupQXSystemMainDlg*>(CWnd::FromHandlePermanent(h));
            driver::click(driver::control(h, zuRSetupQXSystemMainDlg::IDC_USER_SECTION));
            // Registered from within the outer dialog's handler, before the click on Add that
            // opens the editor.
            d.on_dialog(IDD_QX_SYSTEM_USER_ADD, [&](HWND e) {
                // The close comes from the loop that runs next: the editor's, or the box's over it.
                auto close_soon = [e] {
                    // The callback must be a plain function pointer, so it captures nothing and
                    // works with the window it is given. A timer set this way repeats, so it is
                    // killed before closing; otherwise it could fire again while the dialogs are
                    // ending.
                    SetTimer(e, 80, 20, [](HWND w, UINT, UINT_PTR id, DWORD) {
                        KillTimer(w, id);
                        CloseCurrentDialog();
                    });
                };
                if (!with_box) {
                    close_soon();
                    return;
                }
                // The three fields are filled so that OK gets as far as the address check; "z" has
                // no @ and brings up the address box.
                driver::type(driver::control(e, zuRSetupQXSystemUserAddDlg::IDC_USER_ID), u"x");
                driver::type(driver::control(e, zuRSetupQXSystemUserAddDlg::IDC_PASSWORD), u"y");
                driver::type(driver::control(e, zuRSetupQXSystemUserAddDlg::IDC_EMAIL), u"z");
                ui::set_message_box_hook(nullptr); // a real box, with its own loop
                // The timer has to be set before the click on OK, because the click does not
                // return until the box has ended. The box's own loop dispatches the timer message.
                close_soon();
                driver::click(driver::control(e, IDOK));
            });
            // Runs the editor's modal loop inside the click, so the next statement is reached only
            // when the editor is gone.
            driver::click(
                driver::control(qx->m_userListPage.m_hWnd, zuRSetupQXSystemUserManagementDlg::IDC_ADD));
            // The order under test: at this moment the editor is no longer open while the main
            // dialog's window still exists. If the main dialog were ended first, its page would be
            // torn down under a running editor.
            editor_gone_first = IsWindow(h) && qx->m_userListPage.openEditor() == nullptr;
            // Without this way out, a main dialog that missed the close would keep the show call
            // waiting for ever.
            if (IsWindowVisible(h)) {
                ADD_FAILURE() << "the dialog is still open";
                EndDialog(h, IDCANCEL);
            }
        });
        EXPECT_EQ(ShowSetupQX(rec.data(), 122, VERSION, fw.text, PICTURE), STP_CANCEL);
        EXPECT_TRUE(editor_gone_first);
        EXPECT_TRUE(ui::modal_stack().empty());
        EXPECT_EQ(CurrentDialog(), nullptr);
        // The half-entered user x must not reach the record, whether the editor was closed alone
        // or under its box.
        EXPECT_EQ(rec.bytes(), before);
    }
}

TEST_F(ShowCalls, VkaSystemAndRecordDialogs) {
    std::vector<BYTE> r = record_of(STP_RECORD_VKA);
    // A non-zero byte here grants the record right; with 0 the record choice ends in a warning, as
    // a later test shows. It is set before the copy below is taken, so it does not count as a
    // change.
    r[972582] = 1;
    choose(IDC_SELECT_SYSTEM);
    const std::vector<BYTE> before = r;
    answer(IDD_VKA_MAIN, IDOK);
    EXPECT_EQ(ShowSetupVKA1648(r.data(), 10, VERSION, fw.text, PICTURE), STP_OK);
    ASSERT_NE(seen.vka, nullptr);
    EXPECT_EQ(seen.vka_notify, notify.hwnd());
    EXPECT_EQ(seen.vka_picture, PICTURE);
    EXPECT_EQ(seen.vka_record, r.data());
    EXPECT_EQ(0, std::memcmp(seen.firmware.data(), fw.text, STP_FIRMWARE_TEXT)) << "the whole text is copied";
    EXPECT_EQ(seen.vka_model, 10);
    EXPECT_EQ(seen.vka_version, VERSION);
    EXPECT_EQ(r, before) << "OK on pages nobody changed keeps the record";

    // The same record is reused with model 11, which sets this round's values apart from the first
    // one.
    choose(IDC_SELECT_RECORD);
    answer(IDD_VKA_RECORD_MAIN, IDCANCEL, "zuRSetupVKARecordMainDlg");
    EXPECT_EQ(ShowSetupVKA1648(r.data(), 11, VERSION, fw.text, PICTURE), STP_CANCEL);
    ASSERT_NE(seen.vka_rec, nullptr);
    EXPECT_EQ(seen.vka_notify, notify.hwnd());
    EXPECT_EQ(seen.vka_picture, PICTURE);
    EXPECT_EQ(0, std::memcmp(seen.firmware.data(), fw.text, STP_FIRMWARE_TEXT)) << "the whole text is copied";
    // The record dialog is given the address of a block inside the caller's record, not the
    // record's start.
    EXPECT_EQ(seen.vka_record, r.data() + 50184) << "the record block";
    EXPECT_EQ(seen.vka_model, 11);
    EXPECT_EQ(seen.vka_version, VERSION);
}

TEST_F(ShowCalls, VkaRecordSetupWithoutTheRecordRightWarnsAndCancels) {
    std::vector<BYTE> r = record_of(STP_RECORD_VKA);
    // Takes the record right away. The pattern of record_of does not decide this, so the byte is
    // set explicitly.
    r[972582] = 0;
    const std::vector<BYTE> before = r;
    choose(IDC_SELECT_RECORD);
    bool family_shown = false;
    // Not expected to run. It is registered so that a dialog opened by mistake is noted and
    // answered; otherwise its modal loop would hang the test.
    d.on_dialog(IDD_VKA_RECORD_MAIN, [&](HWND h) {
        family_shown = true;
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(ShowSetupVKA1648(r.data(), 10, VERSION, fw.text, PICTURE), STP_CANCEL);
    EXPECT_FALSE(family_shown);
    // An ASSERT, because the next line takes element 0 of the list. Exactly one warning is
    // expected, not one per check.
    ASSERT_EQ(d.message_boxes().size(), 1u);
    const auto& box = d.message_boxes()[0];
    EXPECT_EQ(box.text, theSetupApp().GetText(20131).str());
    // The line above would also hold if the text were missing from the language table and both
    // sides were empty; this rules that out.
    EXPECT_FALSE(box.text.empty());
    EXPECT_EQ(box.caption, theSetupApp().GetText(10058).str());
    EXPECT_EQ(box.icon(), static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(r, before);
    EXPECT_EQ(CurrentDialog(), nullptr);
}

// Setup Select ended without a choice answers 0: the caller stores the record, which nothing changed.
TEST_F(ShowCalls, SetupSelectWithoutAChoiceKeepsTheRecord) {
    std::vector<BYTE> r = record_of(STP_RECORD_QX);
    const std::vector<BYTE> before = r;
    struct end_case {
        const char* name;
        std::function<void(HWND)> end;
    };
    const end_case ends[] = {
        {"closed", [](HWND h) { SendMessage(h, WM_CLOSE, 0, 0); }},
        {"escape", [](HWND h) { driver::press_key(h, Qt::Key_Escape); }},
        {"ended with OK but no choice", [](HWND h) { EndDialog(h, IDOK); }},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        // Both families that begin with Setup Select are tried, so the three endings make six show
        // calls.
        for (auto show : {ShowSetupQX, ShowSetupVKA1648}) {
            d.on_dialog(IDD_SETUP_SELECT, e.end);
            // What counts is the choice, not the dialog's own result: even EndDialog with IDOK,
            // the third case, leads to no family dialog. No handler for one is registered here.
            EXPECT_EQ(show(r.data(), 122, VERSION, fw.text, PICTURE), STP_OK);
            EXPECT_EQ(CurrentDialog(), nullptr);
            EXPECT_EQ(r, before);
        }
    }
}

// The viewer closes the setup from a message of its own while the dialog runs.
TEST_F(ShowCalls, ClosingFromATimerInsideTheModalLoop) {
    // Static, because the timer callback must not capture anything and yet has to report back.
    static bool closed_by_timer = false;
    auto close_soon = [](HWND h) {
        // Reset for each dialog, so the second half of the test cannot pass on the flag left by
        // the first.
        closed_by_timer = false;
        SetTimer(h, 77, 1, [](HWND w, UINT, UINT_PTR id, DWORD) {
            KillTimer(w, id);
            closed_by_timer = true;
            CloseCurrentDialog();
        });
    };
    std::vector<BYTE> r = record_of(STP_RECORD_VKB16);
    d.on_dialog(IDD_VKB_MAIN, close_soon);
    EXPECT_EQ(ShowSetupVKB16(r.data(), 5, VERSION, fw.text, PICTURE), STP_CANCEL);
    EXPECT_TRUE(closed_by_timer);

    // Setup Select closed is Setup Select without a choice.
    d.on_dialog(IDD_SETUP_SELECT, close_soon);
    // The same close gives another answer here: a family dialog closed this way is STP_CANCEL,
    // while Setup Select closed is STP_OK, since no choice was made.
    EXPECT_EQ(ShowSetupQX(r.data(), 122, VERSION, fw.text, PICTURE), STP_OK);
    EXPECT_TRUE(closed_by_timer);

    CloseCurrentDialog(); // nothing shown: nothing happens
    EXPECT_EQ(CurrentDialog(), nullptr);
}

TEST_F(ShowCalls, ClosingOverANestedModalEndsTheInnermostFirst) {
    std::vector<BYTE> r = record_of(STP_RECORD_VKD);
    INT_PTR nested_result = 0;
    bool nested_gone_first = false;
    // Everything in this handler happens inside the family dialog's modal loop, so the dialog
    // opened here is nested in it.
    d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
        // A page's editor, modal over the family dialog.
        d.on_dialog(IDD_SETUP_SELECT, [](HWND editor) {
            SetTimer(editor, 78, 1, [](HWND w, UINT, UINT_PTR id, DWORD) {
                KillTimer(w, id);
                CloseCurrentDialog();
            });
        });
        // Setup Select serves as the nested dialog; its buttons play no part, only that it has a
        // modal loop of its own.
        zuRSetupSelectDlg editor;
        editor.m_pParentWnd = CWnd::FromHandle(h);
        // Blocks until the timer in the nested dialog's handler calls CloseCurrentDialog.
        nested_result = editor.DoModal();
        // Read directly after the nested loop has ended: the outer window must still be there.
        nested_gone_first = IsWindow(h);
    });
    // The timer calls CloseCurrentDialog once and no button is pressed on the family dialog. Still
    // both end, so that one call has to unwind the whole stack, innermost first.
    EXPECT_EQ(ShowSetupVKD(r.data(), 23, VERSION, fw.text, PICTURE), STP_CANCEL);
    EXPECT_EQ(nested_result, IDCANCEL);
    EXPECT_TRUE(nested_gone_first);
    EXPECT_TRUE(ui::modal_stack().empty());
}

// A message box a page shows is not a dialog of the layer's own; it ends first all the same.
TEST_F(ShowCalls, ClosingOverAMessageBoxEndsTheBoxFirst) {
    std::vector<BYTE> r = record_of(STP_RECORD_VKD);
    int box_result = 0;
    bool dialog_alive_after_box = false;
    d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
        // Set before the box opens, because MessageBox blocks. The timer belongs to the family
        // dialog's window, but the box's loop dispatches its message as well.
        SetTimer(h, 79, 1, [](HWND w, UINT, UINT_PTR id, DWORD) {
            KillTimer(w, id);
            CloseCurrentDialog();
        });
        ui::set_message_box_hook(nullptr); // a real box, with its own loop
        // MB_OKCANCEL gives the box a Cancel answer, so being closed from outside can be told
        // apart from OK.
        box_result = MessageBox(h, u"Apply?", u"Setup", MB_OKCANCEL);
        dialog_alive_after_box = IsWindow(h);
    });
    EXPECT_EQ(ShowSetupVKD(r.data(), 23, VERSION, fw.text, PICTURE), STP_CANCEL);
    EXPECT_EQ(box_result, IDCANCEL);
    EXPECT_TRUE(dialog_alive_after_box) << "the box ends before the family dialog";
}

TEST_F(ShowCalls, FirmwareUpgradeRequestsReachTheNotifyWindow) {
    struct relay_case {
        const char* name;
        int (*show)(BYTE*, int, int, const char*, INT_PTR);
        UINT id;
        // The message the notify window should get. VKD and ZEL pass the request on as it is,
        // while VKB turns it into WM_SETUP_OPEN_FW_UPGRADE.
        UINT message;
    };
    const relay_case cases[] = {{"VKD", ShowSetupVKD, IDD_VKD_MAIN, WM_SETUP_FW_UPGRADE},
                                {"ZEL", ShowSetupZEL4, IDD_ZEL_MAIN, WM_SETUP_FW_UPGRADE},
                                {"VKB", ShowSetupVKB16, IDD_VKB_MAIN, WM_SETUP_OPEN_FW_UPGRADE}};
    // One buffer serves all three families. Among the sizes listed in size_of, VKD has 56216
    // bytes, VKB16 43464 and ZEL 12312, so the VKD record is the largest of them.
    std::vector<BYTE> r = record_of(STP_RECORD_VKD);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list builds up over the loop, so it is emptied to count only this family's message.
        notify.received.clear();
        // As the family's system page asks its main dialog.
        d.on_dialog(c.id, [](HWND h) { PostMessage(h, WM_SETUP_FW_UPGRADE, 1, 0); });
        // The handler presses no button, and yet the call must come back, with STP_CANCEL.
        EXPECT_EQ(c.show(r.data(), 23, VERSION, fw.text, PICTURE), STP_CANCEL);
        // The relayed message may still be in the queue when the show call returns; this delivers
        // it before the list is compared.
        pump();
        EXPECT_TRUE(
            test_support::same_steps(test_support::message_steps(notify.received), {{c.message, {1, 0}}}));
    }
}

TEST(FirmwareFlags, OnlyTheFirstCharacterOfAFieldCounts) {
    struct flag_case {
        const char* name;
        const char* text;
        // The order in the rows is f6 first, then f4, the reverse of the fields' order in the
        // text.
        bool f6, f4;
        int level;
    };
    // Fields are counted from 0, with "M" as field 0. In "M.0.0.0.10.0.10.2" field 4 is "10" and
    // field 6 is "10", both starting with '1', so both flags are on, and field 7 gives level 2. In
    // the "five" row field 7 is "5", which is no level and gives 0, while "4" still counts.
    // "M.1.1" ends at field 2, so everything stays off.
    const flag_case cases[] = {
        {"field 6 one, field 4 zero", "M.0.0.0.0.0.1.0", true, false, 0},
        {"ten counts as one", "M.0.0.0.10.0.10.2", true, true, 2},
        {"five", "M.0.0.0.5.0.5.5", false, false, 0},
        {"level four", "M.0.0.0.1.0.0.4", false, true, 4},
        {"empty fields", "M.0.0.0..0..", false, false, 0},
        {"too few fields", "M.1.1", false, false, 0},
        {"all zero", "", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char text[STP_FIRMWARE_TEXT] = {};
        std::strncpy(text, c.text, sizeof(text));
        // Lies far behind the terminator of every row's text. A copy made with a string function
        // would miss it.
        text[200] = 'x'; // bytes after the terminator are copied too
        char copy[FIRMWARE_TEXT_SIZE];
        // A filler that differs from the zero padding, so a byte the copy left out is noticed by
        // the memcmp below.
        std::memset(copy, 0x55, sizeof(copy));
        const firmware_flags f = TakeFirmwareText(text, copy);
        EXPECT_EQ(f.f6, c.f6);
        EXPECT_EQ(f.f4, c.f4);
        EXPECT_EQ(f.f7Level, c.level);
        EXPECT_EQ(f.f7(), c.level != 0);
        EXPECT_EQ(0, std::memcmp(copy, text, sizeof(copy)));
    }
    char copy[FIRMWARE_TEXT_SIZE];
    // A null text must be accepted and switch everything off. What the copy then holds is not
    // checked.
    const firmware_flags none = TakeFirmwareText(nullptr, copy);
    EXPECT_FALSE(none.f6 || none.f4 || none.f7());
}

// --- The fetch, show and store sequence over a recording SDK double ---------------------------------

namespace {

struct sdk_call {
    std::string name;
    int family = -1;
    const void* buffer = nullptr;
    // Compares name, family and buffer. Comparing two call lists therefore checks the order of the
    // calls, the family asked for and that the buffer stored is the one fetched.
    bool operator==(const sdk_call&) const = default;
};

struct sdk_double {
    int model = 5;
    // 0x10203 has a bit set above the low 16; cut to them it is 0x0203, the value the VKA rows
    // expect to see.
    int version = 0x10203; // only the low 16 bits are the setup version
    int version_result = 0;
    int firmware_result = 0;
    int fetch_result = 0;
    int store_result = 0;
    std::vector<sdk_call> calls;
    // Kept apart from the buffer because the dialog edits the buffer in place; the tests build the
    // expected result from this copy.
    std::vector<BYTE> fetched; // what the fetch writes: the whole buffer
    // Copied during the store call, so it can be examined after the sequence has finished and
    // whatever became of the buffer.
    std::vector<BYTE> stored;
    // For comparing addresses only. The sequence is over when the tests look at it, so it must not
    // be read through.
    const void* fetch_buffer = nullptr;
};
// Global, since the SDK functions below capture nothing. Each test that uses it assigns {} first,
// which empties the call list and sets all results back to 0.
sdk_double g_sdk;

// The size of the whole fetched buffer, not of the record alone: for ZEL, VKB and VKD the record
// starts 12 bytes in.
std::size_t size_of(setup_family f) {
    switch (f) {
        case setup_family::zel4:
            return 12312;
        case setup_family::vkb16:
            return 43464;
        case setup_family::vkb8:
            return 22856;
        case setup_family::vka16:
            return 972608;
        case setup_family::vkd:
            return 56216;
        case setup_family::qx:
            return 101232;
    }
    // Reached only for a value outside the enumerators; the double then fetches and stores
    // nothing.
    return 0;
}

// The entries are matched to setup_sdk by position. Fetch and store have the same signature, so
// swapping those two would compile and only the recorded names would show it.
const setup_sdk recording_sdk{
    [](int, int* model, int* version) {
        g_sdk.calls.push_back({"version"});
        *model = g_sdk.model;
        *version = g_sdk.version;
        // Model and version are written even when a failure is reported, so a caller that ignored
        // the result would carry on with plausible values and be caught by the call list.
        return g_sdk.version_result;
    },
    [](int, char* text) {
        g_sdk.calls.push_back({"firmware"});
        std::strcpy(text, "VKB16.2.0.1.1.0.1.3");
        return g_sdk.firmware_result;
    },
    [](setup_family f, int, void* buffer, const char*) {
        g_sdk.calls.push_back({"get", static_cast<int>(f), buffer});
        g_sdk.fetch_buffer = buffer;
        // The SDK fills the family's whole size; a smaller buffer would show under the sanitizers.
        g_sdk.fetched = record_of(size_of(f));
        // The buffer is filled even when fetch_result is a failure. The sequence must go by the
        // result, not by the buffer's look.
        std::memcpy(buffer, g_sdk.fetched.data(), g_sdk.fetched.size());
        return g_sdk.fetch_result;
    },
    [](setup_family f, int, void* buffer, const char*) {
        g_sdk.calls.push_back({"set", static_cast<int>(f), buffer});
        g_sdk.stored.assign(static_cast<BYTE*>(buffer), static_cast<BYTE*>(buffer) + size_of(f));
        return g_sdk.store_result;
    },
    [](int) {
        g_sdk.calls.push_back({"release"});
        return 0;
    },
};

} // namespace

namespace {

// Where the family's live-audio byte lies in its record (0: a family of the stand-ins).
std::size_t live_audio_offset(setup_family f) {
    // Counts from the start of the record; the place in the fetched buffer is this plus the
    // family's head. The answer 0 also tells the test that the family gets no sound change.
    switch (f) {
        case setup_family::zel4:
            return ZEL_SOUND.liveAudio;
        case setup_family::vkb16:
            return VKB16.sound.liveAudio;
        case setup_family::vkb8:
            return VKB8.sound.liveAudio;
        case setup_family::vkd:
            return VKD_SOUND.liveAudio;
        default:
            return 0;
    }
}

const void* record_of_dialog(HWND h) {
    CWnd* w = CWnd::FromHandlePermanent(h);
    // A VKB dialog works on one of its two record kinds, so the one that is not null is taken, as
    // const void* for a plain address comparison.
    if (auto* vkb = dynamic_cast<zuRSetupVKBMainDlg*>(w))
        return vkb->record16() != nullptr ? vkb->record16() : vkb->record8();
    if (auto* vkd = dynamic_cast<zuRSetupVKDMainDlg*>(w))
        return vkd->record();
    if (auto* zel = dynamic_cast<zuRSetupZELMainDlg*>(w))
        return zel->record();
    return nullptr;
}

// The family's sound page.
HWND sound_page_of(HWND h) {
    CWnd* w = CWnd::FromHandlePermanent(h);
    if (auto* vkb = dynamic_cast<zuRSetupVKBMainDlg*>(w))
        return vkb->page(zuRSetupVKBMainDlg::sound).window().m_hWnd;
    if (auto* vkd = dynamic_cast<zuRSetupVKDMainDlg*>(w))
        return vkd->page(zuRSetupVKDMainDlg::sound).window().m_hWnd;
    if (auto* zel = dynamic_cast<zuRSetupZELMainDlg*>(w))
        return zel->page(zuRSetupZELMainDlg::sound)->window().m_hWnd;
    return nullptr;
}

} // namespace

TEST_F(ShowCalls, EveryModelRowFetchesShowsAndStores) {
    struct row_case {
        int model;
        setup_family family;
        UINT dialog;
        // The number of bytes in the fetched buffer that come before the record the dialog edits.
        // They belong to the buffer, so they must come back unchanged in the store.
        std::size_t head;
        // Whether Setup Select comes first and needs an answer.
        bool select;
    };
    // 19 models, each run with OK and with Cancel, which makes 38 runs. A model added to the
    // dispatch belongs in here too.
    const row_case rows[] = {
        {3, setup_family::zel4, IDD_ZEL_MAIN, 12, false},
        {13, setup_family::zel4, IDD_ZEL_MAIN, 12, false},
        {5, setup_family::vkb16, IDD_VKB_MAIN, 12, false},
        {9, setup_family::vkb16, IDD_VKB_MAIN, 12, false},
        {15, setup_family::vkb16, IDD_VKB_MAIN, 12, false},
        {19, setup_family::vkb16, IDD_VKB_MAIN, 12, false},
        {7, setup_family::vkb8, IDD_VKB_MAIN, 12, false},
        {8, setup_family::vkb8, IDD_VKB_MAIN, 12, false},
        {17, setup_family::vkb8, IDD_VKB_MAIN, 12, false},
        {18, setup_family::vkb8, IDD_VKB_MAIN, 12, false},
        {10, setup_family::vka16, IDD_VKA_MAIN, 0, true},
        {11, setup_family::vka16, IDD_VKA_MAIN, 0, true},
        {23, setup_family::vkd, IDD_VKD_MAIN, 12, false},
        {25, setup_family::vkd, IDD_VKD_MAIN, 12, false},
        {27, setup_family::vkd, IDD_VKD_MAIN, 12, false},
        {122, setup_family::qx, IDD_QX_SYSTEM_MAIN, 0, true},
        {123, setup_family::qx, IDD_QX_SYSTEM_MAIN, 0, true},
        {132, setup_family::qx, IDD_QX_SYSTEM_MAIN, 0, true},
        {133, setup_family::qx, IDD_QX_SYSTEM_MAIN, 0, true},
    };
    for (const auto& row : rows) {
        for (int button : {IDOK, IDCANCEL}) {
            SCOPED_TRACE(testing::Message() << "model " << row.model << (button == IDOK ? " OK" : " Cancel"));
            g_sdk = {};
            g_sdk.model = row.model;
            // Differs from the fetch's result, which stays 0, so the returned number tells which
            // of the two calls it came from.
            g_sdk.store_result = 1034;
            if (row.select)
                choose(IDC_SELECT_SYSTEM);
            // The VKA frame has its own pages: its OK keeps a record nobody changed.
            const bool vka = row.family == setup_family::vka16;
            // The remote families change one sound choice.
            const std::size_t live_audio = live_audio_offset(row.family);
            const void* handed = nullptr;
            // A non-zero offset means ZEL, VKB or VKD. They share this handler, which finds record
            // and sound page through the helpers above.
            if (live_audio != 0) {
                d.on_dialog(row.dialog, [&, button](HWND h) {
                    handed = record_of_dialog(h);
                    if (button == IDOK) {
                        // A zero-based index, so this is the third tab.
                        const int sound_tab = 2;
                        const int tab_id = row.family == setup_family::zel4 ? 283 : 1048;
                        HWND tab = driver::control(h, tab_id);
                        RECT rc{};
                        // Asks the tab control for the tab's rectangle and clicks its middle, as a
                        // mouse would. With left 100 and right 160, for example, the click lands
                        // at x 130.
                        SendMessage(tab, TCM_GETITEMRECT, sound_tab, reinterpret_cast<LPARAM>(&rc));
                        driver::click_at(tab, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
                        // Picks the entry with index 1, which the dialog stores as 1 in the
                        // live-audio byte; the expected record below is built on that.
                        driver::pick(driver::control(sound_page_of(h), 1174), 1);
                    }
                    driver::click(driver::control(h, button));
                });
            } else {
                answer(row.dialog, button);
            }
            const int r = ShowSetupOfRecorder(recording_sdk, 1, "1234", PICTURE);
            const void* buffer = g_sdk.fetch_buffer;
            // Built with the address the fetch was given, so a store from another buffer fails. OK
            // gives five calls and Cancel four, and the release is last in both.
            std::vector<sdk_call> expected = {
                {"version"}, {"firmware"}, {"get", static_cast<int>(row.family), buffer}};
            if (button == IDOK)
                expected.push_back({"set", static_cast<int>(row.family), buffer});
            expected.push_back({"release"});
            EXPECT_EQ(g_sdk.calls, expected);
            if (row.family == setup_family::qx) {
                // The QX system dialog edits the record at the buffer's start; Apply wrote the
                // emptied test address.
                EXPECT_EQ(seen.record, static_cast<const BYTE*>(buffer) + row.head);
                if (button == IDOK) {
                    EXPECT_EQ(r, 1034) << "the store's result";
                    std::vector<BYTE> expect = g_sdk.fetched;
                    // The 64 bytes from 2288 to 2351 are the test address, which answer_qx_system
                    // emptied. Apply must clear the whole field and leave the pattern around it
                    // alone.
                    std::fill_n(expect.begin() + 2288, 64, 0);
                    EXPECT_EQ(g_sdk.stored, expect);
                } else {
                    EXPECT_EQ(r, 0) << "the fetch's result";
                }
                continue;
            }
            if (vka) {
                EXPECT_EQ(seen.vka_record, static_cast<const BYTE*>(buffer) + row.head);
                EXPECT_EQ(seen.vka_version, 0x0203);
                // Only OK stores anything. For Cancel the call list above has already shown that
                // no store took place.
                if (button == IDOK) {
                    EXPECT_EQ(g_sdk.stored, g_sdk.fetched);
                }
                continue;
            }
            // The dialog edits the record that starts `head` bytes into the fetched buffer.
            EXPECT_EQ(handed, static_cast<const BYTE*>(buffer) + row.head);
            if (button == IDOK) {
                EXPECT_EQ(r, 1034) << "the store's result";
                std::vector<BYTE> expect = g_sdk.fetched;
                // The only byte that may differ from what was fetched. The head is added because
                // the expectation covers the whole buffer, while the offset counts from the
                // record.
                expect[row.head + live_audio] = 1;
                EXPECT_EQ(g_sdk.stored, expect);
            } else {
                EXPECT_EQ(r, 0) << "the fetch's result";
            }
        }
    }
}

// The QX and VKA rows with Setup Select closed: the fetched record goes back as it came.
TEST_F(ShowCalls, SetupSelectWithoutAChoiceStoresTheFetchedRecordUnchanged) {
    // Model 10 belongs to VKA and 122 to QX, the two families that begin with Setup Select.
    for (int model : {10, 122}) {
        SCOPED_TRACE(model);
        g_sdk = {};
        g_sdk.model = model;
        d.on_dialog(IDD_SETUP_SELECT, [](HWND h) { SendMessage(h, WM_CLOSE, 0, 0); });
        EXPECT_EQ(ShowSetupOfRecorder(recording_sdk, 1, "1234", PICTURE), 0);
        // Version, firmware, get, set and release. An ASSERT, because the next line takes the
        // fourth of them.
        ASSERT_EQ(g_sdk.calls.size(), 5u);
        EXPECT_EQ(g_sdk.calls[3].name, "set");
        EXPECT_EQ(g_sdk.stored, g_sdk.fetched);
    }
}

TEST_F(ShowCalls, FailuresOfTheSequence) {
    // A failed version query: nothing else is asked, nothing released.
    g_sdk = {};
    g_sdk.version_result = 1001;
    EXPECT_EQ(ShowSetupOfRecorder(recording_sdk, 1, "1234", PICTURE), 1001);
    EXPECT_EQ(g_sdk.calls, (std::vector<sdk_call>{{"version"}}));

    // A model without a setup dialog: released, and the firmware query's answer returned.
    g_sdk = {};
    g_sdk.model = 4;
    // A number no other call in this run returns, so the answer can only come from the firmware
    // query.
    g_sdk.firmware_result = 1032;
    EXPECT_EQ(ShowSetupOfRecorder(recording_sdk, 1, "1234", PICTURE), 1032);
    EXPECT_EQ(g_sdk.calls, (std::vector<sdk_call>{{"version"}, {"firmware"}, {"release"}}));

    // A failed fetch shows nothing and is returned after the release.
    g_sdk = {};
    g_sdk.model = 23;
    g_sdk.fetch_result = 1006;
    bool shown = false;
    // Present only to answer the dialog should it open after all, so that the test fails and does
    // not hang.
    d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
        shown = true;
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(ShowSetupOfRecorder(recording_sdk, 1, "1234", PICTURE), 1006);
    EXPECT_FALSE(shown);
    ASSERT_EQ(g_sdk.calls.size(), 4u);
    // The fourth call being the release, directly after version, firmware and get, proves that a
    // failed fetch is not followed by a store.
    EXPECT_EQ(g_sdk.calls[3].name, "release");

    // A library not opened shows nothing and stores nothing.
    g_sdk = {};
    g_sdk.model = 5;
    // Cleared after SetUp, so the refusal comes from the show call, after the record has already
    // been fetched.
    theSetupApp().opened = false;
    // The refusal is not passed on: the caller gets the fetch's result, 0 here, just as after a
    // Cancel.
    EXPECT_EQ(ShowSetupOfRecorder(recording_sdk, 1, "1234", PICTURE), 0);
    EXPECT_EQ(g_sdk.calls.size(), 4u);
    EXPECT_EQ(g_sdk.calls.back().name, "release");
}
