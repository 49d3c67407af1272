// The QX camera and event/sensor pages for an 8- and a 16-channel model: grids of one row per channel,
// edits of the last channel that reach no byte beyond it, a record of values outside every list that
// section changes and Apply leave byte for byte, and the pages' pictures.
#include "qx_test_support.h"

using namespace qx_test;
using setup_testing::record_builder;

namespace {

// Runs during static initialisation, so the grid control is installed before the first test opens
// a page.
const auto* const installed_grid = ::testing::AddGlobalTestEnvironment(new grid_installed);

struct model_row {
    int model;
    int channels;
    const char* suffix; // of the pictures
};
// The 8-channel model has no suffix; the other's keeps its pictures from replacing those of the
// first.
constexpr model_row models[] = {{122, 8, ""}, {132, 16, "_16"}};

// Every grid page of the two sections, with how the frame shows it.
struct grid_page {
    const char* picture;
    UINT message;
    WPARAM sub;
    // A plain function pointer, which the lambdas of the table convert to because they capture
    // nothing. It finds the page in whichever frame is passed, as each run creates a new one.
    qx_grid_page& (*page)(frame&);
    bool per_channel; // the IP camera page has four rows whatever the model
};
// message and sub together select a page: the message decides the section, and sub counts from 1
// within it.
const grid_page grid_pages[] = {
    {"zursetup_qx_system_camera_title_dlg", WM_SETUP_SHOW_CAMERA_PAGE, 1,
     [](frame& f) -> qx_grid_page& { return f.m_titlePage; }, true},
    {"zursetup_qx_system_camera_color_dlg", WM_SETUP_SHOW_CAMERA_PAGE, 2,
     [](frame& f) -> qx_grid_page& { return f.m_colorPage; }, true},
    {"zursetup_qx_system_camera_ptz_dlg", WM_SETUP_SHOW_CAMERA_PAGE, 3,
     [](frame& f) -> qx_grid_page& { return f.m_ptzPage; }, true},
    {"zursetup_qx_system_camera_motion_sensor_dlg", WM_SETUP_SHOW_CAMERA_PAGE, 4,
     [](frame& f) -> qx_grid_page& { return f.m_motionPage; }, true},
    {"zursetup_qx_system_ip_camera_setup_dlg", WM_SETUP_SHOW_CAMERA_PAGE, 5,
     [](frame& f) -> qx_grid_page& { return f.m_ipCameraPage; }, false},
    {"zursetup_qx_system_event_sensor_hdd_event_dlg", WM_SETUP_SHOW_EVENT_PAGE, 1,
     [](frame& f) -> qx_grid_page& { return f.m_hddPage; }, false},
    {"zursetup_qx_system_event_sensor_alarm_input_dlg", WM_SETUP_SHOW_EVENT_PAGE, 2,
     [](frame& f) -> qx_grid_page& { return f.m_alarmInputPage; }, true},
    {"zursetup_qx_system_event_sensor_alarm_output_dlg", WM_SETUP_SHOW_EVENT_PAGE, 3,
     [](frame& f) -> qx_grid_page& { return f.m_alarmOutputPage; }, true},
    {"zursetup_qx_system_event_sensor_buzzer_out_dlg", WM_SETUP_SHOW_EVENT_PAGE, 4,
     [](frame& f) -> qx_grid_page& { return f.m_buzzerPage; }, true},
    {"zursetup_qx_system_event_sensor_email_notification_dlg", WM_SETUP_SHOW_EVENT_PAGE, 5,
     [](frame& f) -> qx_grid_page& { return f.m_emailPage; }, true},
};

// The section has to be opened before its page is chosen. Any message other than the camera one is
// taken for the event section, so a table row for a third section would need a change here.
void show(frame& f, const grid_page& g) {
    press(f, g.message == WM_SETUP_SHOW_CAMERA_PAGE ? frame::IDC_CAMERA_SECTION : frame::IDC_EVENT_SECTION);
    ::SendMessage(f.m_hWnd, g.message, g.sub, 0);
}

// A page that still assumed another channel count would show the wrong number of rows or write to
// the wrong place. The comparison of the whole record finds such a write wherever it lands.
TEST_F(QxSystem, GridsHaveARowPerChannelAndEditsOfTheLastReachNothingBeyondIt) {
    for (const model_row& m : models) {
        SCOPED_TRACE(m.model);
        const int n = m.channels;
        const auto last = static_cast<std::size_t>(n - 1);
        auto rec = fresh_record();
        // An empty test address passes the check at Apply, so IDOK ends the dialog.
        rec.set_text("smtp.test_address", CString(u""));
        auto expected = rec;
        expected.set_text("cameras.title", CString(u"Last"), last).set_le32("cameras.colour", 20, last, 4);
        expected.set_le32("ptz.address", 9, last).set_le32("motion.sensitivity", 30, last);
        expected.set_text("alarm_inputs.name", CString(u"Door"), last);
        expected.set_u8("alarm_outputs.digits", '2', 0, last);
        // Digits lie in groups of 16, one group per grid column, whatever the model. Column 2 of
        // the last channel is at 16 + 7 = 23 for 8 channels and at 31 for 16; column 3 is at 39
        // and 47.
        expected.set_u8("buzzer.digits", '3', 0, 16 + last).set_u8("email_notify.digits", '4', 0, 32 + last);
        const INT_PTR r = run_frame(
            d, rec.data(),
            [&](frame& f) {
                for (const grid_page& g : grid_pages) {
                    SCOPED_TRACE(g.picture);
                    show(f, g);
                    EXPECT_TRUE(g.page(f).IsWindowVisible());
                    // The hard disk and IP camera pages are only checked for being shown, since
                    // their rows do not follow the channels.
                    if (g.per_channel) {
                        EXPECT_EQ(rows_of(g.page(f).grid()), n);
                    }
                }
                // The output list is also one item per channel. Its selection is left alone, so
                // the digit typed below is expected in output 0.
                EXPECT_EQ(::SendMessage(item(f.m_alarmOutputPage,
                                             zuRSetupQXSystemEventSensorAlarmOutputDlg::IDC_OUTPUT),
                                        CB_GETCOUNT, 0, 0),
                          n);
                type_in_cell(f.m_titlePage.grid(), 1, n, "Last");
                // Column 2 is the second colour value, at offset 4, and item 20 stores 20.
                choose_in_cell(f.m_colorPage.grid(), 2, n, 20);
                choose_in_cell(f.m_ptzPage.grid(), 1, n, 9);
                // Sensitivity items go in steps of ten from 10, so item 2 stores the expected 30.
                choose_in_cell(f.m_motionPage.grid(), 1, n, 2);
                type_in_cell(f.m_alarmInputPage.grid(), 3, n, "Door");
                type_in_cell(f.m_alarmOutputPage.grid(), 1, n, "2");
                type_in_cell(f.m_buzzerPage.grid(), 2, n, "3");
                type_in_cell(f.m_emailPage.grid(), 3, n, "4");
                // One Apply at the end writes the edits of all eight pages, so a page that is no
                // longer shown must still save its own.
                press(f, IDOK);
            },
            m.model);
        EXPECT_EQ(r, IDOK);
        expect_same_record(expected.bytes(), rec.bytes());
    }
}

// Nothing is edited here. A page that saved the empty selection of a list, instead of keeping the
// field, would show up as a changed record.
TEST_F(QxSystem, SectionChangesAndApplyLeaveARecordOfUnlistedValuesAsItWas) {
    for (const model_row& m : models) {
        SCOPED_TRACE(m.model);
        // Position-coded bytes lie outside nearly every list; the addresses let Apply end the dialog.
        auto rec = fresh_record();
        rec.set_text("smtp.test_address", CString(u""));
        auto expected = rec;
        const INT_PTR r = run_frame(
            d, rec.data(),
            [&](frame& f) {
                // The second round enters each section again after the others have been opened,
                // which also covers loading what an earlier section change may have saved.
                for (int round = 0; round < 2; ++round)
                    for (int button :
                         {frame::IDC_EVENT_SECTION, frame::IDC_SOUND_SECTION, frame::IDC_USER_SECTION,
                          frame::IDC_MAIL_SECTION, frame::IDC_CAMERA_SECTION}) {
                        press(f, button);
                        // The sound, user and mail sections get the camera message as well; the
                        // record must survive that too.
                        for (WPARAM sub = 1; sub <= 5; ++sub)
                            ::SendMessage(f.m_hWnd,
                                          button == frame::IDC_EVENT_SECTION ? WM_SETUP_SHOW_EVENT_PAGE
                                                                             : WM_SETUP_SHOW_CAMERA_PAGE,
                                          sub, 0);
                    }
                press(f, IDOK);
            },
            m.model);
        EXPECT_EQ(r, IDOK);
        expect_same_record(expected.bytes(), rec.bytes());
    }
}

// Readable values on every camera and event page, for the pictures.
record_builder plain_record() {
    auto r = fresh_record();
    r.set_text("smtp.test_address", CString(u""));
    // Clears all the names first, so that the protocol list ends after the two set next.
    r.fill("ptz_protocols", 0);
    r.set_text("ptz_protocols", CString(u"PELCO-D"), 0).set_text("ptz_protocols", CString(u"PELCO-P"), 1);
    // Fills all 16 channels for either model, so one record serves both.
    for (std::size_t c = 0; c < 16; ++c) {
        const std::string title = "Camera " + std::to_string(c + 1);
        r.set_text("cameras.title", CString(title.c_str()), c);
        r.set_le32("cameras.choice1", c % 2, c).set_le32("cameras.choice2", c % 5, c);
        // The four colour values of a channel are 4 bytes apart.
        for (std::size_t j = 0; j < 4; ++j)
            r.set_le32("cameras.colour", 50, c, 4 * j);
        r.set_le32("ptz.address", static_cast<std::uint32_t>(c + 1), c).set_le32("ptz.protocol", 0, c);
        r.set_le32("ptz.baud", 9600, c).set_le32("motion.sensitivity", 50, c);
        r.set_le32("alarm_inputs.operation", 0, c).set_le32("alarm_inputs.type", 1, c);
        const std::string sensor = "Sensor " + std::to_string(c + 1);
        r.set_text("alarm_inputs.name", CString(sensor.c_str()), c);
        r.set_le32("alarm_outputs.operation", 0, c).set_le32("alarm_outputs.type", 0, c);
        r.set_le32("alarm_outputs.hdd_event", 0, c).set_le32("alarm_outputs.mode", 0, c);
        r.set_le32("alarm_outputs.duration", 10, c);
        // Three groups of 16 digits for each output. They alternate, so that both digits appear in
        // the pictures.
        for (std::size_t k = 0; k < 48; ++k)
            r.set_u8("alarm_outputs.digits", k % 2 ? '1' : '0', c, k);
    }
    // Every third digit of the buzzer and every fourth of the e-mail page is '1', so their
    // pictures differ from each other and from the alarm output page.
    for (std::size_t k = 0; k < 48; ++k) {
        r.set_u8("buzzer.digits", k % 3 ? '0' : '1', 0, k);
        r.set_u8("email_notify.digits", k % 4 ? '0' : '1', 0, k);
    }
    for (auto name : {"hdd_event.disk_full", "hdd_event.smart_alarm", "hdd_event.check_interval",
                      "buzzer.operation", "buzzer.hdd_event", "buzzer.mode", "email_notify.notification",
                      "email_notify.hdd_event", "email_notify.booting", "email_notify.setup_change"})
        r.set_le32(name, 1);
    r.set_le32("buzzer.duration", 30).set_le32("email_notify.frequency", 15);
    // The IP camera page has four entries for both models.
    for (std::size_t e = 0; e < 4; ++e) {
        const std::string name = "IP camera " + std::to_string(e + 1);
        r.set_text("ip_entries.name", CString(name.c_str()), e)
            .set_text("ip_entries.method", CString(u"HTTP"), e);
        const std::string url = "192.168.0." + std::to_string(e + 10) + "/video";
        r.set_text("ip_entries.http_url", CString(url.c_str()), e);
        r.set_le32("ip_entries.choice1", 1, e).set_le32("ip_entries.choice2", 0, e);
    }
    return r;
}

// Compares no pictures: it only saves them and checks that the frame ended with Cancel.
TEST_F(QxSystem, PicturesOfTheCameraAndEventPages) {
    for (const model_row& m : models) {
        SCOPED_TRACE(m.model);
        auto rec = plain_record();
        const INT_PTR r = run_frame(
            d, rec.data(),
            [&](frame& f) {
                for (const grid_page& g : grid_pages) {
                    show(f, g);
                    driver::grab(f.m_hWnd, std::string(g.picture) + m.suffix);
                }
                press(f, IDCANCEL);
            },
            m.model);
        EXPECT_EQ(r, IDCANCEL);
    }
}

} // namespace
