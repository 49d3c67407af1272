#include "dialogs_firmware/firmware_dialogs.h"

#include "dialogs_testing/scripted_links.h"
#include "firmware/fw_protocol.h"
#include "lang/text_format.h"
#include "sim/firmware_listener.h"
#include "test_support/answer_watch.h"
#include "test_support/notify_window.h"
#include "test_support/pump.h"
#include "test_support/temp_folder.h"
#include "test_support/unwritten_pipe.h"
#include "test_support/build_paths.h"
#include "ui/commctrl.h"
#include "ui/testing/driver.h"
#include "viewer_settings/module_settings.h"
#include "win/strconv.h"
#include "win/winsock.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtCore/qnamespace.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

using ui::testing::driver;

namespace {

std::u16string text_of(lang::text_id id) {
    std::u16string t = viewer::language_text(id);
    EXPECT_FALSE(t.empty()) << "text " << id << " missing from LANG_ENG.ini";
    return t;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string sha256(const std::string& bytes) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", d[i]);
        hex += two;
    }
    return hex;
}

// Short waits, so that the bar's last run and the stalled transfer end soon.
fw_transfer_settings quick() {
    fw_transfer_settings s;
    s.done_pause_ms = 0;
    s.fill_step_ms = 0;
    s.silence_ms = 60000;
    return s;
}

bool refuse_start(GThread&, gthread_callback, void*) {
    return false;
}

// Runs an action on the test's thread at its loop's next message: from inside whatever loop runs then
// (a modal one a click opened, say), or once the test's current step returned to its loop.
class posted_action {
public:
    explicit posted_action(std::function<void()> action) {
        window_.on_received = [action = std::move(action)](const MSG&) { action(); };
        PostMessage(window_.hwnd(), WM_APP + 7, 0, 0);
    }

private:
    test_support::notify_window window_;
};

// Pumps until the progress dialog `h` says the recorder writes the image; false when it ended first.
bool reaches_writing(HWND h) {
    EXPECT_TRUE(test_support::wait_pumping([&] {
        return driver::find_dialog(IDD_DW_PROGRESS) != h ||
               driver::text(driver::control(h, 1003)) == u"Now, writing image.";
    }));
    return driver::find_dialog(IDD_DW_PROGRESS) == h &&
           driver::text(driver::control(h, 1003)) == u"Now, writing image.";
}

class FirmwareUpgrade : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new test_support::temp_folder("fw_upgrade");
        const std::string command =
            std::string("python3 '") + FW_FIXTURE_SCRIPT + "' '" + folder_->path() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // A large image for the stalled reader: more than every buffer on the way can hold.
        std::ofstream big((*folder_) / "big.img", std::ios::binary);
        const std::string good = read_file((*folder_) / "good.img");
        big << good << std::string(24 * 1024 * 1024, '\x55');
    }
    // An image of a gigabyte, hashed for seconds: a good image whose file goes on with a hole, so it
    // takes no room on the disk.
    static std::string huge_image() {
        const std::string path = (*folder_) / "huge.img";
        std::ofstream(path, std::ios::binary) << read_file((*folder_) / "upgrade.img");
        EXPECT_EQ(::truncate(path.c_str(), 1ll << 30), 0);
        return path;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static std::string path(const std::string& name) { return (*folder_) / name; }

    void TearDown() override { win::set_resolver({}); }

    struct outcome {
        INT_PTR result = 0;
        bool upgrade_mode = false;
        std::vector<ui::testing::message_box_record> boxes;
    };

    // Types the path and presses OK, as the operator would; the confirmation is answered Yes.
    // `progress` runs on each of the two progress dialogs (version, image) as it opens.
    outcome upgrade(const std::string& file, sim::firmware_listener& listener,
                    const std::string& host = "127.0.0.1", fw_transfer_settings settings = quick(),
                    std::initializer_list<int> answers = {IDYES}, std::function<void(HWND)> progress = {},
                    CWnd* owner = nullptr) {
        driver d;
        d.answer_message_boxes(answers);
        if (progress) {
            d.on_dialog(IDD_DW_PROGRESS, progress);
            d.on_dialog(IDD_DW_PROGRESS, progress);
        }
        CEthDownloaderDlg dlg(&agent_, owner);
        dlg.setAddress(host);
        dlg.setRecorderName(u"South");
        dlg.setPort(listener.port());
        dlg.setSettings(settings);
        d.on_dialog(IDD_ETH_DOWNLOADER, [&](HWND h) {
            driver::replace_text(driver::control(h, 1000), CString(file.c_str()).str());
            driver::click(driver::control(h, 1001));
            // A refusal leaves the dialog open: the operator cancels it then.
            if (IsWindow(h) && driver::find_dialog(IDD_ETH_DOWNLOADER) == h)
                driver::click(driver::control(h, IDCANCEL));
        });
        outcome o;
        o.result = dlg.DoModal();
        o.upgrade_mode = dlg.upgradeModeEntered();
        o.boxes = d.message_boxes();
        return o;
    }

    sim::firmware_listener& listener(sim::firmware_options options = {}) {
        listener_ = std::make_unique<sim::firmware_listener>(options);
        EXPECT_TRUE(listener_->start());
        return *listener_;
    }

    dialogs_testing::scripted_connection agent_;
    std::unique_ptr<sim::firmware_listener> listener_;
    static test_support::temp_folder* folder_;
};
test_support::temp_folder* FirmwareUpgrade::folder_ = nullptr;

std::string bytes_of(std::initializer_list<int> b) {
    std::string s;
    for (int v : b)
        s += static_cast<char>(v);
    return s;
}

// The upgrade port is the recorder's port plus 2 while that stays a TCP port.
TEST(FirmwareUpgradePort, IsTwoAboveTheRecordersPortWithinTheRange) {
    const struct {
        int recorder;
        std::optional<std::uint16_t> upgrade;
    } rows[] = {{8000, 8002},
                {9000, 9002},
                {1, 3},
                {65533, 65535},
                {65534, std::nullopt},
                {65535, std::nullopt},
                {0, std::nullopt},
                {-2, std::nullopt},
                {70000, std::nullopt},
                {std::numeric_limits<int>::max(), std::nullopt}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.recorder);
        EXPECT_EQ(fw_upgrade_port(r.recorder), r.upgrade);
    }
}

// A recorder whose port has no upgrade port is refused like an unknown address: the recorder is not
// put into upgrade mode, so it is not rebooted afterwards.
TEST_F(FirmwareUpgrade, ARecorderPortWithoutAnUpgradePortIsRefusedBeforeTheRecorderIsTouched) {
    auto& l = listener();
    for (int recorder_port : {65534, 65535}) {
        SCOPED_TRACE(recorder_port);
        driver d;
        d.answer_message_boxes({IDYES});
        CEthDownloaderDlg dlg(&agent_);
        dlg.setAddress("127.0.0.1");
        if (const auto port = fw_upgrade_port(recorder_port))
            dlg.setPort(*port);
        dlg.setSettings(quick());
        d.on_dialog(IDD_ETH_DOWNLOADER, [&](HWND h) {
            driver::replace_text(driver::control(h, 1000), CString(path("upgrade.img").c_str()).str());
            driver::click(driver::control(h, 1001));
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_FALSE(dlg.upgradeModeEntered());
        ASSERT_EQ(d.message_boxes().size(), 1u);
        EXPECT_EQ(d.message_boxes()[0].text, text_of(30083));
    }
    EXPECT_EQ(agent_.upgrade_calls, 0);
    EXPECT_EQ(l.connections(), 0);
}

TEST_F(FirmwareUpgrade, SendsTheVersionThenTheImageAndEndsWithOk) {
    auto& l = listener();
    const outcome o = upgrade(path("upgrade.img"), l);
    EXPECT_EQ(o.result, IDOK);
    EXPECT_TRUE(o.upgrade_mode);
    EXPECT_EQ(agent_.upgrade_calls, 1);
    ASSERT_EQ(o.boxes.size(), 1u); // the confirmation only
    const std::string image = read_file(path("upgrade.img"));
    const std::u16string ask = o.boxes[0].text;
    // The recorder is named as every other box of the upgrade names it.
    const std::u16string named = u"Upgrade the DVR South (127.0.0.1) to firmware 2.10.3 (";
    EXPECT_EQ(ask.substr(0, named.size()), named);
    EXPECT_NE(ask.find(CString(std::to_string(image.size()).c_str()).str()), std::u16string::npos);
    EXPECT_NE(ask.find(CString(sha256(image).c_str()).str()), std::u16string::npos);
    EXPECT_EQ(o.boxes[0].caption, text_of(10144));
    EXPECT_EQ(o.boxes[0].buttons(), static_cast<UINT>(MB_YESNO));

    ASSERT_EQ(l.connections(), 2);
    const auto jobs = l.jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].command, fw::cmd_version);
    EXPECT_EQ(jobs[0].length, 4u);
    EXPECT_EQ(jobs[0].payload, bytes_of({0x00, 3, 10, 2}));
    EXPECT_EQ(jobs[1].command, fw::cmd_image);
    EXPECT_EQ(jobs[1].length, image.size());
    EXPECT_TRUE(jobs[1].payload == image) << "the image arrived altered";
}

TEST_F(FirmwareUpgrade, AnswersSplitIntoSegmentsStillPass) {
    auto& l = listener();
    l.push_fault(sim::fw_fault::split_segments);
    l.push_fault(sim::fw_fault::split_segments);
    const outcome o = upgrade(path("upgrade.xbn"), l);
    EXPECT_EQ(o.result, IDOK);
    ASSERT_EQ(l.jobs().size(), 2u);
    EXPECT_EQ(l.jobs()[1].payload, read_file(path("upgrade.xbn")));
}

TEST_F(FirmwareUpgrade, VersionThreeImagesAnnounceMinorFive) {
    auto& l = listener();
    EXPECT_EQ(upgrade(path("upgrade3.img"), l).result, IDOK);
    ASSERT_FALSE(l.jobs().empty());
    EXPECT_EQ(l.jobs()[0].payload, bytes_of({0x00, 1, 5, 3}));
    EXPECT_EQ(fw_announced_version(0x04020100), 0x04020100);
    EXPECT_EQ(fw_announced_version(0x03020100), 0x03050100);
}

// Each failure of the recorder's side ends the transfer with its own text; the recorder was put
// into upgrade mode, so the opener reboots it.
TEST_F(FirmwareUpgrade, RecorderFaultsEndWithTheirTexts) {
    struct row {
        const char* name;
        std::vector<sim::fw_fault> faults; // per connection
        lang::text_id text;
        std::size_t jobs; // connections that got as far as a command word
    };
    const row rows[] = {
        {"wrong handshake", {sim::fw_fault::wrong_handshake}, 30085, 1},
        {"short handshake", {sim::fw_fault::short_handshake}, 30085, 1},
        {"wrong length echo", {sim::fw_fault::wrong_length}, 30084, 1},
        {"version refused", {sim::fw_fault::version_error}, 30091, 1},
        {"close before answers", {sim::fw_fault::close_before_answers}, 30090, 1},
        {"image first error", {sim::fw_fault::none, sim::fw_fault::first_error}, 30090, 2},
        {"image first garbage", {sim::fw_fault::none, sim::fw_fault::first_garbage}, 30090, 2},
        {"image second error", {sim::fw_fault::none, sim::fw_fault::second_error}, 30090, 2},
        {"image second garbage", {sim::fw_fault::none, sim::fw_fault::second_garbage}, 30090, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto& l = listener();
        for (auto f : r.faults)
            l.push_fault(f);
        const outcome o = upgrade(path("upgrade.img"), l);
        EXPECT_EQ(o.result, IDCANCEL);
        EXPECT_TRUE(o.upgrade_mode);
        ASSERT_EQ(o.boxes.size(), 2u);
        EXPECT_EQ(o.boxes[1].text, text_of(r.text));
        EXPECT_EQ(o.boxes[1].buttons(), static_cast<UINT>(MB_OK));
        EXPECT_EQ(l.jobs().size(), r.jobs);
    }
}

TEST_F(FirmwareUpgrade, ARefusedConnectionIsError2) {
    auto& l = listener({"127.0.0.1", true});
    const outcome o = upgrade(path("upgrade.img"), l);
    EXPECT_EQ(o.result, IDCANCEL);
    ASSERT_EQ(o.boxes.size(), 2u);
    EXPECT_EQ(o.boxes[1].text, text_of(30083));
}

TEST_F(FirmwareUpgrade, AWorkerThatCannotStartIsError1) {
    auto& l = listener();
    fw_transfer_settings s = quick();
    s.start_thread = &refuse_start;
    const outcome o = upgrade(path("upgrade.img"), l, "127.0.0.1", s);
    EXPECT_EQ(o.result, IDCANCEL);
    ASSERT_EQ(o.boxes.size(), 2u);
    EXPECT_EQ(o.boxes[1].text, text_of(30082));
    EXPECT_EQ(l.connections(), 0);
}

TEST_F(FirmwareUpgrade, AStalledReaderEndsAfterTheSilenceLimitWith7) {
    auto& l = listener();
    l.push_fault(sim::fw_fault::none);
    l.push_fault(sim::fw_fault::stop_reading);
    fw_transfer_settings s = quick();
    s.silence_ms = 1500;
    s.writable_ms = 300;
    const outcome o = upgrade(path("big.img"), l, "127.0.0.1", s);
    EXPECT_EQ(o.result, IDCANCEL);
    ASSERT_EQ(o.boxes.size(), 2u);
    EXPECT_EQ(o.boxes[1].text, text_of(30087));
}

// A recorder whose flash write outlasts every limit of the transfer is still waited for: the job
// ends with OK and no box, and neither the close box nor a key ends the writing meanwhile.
TEST_F(FirmwareUpgrade, ASlowFlashWriteIsWaitedForToItsEnd) {
    sim::firmware_options options;
    options.write_delay_ms = 3000;
    auto& l = listener(options);
    fw_transfer_settings s = quick();
    s.silence_ms = 1000;
    s.writable_ms = 300;
    std::u16string caption, advice;
    int writing_seen = 0;
    const outcome o = upgrade(path("upgrade.img"), l, "127.0.0.1", s, {IDYES}, [&](HWND h) {
        // The version job's box ends by itself; the image job's reaches the writing state.
        if (!reaches_writing(h))
            return;
        ++writing_seen;
        caption = driver::text(h);
        advice = driver::text(driver::control(h, 1005));
        driver::grab(h, "CDwProgressDlg_writing");
        SendMessage(h, WM_CLOSE, 0, 0);
        driver::press_key(driver::control(h, 1002), Qt::Key_Escape);
        EXPECT_EQ(driver::find_dialog(IDD_DW_PROGRESS), h) << "the writing state ended early";
    });
    EXPECT_EQ(writing_seen, 1);
    EXPECT_EQ(caption, u"Upgrading ...");
    EXPECT_EQ(advice, u"Please wait until writing will have completed.");
    EXPECT_EQ(o.result, IDOK);
    EXPECT_TRUE(o.upgrade_mode);
    ASSERT_EQ(o.boxes.size(), 1u) << "only the confirmation";
    EXPECT_EQ(o.boxes[0].caption, text_of(10144));
    ASSERT_EQ(l.jobs().size(), 2u);
    EXPECT_EQ(l.jobs()[1].payload, read_file(path("upgrade.img")));
}

// What is chosen as the image never holds the window: a named pipe nobody writes to is refused at once
// as unreadable, and an image of a gigabyte is read and hashed while the window goes
// on (its confirmation then tells its size). The recorder is not touched.
TEST_F(FirmwareUpgrade, APipeOrAHugeImageNeverHoldsTheWindow) {
    const test_support::unwritten_pipe pipe(path("pipe.img"));
    ASSERT_TRUE(pipe.made());
    struct row {
        std::string name;
        std::string file;
        std::initializer_list<int> answers;
        std::u16string box; // what the (only) box says, in part
    };
    const row rows[] = {
        {"pipe", pipe.path(), {}, lang::format_text(text_of(30286), {win::utf8_to_u16(pipe.path())})},
        {"huge", huge_image(), {IDNO}, u"1073741824 bytes"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto& l = listener();
        test_support::answer_watch watch;
        ASSERT_TRUE(watch.watching());
        const outcome o = upgrade(r.file, l, "127.0.0.1", quick(), r.answers);
        const auto stood = watch.longest();
        EXPECT_LT(stood, std::chrono::seconds(1)) << "the window stood " << stood.count() << " ms";
        EXPECT_EQ(o.result, IDCANCEL);
        EXPECT_FALSE(o.upgrade_mode);
        ASSERT_EQ(o.boxes.size(), 1u);
        EXPECT_NE(o.boxes[0].text.find(r.box), std::u16string::npos);
        EXPECT_EQ(l.connections(), 0);
    }
    EXPECT_EQ(agent_.upgrade_calls, 0);
}

// A path that is no image file is told as what it is: a folder, a named pipe, a file too large for a
// transfer (4 GiB: a good image going on with a hole). None holds the window, and the recorder is not
// touched; the dialog stays open for another choice.
TEST_F(FirmwareUpgrade, APathThatIsNoImageFileIsToldAsWhatItIs) {
    const std::string folder = path("images.img");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const test_support::unwritten_pipe pipe(path("fifo.img"));
    ASSERT_TRUE(pipe.made());
    const std::string too_large = path("four_gib.img");
    std::filesystem::copy_file(path("upgrade.img"), too_large);
    ASSERT_EQ(::truncate(too_large.c_str(), 4ll << 30), 0);
    struct row {
        std::string name;
        std::string file;
        std::u16string box;
    };
    const auto named = [](lang::text_id id, const std::string& file) {
        return lang::format_text(text_of(id), {win::utf8_to_u16(file)});
    };
    const row rows[] = {
        {"folder", folder, named(30285, folder)},
        {"named pipe", pipe.path(), named(30286, pipe.path())},
        {"4 GiB", too_large,
         lang::format_text(text_of(30287), {win::utf8_to_u16(too_large), std::int64_t{4} << 30})},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto& l = listener();
        test_support::answer_watch watch;
        ASSERT_TRUE(watch.watching());
        const outcome o = upgrade(r.file, l, "127.0.0.1", quick(), {});
        const auto stood = watch.longest();
        EXPECT_LT(stood, std::chrono::seconds(1)) << "the window stood " << stood.count() << " ms";
        EXPECT_EQ(o.result, IDCANCEL); // the operator's Cancel after the refusal
        EXPECT_FALSE(o.upgrade_mode);
        ASSERT_EQ(o.boxes.size(), 1u);
        EXPECT_EQ(o.boxes[0].text, r.box);
        EXPECT_EQ(o.boxes[0].buttons(), static_cast<UINT>(MB_OK));
        EXPECT_EQ(l.connections(), 0);
    }
    EXPECT_FALSE(pipe.released()) << "the image's reading waited on the pipe";
    EXPECT_EQ(agent_.upgrade_calls, 0);
}

// While the recorder writes the image (its second acknowledgement held), the upgrade dialog under the
// progress dialog takes no click and no key: no second confirmation, no second job. The upgrade dialog
// is opened over the program's main window, as the program opens it.
TEST_F(FirmwareUpgrade, NoSecondUpgradeStartsWhileTheImageIsWritten) {
    CWinApp app(u"Durvel");
    CWnd main_window;
    ASSERT_TRUE(main_window.Attach(CreateWindowEx(0, WC_STATIC, u"Durvel", WS_POPUP | WS_VISIBLE, 0, 0, 400,
                                                  300, nullptr, nullptr, nullptr, nullptr)));
    app.m_pMainWnd = &main_window;
    sim::firmware_options options;
    options.hold_second_ack = true;
    auto& l = listener(options);
    bool upgrade_enabled_while_writing = true;
    int writing_seen = 0;
    std::unique_ptr<posted_action> release;
    const outcome o = upgrade(
        path("upgrade.img"), l, "127.0.0.1", quick(), {IDYES},
        [&](HWND h) {
            if (!reaches_writing(h))
                return;
            ++writing_seen;
            // The dialog says so once the image is sent; the recorder holds its word after its flash.
            ASSERT_TRUE(test_support::wait_pumping([&] { return l.holding(); }));
            const HWND upgrade_dlg = driver::find_dialog(IDD_ETH_DOWNLOADER);
            upgrade_enabled_while_writing = IsWindowEnabled(upgrade_dlg) != FALSE;
            // The recorder finishes once the test's thread takes its next message, in whatever loop.
            release = std::make_unique<posted_action>([&] { l.release_second_acks(); });
            driver::click(driver::control(upgrade_dlg, 1001));
            driver::press_key(driver::control(upgrade_dlg, 1001), Qt::Key_Return);
        },
        &main_window);
    EXPECT_EQ(writing_seen, 1);
    EXPECT_FALSE(upgrade_enabled_while_writing)
        << "the upgrade dialog took input while the image was written";
    EXPECT_EQ(o.result, IDOK);
    EXPECT_EQ(o.boxes.size(), 1u) << "a second confirmation was asked";
    EXPECT_EQ(agent_.upgrade_calls, 1);
    EXPECT_EQ(l.jobs().size(), 2u) << "a second upgrade reached the recorder";
    app.m_pMainWnd = nullptr;
    ::DestroyWindow(main_window.Detach());
}

// A recorder alive but silent after its first acknowledgement: once the allowance the dialog counts down
// runs out, the operator is told that the recorder did not confirm the upgrade, and the job ends (the
// opener then restarts the recorder).
TEST_F(FirmwareUpgrade, ARecorderSilentAfterItsFirstAcknowledgementIsToldWhenTheAllowanceRunsOut) {
    auto& l = listener();
    l.push_fault(sim::fw_fault::none);
    l.push_fault(sim::fw_fault::silent_after_first);
    fw_transfer_settings s = quick();
    s.allowance_s = 2;
    using clock = std::chrono::steady_clock;
    std::optional<clock::duration> ended_after; // from the writing state to the dialog's end
    const outcome o = upgrade(path("upgrade.img"), l, "127.0.0.1", s, {IDYES}, [&](HWND h) {
        if (!reaches_writing(h))
            return;
        const clock::time_point writing = clock::now();
        driver::grab(h, "CDwProgressDlg_silent_recorder");
        // A dialog that waits for good is ended by the recorder's going, so the test ends.
        if (test_support::wait_pumping([&] { return driver::find_dialog(IDD_DW_PROGRESS) != h; },
                                       std::chrono::seconds(s.allowance_s + 15)))
            ended_after = clock::now() - writing;
        else
            l.stop();
    });
    ASSERT_TRUE(ended_after.has_value()) << "the job did not end by itself";
    EXPECT_LT(*ended_after, std::chrono::seconds(s.allowance_s + 3));
    EXPECT_EQ(o.result, IDCANCEL);
    EXPECT_TRUE(o.upgrade_mode);
    ASSERT_EQ(o.boxes.size(), 2u);
    EXPECT_EQ(o.boxes[1].text, text_of(30090));
    EXPECT_EQ(o.boxes[1].buttons(), static_cast<UINT>(MB_OK));
    ASSERT_EQ(l.jobs().size(), 2u);
}

// The ticks of a timer of the window's thread, as a window's clock counts them.
int clock_ticks = 0;
void clock_tick(HWND, UINT, UINT_PTR, DWORD) {
    ++clock_ticks;
}

// The dialog's boxes, shown by the toolkit as the program shows them after a person's click, leave
// the window's timers running while the operator reads them (nothing else reaches the thread then):
// a file that is not an image, and one that cannot be read.
TEST_F(FirmwareUpgrade, ItsBoxesNeverStopTheWindowsTimersWhileTheyAreRead) {
    struct row {
        std::string name;
        std::string file;
        std::u16string box;
    };
    const row rows[] = {
        {"not an image", path("upgrade.bin"), text_of(30116)},
        {"unreadable", path("missing.img"), text_of(30088)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        driver d;
        ui::set_message_box_hook(nullptr); // the toolkit's own box
        CEthDownloaderDlg dlg(&agent_, nullptr);
        dlg.setAddress("127.0.0.1");
        dlg.setPort(9);
        const UINT_PTR clock = SetTimer(nullptr, 0, 50, &clock_tick);
        ASSERT_NE(clock, 0u);
        std::u16string read;
        int ticks_while_read = -1;
        int ticks_at_box = 0;
        // The operator reads the box for a while, then presses its button.
        QTimer reader;
        reader.setSingleShot(true);
        QObject::connect(&reader, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    ticks_while_read = clock_ticks - ticks_at_box;
                    read = box->text().toStdU16String();
                    box->button(QMessageBox::Ok)->click();
                }
        });
        // OK is pressed while the dialog's loop waits for its next message, as a person's click comes.
        QTimer press;
        press.setSingleShot(true);
        HWND upgrade = nullptr;
        QObject::connect(&press, &QTimer::timeout, [&] {
            ticks_at_box = clock_ticks;
            reader.start(1000);
            driver::click(driver::control(upgrade, 1001));
            reader.stop();
            driver::click(driver::control(upgrade, IDCANCEL));
        });
        d.on_dialog(IDD_ETH_DOWNLOADER, [&](HWND h) {
            upgrade = h;
            driver::replace_text(driver::control(h, 1000), CString(r.file.c_str()).str());
            press.start(300);
        });
        dlg.DoModal();
        KillTimer(nullptr, clock);
        EXPECT_EQ(read, r.box);
        // A 50 ms timer ticks about 20 times a second; the box was read for one.
        EXPECT_GE(ticks_while_read, 5) << "the window's timers stood while the box was read";
    }
}

// The confirmation names the recorder as every other box of the upgrade does; the person reads it on the
// real box (its picture in the build's screenshots) and answers No, and nothing is sent.
TEST_F(FirmwareUpgrade, TheConfirmationNamesTheRecorder) {
    auto& l = listener();
    driver d;
    ui::set_message_box_hook(nullptr); // the toolkit's own box
    CEthDownloaderDlg dlg(&agent_, nullptr);
    dlg.setAddress("127.0.0.1");
    dlg.setRecorderName(u"South");
    dlg.setPort(l.port());
    std::u16string read;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && read.empty()) {
                read = box->text().toStdU16String();
                const std::filesystem::path shots(test_support::build_paths::screenshot_dir);
                std::filesystem::create_directories(shots);
                box->grab().save(
                    QString::fromStdString((shots / "QMessageBox_firmware_confirm.png").string()));
                box->button(QMessageBox::No)->click();
            }
    });
    d.on_dialog(IDD_ETH_DOWNLOADER, [&](HWND h) {
        driver::replace_text(driver::control(h, 1000), CString(path("upgrade.img").c_str()).str());
        reader.start(50);
        driver::click(driver::control(h, 1001));
        reader.stop();
        driver::click(driver::control(h, IDCANCEL));
    });
    dlg.DoModal();
    const std::u16string named = u"Upgrade the DVR South (127.0.0.1) to firmware 2.10.3 (";
    EXPECT_EQ(read.substr(0, named.size()), named);
    EXPECT_FALSE(dlg.upgradeModeEntered());
    EXPECT_EQ(l.connections(), 0);
}

// Enter starts nothing by itself: not in the path, and not on OK where the focus stays after a refusal.
TEST_F(FirmwareUpgrade, EnterStartsNoUpgrade) {
    auto& l = listener();
    driver d;
    d.answer_message_boxes({IDYES, IDYES, IDYES});
    CEthDownloaderDlg dlg(&agent_);
    dlg.setAddress("127.0.0.1");
    dlg.setPort(l.port());
    dlg.setSettings(quick());
    std::size_t boxes_after_enter = 0, boxes_after_refusal = 0, boxes_at_end = 0;
    d.on_dialog(IDD_ETH_DOWNLOADER, [&](HWND h) {
        const HWND edit = driver::control(h, 1000), ok = driver::control(h, 1001);
        driver::replace_text(edit, CString(path("upgrade.img").c_str()).str());
        driver::focus(edit);
        driver::press_key_at_focus(Qt::Key_Return);
        test_support::pump_messages();
        boxes_after_enter = d.message_boxes().size();
        // A refused choice; the focus stays on OK, and Enter there starts nothing either.
        driver::replace_text(edit, CString(path("upgrade.IMG").c_str()).str());
        driver::click(ok);
        boxes_after_refusal = d.message_boxes().size();
        driver::replace_text(edit, CString(path("upgrade.img").c_str()).str());
        driver::focus(ok);
        driver::press_key_at_focus(Qt::Key_Return);
        test_support::pump_messages();
        boxes_at_end = d.message_boxes().size();
        if (driver::find_dialog(IDD_ETH_DOWNLOADER) == h)
            driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(boxes_after_enter, 0u) << "Enter in the path started the upgrade";
    EXPECT_EQ(boxes_after_refusal, 1u);
    EXPECT_EQ(boxes_at_end, 1u) << "Enter on OK started the upgrade";
    EXPECT_EQ(agent_.upgrade_calls, 0);
    EXPECT_EQ(l.connections(), 0);
}

TEST_F(FirmwareUpgrade, HostNamesAreResolvedToIPv4First) {
    win::set_resolver([](const std::string& host) -> std::vector<std::uint32_t> {
        if (host == "localhost")
            return {htonl(INADDR_LOOPBACK)};
        return {};
    });
    auto& l = listener();
    EXPECT_EQ(upgrade(path("upgrade.img"), l, "localhost").result, IDOK);
    EXPECT_EQ(l.connections(), 2);

    auto& unknown = listener();
    const int before = agent_.upgrade_calls;
    const outcome o = upgrade(path("upgrade.img"), unknown, "no-such-recorder");
    EXPECT_EQ(o.result, IDCANCEL);
    EXPECT_FALSE(o.upgrade_mode);
    ASSERT_EQ(o.boxes.size(), 1u);
    EXPECT_EQ(o.boxes[0].text, text_of(30083));
    EXPECT_EQ(unknown.connections(), 0);
    EXPECT_EQ(agent_.upgrade_calls, before);
}

// The image is checked before the recorder is touched; a refused image leaves the dialog open.
TEST_F(FirmwareUpgrade, BadImagesLeaveTheRecorderUntouched) {
    struct row {
        std::string file;
        lang::text_id text;
        UINT icon;
    };
    const row rows[] = {
        {path("upgrade.IMG"), 30116, MB_ICONWARNING},
        {path("upgrade.im"), 30116, MB_ICONWARNING},
        {path("missing.img"), 30088, 0},
        {path("bad.img"), 30102, 0},
        {path("bad_crc.img"), 30102, 0},
        {path("fhcrc.img"), 30102, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        auto& l = listener();
        const outcome o = upgrade(r.file, l);
        EXPECT_EQ(o.result, IDCANCEL); // the operator's Cancel after the refusal
        EXPECT_FALSE(o.upgrade_mode);
        ASSERT_EQ(o.boxes.size(), 1u);
        EXPECT_EQ(o.boxes[0].text, text_of(r.text));
        EXPECT_EQ(o.boxes[0].icon(), r.icon);
        EXPECT_EQ(l.connections(), 0);
    }
    EXPECT_EQ(agent_.upgrade_calls, 0);
}

TEST_F(FirmwareUpgrade, NoOrARefusedPreparationEndsWithoutUpgradeMode) {
    auto& l = listener();
    outcome o = upgrade(path("upgrade.img"), l, "127.0.0.1", quick(), {IDNO});
    EXPECT_EQ(o.result, IDCANCEL);
    EXPECT_FALSE(o.upgrade_mode);
    EXPECT_EQ(agent_.upgrade_calls, 0);

    agent_.upgrade_answer = 1032;
    o = upgrade(path("upgrade.img"), l);
    EXPECT_EQ(o.result, IDCANCEL);
    EXPECT_FALSE(o.upgrade_mode);
    ASSERT_EQ(o.boxes.size(), 2u);
    EXPECT_EQ(o.boxes[1].text, text_of(30093));
    EXPECT_EQ(o.boxes[1].caption, text_of(10058));
    EXPECT_EQ(l.connections(), 0);
}

TEST_F(FirmwareUpgrade, BrowseOffersImgFilesAndFillsThePath) {
    driver d;
    d.answer_file_dialogs({u"/images/new.img"});
    CEthDownloaderDlg dlg(&agent_);
    std::u16string shown;
    d.on_dialog(IDD_ETH_DOWNLOADER, [&](HWND h) {
        EXPECT_EQ(driver::text(h), text_of(20400));
        EXPECT_EQ(driver::text(driver::control(h, 1270)), text_of(10165));
        EXPECT_EQ(driver::text(driver::control(h, 1001)), text_of(10002));
        EXPECT_EQ(driver::text(driver::control(h, IDCANCEL)), text_of(10003));
        driver::click(driver::control(h, 1007));
        shown = driver::text(driver::control(h, 1000));
        driver::grab(h, "CEthDownloaderDlg");
        // Escape does not end the dialog; Cancel does.
        driver::press_key(driver::control(h, 1000), Qt::Key_Escape);
        EXPECT_EQ(driver::find_dialog(IDD_ETH_DOWNLOADER), h);
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, u"/images/new.img");
    ASSERT_EQ(d.file_dialogs().size(), 1u);
    EXPECT_EQ(d.file_dialogs()[0].default_ext, u"img");
    ASSERT_EQ(d.file_dialogs()[0].filters.size(), 1u);
    EXPECT_EQ(d.file_dialogs()[0].filters[0].second, u"*.img");
}

// The progress dialog of a transfer whose reader stalled: sending (state 2); closing it while it
// sends cancels and joins the worker.
TEST_F(FirmwareUpgrade, ProgressShowsItsStatesAndClosingJoinsTheWorker) {
    auto& l = listener();
    l.push_fault(sim::fw_fault::stop_reading);
    const std::string image = read_file(path("big.img"));
    driver d;
    CDwProgressDlg dlg(fw::cmd_image, "127.0.0.1", l.port(),
                       reinterpret_cast<const std::uint8_t*>(image.data()),
                       static_cast<std::uint32_t>(image.size()));
    dlg.setSettings(quick());
    std::u16string caption2, remaining;
    int position = -1;
    d.on_dialog(IDD_DW_PROGRESS, [&](HWND h) {
        ASSERT_TRUE(
            test_support::wait_pumping([&] { return dlg.stateText() == CString(u"Downloading..."); }));
        caption2 = driver::text(h);
        EXPECT_EQ(driver::text(driver::control(h, 1005)), u"Don't disconnect a network for downloading.");
        driver::grab(h, "CDwProgressDlg_sending");
        // A second of the countdown: one step of the bar and the time left.
        ASSERT_TRUE(test_support::wait_pumping([&] { return !dlg.remainingText().IsEmpty(); }));
        remaining = driver::text(driver::control(h, 1004));
        position = static_cast<int>(SendMessage(driver::control(h, 1002), PBM_GETPOS, 0, 0));
        // Keys cannot end it.
        driver::press_key(driver::control(h, 1002), Qt::Key_Escape);
        driver::press_key(driver::control(h, 1002), Qt::Key_Return);
        EXPECT_EQ(driver::find_dialog(IDD_DW_PROGRESS), h);
        SendMessage(h, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(caption2, u"Downloading ...");
    EXPECT_EQ(remaining, u"[ 09:59 ]");
    EXPECT_EQ(position, 1);
    EXPECT_TRUE(d.message_boxes().empty()); // the worker ended within the wait
    ASSERT_TRUE(test_support::wait_until([&] { return l.jobs().size() == 1; }));
    EXPECT_EQ(l.jobs()[0].command, fw::cmd_image);
}

} // namespace
