#include "dialogs_archive/archive_dialogs.h"

#include "archive_test_support.h"
#include "lang/text_format.h"
#include "avi_backup/channel_file.h"
#include "test_support/pump.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"
#include "ui/animate.h"
#include "ui/commctrl.h"
#include "ui/testing/driver.h"
#include "viewer_settings/module_settings.h"
#include "win/strconv.h"

#include <QtCore/qnamespace.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using ui::testing::driver;

namespace {

constexpr int london = 13;   // GMT+0 without daylight saving
constexpr int edmonton = 44; // a zone whose text holds a '/'
// 2011-08-05 09:30 and 10:45 GMT.
constexpr std::int32_t start_0930 = 1312536600;
constexpr std::int32_t end_1045 = 1312541100;

std::u16string text_of(lang::text_id id) {
    std::u16string t = viewer::language_text(id);
    EXPECT_FALSE(t.empty()) << "text " << id << " missing from LANG_ENG.ini";
    return t;
}

int channel_box(int channel) {
    return channel < 9 ? 1024 + channel : 1038 + (channel - 9);
}

class Archiving : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& a : main_.agents) {
            a.in_use = true;
            a.state_ = dvr_connection::STATE_CONNECTED;
            a.clock.setTimezone(london, 0);
            a.now = start_0930;
        }
        viewer::store_text(main_.settings.save_folder, viewer::save_folder_units, u"/home/op/Säve");
    }
    scripted_archive_main main_;
};

TEST_F(Archiving, RequestForChannels2And5EqualsTheGoldenBytes) {
    const std::vector<archive_job> jobs = {{0, 1, start_0930, end_1045, 1}, {0, 4, start_0930, end_1045, 1}};
    _sZRV_SEARCHBACKUP request;
    std::memset(&request, 0xCC, sizeof request);
    build_search_backup_request(jobs, main_, "/home/op/Säve", 0, request);

    test_support::temp_folder dir("archive_golden");
    const std::string golden = dir / "request.bin";
    const std::string command = std::string("python3 '") + GOLDEN_SCRIPT + "' '" + golden +
                                "' '/home/op/Säve' 'GMT+00.00 Europe_London' " + std::to_string(start_0930) +
                                " " + std::to_string(end_1045) + " 1 2 5";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(golden, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(expected.size(), sizeof request);
    for (std::size_t i = 0; i < sizeof request; ++i) {
        ASSERT_EQ(static_cast<unsigned char>(expected[i]),
                  reinterpret_cast<const unsigned char*>(&request)[i])
            << "entry " << i / 560 << " offset " << i % 560;
    }
    static_assert(offsetof(_sZRV_BACKUP_CHANNEL, unused) == 558);
}

TEST_F(Archiving, FileNamesFollowTheEdition) {
    struct row {
        WORD company;
        int zone;
        const char* expected;
    };
    const row rows[] = {
        {0, london, "NB_D02_C03_1108050930_1108051045_(GMT+00.00 Europe_London).avi"},
        {65, london, "NB_D02_C03_110805093000_110805104500_(GMT+00.00 Europe_London).avi"},
        {0, edmonton, "NB_D02_C03_1108050230_1108050345_(America_Edmonton).avi"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.expected);
        zuXTime clock;
        clock.setTimezone(r.zone, 0);
        EXPECT_EQ(archive_file_name({1, 2, start_0930, end_1045, 0}, clock, r.company), r.expected);
    }
    // Edition 32 leaves the names to the operator.
    _sZRV_SEARCHBACKUP request{};
    build_search_backup_request({{0, 2, start_0930, end_1045, 0}}, main_, "/x", 32, request);
    EXPECT_EQ(request.channel[2].video_on, 1);
    EXPECT_EQ(request.channel[2].file_name[0], '\0');
}

TEST_F(Archiving, SaveFolderMustFitTheRequest) {
    client_settings s{};
    std::string folder;
    viewer::store_text(s.save_folder, viewer::save_folder_units, std::u16string(255, u'a'));
    EXPECT_TRUE(archive_folder_bytes(s, folder));
    EXPECT_EQ(folder.size(), 255u);
    viewer::store_text(s.save_folder, viewer::save_folder_units, std::u16string(128, u'\u00e4')); // 256 bytes
    EXPECT_FALSE(archive_folder_bytes(s, folder));
    const char16_t lone[] = {u'/', u'a', 0xD800, u'b', 0};
    viewer::store_text(s.save_folder, viewer::save_folder_units, lone);
    EXPECT_FALSE(archive_folder_bytes(s, folder));
}

// The boxes a recorder of 4, 8 or 16 channels offers, and what Select All checks.
TEST_F(Archiving, ChannelBoxesFollowTheRecorder) {
    for (int channels : {4, 8, 16}) {
        SCOPED_TRACE(channels);
        auto& agent = main_.agents[0];
        agent.h264 = true;
        agent.channels = channels;
        driver d;
        zuarchving_dlg dlg(&agent);
        std::vector<bool> enabled, checked;
        bool ok_before = true, ok_after = false, audio = false;
        d.on_dialog(IDD_ARCHIVING, [&](HWND h) {
            ok_before = IsWindowEnabled(driver::control(h, IDOK));
            driver::click(driver::control(h, 1000));
            for (int ch = 0; ch < 16; ++ch) {
                enabled.push_back(IsWindowEnabled(driver::control(h, channel_box(ch))));
                checked.push_back(SendMessage(driver::control(h, channel_box(ch)), BM_GETCHECK, 0, 0) ==
                                  BST_CHECKED);
            }
            audio = SendMessage(driver::control(h, 1235), BM_GETCHECK, 0, 0) == BST_CHECKED;
            ok_after = IsWindowEnabled(driver::control(h, IDOK));
            if (channels == 16)
                driver::grab(h, "zuarchving_dlg");
            driver::click(driver::control(h, 1001));
            EXPECT_FALSE(IsWindowEnabled(driver::control(h, IDOK)));
            driver::click(driver::control(h, IDCANCEL));
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        for (int ch = 0; ch < 16; ++ch) {
            EXPECT_EQ(enabled[static_cast<std::size_t>(ch)], ch < channels) << ch;
            EXPECT_EQ(checked[static_cast<std::size_t>(ch)], ch < channels) << ch;
        }
        EXPECT_FALSE(ok_before);
        EXPECT_TRUE(ok_after);
        EXPECT_TRUE(audio);
    }
}

TEST_F(Archiving, OkMakesOneJobPerCheckedChannelOrRefusesAnEmptySpan) {
    auto& agent = main_.agents[0];
    driver d;
    zuarchving_dlg dlg(&agent);
    dlg.setRecorderIndex(3);
    std::u16string labels[2];
    d.on_dialog(IDD_ARCHIVING, [&](HWND h) {
        labels[0] = driver::text(driver::control(h, channel_box(1)));
        labels[1] = driver::text(driver::control(h, 1235));
        driver::click(driver::control(h, channel_box(1)));
        driver::click(driver::control(h, channel_box(4)));
        // The pickers all show the recorder's time: an empty span.
        driver::click(driver::control(h, IDOK));
        EXPECT_EQ(driver::find_dialog(IDD_ARCHIVING), h);
        SYSTEMTIME end{2011, 8, 5, 5, 10, 45, 30, 0};
        SendMessage(driver::control(h, 1049), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&end));
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(d.message_boxes().size(), 1u);
    EXPECT_EQ(d.message_boxes()[0].text, text_of(30018));
    EXPECT_EQ(d.message_boxes()[0].caption, text_of(10058));
    EXPECT_EQ(labels[0], u"CH2");
    EXPECT_EQ(labels[1], text_of(20461));
    ASSERT_EQ(dlg.jobs().size(), 2u);
    EXPECT_EQ(dlg.jobs()[0].channel, 1);
    EXPECT_EQ(dlg.jobs()[1].channel, 4);
    for (const archive_job& j : dlg.jobs()) {
        EXPECT_EQ(j.recorder, 3);
        EXPECT_EQ(j.start, start_0930);
        EXPECT_EQ(j.end, end_1045); // the seconds count only for edition 65
        EXPECT_EQ(j.audio, 0);
    }
}

// The span typed as a person types it: a click into a time field, then its digits, the next field
// taking the digits that follow.
TEST_F(Archiving, TheTimeFieldsTakeTheDigitsTypedAfterAClick) {
    auto& agent = main_.agents[0];
    driver d;
    zuarchving_dlg dlg(&agent);
    d.on_dialog(IDD_ARCHIVING, [&](HWND h) {
        driver::click(driver::control(h, channel_box(1)));
        const auto type = [](const char* digits) {
            for (const char* c = digits; *c != 0; ++c)
                ASSERT_TRUE(driver::press_key_at_focus(Qt::Key_0 + (*c - '0')));
        };
        // The start at 09:15: the minute field clicked, then 1 and 5.
        ASSERT_TRUE(driver::click_field(driver::control(h, 1048), 1));
        type("15");
        // The end at 10:45: the hour field clicked, then 1 0 4 5 over hour and minute.
        ASSERT_TRUE(driver::click_field(driver::control(h, 1049), 0));
        type("1045");
        driver::grab(h, "zuarchving_dlg_typed");
        driver::click(driver::control(h, IDOK));
        // A span refused leaves the dialog open: it is ended the way a person gives up.
        if (IsWindowVisible(h))
            driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(d.message_boxes().empty());
    ASSERT_EQ(dlg.jobs().size(), 1u);
    EXPECT_EQ(dlg.jobs()[0].channel, 1);
    EXPECT_EQ(dlg.jobs()[0].start, start_0930 - 15 * 60);
    EXPECT_EQ(dlg.jobs()[0].end, end_1045);
}

// --- Progress ---------------------------------------------------------------------------------------

class ArchivingProgress : public Archiving {
protected:
    struct run {
        INT_PTR result = 0;
        std::vector<std::u16string> status; // the status text after each step
    };

    // Runs the progress dialog over the jobs of an archiving dialog whose OK the operator pressed on
    // the given channels; `script` acts on the open dialog.
    run progress(const std::vector<int>& channels, std::function<void(HWND, run&)> script) {
        driver d;
        zuarchving_dlg archive(&main_.agents[0]);
        d.on_dialog(IDD_ARCHIVING, [&](HWND h) {
            for (int ch : channels)
                driver::click(driver::control(h, channel_box(ch)));
            SYSTEMTIME end{2011, 8, 5, 5, 10, 45, 0, 0};
            SendMessage(driver::control(h, 1049), DTM_SETSYSTEMTIME, GDT_VALID,
                        reinterpret_cast<LPARAM>(&end));
            driver::click(driver::control(h, IDOK));
        });
        EXPECT_EQ(archive.DoModal(), IDOK);
        zuArchivingProgressDlg dlg;
        dlg.setMainDialog(&main_);
        dlg.setArchiveDialog(&archive);
        dlg.setAnimationFile(std::string(DURVEL_BIN_DIR) + "/download.avi");
        run r;
        d.on_dialog(IDD_ARCHIVING_PROGRESS, [&](HWND h) {
            r.status.push_back(driver::text(driver::control(h, 219)));
            script(h, r);
        });
        r.result = dlg.DoModal();
        boxes_ = d.message_boxes();
        return r;
    }
    std::vector<ui::testing::message_box_record> boxes_;
};

TEST_F(ArchivingProgress, Mpeg4CountsEveryJobThenCloses) {
    int frames = 0;
    bool playing = false;
    const run r = progress({1, 4}, [&](HWND h, run& out) {
        EXPECT_EQ(main_.receivers.back(), h);
        frames = ui::animation_frame_count(driver::control(h, 288));
        playing = SendMessage(driver::control(h, 288), ACM_ISPLAYING, 0, 0) != 0;
        EXPECT_EQ(driver::text(h), text_of(20483));
        EXPECT_EQ(driver::text(driver::control(h, IDOK)), text_of(10003));
        driver::grab(h, "zuArchivingProgressDlg");
        SendMessage(h, WM_ARCHIVE_NOTIFY, 0, 7); // nothing done yet
        SendMessage(h, WM_ARCHIVE_NOTIFY, 2, 7);
        out.status.push_back(driver::text(driver::control(h, 219)));
        SendMessage(h, WM_ARCHIVE_NOTIFY, 2, 7);
    });
    EXPECT_EQ(r.result, IDOK);
    EXPECT_GT(frames, 1);
    EXPECT_TRUE(playing);
    ASSERT_EQ(main_.started.size(), 1u);
    EXPECT_EQ(main_.started[0].channel[1].video_on, 1);
    EXPECT_EQ(main_.started[0].channel[4].video_on, 1);
    EXPECT_EQ(main_.started[0].channel[0].video_on, 0);
    ASSERT_EQ(r.status.size(), 2u);
    // The edit control keeps the lines and reads them back as it took them.
    EXPECT_EQ(r.status[0], u"Job 1 of 2\r\nDVR 1, CH2: 2011/08/05 09:30:00 - 2011/08/05 10:45:00\r\n"
                           u"File: NB_D01_C02_1108050930_1108051045_(GMT+00.00 Europe_London).avi");
    EXPECT_EQ(r.status[1].substr(0, 10), u"Job 2 of 2");
    EXPECT_NE(r.status[1].find(u"CH5"), std::u16string::npos);
    EXPECT_TRUE(main_.stops.empty());
}

TEST_F(ArchivingProgress, H264ClosesOnTheFirstCompletion) {
    main_.agents[0].h264 = true;
    main_.agents[0].channels = 16;
    const run r = progress({0, 1, 2, 3}, [](HWND h, run&) { SendMessage(h, WM_ARCHIVE_NOTIFY, 2, 1000); });
    EXPECT_EQ(r.result, IDOK);
}

TEST_F(ArchivingProgress, AFailureShowsOneBoxAndCloses) {
    const run r = progress({0, 1}, [&](HWND h, run&) {
        // A second failure that comes while the first one's box is open is not shown again.
        int shown = 0;
        ui::set_message_box_hook([&](HWND, const std::u16string& text, const std::u16string&, UINT) {
            ++shown;
            EXPECT_EQ(text.rfind(text_of(30079), 0), 0u) << "the failure heads the box";
            SendMessage(h, WM_ARCHIVE_NOTIFY, archive_notify_failed, 0);
            SendMessage(h, WM_ARCHIVE_NOTIFY, 2, 0);
            return IDOK;
        });
        SendMessage(h, WM_ARCHIVE_NOTIFY, archive_notify_failed, 0);
        ui::set_message_box_hook(nullptr);
        EXPECT_EQ(shown, 1);
    });
    EXPECT_EQ(r.result, IDCANCEL);
}

// Why a camera was not saved, in the box's words: by the recorder library's reason, and without one by
// what the save folder is now (here: gone, or as it was, so the recorder stopped sending).
TEST(ArchiveFailureLine, NamesTheRecorderTheCameraAndWhy) {
    test_support::temp_folder saved("archive_failure_line");
    const std::string gone = saved.path() + "/gone";
    const std::u16string folder = win::utf8_to_u16(saved.path()), gone16 = win::utf8_to_u16(gone);
    const struct {
        int error;
        std::string where;
        std::u16string said;
    } rows[] = {
        {EROFS, saved.path(),
         u"Camera 3 of the DVR Gate: the save folder " + folder + u" cannot be written to."},
        {EACCES, saved.path(),
         u"Camera 3 of the DVR Gate: the save folder " + folder + u" cannot be written to."},
        {ENOENT, saved.path(), u"Camera 3 of the DVR Gate: the save folder " + folder + u" is gone."},
        {ENOSPC, saved.path(),
         u"Camera 3 of the DVR Gate: the disk of the save folder " + folder + u" is full."},
        {ETIMEDOUT, saved.path(), u"Camera 3 of the DVR Gate: the DVR stopped sending pictures."},
        {EIO, saved.path(), u"Camera 3 of the DVR Gate: its file could not be written (Input/output error)."},
        {0, gone, u"Camera 3 of the DVR Gate: the save folder " + gone16 + u" is gone."},
        {0, saved.path(), u"Camera 3 of the DVR Gate: the DVR stopped sending pictures."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(win::u16_to_utf8(row.said));
        EXPECT_EQ(archive_failure_line(row.error, row.where, u"Gate", 3), row.said);
    }
}

// A channel's file as its writer leaves it: 1.6 s of pictures from 09:30:00, closed whole or, when
// `cut`, as ended early (a lost recorder, a stop before the end).
void write_channel_file(const std::string& path, int channel, bool cut) {
    avi_backup::channel_file file;
    ASSERT_TRUE(file.open(path, 4, false, {london, 0}));
    for (int n = 0; n <= 15; ++n) {
        _sZRV_FRAME_HEADER header{};
        header.channel = static_cast<BYTE>(channel);
        header.payload_size = 40;
        header.frame_kind = n % 10 == 0 ? 1 : 0;
        header.resolution = 4;
        header.gmt_time = static_cast<DWORD>(start_0930 + n / 10);
        header.count_5ms = static_cast<BYTE>(n % 10 * 20);
        std::vector<BYTE> sample(sizeof header + 40, 0x11);
        std::memcpy(sample.data(), &header, sizeof header);
        file.write(header.frame_kind, sample.data(), sample.size());
    }
    ASSERT_NE(file.close(cut), aviBuilder::closed::failed);
}

// What the box says of a cut file (renamed so its name says it is incomplete) and of a whole one.
std::u16string cut_line(const std::string& path) {
    return u"\r\n" + win::utf8_to_u16(path) +
           u" holds the video from 2011/08/05 09:30:00 to 2011/08/05 09:30:01 only; 2011/08/05 09:30:00 to "
           u"2011/08/05 10:45:00 was asked for.";
}
std::u16string whole_line(const std::string& path) {
    return u"\r\n" + win::utf8_to_u16(path) +
           u" holds the video from 2011/08/05 09:30:00 to 2011/08/05 09:30:01.";
}
std::string incomplete_name(const std::string& name) {
    return name.substr(0, name.size() - 4) + "_incomplete.avi";
}

// A backup a fault ended keeps what it got: its writer completed the file and marked it ended early.
// The failure box names the recorder and the camera and why (no reason given and the folder fine: the
// recorder stopped sending), then the file, renamed so its name says it is incomplete, with the span it
// holds and the span asked for; a whole file of another channel keeps its name, and the box tells its
// span too.
TEST_F(ArchivingProgress, AFailureNamesTheFilesTheBackupLeftIncomplete) {
    test_support::temp_folder saved("archive_kept");
    viewer::store_text(main_.settings.save_folder, viewer::save_folder_units, win::utf8_to_u16(saved.path()));
    std::u16string box;
    std::string cut, whole;
    const run r = progress({0, 1}, [&](HWND h, run&) {
        const _sZRV_SEARCHBACKUP& asked = main_.started.at(0);
        cut = asked.channel[0].file_name;
        whole = asked.channel[1].file_name;
        write_channel_file(saved / cut, 0, true);
        write_channel_file(saved / whole, 1, false);
        ui::set_message_box_hook([&](HWND, const std::u16string& text, const std::u16string&, UINT) {
            box = text;
            return IDOK;
        });
        SendMessage(h, WM_ARCHIVE_NOTIFY, archive_notify_failed, 0);
        ui::set_message_box_hook(nullptr);
    });
    EXPECT_EQ(r.result, IDCANCEL);
    const std::string renamed = incomplete_name(cut);
    const std::u16string why =
        u"\r\n" + lang::format_text(text_of(30244), {1, main_.agent(0).dvrInfo().name});
    EXPECT_EQ(box, text_of(30079) + why + cut_line(saved / renamed) + whole_line(saved / whole));
    EXPECT_TRUE(std::filesystem::exists(saved / renamed));
    EXPECT_FALSE(std::filesystem::exists(saved / cut));
    EXPECT_TRUE(std::filesystem::exists(saved / whole)) << "a whole file keeps its name";
}

// The operator's stop ends a backup before its end: the box tells at once what each file holds, the
// one the stop cut short renamed, and the channel not reached yet that no file was written for. A
// stop that leaves every file whole says nothing.
TEST_F(ArchivingProgress, AStopTellsWhatEachFileHolds) {
    test_support::temp_folder saved("archive_stopped");
    viewer::store_text(main_.settings.save_folder, viewer::save_folder_units, win::utf8_to_u16(saved.path()));
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut short" : "whole");
        std::string first, second;
        boxes_.clear();
        const run r = progress({0, 1}, [&](HWND h, run&) {
            const _sZRV_SEARCHBACKUP& asked = main_.started.back();
            first = asked.channel[0].file_name;
            second = asked.channel[1].file_name;
            write_channel_file(saved / first, 0, cut);
            if (!cut)
                write_channel_file(saved / second, 1, false);
            driver::grab(h, "zuArchivingProgressDlg_stopping");
            driver::click(driver::control(h, IDOK));
        });
        EXPECT_EQ(r.result, IDOK);
        if (!cut) {
            EXPECT_TRUE(boxes_.empty());
            continue;
        }
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, text_of(30212) + cut_line(saved / incomplete_name(first)) + u"\r\n" +
                                      win::utf8_to_u16(saved / second) + u" was not written.");
        EXPECT_EQ(boxes_[0].caption, text_of(10058));
        std::filesystem::remove(saved / incomplete_name(first));
    }
    EXPECT_EQ(main_.stops, (std::vector<int>{0, 0}));
}

TEST_F(ArchivingProgress, CancelStopsTheBackup) {
    run r = progress({0}, [](HWND h, run&) { driver::click(driver::control(h, IDOK)); });
    EXPECT_EQ(r.result, IDOK);
    EXPECT_EQ(main_.stops, std::vector<int>{0});
    r = progress({0}, [](HWND h, run&) { SendMessage(h, WM_CLOSE, 0, 0); });
    EXPECT_EQ(r.result, IDCANCEL);
    EXPECT_EQ(main_.stops, (std::vector<int>{0, 0}));
}

TEST_F(ArchivingProgress, NothingStartsWhenRefusedOrCancelled) {
    struct row {
        const char* name;
        std::u16string folder;
        bool ask;
        bool start;
        std::size_t started;
        std::size_t boxes;
    };
    const row rows[] = {
        {"folder too long", std::u16string(256, u'f'), true, true, 0, 1},
        {"names cancelled", u"/ok", false, true, 0, 0},
        {"recorder refused", u"/ok", true, false, 1, 0},
    };
    for (const row& rw : rows) {
        SCOPED_TRACE(rw.name);
        main_.started.clear();
        viewer::store_text(main_.settings.save_folder, viewer::save_folder_units, rw.folder);
        main_.ask_answer = rw.ask;
        main_.start_answer = rw.start;
        const run r = progress({0}, [](HWND, run&) {});
        EXPECT_EQ(r.result, IDCANCEL);
        EXPECT_EQ(main_.started.size(), rw.started);
        ASSERT_EQ(boxes_.size(), rw.boxes);
        if (rw.boxes) {
            EXPECT_EQ(boxes_[0].text, text_of(30062));
        }
    }
}

} // namespace
