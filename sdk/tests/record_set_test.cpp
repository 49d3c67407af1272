// Creation of record-file sets and the recorder that fills them, on real files.

#include "record_fixture.h"
#include "frame_info.h"
#include "record_writer.h"

#include "test_support/notify_window.h"
#include "test_support/sequence.h"

#include "TIRVANLIB.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tirvan::recset;

namespace {

using test_support::notify_window;

using record_create = record_dir;

TEST_F(record_create, one_gigabyte_gives_four_data_files_and_a_progress_message_each) {
    notify_window window;
    ASSERT_NE(window.hwnd(), nullptr);
    // Size 1 stands for four data files of 262144000 bytes each. The value 77 is only stored, and
    // comes back as user_value in the header.
    ASSERT_EQ(create_set(window.hwnd(), master, 1, 77, {data_file_size, false}), 0);
    // The master has a fixed size of 60 MB that does not depend on the data files; a set with tiny
    // data files has the same.
    EXPECT_EQ(fs::file_size(master), std::uintmax_t(62914560));
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(fs::file_size(dir / ("store0" + std::to_string(n) + ".dat")), std::uintmax_t(262144000));
    }
    EXPECT_FALSE(fs::exists(dir / "store04.dat"));
    // Sent, not posted: every message has been handled when creation returns.
    const test_support::step progress(WM_DVR_NOTIFY, {WM_DVR_RECORD_PROGRESS, 0});
    EXPECT_TRUE(test_support::same_steps(test_support::message_steps(window.received),
                                         {progress, progress, progress, progress}));
    // newest_index is 0 in an empty set and also after the first key frame, so it cannot tell the
    // two apart. An entry whose channels field is 0 is one that has not been written.
    auto header = read_master<_sZRV_REC_HEADER>(0);
    EXPECT_EQ(header.user_value, 77);
    EXPECT_EQ(header.file_count, 4);
    EXPECT_EQ(header.first_index, 0);
    EXPECT_EQ(header.newest_index, 0);
    EXPECT_EQ(header.index_offset, 1048576);
    EXPECT_EQ(header.entries_before_wrap, 0);
}

TEST_F(record_create,
       export_with_size_zero_makes_no_data_file_and_no_message_and_refuses_an_existing_master) {
    notify_window window;
    ASSERT_EQ(tirvan_deviceRecordInitialize(window.hwnd(), master.c_str(), 0, 5), 0);
    EXPECT_TRUE(tirvan_deviceExistFile(master.c_str()));
    EXPECT_FALSE(fs::exists(dir / "store00.dat"));
    EXPECT_EQ(read_master<_sZRV_REC_HEADER>(0).file_count, 0);
    // The write time is kept so that the refused second call can be shown to leave the existing
    // master untouched.
    auto before = fs::last_write_time(master);
    EXPECT_EQ(tirvan_deviceRecordInitialize(window.hwnd(), master.c_str(), 1, 5), -106);
    EXPECT_EQ(fs::last_write_time(master), before);
    EXPECT_FALSE(fs::exists(dir / "store00.dat"));
    // The condition never holds, so the window pumps for the full 20 ms and even a late message
    // would be received.
    window.pump_until([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_TRUE(window.received.empty());
    // A null path and a path in a folder that does not exist share the code -101, apart from the
    // -106 for a master that is already there.
    EXPECT_EQ(tirvan_deviceRecordInitialize(nullptr, nullptr, 1, 5), -101);
    EXPECT_EQ(tirvan_deviceRecordInitialize(nullptr, (dir / "missing" / "x.dat").string().c_str(), 1, 5),
              -101);
}

TEST_F(record_create, only_a_readable_file_exists) {
    ASSERT_EQ(create_set(nullptr, master, 0, 0, {4096, false}), 0);
    // The master alone decides: a set without data files counts as existing.
    EXPECT_TRUE(tirvan_deviceExistFile(master.c_str()));
    EXPECT_FALSE(tirvan_deviceExistFile(dir.string().c_str())); // a folder is no set
    EXPECT_FALSE(tirvan_deviceExistFile((dir / "missing.dat").string().c_str()));
    EXPECT_FALSE(tirvan_deviceExistFile(nullptr));
}

TEST_F(record_create, a_size_beyond_the_master_table_is_refused) {
    // The table of data files starts at byte 56 with 8 bytes a file and must end before the index
    // at 1048576, which leaves room for 131065 files. This size asks for 4000000. The refusal
    // comes before the master is created.
    EXPECT_EQ(create_set(nullptr, master, 1000000, 0, {4096, false}), -102);
    EXPECT_FALSE(fs::exists(master));
}

// The space is reserved at creation: with the file size limited below one data file, creation
// fails cleanly and leaves no half-sized data file.
TEST_F(record_create, reservation_beyond_the_file_size_limit_fails_at_creation) {
    // Growing a file past the limit raises SIGXFSZ, which ends the process by default. Once
    // ignored, the call fails with an error that create_set can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // 100 MB lies between the 60 MB master and a 250 MB data file, so the master can be made and
    // the first data file cannot. Only the soft limit changes, so it can be raised again without
    // privileges.
    small.rlim_cur = 100 * 1024 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = create_set(nullptr, master, 1, 0);
    // The limit holds for the whole process, so it is restored before any check and cannot disturb
    // later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(result, -102);
    EXPECT_FALSE(fs::exists(dir / "store00.dat"));
    EXPECT_EQ(read_master<_sZRV_REC_HEADER>(0).file_count, 0); // no header written
}

// The two-digit number goes before the last extension of the file name. A dot in a folder name
// does not count, and a name without an extension gets .dat.
TEST(record_names, data_files_are_named_after_the_master_base_name) {
    EXPECT_EQ(data_file_path("/a/b/store.dat", 0), "/a/b/store00.dat");
    EXPECT_EQ(data_file_path("/a/b.c/store", 12), "/a/b.c/store12.dat");
    EXPECT_EQ(data_file_path("x.y.dat", 3), "x.y03.dat");
}

} // namespace

namespace {

class record_writing : public record_dir {
protected:
    // Four data files of `size` bytes.
    void make(std::int64_t size) { ASSERT_EQ(create_set(nullptr, master, 1, 0, {size, true}), 0); }

    // Each call opens the file anew, so tests can look at the set while a writer still has it
    // open. This relies on a record having reached the file by the time write returns.
    template <class T> T read_data(int file, std::int64_t offset) const {
        T value{};
        std::ifstream f(data_file_path(master, file), std::ios::binary);
        f.seekg(offset);
        f.read(reinterpret_cast<char*>(&value), sizeof(value));
        return value;
    }
    _sZRV_REC_LINK link_at(int file, std::int64_t offset) const {
        return read_data<_sZRV_REC_LINK>(file, offset);
    }
    _sZRV_REC_INDEX entry(int n) const { return read_master<_sZRV_REC_INDEX>(entry_position(n)); }
    // The state lies at byte 32, between the header and the data file table at byte 56.
    _sZRV_REC_STATE state() const { return read_master<_sZRV_REC_STATE>(32); }
    _sZRV_REC_HEADER header() const { return read_master<_sZRV_REC_HEADER>(0); }

    bool put(record_writer& w, const std::vector<BYTE>& f) { return w.write(f.data(), f.size()); }
};

// A link names two earlier records: first the previous key frame of the same channel, then the
// previous record of any channel. A file of -1 means there is none.
void expect_link(const _sZRV_REC_LINK& l, std::int32_t kf, std::int32_t ko, std::int32_t pf,
                 std::int32_t po) {
    EXPECT_EQ(l.key_file, kf);
    EXPECT_EQ(l.key_offset, ko);
    EXPECT_EQ(l.prev_file, pf);
    // The unary plus passes a copy of the value, so EXPECT_EQ binds no reference to a member that
    // may be unaligned.
    EXPECT_EQ(+l.prev_offset, po);
}

TEST_F(record_writing, a_fresh_set_gets_records_links_state_and_index_entries) {
    make(4096);
    record_writer w;
    ASSERT_TRUE(w.open(master, 16, 0, 0));
    // A record is a 16-byte link, 59 bytes of frame information and the payload. With 100 bytes of
    // payload that is 175, so the three records start at 0, 175 and 350.
    ASSERT_TRUE(put(w, frame(0, 1, 100, 1)));
    EXPECT_EQ(header().newest_index, 0);
    ASSERT_TRUE(put(w, frame(0, 2, 100, 2)));
    ASSERT_TRUE(put(w, frame(1, 1, 50, 3, 0x33)));
    w.close();

    // The first record of a fresh set has a key link of 0/0, while the first key frame of channel
    // 1 further down gets -1/-1.
    expect_link(link_at(0, 0), 0, 0, -1, 0);
    expect_link(link_at(0, 175), 0, 0, 0, 0);
    expect_link(link_at(0, 350), -1, -1, 0, 175);
    auto info = read_data<_sZRV_FRAME_INFO>(0, 350 + 16);
    EXPECT_EQ(info.channel, 1);
    EXPECT_EQ(info.payload_size, 50u);
    EXPECT_EQ(read_data<BYTE>(0, 350 + 75 + 49), 0x33);

    auto s = state();
    EXPECT_EQ(s.prev_file, 0);
    EXPECT_EQ(s.newest_file, 0);
    EXPECT_EQ(+s.prev_offset, 175);
    EXPECT_EQ(+s.newest_offset, 350);

    auto h = header();
    // Only key frames enter the index: three records, but two entries, numbered 0 and 1.
    EXPECT_EQ(h.newest_index, 1);
    EXPECT_EQ(h.first_index, 0);
    auto e0 = entry(0);
    auto e1 = entry(1);
    EXPECT_EQ(e0.channels, 16);
    EXPECT_EQ(e0.channel, 0);
    EXPECT_EQ(+e0.offset, 0);
    EXPECT_EQ(e1.channel, 1);
    EXPECT_EQ(e1.file, 0);
    EXPECT_EQ(+e1.offset, 350);
    EXPECT_EQ(+e1.gmt - e0.gmt, 2); // seconds 1 and 3 of the same minute, zone 0
    EXPECT_EQ(entry(2).channels, 0);
}

// The index keeps the instant the recorder stamped on the key frame, whatever the session's zone and
// DST flag make of its local date and time.
TEST_F(record_writing, index_entries_take_the_gmt_the_frame_record_carries) {
    constexpr int berlin = 14;
    const std::uint32_t winter = 1768478400; // 2026-01-15 12:00:00 UTC
    const std::uint32_t summer = 1784116800; // 2026-07-15 12:00:00 UTC
    for (int dst : {1, 0, -1}) {
        SCOPED_TRACE("dst " + std::to_string(dst));
        // create_set refuses an existing master, and the entry count below starts at 0, so each
        // DST value needs a fresh set.
        fs::remove_all(dir);
        fs::create_directories(dir);
        make(4096);
        record_writer w;
        ASSERT_TRUE(w.open(master, 16, berlin, dst));
        int n = 0;
        for (std::uint32_t gmt : {winter, summer}) {
            _sZRV_FRAME_HEADER h{};
            h.frame_kind = 1;
            h.resolution = 1;
            h.gmt_time = gmt;
            h.payload_size = 10;
            // The local date and time are derived from gmt_time with the zone and DST flag under
            // test, so they differ from round to round while the instant stays the same.
            const _sZRV_FRAME_INFO info = tirvan::buildFrameInfo(h, berlin, dst);
            std::vector<BYTE> f(sizeof(info) + 10, 0x11);
            std::memcpy(f.data(), &info, sizeof(info));
            ASSERT_TRUE(put(w, f));
            auto e = entry(n++);
            EXPECT_EQ(+e.gmt, std::int64_t{gmt});
            EXPECT_EQ(e.zone, berlin);
            EXPECT_EQ(e.dst, dst);
        }
    }
}

TEST_F(record_writing, a_record_ending_exactly_at_the_file_end_goes_to_the_next_file) {
    // Two records of 16 + 59 + 300 = 375 bytes would fill 750 exactly. A record must end before
    // the end of the file, so the second one opens file 01.
    make(750);
    record_writer w;
    ASSERT_TRUE(w.open(master, 4, 0, 0));
    ASSERT_TRUE(put(w, frame(0, 1, 300, 0)));
    ASSERT_TRUE(put(w, frame(0, 2, 300, 1)));
    expect_link(link_at(1, 0), 0, 0, 0, 0);
    EXPECT_EQ(state().newest_file, 1);
    EXPECT_EQ(+state().newest_offset, 0);
}

TEST_F(record_writing, after_the_last_file_the_writer_returns_to_file_00_and_resets_the_index) {
    make(1024); // two 375-byte records a file
    record_writer w;
    ASSERT_TRUE(w.open(master, 8, 0, 0));
    // Channels 0 and 1 alternate, and every frame is a key frame. Record 7 lands in file 03 at
    // offset 375, and the ninth record finds no file left.
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(put(w, frame(i % 2, 1, 300, i)));
    }
    EXPECT_EQ(header().newest_index, 7);
    EXPECT_EQ(entry(7).file, 3);
    ASSERT_TRUE(put(w, frame(0, 1, 300, 30)));
    for (int n = 0; n < 4; ++n) {
        // The table keeps the offset of the last record in each file, not its end. File 00 still
        // shows 375 from the first pass although its rewriting has begun at offset 0.
        EXPECT_EQ(read_master<std::int64_t>(56 + 8 * n), 375) << n;
    }
    auto h = header();
    EXPECT_EQ(h.entries_before_wrap, 8);
    EXPECT_EQ(h.newest_index, 0);
    EXPECT_EQ(entry(0).file, 0);
    EXPECT_EQ(+entry(0).offset, 0);
    // The wrap overwrites only entry 0, now at second 30. Entry 1 keeps second 1 from the first
    // pass, hence 29.
    EXPECT_EQ(+entry(0).gmt - entry(1).gmt, 29);
    // Channel 0 had its key frame at file 03 offset 0; the previous record is the last before the wrap.
    expect_link(link_at(0, 0), 3, 0, 3, 375);
    EXPECT_EQ(state().prev_file, 3);
    EXPECT_EQ(state().newest_file, 0);
}

TEST_F(record_writing, a_restart_resumes_after_the_newest_record_and_index_entry) {
    make(4096);
    {
        record_writer w;
        ASSERT_TRUE(w.open(master, 16, 0, 0));
        ASSERT_TRUE(put(w, frame(2, 1, 100, 1)));
        ASSERT_TRUE(put(w, frame(2, 2, 100, 2)));
    }
    record_writer w;
    ASSERT_TRUE(w.open(master, 16, 0, 0));
    // The state gives the newest record at 175; its 175 bytes put the next one at 350. Entry 0 is
    // in use, so this key frame takes entry 1.
    ASSERT_TRUE(put(w, frame(2, 1, 100, 3)));
    EXPECT_EQ(+entry(0).offset, 0);
    EXPECT_EQ(+entry(1).offset, 350);
    EXPECT_EQ(header().newest_index, 1);
    // The channel has had no key frame since this start; the previous record is the last one kept.
    expect_link(link_at(0, 350), -1, -1, 0, 175);
    EXPECT_EQ(read_data<_sZRV_FRAME_INFO>(0, 175 + 16).frame_kind, 2); // kept, not overwritten
}

TEST_F(record_writing, a_full_index_region_wraps_like_a_data_wrap) {
    make(4096);
    auto h = header();
    // Filling the index with real frames would take far too long, so the header is set to the last
    // slot. That entry gets a nonzero channels field because 0 would make it look unwritten.
    h.newest_index = static_cast<std::int32_t>(index_capacity - 1);
    write_master(0, h);
    _sZRV_REC_INDEX last{};
    last.channels = 4;
    write_master(entry_position(index_capacity - 1), last);
    record_writer w;
    ASSERT_TRUE(w.open(master, 4, 0, 0));
    // The data files are still empty here, so it is the index alone that forces the wrap.
    ASSERT_TRUE(put(w, frame(0, 1, 10, 0)));
    EXPECT_EQ(header().newest_index, 0);
    EXPECT_EQ(header().entries_before_wrap, index_capacity);
    EXPECT_EQ(entry(0).channels, 4);
    EXPECT_EQ(entry(0).channel, 0);
    EXPECT_EQ(fs::file_size(master), std::uintmax_t(62914560)); // nothing past the region
}

// The declared size goes into the frame information; the actual size is the number of payload
// bytes that follow it.
struct refused_case {
    const char* name;
    int channel;
    std::uint32_t declared;
    std::uint32_t actual;
};

TEST_F(record_writing, frames_and_sets_that_do_not_fit_are_refused) {
    make(4096);
    record_writer w;
    ASSERT_TRUE(w.open(master, 16, 0, 0));
    const refused_case cases[] = {
        {"channel 16", 16, 10, 10},
        {"size larger than the payload", 0, 20, 10},
        {"size smaller than the payload", 0, 5, 10},
        {"record larger than a data file", 0, 4096, 4096},
    };
    for (const auto& c : cases) {
        auto f = frame(c.channel, 1, c.actual, 0);
        // frame() writes a matching size, so the declared one is patched in afterwards to make the
        // two disagree.
        reinterpret_cast<_sZRV_FRAME_INFO*>(f.data())->payload_size = c.declared;
        EXPECT_FALSE(put(w, f)) << c.name;
    }
    EXPECT_FALSE(w.write(nullptr, 0));
    EXPECT_EQ(+state().newest_offset, 0);
    // All the refused frames are key frames, so an accepted one would have filled entry 0. The
    // offset check alone would not show it, since a first record also lies at 0.
    EXPECT_EQ(entry(0).channels, 0);

    // A set without data files cannot be recorded into.
    std::string empty = (dir / "empty.dat").string();
    ASSERT_EQ(create_set(nullptr, empty, 0, 0), 0);
    record_writer none;
    EXPECT_FALSE(none.open(empty, 16, 0, 0));
    EXPECT_FALSE(none.open((dir / "absent.dat").string(), 16, 0, 0));
}

} // namespace
