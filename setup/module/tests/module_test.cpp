// The setup library as the viewer meets it: loaded by name, every export found, its dialogs driven as
// a person would, and the whole fetch, show and store sequence against the SDK stand-in and the
// simulated MPEG-4 recorder.
#include "morvex.h"

#include "fenrix.h"
#include "test_support/grid_registry.h"
#include "test_support/notify_window.h"
#include "test_support/remote_setup_steps.h"
#include "sim/mpeg4_recorder.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"
#include "ui/afx.h"
#include "ui/commctrl.h"
#include "ui/testing/driver.h"
#include "fenrix/wire.h"
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using test_support::notify_window;
using ui::testing::driver;
namespace w = fenrix_wire;

namespace {

using show_fn = int (*)(BYTE*, int, int, const char*, INT_PTR);

constexpr UINT IDD_SELECT = 309;
constexpr UINT IDD_VKA_MAIN = 102;
constexpr UINT IDD_QX_SYSTEM = 692;
constexpr UINT IDD_VKD = 338;
constexpr UINT IDD_ZEL = 268;
constexpr UINT IDD_VKB = 271;
constexpr int IDC_SYSTEM = 298;
constexpr int IDC_RECORD_HEX = 1005;
// The VKA frame's audio section and the live-audio list of its page.
constexpr int IDC_VKA_AUDIO = 272;
constexpr UINT IDD_VKA_SOUND = 167;
constexpr int IDC_VKA_LIVE_AUDIO = 1024;
// Offset in the record as the recorder holds it. The VKA rows of MODEL_ROWS have a head of 0, so
// the test indexes with this number directly.
constexpr std::size_t VKA_LIVE_AUDIO = 2696;
// This byte must be non-zero for the audio section to be permitted. The store test asserts that
// before it expects the live-audio edit to show.
constexpr std::size_t VKA_AUDIO_RIGHTS = 972577;
constexpr INT_PTR PICTURE = 0x7000;

// The exports, found by name as a loader finds them.
struct morvex_api {
    // Stays null when loading failed. The entries below are then null too while `missing` is still
    // 0, so `module` has to be checked before `missing`.
    void* module = nullptr;
    bool (*stpOpen)(const WCHAR*, int, int, HWND) = nullptr;
    void (*stpClose)() = nullptr;
    void (*stpSetCompanyCode)(int) = nullptr;
    bool (*stpSetLanguageCode)(int) = nullptr;
    void (*stpSetProtocolVersion)(int) = nullptr;
    CWnd* (*getWnd)() = nullptr;
    int (*toChannel)(int) = nullptr;
    bool (*compareModel)(int, int) = nullptr;
    int (*stpShowSetup)(int, const char*, INT_PTR) = nullptr;
    show_fn qx = nullptr, vka = nullptr, vkd = nullptr, vkb16 = nullptr, vkc16 = nullptr, vkb8 = nullptr,
            vkc8 = nullptr, vkb4 = nullptr, vkc4 = nullptr;
    int missing = 0;

    // Casts whatever dlsym returns to the member's own type, so the declarations above are the
    // sole statement of each signature: a changed export must be changed there too. The comparison
    // adds 1 for a name that is not found and 0 otherwise, so one run counts all the absent names
    // instead of stopping at the first.
    template <class F> void find(const char* name, F& entry) {
        entry = reinterpret_cast<F>(::dlsym(module, name));
        missing += entry == nullptr;
    }
    // Returns the entry by value so the show calls can be filled in one line each, yet goes
    // through `find` so an absent one still counts as missing.
    show_fn show(const char* name) {
        show_fn f = nullptr;
        find(name, f);
        return f;
    }
};

// Loaded once and kept, as the viewer keeps it for its life.
morvex_api& api() {
    static morvex_api a = [] {
        morvex_api m;
        // RTLD_NOW resolves the library's undefined functions here, so an unresolved one fails the
        // load rather than a call in the middle of a test. RTLD_LOCAL keeps its symbols from
        // serving libraries loaded later, so the entries have to be fetched through this handle.
        m.module = ::dlopen(MORVEX_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (m.module == nullptr)
            return m;
        m.find("stpOpen", m.stpOpen);
        m.find("stpClose", m.stpClose);
        m.find("stpSetCompanyCode", m.stpSetCompanyCode);
        m.find("stpSetLanguageCode", m.stpSetLanguageCode);
        m.find("stpSetProtocolVersion", m.stpSetProtocolVersion);
        m.find("getWnd", m.getWnd);
        m.find("toChannel", m.toChannel);
        m.find("compareModel", m.compareModel);
        m.find("stpShowSetup", m.stpShowSetup);
        m.qx = m.show("stpShowSetupQX");
        m.vka = m.show("stpShowSetupVKA1648");
        m.vkd = m.show("stpShowSetupVKD");
        m.vkb16 = m.show("stpShowSetupVKB1612");
        m.vkc16 = m.show("stpShowSetupVKC1612");
        m.vkb8 = m.show("stpShowSetupVKB0812");
        m.vkc8 = m.show("stpShowSetupVKC0812");
        m.vkb4 = m.show("stpShowSetupVKB0412");
        m.vkc4 = m.show("stpShowSetupVKC0412");
        return m;
    }();
    return a;
}

// Fills byte i with i * 13 + seed, cut to eight bits: seed 1 gives 1, 14, 27, and byte 20 is 261 -
// 256 = 5. As 13 is odd, 256 neighbouring bytes all differ, so a write at a slightly wrong offset
// shows in a comparison. The same size and seed give the same record again, which is how the tests
// rebuild what they expect.
std::vector<BYTE> record_of(std::size_t size, int seed = 1) {
    std::vector<BYTE> r(size);
    for (std::size_t i = 0; i < size; ++i)
        r[i] = static_cast<BYTE>(i * 13 + static_cast<std::size_t>(seed));
    return r;
}

// A page the frame made from template `id`, among its children.
HWND page_of(HWND frame, UINT id) {
    // Looks at direct children alone, not at controls inside a page. The answer is null when no
    // such page exists, so callers click the page's section first and look it up afterwards.
    for (HWND child = GetWindow(frame, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (ui::dialog_template_id(child) == id)
            return child;
    return nullptr;
}

// The QX system dialog's one edit by a person: the test address on its SMTP page emptied (Apply then
// checks no address).
constexpr UINT IDD_QX_SMTP_PAGE = 698;
constexpr int IDC_QX_MAIL_SECTION = 6270;
constexpr int IDC_QX_TEST_ADDRESS = 6296;
constexpr std::size_t QX_TEST_ADDRESS = 2288;
// A failed assertion in here leaves this helper only. The dialog handler that called it carries on
// and still presses its button, so the modal call ends instead of hanging.
void empty_qx_test_address(HWND frame) {
    driver::click(driver::control(frame, IDC_QX_MAIL_SECTION));
    HWND page = page_of(frame, IDD_QX_SMTP_PAGE);
    ASSERT_NE(page, nullptr);
    driver::replace_text(driver::control(page, IDC_QX_TEST_ADDRESS), u"");
}

// The text form of EDIT_BYTES, sixteen bytes in the same order; the two must be changed together.
const std::u16string EDIT_HEX = u"DE AD BE EF 00 01 02 03 04 05 06 07 08 09 0A 0B";

// The remote-setup families' dialogs: their tab control and where their records keep live audio.
struct remote_dialog {
    UINT id;
    int tabs;
    // Counted from the start of the dialog's own record. The recorder keeps a head in front of it,
    // so there the head is added: for ZEL 12 + 9204 = 9216.
    std::size_t live_audio; // in the record of `size` bytes
    std::size_t size;
};
constexpr remote_dialog REMOTE_DIALOGS[] = {
    {IDD_VKD, test_support::remote_setup_tabs, 26976, STP_RECORD_VKD},
    {IDD_ZEL, test_support::remote_setup_tabs_zel, 9204, STP_RECORD_ZEL4},
    {IDD_VKB, test_support::remote_setup_tabs, 38676, STP_RECORD_VKB16},
    {IDD_VKB, test_support::remote_setup_tabs, 19348, STP_RECORD_VKB8},
};
// The id alone is not enough, since IDD_VKB serves both the 16 and the 8 channel record with
// different offsets. `size` is the record without the recorder's head. Null means the dialog is
// not in the table, as with VKA and QX, which are edited in other ways.
const remote_dialog* remote_of(UINT id, std::size_t size) {
    for (const remote_dialog& r : REMOTE_DIALOGS)
        if (r.id == id && r.size == size)
            return &r;
    return nullptr;
}

const BYTE EDIT_BYTES[16] = {0xDE, 0xAD, 0xBE, 0xEF, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

class Morvex : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can call the entries
    // without checking them for null.
    void SetUp() override {
        ASSERT_NE(api().module, nullptr) << ::dlerror();
        ASSERT_EQ(api().missing, 0) << "an export is missing";
    }
    // Left to each test rather than done in SetUp, because one test needs the library before it is
    // opened. The converted path is a temporary that lives until the call returns.
    bool open() { return api().stpOpen(win::utf8_to_u16(MORVEX_LANG_FOLDER).c_str(), 0, 2, notify.hwnd()); }

    test_support::grid_registry grids{GRID_MODULE};
    notify_window notify;
    driver d;
    // Counted from 0, fields 4 and 6 both start with '1'. The rest of the array is zero, so the
    // text is terminated within its fixed size.
    char fw[STP_FIRMWARE_TEXT] = "VKB16.2.0.1.1.0.1.3";
};

} // namespace

// First in the program: the library starts closed.
// No export opens the ORB dialogs, yet the shipped library carries them: each class's virtual table is
// in it, as nm reads the file.
TEST(MorvexLibrary, CarriesTheOrbDialogs) {
    std::string symbols;
    // Demangled names make the "vtable for" search possible, and --defined-only leaves out tables
    // the library merely refers to. The quotes keep a path with spaces as one argument.
    if (FILE* nm = ::popen((std::string("nm -C --defined-only '") + MORVEX_MODULE + "'").c_str(), "r")) {
        char buf[4096];
        // Chunks are joined before anything is searched, so a name split across two reads is still
        // found.
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, nm)) > 0;)
            symbols.append(buf, n);
        EXPECT_EQ(::pclose(nm), 0);
    }
    // A class known to be in the library serves as the control: without it, a missing nm or a
    // stripped file would look like eight missing dialogs.
    ASSERT_NE(symbols.find("vtable for zuRSetupVKDMainDlg"), std::string::npos) << "nm read no symbols";
    // The line end is part of the search, so a longer class name that merely begins with one of
    // these does not count as a match.
    for (const char* orb : {"zuRSetupORBMainDlg", "zuRSetupORBRecordDlg", "zuRSetupORBRecordTableDlg",
                            "zuRSetupORBCameraDlg", "zuRSetupORBSoundDlg", "zuRSetupORBEventDlg",
                            "zuRSetupORBSystemDlg", "zuRSetupORBSystemPasswordDlg"})
        EXPECT_NE(symbols.find(std::string("vtable for ") + orb + "\n"), std::string::npos) << orb;
}

// The loaded library is shared by all tests of the process, so this one has to run before any test
// that opens it. Keep it ahead of them in the file.
TEST_F(Morvex, ShowCallsAnswerThreeUntilOpened) {
    std::vector<BYTE> r = record_of(STP_RECORD_VKA);
    int shown = 0;
    // Counts dialogs of any template, which shows that the refusal comes before a window is made
    // and not just that the answer is right.
    const int watcher = ui::add_dialog_watcher([&](HWND, UINT) { ++shown; });
    for (show_fn f : {api().qx, api().vka, api().vkd, api().vkb16, api().vkc16, api().vkb8, api().vkc8,
                      api().vkb4, api().vkc4}) {
        // Asked twice, so that a refused call which left the library looking opened would be
        // caught by the second.
        EXPECT_EQ(f(r.data(), 5, 0, fw, PICTURE), STP_NOT_OPENED);
        EXPECT_EQ(f(r.data(), 5, 0, fw, PICTURE), STP_NOT_OPENED);
    }
    // The watcher holds a reference to the local `shown`, so it must be gone before the test ends.
    // Removing it here also keeps the dialog opened below out of the count.
    ui::remove_dialog_watcher(watcher);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(api().getWnd(), nullptr);
    api().stpClose(); // nothing shown, nothing to close

    ASSERT_TRUE(open());
    // The handler has to be in place before the show call, because that call is modal and returns
    // once something ends the dialog.
    d.on_dialog(IDD_VKD, [](HWND h) { driver::click(driver::control(h, IDCANCEL)); });
    EXPECT_EQ(api().vkd(r.data(), 23, 0, fw, PICTURE), STP_CANCEL);
}

TEST_F(Morvex, ModelHelpersAnswerAsTheSdk) {
    EXPECT_EQ(api().toChannel(10), 16);
    EXPECT_EQ(api().toChannel(11), 8);
    EXPECT_EQ(api().toChannel(7), 8);
    // Compared with the SDK's own answer instead of a fixed number, so the two cannot drift apart
    // for this model.
    EXPECT_EQ(api().toChannel(3), dvrToChannel(3));
    EXPECT_TRUE(api().compareModel(3, 3));
    EXPECT_FALSE(api().compareModel(5, 3));
    // Neither setter returns anything, so being callable through the looked-up entry is all that
    // is checked here.
    api().stpSetProtocolVersion(2);
    api().stpSetCompanyCode(65);
}

// The VKC calls are the VKB calls: the same dialog, the same record, the same answers.
TEST_F(Morvex, VkcCallsBehaveExactlyAsVkbCalls) {
    ASSERT_TRUE(open());
    struct pair_case {
        const char* name;
        show_fn vkb;
        show_fn vkc;
        UINT id;
        std::size_t size;
        int model;
    };
    // The 4 channel calls lead to the ZEL dialog and its record, unlike the 16 and 8 channel ones,
    // which share IDD_VKB and differ in record size.
    const pair_case pairs[] = {{"16", api().vkb16, api().vkc16, IDD_VKB, STP_RECORD_VKB16, 5},
                               {"8", api().vkb8, api().vkc8, IDD_VKB, STP_RECORD_VKB8, 7},
                               {"4", api().vkb4, api().vkc4, IDD_ZEL, STP_RECORD_ZEL4, 3}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.name);
        std::vector<BYTE> results[2];
        std::u16string captions[2];
        // First index: 0 for the VKB call, 1 for the VKC call. Second index: 0 for the Cancel
        // pass, 1 for the OK pass.
        int answers[2][2];
        int picked[2] = {-1, -1};
        const remote_dialog* remote = remote_of(p.id, p.size);
        ASSERT_NE(remote, nullptr);
        show_fn fns[2] = {p.vkb, p.vkc};
        for (int k = 0; k < 2; ++k) {
            // One record goes through both passes of a call, so anything Cancel wrote into it
            // would still be there in the final comparison. The other call starts again from an
            // identical record.
            std::vector<BYTE> r = record_of(p.size);
            for (int b = 0; b < 2; ++b) {
                // `k` and `b` are copied and the rest is referenced; the handler runs inside the
                // show call below, while those locals are alive.
                d.on_dialog(p.id, [&, k, b](HWND h) {
                    EXPECT_EQ(api().getWnd() ? api().getWnd()->m_hWnd : nullptr, h);
                    captions[k] = driver::text(h);
                    if (b == 1)
                        picked[k] = test_support::switch_live_audio(h, remote->tabs);
                    driver::click(driver::control(h, b == 0 ? IDCANCEL : IDOK));
                });
                answers[k][b] = fns[k](r.data(), p.model, 0x0102, fw, PICTURE);
                // The window is reported while its dialog is up and must be gone from getWnd as
                // soon as the call returns.
                EXPECT_EQ(api().getWnd(), nullptr);
            }
            results[k] = r;
        }
        EXPECT_EQ(answers[0][0], STP_CANCEL);
        EXPECT_EQ(answers[0][1], STP_OK);
        EXPECT_EQ(answers[1][0], answers[0][0]);
        EXPECT_EQ(answers[1][1], answers[0][1]);
        EXPECT_EQ(captions[0], captions[1]);
        EXPECT_EQ(picked[0], picked[1]);
        EXPECT_EQ(results[0], results[1]);
        // For the 8 channel record, byte 19348 starts as 133 and must end as the picked choice,
        // with the other bytes as generated. If the OK handler did not run, `picked` is still -1,
        // which becomes 255 and fails the comparison.
        std::vector<BYTE> expected = record_of(p.size);
        expected[remote->live_audio] = static_cast<BYTE>(picked[0]);
        EXPECT_EQ(results[0], expected) << "only the changed choice's byte";
    }
}

TEST_F(Morvex, SetupSelectLeadsToTheChosenDialogAndClosingItKeepsTheRecord) {
    ASSERT_TRUE(open());
    std::vector<BYTE> r = record_of(STP_RECORD_QX);
    // Kept after its dialog has ended, so it is only compared with null then and must not be
    // dereferenced.
    CWnd* during_select = nullptr;
    d.on_dialog(IDD_SELECT, [&](HWND h) {
        during_select = api().getWnd();
        EXPECT_EQ(during_select ? during_select->m_hWnd : nullptr, h);
        driver::click(driver::control(h, IDC_SYSTEM));
    });
    d.on_dialog(IDD_QX_SYSTEM, [&](HWND h) {
        EXPECT_EQ(api().getWnd() ? api().getWnd()->m_hWnd : nullptr, h);
        empty_qx_test_address(h);
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(api().qx(r.data(), 122, 0, fw, PICTURE), STP_OK);
    EXPECT_NE(during_select, nullptr);
    EXPECT_EQ(api().getWnd(), nullptr);

    // Setup Select closed without a choice: 0, so the caller stores its record as it was.
    const std::vector<BYTE> before = r;
    d.on_dialog(IDD_SELECT, [](HWND h) { SendMessage(h, WM_CLOSE, 0, 0); });
    EXPECT_EQ(api().vka(r.data(), 10, 0, fw, PICTURE), STP_OK);
    // The copy was taken after the QX call, since that call had already emptied the test address
    // in `r`.
    EXPECT_EQ(r, before);
}

TEST_F(Morvex, CloseFromATimerInsideTheModalLoop) {
    ASSERT_TRUE(open());
    std::vector<BYTE> r = record_of(STP_RECORD_VKD);
    d.on_dialog(IDD_VKD, [](HWND h) {
        // The timer fires from the dialog's message loop after this handler has returned, so
        // stpClose is tried from inside the loop itself. The callback captures nothing, as a plain
        // function pointer requires, and reaches the library through api().
        SetTimer(h, 5, 1, [](HWND w, UINT, UINT_PTR id, DWORD) {
            // A timer repeats until it is killed, so it is stopped before the close to keep a
            // second tick from closing again.
            KillTimer(w, id);
            api().stpClose();
        });
    });
    // A dialog ended by stpClose answers as if it had been cancelled.
    EXPECT_EQ(api().vkd(r.data(), 23, 0, fw, PICTURE), STP_CANCEL);
    EXPECT_EQ(api().getWnd(), nullptr);
}

TEST_F(Morvex, FirmwareUpgradeRequestReachesTheViewerWindow) {
    ASSERT_TRUE(open());
    std::vector<BYTE> r = record_of(STP_RECORD_VKB16);
    // As the system page asks its main dialog.
    d.on_dialog(IDD_VKB, [](HWND h) { PostMessage(h, WM_SETUP_FW_UPGRADE, 1, 0); });
    // No button is pressed: the upgrade request itself ends the dialog, and the caller sees a
    // cancel, so the record is not taken as accepted.
    EXPECT_EQ(api().vkb16(r.data(), 5, 0, fw, PICTURE), STP_CANCEL);
    ASSERT_TRUE(notify.wait_for(WM_SETUP_OPEN_FW_UPGRADE));
    EXPECT_EQ(notify.count(WM_SETUP_OPEN_FW_UPGRADE), 1);
    // The 1 posted to the dialog arrives unchanged as wParam. `back()` relies on this being the
    // latest message the notify window received.
    EXPECT_EQ(notify.received.back().wParam, 1u);
    EXPECT_EQ(notify.received.back().lParam, 0);
}

TEST_F(Morvex, LanguageCodeReloadsTheTextsTheDialogsShow) {
    test_support::temp_folder folder("morvex_module_lang");
    // Both files define the same text id with different words, so the caption alone tells which
    // file was read.
    folder.put("LANG_ENG.ini", "[LANG]\n20141=Setup Select\n");
    folder.put("LANG_GER.ini", "[LANG]\n20141=Einstellung\n");
    ASSERT_TRUE(api().stpOpen(win::utf8_to_u16(folder.path()).c_str(), 0, 2, notify.hwnd()));
    std::vector<BYTE> r = record_of(STP_RECORD_QX);
    std::u16string caption;
    auto note_caption = [&](HWND h) {
        caption = driver::text(h);
        SendMessage(h, WM_CLOSE, 0, 0);
    };
    d.on_dialog(IDD_SELECT, note_caption);
    api().qx(r.data(), 122, 0, fw, PICTURE);
    EXPECT_EQ(caption, u"Setup Select");
    // Code 13 selects the LANG_GER.ini text where the open call's 0 gave the LANG_ENG.ini one. The
    // library is not reopened; the next dialog shows the new text.
    EXPECT_TRUE(api().stpSetLanguageCode(13));
    d.on_dialog(IDD_SELECT, note_caption);
    api().qx(r.data(), 122, 0, fw, PICTURE);
    EXPECT_EQ(caption, u"Einstellung");

    // Without a language file the library still opens; its dialogs show empty texts.
    test_support::temp_folder empty("morvex_module_nolang");
    EXPECT_FALSE(api().stpOpen(win::utf8_to_u16(empty.path()).c_str(), 0, 2, notify.hwnd()));
    d.on_dialog(IDD_SELECT, note_caption);
    // STP_OK rather than STP_NOT_OPENED shows that the failed language load did not leave the
    // library closed. The empty caption shows that the German text was not carried over.
    EXPECT_EQ(api().qx(r.data(), 122, 0, fw, PICTURE), STP_OK);
    EXPECT_EQ(caption, u"");
}

// --- Against the simulated MPEG-4 recorder ---------------------------------------------------------

namespace {

struct model_row {
    int model;
    int family;
    UINT dialog;
    // Bytes the recorder keeps in front of the part the dialog edits: 12 for the remote-setup
    // families, 0 for VKA and QX. Offsets into a dialog's record need it added when they are
    // applied to the recorder's.
    std::size_t head;
    // True where Setup Select comes up first and System has to be pressed to reach the family's
    // dialog.
    bool select;
};

const model_row MODEL_ROWS[] = {
    {3, w::family_zel4, IDD_ZEL, 12, false},      {13, w::family_zel4, IDD_ZEL, 12, false},
    {5, w::family_vkb16, IDD_VKB, 12, false},     {9, w::family_vkb16, IDD_VKB, 12, false},
    {15, w::family_vkb16, IDD_VKB, 12, false},    {19, w::family_vkb16, IDD_VKB, 12, false},
    {7, w::family_vkb8, IDD_VKB, 12, false},      {8, w::family_vkb8, IDD_VKB, 12, false},
    {17, w::family_vkb8, IDD_VKB, 12, false},     {18, w::family_vkb8, IDD_VKB, 12, false},
    {10, w::family_vka16, IDD_VKA_MAIN, 0, true}, {11, w::family_vka16, IDD_VKA_MAIN, 0, true},
    {23, w::family_vkd, IDD_VKD, 12, false},      {25, w::family_vkd, IDD_VKD, 12, false},
    {27, w::family_vkd, IDD_VKD, 12, false},      {122, w::family_qx, IDD_QX_SYSTEM, 0, true},
    {123, w::family_qx, IDD_QX_SYSTEM, 0, true},  {132, w::family_qx, IDD_QX_SYSTEM, 0, true},
    {133, w::family_qx, IDD_QX_SYSTEM, 0, true},
};

// The commands the recorder saw since `from`.
std::vector<int> commands_since(const sim::mpeg4_recorder& rec, std::size_t from) {
    std::vector<int> out;
    // A copy, so the loop's bound and entries come from one snapshot even if the recorder takes
    // further calls. With nothing new since `from` the result is empty.
    const auto calls = rec.calls();
    for (std::size_t i = from; i < calls.size(); ++i)
        out.push_back(calls[i].command);
    return out;
}

class Recorder : public Morvex {
protected:
    // Uses EXPECT because gtest's ASSERT needs a function returning void. Callers therefore assert
    // the handle themselves, and they own it: it is closed with dvrClose before the recorder is
    // stopped.
    int connect(sim::mpeg4_recorder& rec) {
        EXPECT_TRUE(rec.start());
        const int handle = dvrOpen("127.0.0.1", rec.port(), "admin", "1234", notify.hwnd(), 3000);
        EXPECT_GE(handle, 0);
        return handle;
    }
    // Answers the family dialog (after System in Setup Select where the family has one), editing the
    // record first: one sound choice in the remote-setup families, the first bytes in the others.
    void answer(const model_row& row, int button, bool* shown, int* picked) {
        if (row.select)
            d.on_dialog(IDD_SELECT, [](HWND h) { driver::click(driver::control(h, IDC_SYSTEM)); });
        const bool vka = row.family == w::family_vka16;
        const bool qx = row.dialog == IDD_QX_SYSTEM;
        // The table is keyed by the dialog's record size, so the recorder's 12-byte head is taken
        // off first. With the full size no row would match.
        const remote_dialog* remote = remote_of(row.dialog, w::setup_size(row.family) - row.head);
        // The pointers are copied because the handler runs after this function has returned. What
        // they point to must live until the show call is over.
        d.on_dialog(row.dialog, [button, shown, picked, remote, vka, qx](HWND h) {
            *shown = true;
            if (vka) {
                // The audio section's page: channel "2" for live audio.
                driver::click(driver::control(h, IDC_VKA_AUDIO));
                driver::pick(driver::control(page_of(h, IDD_VKA_SOUND), IDC_VKA_LIVE_AUDIO), 2);
            } else if (qx) {
                empty_qx_test_address(h);
            } else if (remote != nullptr) {
                *picked = test_support::switch_live_audio(h, remote->tabs);
            } else {
                driver::replace_text(driver::control(h, IDC_RECORD_HEX), EDIT_HEX);
            }
            // The edit comes before either button, so the Cancel pass really has a changed dialog
            // to throw away.
            driver::click(driver::control(h, button));
        });
    }
};

} // namespace

TEST_F(Recorder, EveryModelRowStoresTheEditedRecordOnlyAfterOk) {
    ASSERT_TRUE(open());
    for (const auto& row : MODEL_ROWS) {
        SCOPED_TRACE(testing::Message() << "model " << row.model);
        sim::mpeg4_options options;
        options.model = row.model;
        sim::mpeg4_recorder rec(options);
        const int handle = connect(rec);
        ASSERT_GE(handle, 0);
        const std::string original = rec.setup_record(row.family);
        // Fatal, because the offsets below are used on this string without a further range check.
        ASSERT_EQ(original.size(), w::setup_size(row.family));

        bool shown = false;
        int picked = -1;
        const remote_dialog* remote = remote_of(row.dialog, w::setup_size(row.family) - row.head);
        // Taken after connecting, so commands sent while opening the connection do not appear in
        // the list compared below.
        std::size_t mark = rec.calls().size();
        answer(row, IDCANCEL, &shown, &picked);
        EXPECT_EQ(api().stpShowSetup(handle, "1234", PICTURE), 0);
        EXPECT_TRUE(shown);
        // Cancel and OK both make stpShowSetup return 0, so the command list is what tells them
        // apart: here there is no set between get and release.
        EXPECT_EQ(commands_since(rec, mark), (std::vector<int>{w::cmd_version, w::cmd_firmware,
                                                               w::cmd_setup_get, w::cmd_setup_release}));
        EXPECT_EQ(rec.setup_record(row.family), original) << "Cancel stores nothing";

        shown = false;
        mark = rec.calls().size();
        answer(row, IDOK, &shown, &picked);
        EXPECT_EQ(api().stpShowSetup(handle, "1234", PICTURE), 0);
        EXPECT_TRUE(shown);
        // The set comes after the get and before the release, so the changed record is stored
        // while the setup state is still held.
        EXPECT_EQ(commands_since(rec, mark),
                  (std::vector<int>{w::cmd_version, w::cmd_firmware, w::cmd_setup_get, w::cmd_setup_set,
                                    w::cmd_setup_release}));
        std::string expected = original;
        if (row.family == w::family_vka16) {
            ASSERT_NE(original[VKA_AUDIO_RIGHTS], 0) << "the recorder's record permits the audio section";
            expected[VKA_LIVE_AUDIO] = 1; // item 2 is channel 2, stored from 0
        } else if (row.dialog == IDD_QX_SYSTEM) {
            // Just that change: the test address's field, zero-filled.
            ASSERT_NE(original.substr(QX_TEST_ADDRESS, 64), std::string(64, '\0')) << "an edit that shows";
            std::fill_n(expected.begin() + QX_TEST_ADDRESS, 64, '\0');
        } else if (remote != nullptr) {
            // For VKD the byte is 12 + 26976 = 26988 of the recorder's record.
            expected[row.head + remote->live_audio] = static_cast<char>(picked);
        } else {
            std::memcpy(expected.data() + row.head, EDIT_BYTES, sizeof(EDIT_BYTES));
        }
        // Compared inside EXPECT_TRUE, so a mismatch prints the message and not both records; the
        // VKA one is longer than 972577 bytes.
        EXPECT_TRUE(rec.setup_record(row.family) == expected) << "the recorder holds the edited record";
        dvrClose(handle);
        rec.stop();
    }
}

TEST_F(Recorder, FailuresAreReturnedAndTheSetupStateReleased) {
    ASSERT_TRUE(open());
    sim::mpeg4_options options;
    options.model = 4; // a family without a setup dialog
    sim::mpeg4_recorder rec(options);
    const int handle = connect(rec);
    ASSERT_GE(handle, 0);
    std::size_t mark = rec.calls().size();
    EXPECT_EQ(api().stpShowSetup(handle, "1234", PICTURE), 0) << "the firmware query's answer";
    // Without a dialog for the model no record is fetched, yet the release is still sent.
    EXPECT_EQ(commands_since(rec, mark),
              (std::vector<int>{w::cmd_version, w::cmd_firmware, w::cmd_setup_release}));
    dvrClose(handle);
    rec.stop();

    sim::mpeg4_options vkd;
    vkd.model = 23;
    sim::mpeg4_recorder other(vkd);
    const int h2 = connect(other);
    ASSERT_GE(h2, 0);
    bool shown = false;
    // Not expected to run. If the dialog did open after the refused fetch, this would end it and
    // set `shown`, giving a failed check instead of a test that hangs.
    d.on_dialog(IDD_VKD, [&](HWND h) {
        shown = true;
        driver::click(driver::control(h, IDOK));
    });
    mark = other.calls().size();
    EXPECT_EQ(api().stpShowSetup(h2, "wrong", PICTURE), FENRIX_ERR_REFUSED) << "the fetch's answer";
    EXPECT_FALSE(shown);
    // The refused get is followed by a release, so a failed fetch does not leave the recorder's
    // setup state held.
    EXPECT_EQ(commands_since(other, mark),
              (std::vector<int>{w::cmd_version, w::cmd_firmware, w::cmd_setup_get, w::cmd_setup_release}));

    // A version query that fails is returned with nothing else asked.
    mark = other.calls().size();
    // A number far from the one handle this part opened, so the very first query fails and nothing
    // reaches the recorder.
    const int unknown = h2 + 1000;
    EXPECT_NE(api().stpShowSetup(unknown, "1234", PICTURE), 0);
    EXPECT_EQ(other.calls().size(), mark);
    dvrClose(h2);
    other.stop();
}
