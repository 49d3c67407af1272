// The QX IP camera page, reached through its own sub-page message, and the IP camera dialog it opens
// on a double click, driven as a person would over position-coded records.
#include "qx_test_support.h"

#include "qx/zuRSetupQXSystemIPCameraSetupPropertyDlg.h"

using namespace qx_test;
using setup_testing::record_builder;

namespace {

// gtest takes ownership of the environment, so this pointer must not be deleted. The
// namespace-scope initialiser registers it before the tests run, and its SetUp then has the grid
// in place before a page that holds one is created.
const auto* const installed_grid = ::testing::AddGlobalTestEnvironment(new grid_installed);

using ip_dialog = zuRSetupQXSystemIPCameraSetupPropertyDlg;

// Two models, three methods, two codecs, three sizes; entry 0 an HTTP camera, entry 1 an RTSP one.
record_builder ip_record() {
    // Bytes not set below keep the position code of the fresh record, so a stray write to an
    // untouched field shows up in the whole-record comparison.
    auto r = fresh_record();
    // The lookup tables are zeroed first, as leftover position codes would read as extra names and
    // mask bits. The entries are not zeroed, so entry 2 stays position-coded.
    for (auto table : {"ip_models", "ip_methods", "ip_codecs", "ip_sizes"})
        r.fill(table, 0);
    // Bit n of a mask offers slot n of the matching table. ModelA's method mask 0x1 gives HTTP,
    // its codec mask 0x3 gives H264 and MJPEG, and its size mask 0x1 gives D1.
    r.set_text("ip_models.name", CString(u"ModelA"), 0).set_le32("ip_models.method_mask", 0x1, 0);
    r.set_le32("ip_models.codec_mask", 0x3, 0).set_le32("ip_models.size_mask", 0x1, 0);
    // An empty model between them is skipped, not the end of the table.
    r.set_text("ip_models.name", CString(u"ModelB"), 2).set_le32("ip_models.method_mask", 0x3, 2);
    // ModelB shares little with ModelA: codec mask 0x1 leaves H264, and size mask 0x6 (bits 1 and
    // 2) gives CIF and QCIF. MJPEG and D1, which entry 0 stores, are therefore not on offer.
    r.set_le32("ip_models.codec_mask", 0x1, 2).set_le32("ip_models.size_mask", 0x6, 2);
    r.set_text("ip_methods", CString(u"HTTP"), 0).set_text("ip_methods", CString(u"RTSP-TCP"), 1);
    // Slot 2 stays empty, and neither model's mask has bit 3, so this method appears in no
    // filtered list here.
    r.set_text("ip_methods", CString(u"RTSP-UDP"), 3);
    r.set_text("ip_codecs", CString(u"H264"), 0).set_text("ip_codecs", CString(u"MJPEG"), 1);
    r.set_text("ip_sizes", CString(u"D1"), 0).set_text("ip_sizes", CString(u"CIF"), 1);
    r.set_text("ip_sizes", CString(u"QCIF"), 2);

    // Entries refer to models, methods, codecs and sizes by name, not by table index, so an entry
    // can hold a name that the lists lack.
    r.set_text("ip_entries.model", CString(u"ModelA"), 0).set_text("ip_entries.method", CString(u"HTTP"), 0);
    r.set_text("ip_entries.codec", CString(u"MJPEG"), 0).set_text("ip_entries.size", CString(u"D1"), 0);
    r.set_text("ip_entries.name", CString(u"Lobby"), 0)
        .set_text("ip_entries.mac", CString(u"00:11:22:33:44:55"), 0);
    r.set_text("ip_entries.http_url", CString(u"cam0.example/video"), 0)
        .set_le32("ip_entries.http_port", 80, 0);
    // Entry 0 carries an RTSP URL and port as well, different from the HTTP pair, so a test can
    // tell which pair the dialog reads or writes.
    r.set_text("ip_entries.rtsp_url", CString(u"cam0.example/old"), 0)
        .set_le32("ip_entries.rtsp_port", 8554, 0);
    r.set_le32("ip_entries.use_dvr_password", 0, 0).set_le32("ip_entries.motion_event", 1, 0);
    r.set_le32("ip_entries.alarm_event", 0, 0);
    r.set_text("ip_entries.login_id", CString(u"viewer"), 0)
        .set_text("ip_entries.login_password", CString(u"pw"), 0);
    r.set_text("ip_entries.method", CString(u"RTSP-TCP"), 1)
        .set_text("ip_entries.rtsp_url", CString(u"cam1.example/live"), 1);
    // The HTTP URL differs from the RTSP one above, so the grid cell reveals which of the two was
    // chosen.
    r.set_text("ip_entries.http_url", CString(u"cam1.example/http"), 1);
    // Entry 3 gets names found in no table. FTP is not HTTP either, so its URL is taken from the
    // RTSP field. The first pair alone spells out its type; the rest take it from the deduced
    // list.
    for (auto [field, name] : {std::pair{"ip_entries.model", u"Other"},
                               {"ip_entries.method", u"FTP"},
                               {"ip_entries.codec", u"MPEG4"},
                               {"ip_entries.size", u"VGA"},
                               {"ip_entries.rtsp_url", u"cam3.example/x"}})
        r.set_text(field, CString(name), 3);
    return r;
}

int count_of(HWND combo) {
    return static_cast<int>(::SendMessage(combo, CB_GETCOUNT, 0, 0));
}
// CB_GETCURSEL gives CB_ERR, which is -1, when no item is selected; the tests use that as the sign
// of a stored name the list does not hold.
int selected(HWND combo) {
    return static_cast<int>(::SendMessage(combo, CB_GETCURSEL, 0, 0));
}

TEST_F(QxSystem, IpCameraPageShowsItsEntriesAndOpensTheDialogOnADoubleClick) {
    auto rec = ip_record();
    // This copy takes the same edits by hand as the dialog should make in rec, and builds up over
    // the whole test, so each comparison also covers the earlier steps.
    auto expected = rec;
    int opened = 0;
    // run_frame blocks in the modal loop until the script closes the frame, so the script must end
    // with a press that does so, as the Cancel at its end does.
    const INT_PTR r = run_frame(d, rec.data(), [&](frame& f) {
        // Reached only through its own message.
        ::SendMessage(f.m_hWnd, WM_SETUP_SHOW_CAMERA_PAGE, 5, 0);
        EXPECT_TRUE(f.m_ipCameraPage.IsWindowVisible());
        EXPECT_TRUE(::IsWindowVisible(item(f.m_ipCameraPage, qx::IDC_IP_CAMERA_BUTTON)));
        CWnd& grid = f.m_ipCameraPage.grid();
        EXPECT_EQ(rows_of(grid), 4);
        // Cells are addressed as column, then row, both from 1. Row 1 is entry 0, so the URL cell
        // at (2, 2) belongs to entry 1.
        EXPECT_EQ(cell_shows(grid, 1, 1), "Lobby");
        EXPECT_EQ(cell_shows(grid, 2, 1), "cam0.example/video") << "the HTTP URL of an HTTP entry";
        EXPECT_EQ(cell_shows(grid, 2, 2), "cam1.example/live") << "the RTSP URL of any other method";
        driver::grab(f.m_hWnd, "zursetup_qx_system_ip_camera_setup_dlg");

        // What the dialog shows for the HTTP entry; a new model filters the lists at once.
        d.on_dialog(IDD_QX_IP_CAMERA_PROPERTY, [&](HWND h) {
            // The handler is set before the double click because that call comes back after the
            // dialog has closed. The handler must therefore close the dialog itself, and the
            // counter proves that it ran.
            ++opened;
            EXPECT_NE(f.m_ipCameraPage.propertyDialog(), nullptr);
            // The record holds the URL without a scheme; the dialog puts the prefix in front
            // according to the method.
            EXPECT_EQ(driver::text(driver::control(h, ip_dialog::IDC_URL)), u"http://cam0.example/video");
            EXPECT_EQ(driver::text(driver::control(h, ip_dialog::IDC_PORT)), u"80");
            EXPECT_EQ(driver::text(driver::control(h, ip_dialog::IDC_NAME)), u"Lobby");
            EXPECT_EQ(driver::text(driver::control(h, ip_dialog::IDC_MODEL)), u"ModelA");
            // Slots 0 and 2 of the model table become list items 0 and 1, so a list position is
            // not a table index.
            EXPECT_EQ(count_of(driver::control(h, ip_dialog::IDC_MODEL)), 2);
            HWND method = driver::control(h, ip_dialog::IDC_METHOD);
            EXPECT_EQ(count_of(method), 1) << "a method mask of bit 0 leaves one item";
            EXPECT_EQ(driver::text(method), u"HTTP");
            EXPECT_EQ(count_of(driver::control(h, ip_dialog::IDC_CODEC)), 2);
            EXPECT_EQ(driver::text(driver::control(h, ip_dialog::IDC_CODEC)), u"MJPEG");
            EXPECT_EQ(count_of(driver::control(h, ip_dialog::IDC_SIZE)), 1);
            EXPECT_EQ(::IsDlgButtonChecked(h, ip_dialog::IDC_MOTION_EVENT), BST_CHECKED);
            EXPECT_NE(::GetWindowLong(driver::control(h, ip_dialog::IDC_LOGIN_PASSWORD), GWL_STYLE) &
                          ES_PASSWORD,
                      0);
            driver::grab(h, "zursetup_qx_system_ip_camera_setup_property_dlg");

            // Item 1 is ModelB. Its masks refill the other lists at once: two methods, one codec,
            // two sizes.
            driver::pick(driver::control(h, ip_dialog::IDC_MODEL), 1);
            EXPECT_EQ(count_of(method), 2);
            EXPECT_EQ(count_of(driver::control(h, ip_dialog::IDC_CODEC)), 1);
            EXPECT_EQ(selected(driver::control(h, ip_dialog::IDC_CODEC)), -1)
                << "a stored codec the new model does not offer shows no item";
            HWND size = driver::control(h, ip_dialog::IDC_SIZE);
            ASSERT_EQ(count_of(size), 2);
            EXPECT_EQ(selected(size), -1);

            HWND id = driver::control(h, ip_dialog::IDC_LOGIN_ID);
            HWND password = driver::control(h, ip_dialog::IDC_LOGIN_PASSWORD);
            // The stored flag is 0, so the first click ticks the box and locks the login fields,
            // and the second unlocks them again.
            driver::click(driver::control(h, ip_dialog::IDC_USE_DVR_PASSWORD));
            EXPECT_FALSE(::IsWindowEnabled(id));
            EXPECT_FALSE(::IsWindowEnabled(password));
            driver::click(driver::control(h, ip_dialog::IDC_USE_DVR_PASSWORD));
            EXPECT_TRUE(::IsWindowEnabled(id));
            EXPECT_TRUE(::IsWindowEnabled(password));
            // An edit is left pending so that a Cancel that saved would show up as a changed name
            // in the record.
            driver::replace_text(driver::control(h, ip_dialog::IDC_NAME), u"Changed");
            driver::click(driver::control(h, IDCANCEL));
        });
        double_click_cell(grid, 1, 0);
        EXPECT_EQ(opened, 0) << "a double click on the header opens nothing";
        double_click_cell(grid, 2, 1);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(f.m_ipCameraPage.propertyDialog(), nullptr);
        expect_same_record(expected.bytes(), rec.bytes()); // Cancel writes nothing

        // An RTSP method and OK: the URL without its prefix goes to the RTSP fields; the port rule.
        expected.set_text("ip_entries.method", CString(u"RTSP-TCP"), 0);
        // Fields not named here must stay: the HTTP URL and port, and also the codec MJPEG, which
        // ModelB does not offer and which OK must not clear.
        expected.set_text("ip_entries.rtsp_url", CString(u"cam0.example/live"), 0);
        expected.set_le32("ip_entries.rtsp_port", 554, 0).set_le32("ip_entries.use_dvr_password", 1, 0);
        expected.set_text("ip_entries.size", CString(u"QCIF"), 0);
        expected.set_text("ip_entries.model", CString(u"ModelB"), 0);
        d.on_dialog(IDD_QX_IP_CAMERA_PROPERTY, [&](HWND h) {
            ++opened;
            // The model comes first: ModelA offers HTTP alone, so RTSP-TCP is item 1 only once
            // ModelB has refilled the method list.
            driver::pick(driver::control(h, ip_dialog::IDC_MODEL), 1);
            driver::pick(driver::control(h, ip_dialog::IDC_METHOD), 1);
            HWND url = driver::control(h, ip_dialog::IDC_URL);
            HWND port = driver::control(h, ip_dialog::IDC_PORT);
            // Changing the method swaps in the entry's stored RTSP pair, replacing the HTTP URL
            // and port 80.
            EXPECT_EQ(driver::text(url), u"rtsp://cam0.example/old");
            EXPECT_EQ(driver::text(port), u"8554");
            driver::replace_text(url, u"rtsp://cam0.example/live");
            // Text that is not a whole number from 0 to 65535 turns into 0 as it is typed: 65535
            // stays, 65536 does not. The order matters, as the last value, 554, is the one OK
            // stores.
            const std::pair<const char16_t*, const char16_t*> ports[] = {
                {u"80abc", u"0"}, {u"65536", u"0"}, {u"", u"0"}, {u"65535", u"65535"}, {u"554", u"554"}};
            for (auto [typed, shown] : ports) {
                driver::replace_text(port, typed);
                EXPECT_EQ(driver::text(port), shown) << win::u16_to_utf8(typed);
            }
            // ModelB's sizes are CIF and QCIF, so item 1 is QCIF, although QCIF is slot 2 of the
            // table.
            driver::pick(driver::control(h, ip_dialog::IDC_SIZE), 1);
            driver::click(driver::control(h, ip_dialog::IDC_USE_DVR_PASSWORD));
            driver::click(driver::control(h, IDOK));
        });
        double_click_cell(grid, 1, 1);
        EXPECT_EQ(opened, 2);
        expect_same_record(expected.bytes(), rec.bytes());
        EXPECT_EQ(cell_shows(grid, 2, 1), "cam0.example/live") << "the page shows the entry again";

        // Names no list holds show no item; the URL follows the stored method; OK keeps them all.
        d.on_dialog(IDD_QX_IP_CAMERA_PROPERTY, [&](HWND h) {
            ++opened;
            for (int id :
                 {ip_dialog::IDC_MODEL, ip_dialog::IDC_METHOD, ip_dialog::IDC_CODEC, ip_dialog::IDC_SIZE})
                EXPECT_EQ(selected(driver::control(h, id)), -1) << id;
            EXPECT_EQ(driver::text(driver::control(h, ip_dialog::IDC_URL)), u"rtsp://cam3.example/x");
            // OK is pressed with all four lists empty, and the stored names must survive, so an
            // empty selection means "leave the field alone".
            driver::click(driver::control(h, IDOK));
        });
        double_click_cell(grid, 1, 4);
        EXPECT_EQ(opened, 3);
        expect_same_record(expected.bytes(), rec.bytes());

        // A name typed on the page is saved at the next section change; the URL of an RTSP entry goes
        // to its RTSP field.
        type_in_cell(grid, 1, 2, "Gate");
        type_in_cell(grid, 2, 2, "cam1.example/other");
        choose_in_cell(grid, 3, 2, 1);
        expected.set_text("ip_entries.name", CString(u"Gate"), 1);
        // The entry's method is RTSP-TCP, so the edit belongs in the RTSP field and
        // "cam1.example/http" must stay as it was.
        expected.set_text("ip_entries.rtsp_url", CString(u"cam1.example/other"), 1);
        expected.set_le32("ip_entries.choice1", 1, 1);
        press(f, frame::IDC_SOUND_SECTION);
        expect_same_record(expected.bytes(), rec.bytes());
        // Cancel closes the frame but does not roll back what was already saved; the last
        // comparison still expects all the edits.
        press(f, IDCANCEL);
    });
    EXPECT_EQ(r, IDCANCEL);
    expect_same_record(expected.bytes(), rec.bytes());
}

// A URL and a port the operator typed stay when a model is picked that keeps the entry's method; OK
// stores them with the model.
TEST_F(QxSystem, ATypedUrlAndPortStayWhenAModelIsPicked) {
    auto rec = ip_record();
    auto expected = rec;
    // Only these three fields may change. Codec MJPEG and size D1 stay stored although ModelB
    // offers neither.
    expected.set_text("ip_entries.model", CString(u"ModelB"), 0);
    expected.set_text("ip_entries.http_url", CString(u"cam0.example/new"), 0);
    expected.set_le32("ip_entries.http_port", 8080, 0);
    // These are filled while the dialog is open and checked after the frame has closed, when its
    // controls can no longer be read.
    std::u16string url, port, method;
    const INT_PTR r = run_frame(d, rec.data(), [&](frame& f) {
        ::SendMessage(f.m_hWnd, WM_SETUP_SHOW_CAMERA_PAGE, 5, 0);
        d.on_dialog(IDD_QX_IP_CAMERA_PROPERTY, [&](HWND h) {
            // Typing has to come before the model is picked: a refill that reloaded the stored
            // values would bring back cam0.example/video and port 80.
            driver::replace_text(driver::control(h, ip_dialog::IDC_URL), u"http://cam0.example/new");
            driver::replace_text(driver::control(h, ip_dialog::IDC_PORT), u"8080");
            driver::pick(driver::control(h, ip_dialog::IDC_MODEL), 1);
            url = driver::text(driver::control(h, ip_dialog::IDC_URL));
            port = driver::text(driver::control(h, ip_dialog::IDC_PORT));
            method = driver::text(driver::control(h, ip_dialog::IDC_METHOD));
            driver::click(driver::control(h, IDOK));
        });
        double_click_cell(f.m_ipCameraPage.grid(), 1, 1);
        press(f, IDCANCEL);
    });
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(method, u"HTTP") << "the new model keeps the entry's method";
    EXPECT_EQ(url, u"http://cam0.example/new");
    EXPECT_EQ(port, u"8080");
    expect_same_record(expected.bytes(), rec.bytes());
}

} // namespace
