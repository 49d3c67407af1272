// The watermark check: files the suite's writer signed are intact, a changed byte is found, short
// and unreadable files cannot be checked, the company-24 and swapped-word forms verify, and the
// dialog runs the digest on its worker with Stop, Escape and the close box.
#include "ostrel_settings.h"
#include "watermark_check.h"

#include "backup_gen/backup_gen.h"
#include "md5/file_signature.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"
#include "ui/testing/driver.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace {

std::vector<char> read_all(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

void write_all(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string signed_backup(const test_support::temp_folder& dir, const char* name) {
    backup_gen::options o;
    o.seconds = 1;
    std::string error;
    const std::string path = dir / name;
    EXPECT_TRUE(backup_gen::write(path, o, backup_gen::plan(o), error)) << error;
    return path;
}

// A file of `size` bytes with a trailer made the way the given company's writer makes it.
std::string own_signed(const test_support::temp_folder& dir, const char* name, std::size_t size, int company,
                       bool swapped_header) {
    std::vector<char> body(size);
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    if (swapped_header && size >= 520) {
        const std::uint32_t v21 = 21, v1 = 1;
        std::memcpy(&body[512], &v21, 4);
        std::memcpy(&body[516], &v1, 4);
    }
    const std::string path = dir / name;
    const std::size_t trailer = md5::trailer_size_for(company);
    // The digest leaves out the trailer of a short last block: digest the body followed by a
    // placeholder trailer, then put the digest in its place.
    std::vector<char> with(body);
    with.resize(size + trailer, 0);
    write_all(path, with);
    md5::digest_bytes d{};
    EXPECT_TRUE(md5::file_digest(
        path.c_str(), md5::signature_words(company),
        md5::swapped_input(reinterpret_cast<const std::uint8_t*>(with.data()), with.size()), trailer, d));
    if (trailer == md5::trailer_size) {
        const md5::trailer t = md5::make_trailer(d);
        std::memcpy(&with[size], t.data(), t.size());
    } else {
        std::memcpy(&with[size], d.data(), d.size());
    }
    write_all(path, with);
    return path;
}

TEST(WatermarkDigest, SignedFilesChangedBytesAndUncheckableFiles) {
    test_support::temp_folder dir("ostrel_wm");
    const std::string good = signed_backup(dir, "good.avi");
    EXPECT_EQ(verify_watermark_digest(good.c_str(), 0), 1);

    std::vector<char> bytes = read_all(good);
    bytes[bytes.size() / 2] ^= 0x01;
    write_all(dir / "changed.avi", bytes);
    EXPECT_EQ(verify_watermark_digest((dir / "changed.avi").c_str(), 0), 0);

    write_all(dir / "short.avi", std::vector<char>(40, 'x'));
    EXPECT_EQ(verify_watermark_digest((dir / "short.avi").c_str(), 0), -1) << "shorter than its trailer";
    EXPECT_EQ(verify_watermark_digest((dir / "missing.avi").c_str(), 0), -1);

    struct own {
        const char* name;
        std::size_t size;
        int company;
        bool swapped;
        int expect;
    };
    for (const own& o : {own{"c24.avi", 3000, 24, false, 1}, own{"swapped.avi", 5000, 0, true, 1},
                         own{"plain.avi", 4000, 0, false, 1},
                         // A signed length that is a multiple of 512 ends with a full block: the
                         // trailer is digested with the rest and cannot match.
                         own{"block.avi", 1024 - 16, 24, false, 0}}) {
        SCOPED_TRACE(o.name);
        const std::string path = own_signed(dir, o.name, o.size, o.company, o.swapped);
        EXPECT_EQ(verify_watermark_digest(path.c_str(), o.company), o.expect);
        EXPECT_EQ(verify_watermark_digest(path.c_str(), o.company == 24 ? 0 : 24), 0) << "the other words";
    }
}

class WatermarkDialog : public ::testing::Test {
protected:
    void SetUp() override { ostrel_program().load(std::string(DURVEL_BIN_DIR) + "/"); }
    test_support::temp_folder dir{"ostrel_wmdlg"};
    ui::testing::driver driver;
};

TEST_F(WatermarkDialog, RunsToItsResultOrStops) {
    const std::string good = signed_backup(dir, "good.avi");
    {
        zuWatermarkCheckDlg dlg(nullptr, 0);
        dlg.setFilePath(std::u16string(good.begin(), good.end()));
        driver.on_dialog(IDD_WATERMARK_CHECK,
                         [](HWND h) { ui::testing::driver::grab(h, "zuWatermarkCheckDlg"); });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.result(), 1);
    }
    {
        std::vector<char> bytes = read_all(good);
        bytes[3000] ^= 0x40;
        write_all(dir / "bad.avi", bytes);
        zuWatermarkCheckDlg dlg(nullptr, 0);
        const std::string bad = dir / "bad.avi";
        dlg.setFilePath(std::u16string(bad.begin(), bad.end()));
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.result(), 0);
    }
    // Long files (sparse, so quick to make): the digest is still running when the person acts.
    // Stop ends the digest itself; Escape and the close box let it run to its end.
    struct way {
        const char* what;
        std::uintmax_t size;
        std::function<void(HWND)> act;
    };
    for (const way& w :
         {way{"Stop", std::uintmax_t{1} << 31,
              [](HWND h) {
                  ui::testing::driver::grab(h, "zuWatermarkCheckDlg");
                  ui::testing::driver::click(ui::testing::driver::control(h, IDOK));
              }},
          way{"Escape", std::uintmax_t{1} << 25,
              [](HWND h) { ui::testing::driver::press_key(h, Qt::Key_Escape); }},
          way{"close box", std::uintmax_t{1} << 25, [](HWND h) { ::SendMessage(h, WM_CLOSE, 0, 0); }}}) {
        SCOPED_TRACE(w.what);
        const std::string long_file = dir / "long.avi";
        write_all(long_file, {});
        std::filesystem::resize_file(long_file, w.size);
        zuWatermarkCheckDlg dlg(nullptr, 0);
        dlg.setFilePath(std::u16string(long_file.begin(), long_file.end()));
        driver.on_dialog(IDD_WATERMARK_CHECK, w.act);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
}

} // namespace
