// The QX camera pages (title, colour, PTZ, motion sensor) and the editors they open, driven as a
// person would over position-coded records; after each scripted edit the whole record is compared
// with the expected one.
#include "qx_test_support.h"

#include "setup/motion_area_editor.h"
#include "setup/zuRSetupPtzDlg.h"
#include "setup_testing/fake_picture_source.h"

using namespace qx_test;
using setup_testing::record_builder;

namespace {

// The variable exists only so that the call runs during static initialisation, before the tests
// start. GoogleTest owns the environment from then on and deletes it, so it must not be deleted
// here.
const auto* const installed_grid = ::testing::AddGlobalTestEnvironment(new grid_installed);

// Expected texts are taken from the application's own table, so the tests name text numbers and do
// not depend on the wording.
CString text_of(int id) {
    return theSetupApp().GetText(id);
}
QString qtext(const CString& text) {
    return QString::fromStdU16String(text.str());
}

// Opens the camera section first and then picks the page within it. As used here, 1 is the title
// page, 2 colour, 3 PTZ and 4 the motion sensor.
void to_camera_page(frame& f, WPARAM page) {
    press(f, frame::IDC_CAMERA_SECTION);
    ::SendMessage(f.m_hWnd, WM_SETUP_SHOW_CAMERA_PAGE, page, 0);
}

// Each case holds a name, the values put into the record beforehand, the operator's steps and the
// expected changes; nullptr stands for no preparation or no change. Channels count from 0 in the
// record and from 1 in the grid, so channel 0 is row 1.
TEST_F(QxSystem, CameraTitleEdits) {
    const std::u16string thirty_one(31, u'T');
    const edit_case cases[] = {
        {"stored titles and choices show; untouched, nothing changes",
         [](record_builder& r) {
             r.set_text("cameras.title", CString(u"Gate 1"), 0)
                 .set_le32("cameras.choice1", 1, 0)
                 .set_le32("cameras.choice2", 3, 0)
                 .set_le32("cameras.choice1", 7, 1);
         },
         [](frame& f) {
             to_camera_page(f, 1);
             EXPECT_TRUE(f.m_titlePage.IsWindowVisible());
             CWnd& grid = f.m_titlePage.grid();
             EXPECT_EQ(cell_shows(grid, 1, 1), "Gate 1");
             // Column 2 shows choice1 and column 3 choice2. The stored 1 picks the item with text
             // 10041 and the stored 3 the item formatted with 3, while the 7 of channel 1 is past
             // the end of its list.
             EXPECT_EQ(cell_shows(grid, 2, 1), qtext(text_of(10041)));
             EXPECT_EQ(cell_shows(grid, 3, 1), qtext(theSetupApp().FormatText(20565, 3)));
             EXPECT_EQ(cell_shows(grid, 2, 2), "") << "an index without an item shows none";
             EXPECT_EQ(cell_list(grid, 3, 1)->count(), 5);
         },
         nullptr},
        {"31 characters are stored whole with their terminating zero", nullptr,
         [&](frame& f) {
             to_camera_page(f, 1);
             type_in_cell(f.m_titlePage.grid(), 1, 1, QString::fromStdU16String(thirty_one));
         },
         [&](record_builder& r) { r.set_text("cameras.title", CString(thirty_one), 0); }},
        {"a typed '%', '!' or ',' empties the title at once; other columns are left",
         [](record_builder& r) { r.set_le32("cameras.choice1", 0, 3); },
         [](frame& f) {
             to_camera_page(f, 1);
             CWnd& grid = f.m_titlePage.grid();
             const char16_t* typed[] = {u"50%", u"Door!", u"a,b"};
             // The three texts go to rows 2 to 4, which are channels 1 to 3. The title is checked
             // right after typing, because it has to be emptied then and not only when the page is
             // saved.
             for (int i = 0; i < 3; ++i) {
                 type_in_cell(grid, 1, i + 2, QString::fromStdU16String(typed[i]));
                 EXPECT_EQ(cell_shows(grid, 1, i + 2), "") << i;
             }
             // Spaces and brackets are accepted, so only the three characters above empty a title.
             type_in_cell(grid, 1, 5, "Yard 2 (east)");
             EXPECT_EQ(cell_shows(grid, 1, 5), "Yard 2 (east)");
             // Row 4 is channel 3, whose title was just emptied; its two choices must still be
             // stored. The preparation sets choice1 to 0 so that picking item 1 is a real change.
             choose_in_cell(grid, 2, 4, 1);
             choose_in_cell(grid, 3, 4, 4);
         },
         [](record_builder& r) {
             for (std::size_t ch : {1, 2, 3})
                 r.set_text("cameras.title", CString(u""), ch);
             r.set_text("cameras.title", CString(u"Yard 2 (east)"), 4);
             r.set_le32("cameras.choice1", 1, 3).set_le32("cameras.choice2", 4, 3);
         }},
    };
    run_edits(d, cases);
}

TEST_F(QxSystem, CameraColourEdits) {
    const edit_case cases[] = {
        {"37 shows \"37\" and a chosen value is stored; a value beyond 100 is kept",
         [](record_builder& r) {
             // A channel has four colour values, 4 bytes apart, so grid column c is at offset 4 *
             // (c - 1). The 200 at offset 4 belongs to column 2 and the 100 at offset 12 to column
             // 4.
             r.set_le32("cameras.colour", 37, 0, 0).set_le32("cameras.colour", 200, 0, 4);
             r.set_le32("cameras.colour", 100, 1, 12);
         },
         [](frame& f) {
             to_camera_page(f, 2);
             EXPECT_TRUE(f.m_colorPage.IsWindowVisible());
             CWnd& grid = f.m_colorPage.grid();
             EXPECT_EQ(cell_shows(grid, 1, 1), "37");
             EXPECT_EQ(cell_shows(grid, 2, 1), "");
             EXPECT_EQ(cell_shows(grid, 4, 2), "100");
             QComboBox* list = cell_list(grid, 3, 1);
             // ASSERT_NE leaves only this lambda, not the test, but that is enough to keep a null
             // list from being used below.
             ASSERT_NE(list, nullptr);
             // Items 0 to 100 make 101, and the index equals the value: picking item 50 in column
             // 3 stores 50 at offset 8.
             EXPECT_EQ(list->count(), 101);
             EXPECT_EQ(list->itemText(0), "0");
             EXPECT_EQ(list->itemText(100), "100");
             choose_in_cell(grid, 3, 1, 50);
         },
         [](record_builder& r) { r.set_le32("cameras.colour", 50, 0, 8); }},
    };
    run_edits(d, cases);
}

// Apply saves every page and stays open when the addresses lack their '@': an edit the operator then
// undoes reaches the record at the next Apply, since each save takes what the grid shows as what the
// next one compares with.
TEST_F(QxSystem, AnEditUndoneAfterARefusedApplyIsWrittenByTheNext) {
    const edit_case cases[] = {
        {"a title and a colour changed, Apply refused, both changed back",
         [](record_builder& r) {
             r.set_text("cameras.title", CString(u"Gate 1"), 0).set_le32("cameras.colour", 37, 0, 0);
         },
         [this](frame& f) {
             to_camera_page(f, 1);
             type_in_cell(f.m_titlePage.grid(), 1, 1, "Door");
             to_camera_page(f, 2);
             choose_in_cell(f.m_colorPage.grid(), 1, 1, 50);
             press(f, frame::IDC_MAIL_SECTION);
             driver::replace_text(item(f.m_networkPage, zuRSetupQXSystemNetworkDlg::IDC_SENDER), u"dvr");
             // This Apply writes "Door" and 50 to the record although the dialog stays open, so
             // the record now differs from what it held at the start.
             press(f, IDOK);
             ASSERT_EQ(d.message_boxes().size(), 1u) << "the sender lacks its '@'";
             // The box is expected and has been counted, so it is removed before the steps go on.
             d.clear_message_boxes();
             to_camera_page(f, 1);
             // Typing the first value again must count as a change. A page that still compared
             // with what it loaded at the start would see no difference and leave "Door" in the
             // record.
             type_in_cell(f.m_titlePage.grid(), 1, 1, "Gate 1");
             to_camera_page(f, 2);
             choose_in_cell(f.m_colorPage.grid(), 1, 1, 37);
             press(f, frame::IDC_MAIL_SECTION);
             // The case expects a record without any change, so this has to be the address the
             // record starts with; it also lets the next Apply pass.
             driver::replace_text(item(f.m_networkPage, zuRSetupQXSystemNetworkDlg::IDC_SENDER),
                                  u"dvr@example.com");
         },
         nullptr},
    };
    run_edits(d, cases);
}

// Protocol names in the record's list: two, then an empty slot.
void two_protocols(record_builder& r) {
    r.set_text("ptz_protocols", CString(u"PELCO-D"), 0).set_text("ptz_protocols", CString(u"PELCO-P"), 1);
    // Clearing the first byte is enough to end the list. Without it the position-coded bytes of
    // the slot would be read as a third name.
    r.set_u8("ptz_protocols", 0, 2);
}

// Column 1 is the address, column 2 the protocol and column 3 the baud rate. Address and protocol
// are stored as the item's index, the baud rate as the rate itself, which is why an unlisted rate
// such as 12345 has no item.
TEST_F(QxSystem, PtzEdits) {
    const edit_case cases[] = {
        {"address, protocol and baud show and are stored; 9600 is index 2, \"115200\" stores 115200",
         [](record_builder& r) {
             two_protocols(r);
             r.set_le32("ptz.address", 5, 0).set_le32("ptz.protocol", 1, 0).set_le32("ptz.baud", 9600, 0);
             r.set_le32("ptz.baud", 12345, 1);
         },
         [](frame& f) {
             to_camera_page(f, 3);
             EXPECT_TRUE(f.m_ptzPage.IsWindowVisible());
             CWnd& grid = f.m_ptzPage.grid();
             EXPECT_EQ(cell_shows(grid, 1, 1), "5");
             EXPECT_EQ(cell_shows(grid, 2, 1), "PELCO-P");
             EXPECT_EQ(cell_list(grid, 2, 1)->count(), 2) << "the list ends at the first empty slot";
             // One item for each address from 0 to 255, so picking item 12 below stores address
             // 12.
             EXPECT_EQ(cell_list(grid, 1, 1)->count(), 256);
             EXPECT_EQ(cell_list(grid, 3, 1)->currentIndex(), 2);
             EXPECT_EQ(cell_shows(grid, 3, 1), "9600");
             EXPECT_EQ(cell_list(grid, 3, 1)->itemText(0), "2400");
             EXPECT_EQ(cell_shows(grid, 3, 2), "") << "a baud outside the list shows none";
             // Item 6 is 115200, and the expected record holds that number and not the 6.
             choose_in_cell(grid, 3, 1, 6);
             choose_in_cell(grid, 1, 1, 12);
             // Only the protocol of row 2 is picked. The expected record leaves its baud rate
             // alone, so the unlisted 12345 has to survive the save.
             choose_in_cell(grid, 2, 2, 0);
         },
         [](record_builder& r) {
             r.set_le32("ptz.baud", 115200, 0).set_le32("ptz.address", 12, 0).set_le32("ptz.protocol", 0, 1);
         }},
        {"an empty first slot gives an empty list, and the stored index stays",
         [](record_builder& r) { r.set_u8("ptz_protocols", 0, 0).set_le32("ptz.baud", 2400, 0); },
         [](frame& f) {
             to_camera_page(f, 3);
             CWnd& grid = f.m_ptzPage.grid();
             EXPECT_EQ(cell_list(grid, 2, 1)->count(), 0);
             // Changing the baud rate makes the row differ from the record, yet the protocol
             // index, for which the empty list has no item, must not be written. Item 1 is 4800.
             choose_in_cell(grid, 3, 1, 1);
         },
         [](record_builder& r) { r.set_le32("ptz.baud", 4800, 0); }},
    };
    run_edits(d, cases);
}

// The list shows tenths of the stored value: item i reads i + 1 and stores (i + 1) * 10. Item 9 is
// therefore "10" and stores 100, while 55 falls between two items.
TEST_F(QxSystem, MotionSensitivityEdits) {
    const edit_case cases[] = {
        {"70 shows \"7\", \"10\" stores 100, 55 shows none and is kept",
         [](record_builder& r) {
             r.set_le32("motion.sensitivity", 70, 0).set_le32("motion.sensitivity", 55, 1);
             r.set_le32("motion.sensitivity", 10, 2);
         },
         [](frame& f) {
             to_camera_page(f, 4);
             EXPECT_TRUE(f.m_motionPage.IsWindowVisible());
             CWnd& grid = f.m_motionPage.grid();
             EXPECT_EQ(cell_shows(grid, 1, 1), "7");
             EXPECT_EQ(cell_shows(grid, 1, 2), "");
             EXPECT_EQ(cell_shows(grid, 1, 3), "1");
             choose_in_cell(grid, 1, 3, 9);
             // Item 6 is "7", which stands for the 70 already stored, so this pick must leave
             // channel 0 unchanged.
             choose_in_cell(grid, 1, 1, 6);
         },
         [](record_builder& r) { r.set_le32("motion.sensitivity", 100, 2); }},
    };
    run_edits(d, cases);
}

// The frame is left with Cancel in both rounds. Whatever differs in the record afterwards was
// written by the PTZ dialog itself and not by the frame's Apply.
TEST_F(QxSystem, PtzDialogFromThePageWritesTheEntryAtOnceOnOk) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        auto rec = fresh_record();
        two_protocols(rec);
        // Entry 2 is grid row 3, whose button is pressed below. Protocol 1 is the second name, so
        // the dialog has to show channel 3 and PELCO-P.
        rec.set_le32("ptz.protocol", 1, 2);
        auto expected = rec;
        if (ok)
            expected.set_le32("ptz", 1, 2, PTZ_QX_AUTO_IRIS);
        std::u16string channel, protocol;
        bool held = false;
        const INT_PTR r = run_frame(d, rec.data(), [&](frame& f) {
            to_camera_page(f, 3);
            // The steps are handed over before the button is pressed, because the press returns
            // only after the modal dialog has ended.
            d.on_dialog(IDD_PTZ_PROPERTIES, [&](HWND h) {
                held = f.m_ptzPage.ptzDialog() != nullptr;
                channel = driver::text(driver::control(h, IDC_PTZ_CHANNEL));
                protocol = driver::text(driver::control(h, IDC_PTZ_PROTOCOL));
                // Picked in the Cancel round too, so that there is a change for Cancel to drop.
                driver::pick(driver::control(h, IDC_PTZ_AUTO_IRIS), 1);
                if (ok)
                    driver::grab(h, "zursetup_ptz_dlg_qx");
                driver::click(driver::control(h, ok ? IDOK : IDCANCEL));
            });
            press_cell_button(f.m_ptzPage.grid(), zuRSetupQXSystemCameraPtzDlg::COL_BUTTON, 3);
            // The page may hold its pointer to the dialog only while the dialog runs; afterwards
            // it would point to a destroyed object.
            EXPECT_EQ(f.m_ptzPage.ptzDialog(), nullptr);
            // Written before, and apart from, the frame's end: Cancel keeps it.
            expect_same_record(expected.bytes(), rec.bytes());
            press(f, IDCANCEL);
        });
        EXPECT_EQ(r, IDCANCEL);
        EXPECT_TRUE(held);
        EXPECT_EQ(channel, u"3");
        EXPECT_EQ(protocol, u"PELCO-P");
        expect_same_record(expected.bytes(), rec.bytes());
    }
}

// The centre of a cell of the 22 x 12 editor, in its client area.
POINT area_cell(int column, int row) {
    // Multiplying before dividing spreads the remainder over the cells and lets neighbours share
    // an edge. With a width of 100, column 0 would run from 0 to 4 and column 1 from 4 to 9.
    const int l = column * MOTION_PICTURE_WIDTH / 22, r = (column + 1) * MOTION_PICTURE_WIDTH / 22;
    const int t = row * MOTION_PICTURE_HEIGHT / 12, b = (row + 1) * MOTION_PICTURE_HEIGHT / 12;
    return POINT{MOTION_PICTURE_X + (l + r) / 2, MOTION_PICTURE_Y + (t + b) / 2};
}

TEST_F(QxSystem, MotionEditorFromThePageOverTheTilesPicture) {
    struct editor_case {
        const char* name;
        bool with_source;
        bool ok;
    };
    const editor_case cases[] = {{"a picture source, OK", true, true},
                                 {"a picture source, Cancel", true, false},
                                 {"no picture source, OK", false, true}};
    for (const editor_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rec = fresh_record();
        // One character per cell, 22 * 12 = 264 of them. The cells hold the digit '0' and not a
        // zero byte.
        const std::vector<std::uint8_t> cells(264, '0');
        rec.set_bytes("motion.area", cells, 2);
        auto expected = rec;
        if (c.ok) {
            // The field is twice as long as the cells need. OK is expected to write all 528 bytes:
            // 264 digits, the first of them '1' after the click, and then zeros over the
            // position-coded rest.
            std::vector<std::uint8_t> area(528, 0);
            std::fill(area.begin(), area.begin() + 264, '0');
            area[0] = '1';
            expected.set_bytes("motion.area", area, 2);
        }
        setup_testing::fake_source source;
        // The whole buffer is written: a smaller one would be overrun.
        source.header = setup_testing::dib(704, 576, 32, MOTION_PICTURE_BYTES);
        source.green = 0xC0;
        bool held = false, drawn = false;
        // Starts at a width the checks never expect, so a handler that did not run is not mistaken
        // for an editor without a picture, which gives 0.
        LONG width = -1;
        // The source travels as an integer in the last argument. It is cast to zuDrawInterface*
        // first, since an integer can only be turned back into the pointer type it was made from.
        const INT_PTR r = run_frame(
            d, rec.data(),
            [&](frame& f) {
                to_camera_page(f, 4);
                d.on_dialog(IDD_MOTION_AREA, [&](HWND h) {
                    zuRSetupMotionAreaQXDlg* editor = f.m_motionPage.areaEditor();
                    held = editor != nullptr;
                    if (editor) {
                        drawn = editor->pictureUsable();
                        width = editor->pictureHeader().biWidth;
                    }
                    // A press and release in the middle of the top left cell sets just that cell,
                    // the first byte of the area.
                    const POINT at = area_cell(0, 0);
                    ::SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
                    ::SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
                    if (c.ok)
                        driver::grab(h, c.with_source ? "zursetup_motion_area_qx_dlg_from_page"
                                                      : "zursetup_motion_area_qx_dlg_from_page_blank");
                    driver::click(driver::control(h, c.ok ? IDOK : IDCANCEL));
                });
                press_cell_button(f.m_motionPage.grid(), zuRSetupQXSystemCameraMotionSensorDlg::COL_BUTTON,
                                  3);
                EXPECT_EQ(f.m_motionPage.areaEditor(), nullptr);
                expect_same_record(expected.bytes(), rec.bytes());
                press(f, IDCANCEL);
            },
            122, c.with_source ? reinterpret_cast<INT_PTR>(static_cast<zuDrawInterface*>(&source)) : 0);
        EXPECT_EQ(r, IDCANCEL);
        EXPECT_TRUE(held);
        // The picture is fetched once for each opening of the editor.
        EXPECT_EQ(source.calls, c.with_source ? 1 : 0);
        if (c.with_source) {
            // The tile counts from 0, so the button in row 3 asks for tile 2.
            EXPECT_EQ(source.tile, 2);
        }
        EXPECT_EQ(drawn, c.with_source);
        EXPECT_EQ(width, c.with_source ? 704 : 0);
        expect_same_record(expected.bytes(), rec.bytes());
    }
}

} // namespace

namespace {

// WM_CLOSE while a page's editor is open ends the editor first (writing nothing), then the frame.
TEST_F(QxSystem, CloseEndsAnOpenPtzDialogOrAreaEditorFirst) {
    struct close_case {
        const char* name;
        WPARAM page;
        UINT editor;
        int column;
    };
    const close_case cases[] = {
        {"PTZ dialog", 3, IDD_PTZ_PROPERTIES, zuRSetupQXSystemCameraPtzDlg::COL_BUTTON},
        {"motion area editor", 4, IDD_MOTION_AREA, zuRSetupQXSystemCameraMotionSensorDlg::COL_BUTTON}};
    for (const close_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rec = fresh_record();
        const std::vector<std::uint8_t> before = rec.bytes();
        bool shown = false, forgotten_first = false;
        // Static because the timer callback is a plain function pointer: its lambda cannot
        // capture, but it can reach a static variable. Each round sets it anew.
        static HWND frame_window = nullptr;
        const INT_PTR r = run_frame(d, rec.data(), [&](frame& f) {
            frame_window = f.m_hWnd;
            to_camera_page(f, c.page);
            d.on_dialog(c.editor, [&](HWND e) {
                shown = true;
                // The timer lets the close arrive from the editor's message loop and not from
                // within this handler. It is stopped before the message is sent, so that it cannot
                // fire again while the close is handled.
                SetTimer(e, 42, 20, [](HWND w, UINT, UINT_PTR id, DWORD) {
                    KillTimer(w, id);
                    ::SendMessage(frame_window, WM_CLOSE, 0, 0);
                });
            });
            // The two pages have different types, so one side is cast to the common base to give
            // the conditional expression a single type.
            qx_grid_page& page = c.page == 3 ? static_cast<qx_grid_page&>(f.m_ptzPage) : f.m_motionPage;
            press_cell_button(page.grid(), c.column, 1);
            // Taken right after the press returns: the frame's window must still exist and both
            // pages must have dropped their editors.
            forgotten_first = ::IsWindow(f.m_hWnd) && f.m_ptzPage.ptzDialog() == nullptr &&
                              f.m_motionPage.areaEditor() == nullptr;
        });
        EXPECT_EQ(r, IDCANCEL);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(forgotten_first) << "the editor ended before the frame";
        // No modal loop may be left behind, or it would disturb the next round.
        EXPECT_TRUE(ui::modal_stack().empty());
        expect_same_record(before, rec.bytes());
    }
}

} // namespace
