// The VKA system frame and its pages as a person meets them: opened through the export after Setup
// Select, sections gated by the record's rights bytes, and edits on position-coded records, each
// compared byte for byte with the record expected afterwards.
#include "vka_frame_fixture.h"

// Drives the modal frame through GoogleTest cases and checks what it leaves in a byte record. A
// test builds the record, passes it with a model number to show(), and does its clicking in the
// callback, which runs while the frame is open and has to bring about its end; show() then answers
// 0 for OK and 1 for Cancel. The VkaEdits tests put this into tables: a row prepares the record,
// acts on a page and applies the expected change to a byte vector, and run() plays it. Pages are
// reached by section buttons, by sub-menu buttons or by WM_SETUP_SHOW_CAMERA_PAGE with 1 to 4.
// Grid rows count from 1 and record channels from 0, so row 3 belongs to index 2.
TEST_F(VkaSystem, RightsBytesChooseTheSectionsThatOpen) {
    // One row per set of rights: granted holds the positions passed to rights_record, and shown
    // and marked are what the frame must display before anything is clicked.
    struct rights_case {
        const char* name;
        std::vector<std::size_t> granted;
        int version;
        std::vector<frame::page_slot> shown; // at open
        int marked;                          // the button with icon 255, 0 for none
    };
    // The frame opens on a granted section by itself. Two rows are less obvious: with version 8
    // the storage page opens although its button is hidden, and with the display right the display
    // button gets the marker while no page is visible.
    const std::vector<rights_case> cases{
        {"none", {}, 9, {}, 0},
        {"camera", {972576}, 9, {frame::camera_title}, frame::IDC_CAMERA},
        {"audio", {972577}, 9, {frame::audio}, frame::IDC_AUDIO},
        {"storage", {972584}, 9, {frame::storage}, frame::IDC_STORAGE},
        {"storage_version8", {972584}, 8, {frame::storage}, frame::IDC_STORAGE},
        {"network", {972586}, 9, {frame::network}, frame::IDC_NETWORK},
        {"display", {972581}, 9, {}, frame::IDC_DISPLAY},
    };
    // Display is in this list although its button stays hidden, because its icon is still checked:
    // it must be 255 in the "display" row and 254 in the others.
    const int buttons[] = {frame::IDC_CAMERA, frame::IDC_EVENT,   frame::IDC_DISPLAY, frame::IDC_AUDIO,
                           frame::IDC_USER,   frame::IDC_STORAGE, frame::IDC_NETWORK};
    for (const rights_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> record = rights_record(c.granted);
        const auto before = record;
        // Boxes are collected across frames, so they are cleared for each row; otherwise the count
        // of six and the loop over the boxes below would include those of earlier rows.
        d.clear_message_boxes();
        const int result = show(
            record, 10,
            [&](HWND h, frame& f) {
                EXPECT_EQ(visible_pages(f), c.shown);
                for (int b : buttons)
                    EXPECT_EQ(f.sectionIcon(b), b == c.marked ? 255 : 254) << "button " << b;
                // Visibility depends on the version and not on the rights: display is hidden in
                // every row, while storage and network need version 9 or higher.
                EXPECT_FALSE(IsWindowVisible(driver::control(h, frame::IDC_DISPLAY)));
                EXPECT_EQ(IsWindowVisible(driver::control(h, frame::IDC_STORAGE)) != 0, c.version >= 9);
                EXPECT_EQ(IsWindowVisible(driver::control(h, frame::IDC_NETWORK)) != 0, c.version >= 9);
                driver::grab(h, std::string("zuRSetupVKAMainDlg_") + c.name);
                if (c.granted.empty()) {
                    // Every offered section is refused, and the content stays as it was.
                    for (int b : {frame::IDC_CAMERA, frame::IDC_EVENT, frame::IDC_AUDIO, frame::IDC_USER,
                                  frame::IDC_STORAGE, frame::IDC_NETWORK})
                        driver::click(driver::control(h, b));
                    // Six clicks on refused sections give six warnings, one each. Display is left
                    // out of the clicks because its button is not offered.
                    EXPECT_EQ(d.message_boxes().size(), 6u);
                    EXPECT_TRUE(visible_pages(f).empty());
                }
                driver::click(driver::control(h, IDOK));
            },
            firmware(), c.version);
        EXPECT_EQ(result, 0);
        // OK was pressed without an edit, so the record must come back unchanged whichever
        // sections were open.
        expect_same(before, record);
        for (const auto& box : d.message_boxes()) {
            EXPECT_EQ(box.text, text(20131));
            EXPECT_EQ(box.caption, text(10058));
            EXPECT_EQ(box.icon(), static_cast<UINT>(MB_ICONWARNING));
        }
    }
}

// Walks one open frame through a chain of page changes, so each step starts from the page the
// previous one left. The record grants camera, audio and storage; user, event and network stay
// refused.
TEST_F(VkaSystem, SectionsAndSubPagesSwitchAsTheMessagesSay) {
    std::vector<std::uint8_t> record = rights_record({972576, 972577, 972584});
    show(record, 10, [&](HWND h, frame& f) {
        // The page messages go to the window of the frame object, the clicks to controls under the
        // handle that show() passes in.
        const HWND fh = f.m_hWnd;
        // A refused section leaves the visible page and its marker where they were.
        driver::click(driver::control(h, frame::IDC_USER));
        EXPECT_EQ(visible_pages(f), std::vector<frame::page_slot>{frame::camera_title});
        EXPECT_EQ(f.sectionIcon(frame::IDC_CAMERA), 255);
        ASSERT_EQ(d.message_boxes().size(), 1u);

        // The sub-menu buttons of the camera pages.
        driver::click(driver::control(page(f, frame::camera_title), vka_camera_page::IDC_SUB_PTZ));
        EXPECT_EQ(visible_pages(f), std::vector<frame::page_slot>{frame::camera_ptz});
        driver::click(driver::control(page(f, frame::camera_ptz), vka_camera_page::IDC_SUB_COVER));
        EXPECT_EQ(visible_pages(f), std::vector<frame::page_slot>{frame::camera_cover});
        // Values 1 to 4 select the title, colour, PTZ and cover pages. 0 and 5 lie just outside
        // that range and must hide the current page without putting another in its place.
        for (WPARAM w : {0, 5}) {
            SendMessage(fh, WM_SETUP_SHOW_CAMERA_PAGE, w, 0);
            EXPECT_TRUE(visible_pages(f).empty()) << "wParam " << w;
        }
        // Follows the out-of-range values on purpose: a valid number has to bring a page back
        // after none was visible.
        SendMessage(fh, WM_SETUP_SHOW_CAMERA_PAGE, 2, 0);
        EXPECT_EQ(visible_pages(f), std::vector<frame::page_slot>{frame::camera_color});

        driver::click(driver::control(h, frame::IDC_AUDIO));
        EXPECT_EQ(visible_pages(f), std::vector<frame::page_slot>{frame::audio});
        EXPECT_EQ(f.sectionIcon(frame::IDC_AUDIO), 255);
        // Opening audio must also take the marker off the camera button, so that two sections are
        // not marked at once.
        EXPECT_EQ(f.sectionIcon(frame::IDC_CAMERA), 254);
        driver::click(driver::control(h, frame::IDC_STORAGE));
        EXPECT_EQ(visible_pages(f), std::vector<frame::page_slot>{frame::storage});

        // Event actions without their rights byte: refused, nothing shown.
        SendMessage(fh, WM_SETUP_SHOW_EVENT_PAGE, 6, 0);
        // The count runs on through the test: the first box came from the user button, the second
        // from this message.
        EXPECT_EQ(d.message_boxes().size(), 2u);

        // Neither Enter nor Escape ends the frame.
        driver::press_key(h, Qt::Key_Escape);
        // Both keys are sent before the check, so the frame has to survive the two of them; Cancel
        // then ends it.
        driver::press_key(h, Qt::Key_Return);
        EXPECT_TRUE(IsWindow(h) && IsWindowVisible(h));
        driver::click(driver::control(h, IDCANCEL));
    });
}

// A camera page shown by its message while the camera section is refused: edited, yet never written.
TEST_F(VkaSystem, PagesOfARefusedSectionNeverWrite) {
    // Grants the audio section alone, so the camera section is refused when the frame opens.
    std::vector<std::uint8_t> record = rights_record({972577});
    const auto before = record;
    show(record, 10, [](HWND h, frame& f) {
        // The message shows the title page without asking for the camera right, unlike a click on
        // the section button. That is how a page of a refused section can be edited here at all.
        SendMessage(f.m_hWnd, WM_SETUP_SHOW_CAMERA_PAGE, 1, 0);
        type_cell(driver::control(f.page(frame::camera_title)->m_hWnd, zuRSetupVKACameraTitleDlg::IDC_GRID),
                  1, 1, u"Refused");
        // Proves that the typing reached the page. Without this check the unchanged record could
        // simply mean that no edit took place.
        EXPECT_TRUE(f.page(frame::camera_title)->edited());
        driver::click(driver::control(h, IDOK));
    });
    expect_same(before, record);
}

// Fills fields with values their controls have no entry for, then ends the frame once with OK and
// once with Cancel. A page that wrote its controls back without an edit would turn such values
// into something else, and the comparison would show it.
TEST_F(VkaSystem, OkOnValuesOutsideTheListsKeepsTheRecordAndCancelAnswersOne) {
    for (int model : {10, 11}) {
        SCOPED_TRACE(model);
        auto b = setup_testing::vka_record_builder();
        b.set_u8("storage_mode", 5).set_u8("record_limit.time", 9).set_u8("record_limit.mode", 7);
        b.set_le32("network_speed", 12).set_u8("audio.live_channel", 7).set_u8("audio.transmitter", 3);
        b.set_u8("osd.border_color", 9).set_u8("osd.spot_color", 200).set_u8("osd.gui_alpha", 150);
        b.set_u8("osd.motion_area", 5).set_u8("osd.main_status", 2).set_u8("colors.brightness", 0, 1);
        b.set_u8("colors.tint", 140, 2).set_u8("ptz.protocol", 200, 0).set_u8("ptz.baud", 9, 1);
        // Grants every section. This matters because a refused section does not write, and the
        // record would then stay the same for the wrong reason.
        b.fill("rights", 1);
        std::vector<std::uint8_t> record = b.bytes();
        const auto before = record;
        EXPECT_EQ(show(record, model, [](HWND h, frame&) { driver::click(driver::control(h, IDOK)); }), 0);
        expect_same(before, record);
        // Opens a second frame on the same record, which the comparison above has just shown to be
        // unchanged.
        EXPECT_EQ(show(record, model, [](HWND h, frame&) { driver::click(driver::control(h, IDCANCEL)); }),
                  1);
        expect_same(before, record);
    }
}

// One edit on a page, and the record expected after OK.
TEST_F(VkaEdits, CameraPagesWriteWhatThePersonChanged) {
    using title = zuRSetupVKACameraTitleDlg;
    using ptz = zuRSetupVKACameraPtzDlg;
    // Both texts are longer than their fields. The 40 letters exceed the 32 bytes of a title; the
    // description has 60 + 7 = 67 characters for 64 bytes, so "(#)$" still fits and "%&*" is cut
    // off.
    const std::string long_title(40, 'T');
    const std::string long_desc = std::string(60, 'd') + "(#)$%&*";
    // A row holds a name, a function that prepares the record or nullptr for none, the action on
    // the open frame, and the change expected in the record. The expected change has to name every
    // byte that differs, since any other difference fails the comparison.
    const std::vector<edit_case> cases{
        {"title_typed", nullptr,
         [](VkaSystem*, HWND, frame& f) {
             SendMessage(f.m_hWnd, WM_SETUP_SHOW_CAMERA_PAGE, 1, 0);
             type_cell(driver::control(f.page(frame::camera_title)->m_hWnd, title::IDC_GRID), 1, 1,
                       u"Gate_1 B");
         },
         [](std::vector<std::uint8_t>& r, int) { put_text(r, at("titles.name", 0), 32, "Gate_1 B"); }},
        {"hyphen_empties_a_title_not_a_description", nullptr,
         [](VkaSystem*, HWND, frame& f) {
             // The page need not be brought to the front first: its window and grid exist as soon
             // as the frame is open. Column 1 is the title and column 2 the description, and the
             // same kind of text with a hyphen goes into both.
             const HWND g = driver::control(f.page(frame::camera_title)->m_hWnd, title::IDC_GRID);
             type_cell(g, 1, 2, u"a-b");
             type_cell(g, 2, 2, u"x-y");
         },
         [](std::vector<std::uint8_t>& r, int) {
             put_text(r, at("titles.name", 1), 32, "");
             put_text(r, at("titles.desc", 1), 64, "x-y");
         }},
        {"long_title_and_description", nullptr,
         [&](VkaSystem*, HWND, frame& f) {
             const HWND g = driver::control(f.page(frame::camera_title)->m_hWnd, title::IDC_GRID);
             type_cell(g, 1, 3, u16(long_title));
             type_cell(g, 2, 3, u16(long_desc));
         },
         [&](std::vector<std::uint8_t>& r, int) {
             // A title keeps room for its terminator, so 31 of the 40 letters are saved. The
             // description below fills all 64 bytes, which is why it is copied with memcpy and not
             // as a terminated text.
             put_text(r, at("titles.name", 2), 32, long_title.substr(0, 31));
             std::memcpy(r.data() + at("titles.desc", 2), long_desc.data(), 64); // no terminator
         }},
        {"colour_shows_b_minus_1_and_saves_b",
         [](setup_testing::record_builder& b) {
             b.set_u8("colors.contrast", 37, 0)
                 .set_u8("colors.brightness", 0, 1)
                 .set_u8("colors.color", 130, 1);
         },
         [](VkaSystem*, HWND, frame& f) {
             const HWND g =
                 driver::control(f.page(frame::camera_color)->m_hWnd, zuRSetupVKACameraColorDlg::IDC_GRID);
             // The list position is the stored byte minus 1, and the text is the byte itself: 37
             // is item 36 and reads "37". Choosing item 49 therefore saves 50. A stored 0 would be
             // item -1, so the cell stays empty.
             EXPECT_EQ(cell_item_text(g, 2, 1), u"37");
             EXPECT_EQ(cell_item_text(g, 1, 2), u"") << "a stored 0 shows no item";
             choose_cell(g, 2, 1, 49);
         },
         [](std::vector<std::uint8_t>& r, int) { r[at("colors.contrast", 0)] = 50; }},
        {"protocols_without_empty_entries_and_baud",
         [](setup_testing::record_builder& b) {
             // An id of 0xFFFFFFFF marks an entry as empty. With the first two entries empty, the
             // third one, "Second", becomes item 0 of the list.
             b.set_le32("ptz_protocols.id", 0xFFFFFFFF, 0).set_le32("ptz_protocols.id", 0xFFFFFFFF, 1);
             b.set_le32("ptz_protocols.id", 7, 2).set_text("ptz_protocols.name", CString(u"Second"), 2);
         },
         [](VkaSystem*, HWND, frame& f) {
             const HWND g = driver::control(f.page(frame::camera_ptz)->m_hWnd, ptz::IDC_GRID);
             choose_cell(g, ptz::COL_PROTOCOL, 2, 0);
             EXPECT_EQ(cell_item_text(g, ptz::COL_PROTOCOL, 2), u"Second");
             choose_cell(g, ptz::COL_BAUD, 2, 5);
             EXPECT_EQ(cell_item_text(g, ptz::COL_BAUD, 2), u"115200");
         },
         [](std::vector<std::uint8_t>& r, int) {
             // The saved byte is the position in the shortened list, 0, and neither the entry's
             // slot 2 nor its id 7. Row 2 of the grid is index 1 in the record.
             r[at("ptz.protocol", 1)] = 0;
             r[at("ptz.baud", 1)] = 5;
         }},
        {"duplicate_ptz_id_is_refused",
         [](setup_testing::record_builder& b) { b.set_u8("ptz.id", 7, 0).set_u8("ptz.id", 9, 2); },
         [](VkaSystem* t, HWND, frame& f) {
             auto& p = *dynamic_cast<vka_camera_page*>(f.page(frame::camera_ptz));
             const HWND g = driver::control(p.m_hWnd, ptz::IDC_GRID);
             auto& boxes = static_cast<VkaEdits*>(t)->d;
             // In the ID column the item number equals the ID, so this gives row 3 the 7 that row
             // 1 already holds. The refusal must raise one box and put the stored 9 back.
             choose_cell(g, ptz::COL_ID, 3, 7);
             ASSERT_EQ(boxes.message_boxes().size(), 1u);
             EXPECT_EQ(boxes.message_boxes()[0].text, t->text(30089).c_str());
             EXPECT_EQ(cell_item_text(g, ptz::COL_ID, 3), u"9") << "the previous ID is back";
             // Its own ID again, even told as a change, is no duplicate.
             VARIANT args[2] = {com::make_i4(3), com::make_i4(ptz::COL_ID)};
             DISPPARAMS params{args, nullptr, 2, 0};
             p.gridEvents().dispatch(ptz::IDC_GRID, grid::event_cell_change, params);
             EXPECT_EQ(boxes.message_boxes().size(), 1u);
             // After a refusal the cell must still accept a free ID, and 12 is what the record
             // then holds.
             choose_cell(g, ptz::COL_ID, 3, 12);
         },
         [](std::vector<std::uint8_t>& r, int) { r[at("ptz.id", 2)] = 12; }},
    };
    for (int model : {10, 11})
        for (const edit_case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", model " << model);
            // The duplicate-ID row expects exactly one box and runs once per model, so a box left
            // from model 10 would break the count for model 11.
            d.clear_message_boxes();
            run(c, model);
        }
}

TEST_F(VkaEdits, CovertOsdPage) {
    using cover = zuRSetupVKACameraCoverDlg;
    // Returns the page's window without showing it; rows that need the page on screen call
    // to_cover first.
    const auto on_page = [](frame& f) { return f.page(frame::camera_cover)->m_hWnd; };
    // The cover page is reached by the sub-menu button of the camera title page, shown first.
    const auto to_cover = [](frame& f) {
        driver::click(driver::control(f.page(frame::camera_title)->m_hWnd, vka_camera_page::IDC_SUB_COVER));
    };
    const std::vector<edit_case> cases{
        {"radio_inverts_the_byte",
         [](setup_testing::record_builder& b) {
             b.set_u8("osd.motion_display", 1).set_u8("osd.motion_area", 1);
         },
         [&](VkaSystem*, HWND, frame& f) {
             // A stored 1 selects the active-area radio, and choosing the inactive one saves 0.
             const HWND p = on_page(f);
             EXPECT_EQ(IsDlgButtonChecked(p, cover::IDC_ACTIVE_AREA), static_cast<UINT>(BST_CHECKED));
             driver::click(driver::control(p, cover::IDC_INACTIVE_AREA));
         },
         [](std::vector<std::uint8_t>& r, int) { r[at("osd.motion_area")] = 0; }},
        {"radios_disabled_without_motion_display_yet_saved",
         [](setup_testing::record_builder& b) {
             b.set_u8("osd.motion_display", 0).set_u8("osd.motion_area", 0);
         },
         [&](VkaSystem*, HWND, frame& f) {
             const HWND p = on_page(f);
             EXPECT_FALSE(IsWindowEnabled(driver::control(p, cover::IDC_ACTIVE_AREA)));
             // Motion display is ticked to enable the radios and unticked again after the choice.
             // Its own byte thus ends at the 0 it began with, while the area chosen in between is
             // saved although the radios are disabled at OK.
             driver::click(driver::control(p, cover::IDC_MOTION_DISPLAY));
             driver::click(driver::control(p, cover::IDC_ACTIVE_AREA));
             driver::click(driver::control(p, cover::IDC_MOTION_DISPLAY));
             EXPECT_FALSE(IsWindowEnabled(driver::control(p, cover::IDC_INACTIVE_AREA)));
         },
         [](std::vector<std::uint8_t>& r, int) { r[at("osd.motion_area")] = 1; }},
        {"slider_outside_its_range_kept_until_moved",
         [](setup_testing::record_builder& b) { b.set_u8("osd.gui_alpha", 150).set_u8("osd.main_title", 0); },
         [&](VkaSystem*, HWND, frame& f) {
             const HWND p = on_page(f);
             // The slider ends at 100, but the label shows the stored 150. The tick on the main
             // title makes the page save, and the 150 must survive that, because the slider itself
             // was not moved.
             EXPECT_EQ(driver::text(driver::control(p, cover::IDC_GUI_ALPHA_VALUE)), u"150");
             driver::click(driver::control(p, cover::IDC_MAIN_TITLE));
         },
         [](std::vector<std::uint8_t>& r, int) { r[at("osd.main_title")] = 1; }},
        {"slider_moved", [](setup_testing::record_builder& b) { b.set_u8("osd.gui_alpha", 40); },
         [&](VkaSystem*, HWND, frame& f) {
             // The page has to be visible here, since the slider takes the focus and a key press
             // and the page is then painted.
             to_cover(f);
             const HWND p = on_page(f);
             const HWND slider = driver::control(p, cover::IDC_GUI_ALPHA);
             driver::focus(slider);
             driver::press_key(slider, Qt::Key_End);
             driver::grab(p, "zuRSetupVKACameraCoverDlg_slider"); // a paint: the number follows the slider
             EXPECT_EQ(driver::text(driver::control(p, cover::IDC_GUI_ALPHA_VALUE)), u"100");
         },
         [](std::vector<std::uint8_t>& r, int) { r[at("osd.gui_alpha")] = 100; }},
        {"firmware_type_4_writes_time_as_0_or_1",
         [](setup_testing::record_builder& b) { b.set_u8("osd.main_time", 2).set_u8("osd.spot_title", 0); },
         [&](VkaSystem*, HWND, frame& f) {
             const HWND p = on_page(f);
             // A stored 2 shows as ticked. The time box is not clicked; the edit of the spot title
             // makes the page save, and with firmware type 4 that save also turns the 2 into 1.
             EXPECT_EQ(IsDlgButtonChecked(p, cover::IDC_MAIN_TIME), static_cast<UINT>(BST_CHECKED));
             driver::click(driver::control(p, cover::IDC_SPOT_TITLE));
         },
         [](std::vector<std::uint8_t>& r, int) {
             r[at("osd.main_time")] = 1;
             r[at("osd.spot_title")] = 1;
         },
         '4'},
        {"lists_and_covert_cells",
         [](setup_testing::record_builder& b) {
             b.set_u8("osd.border_color", 3).set_u8("osd.spot_color", 11).set_u8("osd.covert", 0, 2);
         },
         [&](VkaSystem*, HWND, frame& f) {
             to_cover(f);
             const HWND p = on_page(f);
             driver::pick(driver::control(p, cover::IDC_BORDER_COLOR), 6);
             // 11 is outside the spot colour list, so nothing is selected. The expected record
             // does not mention the field, which means the 11 must remain after the other edits
             // are saved.
             EXPECT_EQ(SendMessage(driver::control(p, cover::IDC_SPOT_COLOR), CB_GETCURSEL, 0, 0), -1);
             // Column 1 of row 3 is the covert flag of index 2, prepared as 0 so that the tick
             // changes a byte.
             tick_cell(driver::control(p, cover::IDC_GRID), 1, 3, true);
         },
         [](std::vector<std::uint8_t>& r, int) {
             r[at("osd.border_color")] = 6;
             r[at("osd.covert", 2)] = 1;
         }},
    };
    for (int model : {10, 11})
        for (const edit_case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", model " << model);
            run(c, model);
        }
}

TEST_F(VkaSystem, LabelsAndHeadersFollowCompanyAndFirmware) {
    using cover = zuRSetupVKACameraCoverDlg;
    // The numbers are text ids, resolved through text() while the frame is open, so the labels are
    // compared with the product's own strings.
    struct label_case {
        int company;
        char field7;
        int alpha_text, time_text, colour3_text, colour4_text;
    };
    for (const label_case& c :
         {label_case{0, '1', 20159, 10107, 10015, 10012}, label_case{32, '3', 10187, 20638, 10185, 10186}}) {
        SCOPED_TRACE(c.company);
        // The export is opened again for the row's company before the frame is shown, because
        // labels and headers depend on it.
        open(c.company);
        auto b = setup_testing::vka_record_builder();
        b.fill("rights", 1);
        std::vector<std::uint8_t> record = b.bytes();
        show(
            record, 10,
            [&](HWND h, frame& f) {
                const HWND p = f.page(frame::camera_cover)->m_hWnd;
                EXPECT_EQ(driver::text(driver::control(p, cover::IDC_ALPHA_LABEL)), text(c.alpha_text));
                EXPECT_EQ(driver::text(driver::control(p, cover::IDC_TIME_LABEL)), text(c.time_text));
                // The colour page's last two headers follow the company too.
                QTableWidget* colours = table_of(driver::control(f.page(frame::camera_color)->m_hWnd,
                                                                 zuRSetupVKACameraColorDlg::IDC_GRID));
                // table_of may yield a null pointer, and the header checks below dereference it.
                // Qt counts headers from 0, so 2 and 3 are the third and fourth.
                ASSERT_NE(colours, nullptr);
                EXPECT_EQ(colours->horizontalHeaderItem(2)->text().toStdU16String(), text(c.colour3_text));
                EXPECT_EQ(colours->horizontalHeaderItem(3)->text().toStdU16String(), text(c.colour4_text));
                driver::click(driver::control(h, IDCANCEL));
            },
            firmware(c.field7));
    }
    // Returns to company 0, since the last row left the export open for 32.
    open(0);
}

TEST_F(VkaEdits, StorageAudioAndNetworkPages) {
    using storage = zuRSetupVKAStorageDlg;
    using sound = zuRSetupVKASoundDlg;
    // Clicks the storage button before handing out the page window, so each storage row works on
    // the visible page.
    const auto storage_page = [](frame& f) {
        driver::click(driver::control(f.m_hWnd, frame::IDC_STORAGE));
        return f.page(frame::storage)->m_hWnd;
    };
    const std::vector<edit_case> cases{
        {"mode_0_disables_both_lists_and_writes_only_after_a_change",
         [](setup_testing::record_builder& b) {
             b.set_u8("storage_mode", 0).set_u8("record_limit.time", 4).set_u8("record_limit.mode", 0);
         },
         [&](VkaSystem*, HWND, frame& f) {
             const HWND p = storage_page(f);
             EXPECT_FALSE(IsWindowEnabled(driver::control(p, storage::IDC_LIMIT_TIME)));
             EXPECT_FALSE(IsWindowEnabled(driver::control(p, storage::IDC_LIMIT_MODE)));
             // With mode 0 both limit lists are disabled, yet the time list still shows the stored
             // 4: opening the page does not reset the limits. The mode then goes to 1 and back to
             // 0, and that change is what sets them.
             EXPECT_EQ(SendMessage(driver::control(p, storage::IDC_LIMIT_TIME), CB_GETCURSEL, 0, 0), 4);
             driver::pick(driver::control(p, storage::IDC_MODE), 1);
             EXPECT_TRUE(IsWindowEnabled(driver::control(p, storage::IDC_LIMIT_MODE)));
             driver::pick(driver::control(p, storage::IDC_MODE), 0);
         },
         [](std::vector<std::uint8_t>& r, int) {
             // Going back to mode 0 resets the limits to time 0 and mode 1, in place of the
             // prepared 4 and 0. The storage mode itself ends where it began, so it is not listed.
             r[at("record_limit.time")] = 0;
             r[at("record_limit.mode")] = 1;
         }},
        {"mode_1_with_time_0_disables_the_mode_list",
         [](setup_testing::record_builder& b) {
             b.set_u8("storage_mode", 1).set_u8("record_limit.time", 0).set_u8("record_limit.mode", 0);
         },
         [&](VkaSystem*, HWND, frame& f) {
             const HWND p = storage_page(f);
             // In mode 1 the time list is free, but the limit mode depends on it: time 0 keeps the
             // mode list disabled, and choosing 3 enables it without changing its stored 0.
             EXPECT_TRUE(IsWindowEnabled(driver::control(p, storage::IDC_LIMIT_TIME)));
             EXPECT_FALSE(IsWindowEnabled(driver::control(p, storage::IDC_LIMIT_MODE)));
             driver::pick(driver::control(p, storage::IDC_LIMIT_TIME), 3);
             EXPECT_TRUE(IsWindowEnabled(driver::control(p, storage::IDC_LIMIT_MODE)));
         },
         [](std::vector<std::uint8_t>& r, int) { r[at("record_limit.time")] = 3; }},
        {"live_audio_3_shows_4_and_255_is_off",
         [](setup_testing::record_builder& b) {
             b.set_u8("audio.live_channel", 3).set_u8("audio.receiver", 0);
         },
         [&](VkaSystem* t, HWND h, frame& f) {
             driver::click(driver::control(h, frame::IDC_AUDIO));
             const HWND p = f.page(frame::audio)->m_hWnd;
             // The label is the stored channel plus 1, so 3 reads "4". Item 0 of the list stands
             // for off and is saved as 255, not as 0.
             EXPECT_EQ(combo_text(driver::control(p, sound::IDC_LIVE_AUDIO)), u"4");
             driver::pick(driver::control(p, sound::IDC_LIVE_AUDIO), 0);
             EXPECT_EQ(combo_text(driver::control(p, sound::IDC_LIVE_AUDIO)), t->text(10040));
             driver::click(driver::control(p, sound::IDC_RECEIVER));
         },
         [](std::vector<std::uint8_t>& r, int) {
             r[at("audio.live_channel")] = 255;
             r[at("audio.receiver")] = 1;
         }},
        {"network_7_shows_8_mbyte", [](setup_testing::record_builder& b) { b.set_le32("network_speed", 7); },
         [&](VkaSystem*, HWND h, frame& f) {
             driver::click(driver::control(h, frame::IDC_NETWORK));
             const HWND list =
                 driver::control(f.page(frame::network)->m_hWnd, zuRSetupVKANetworkDlg::IDC_SPEED);
             // The stored value is the position in the list: 7 shows "8 MByte", and picking item 2
             // saves 2.
             EXPECT_EQ(combo_text(list), u"8 MByte");
             driver::pick(list, 2);
         },
         [](std::vector<std::uint8_t>& r, int) {
             // The speed is a 32-bit little-endian field, so the 2 goes into the first byte and
             // the other three must be 0.
             r[at("network_speed")] = 2;
             r[at("network_speed") + 1] = r[at("network_speed") + 2] = r[at("network_speed") + 3] = 0;
         }},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c, 10);
    }
}

// The storage page writes at each change, so a cancelled frame leaves its bytes in the record.
TEST_F(VkaSystem, StorageChangesReachTheRecordAtOnce) {
    auto b = setup_testing::vka_record_builder();
    b.fill("rights", 1);
    b.set_u8("storage_mode", 1).set_u8("record_limit.time", 2).set_u8("record_limit.mode", 0);
    std::vector<std::uint8_t> record = b.bytes();
    // The expected record is written out by hand from the copy: switching from mode 1 to mode 0
    // also sets the time limit from 2 to 0 and the limit mode from 0 to 1.
    std::vector<std::uint8_t> expected = record;
    expected[at("storage_mode")] = 0;
    expected[at("record_limit.time")] = 0;
    expected[at("record_limit.mode")] = 1;
    EXPECT_EQ(show(record, 10,
                   [](HWND h, frame& f) {
                       driver::click(driver::control(h, frame::IDC_STORAGE));
                       driver::pick(
                           driver::control(f.page(frame::storage)->m_hWnd, zuRSetupVKAStorageDlg::IDC_MODE),
                           0);
                       driver::click(driver::control(h, IDCANCEL));
                   }),
              1);
    expect_same(expected, record);
}

// The 8-channel model shows 8 rows, and an edit of every row of every camera grid leaves channels 8
// to 15 as they were.
TEST_F(VkaSystem, EightChannelsLeaveTheOtherEightAlone) {
    auto b = setup_testing::vka_record_builder();
    b.fill("rights", 1);
    // The PTZ ids run from 100 to 115, distinct for each channel, and every covert flag starts at
    // 0, so ticking a row has to change its byte.
    for (std::size_t ch = 0; ch < 16; ++ch)
        b.set_u8("ptz.id", static_cast<std::uint8_t>(ch + 100), ch).set_u8("osd.covert", 0, ch);
    std::vector<std::uint8_t> record = b.bytes();
    const auto before = record;
    show(record, 11, [](HWND h, frame& f) {
        const HWND title =
            driver::control(f.page(frame::camera_title)->m_hWnd, zuRSetupVKACameraTitleDlg::IDC_GRID);
        const HWND colour =
            driver::control(f.page(frame::camera_color)->m_hWnd, zuRSetupVKACameraColorDlg::IDC_GRID);
        const HWND ptz =
            driver::control(f.page(frame::camera_ptz)->m_hWnd, zuRSetupVKACameraPtzDlg::IDC_GRID);
        const HWND covert =
            driver::control(f.page(frame::camera_cover)->m_hWnd, zuRSetupVKACameraCoverDlg::IDC_GRID);
        // The row count is checked before the edits, which address rows 1 to 8 and so touch every
        // row there is.
        for (HWND g : {title, colour, ptz, covert})
            EXPECT_EQ(table_of(g)->rowCount(), 8);
        for (int row = 1; row <= 8; ++row) {
            type_cell(title, 1, row, u"Eight");
            choose_cell(colour, 4, row, 9);
            choose_cell(ptz, zuRSetupVKACameraPtzDlg::COL_BAUD, row, 1);
            tick_cell(covert, 1, row, true);
        }
        driver::click(driver::control(h, IDOK));
    });
    // Looks at each changed byte and asks whether it lies in elements 0 to 7 of one of the four
    // camera blocks. An element covers the bytes from element(ch) up to, but not including,
    // element(ch) + size. Changes elsewhere, also in the same blocks from channel 8 on, fail the
    // test.
    for (std::size_t offset = 0; offset < record.size(); ++offset) {
        if (record[offset] == before[offset])
            continue;
        bool in_first_eight = false;
        for (const char* name : {"titles", "colors", "ptz", "osd.covert"}) {
            const setup::layout_block* blk = setup::find_block(vka::record_layout, name);
            for (std::size_t ch = 0; ch < 8; ++ch)
                in_first_eight |= offset >= blk->element(ch) && offset < blk->element(ch) + blk->size;
        }
        ASSERT_TRUE(in_first_eight) << "byte " << offset << " changed";
    }
    // The loop above would also accept a record that did not change at all. These two checks on
    // the last visible row show that the edits were written; item 9 of the colour list is saved as
    // 10.
    EXPECT_EQ(record[at("osd.covert", 7)], 1);
    EXPECT_EQ(record[at("colors.color", 7)], 10);
}

// stpClose while the duplicate-ID warning is open: the box ends first, then the frame, as Cancel.
TEST_F(VkaSystem, CloseWhileTheWarningIsOpenEndsTheBoxThenTheFrame) {
    auto b = setup_testing::vka_record_builder();
    b.fill("rights", 1);
    // Rows 1 and 2 start with different ids, so that giving row 2 the id 1 below raises the
    // warning.
    b.set_u8("ptz.id", 1, 0).set_u8("ptz.id", 2, 1);
    std::vector<std::uint8_t> record = b.bytes();
    bool box_returned_inside = false;
    const int result = show(record, 10, [&](HWND h, frame& f) {
        ui::set_message_box_hook(nullptr); // a real box with its own loop
        // The timer has to be set before the edit, because choose_cell does not return while the
        // box is open; the box's own loop delivers the tick. The callback captures nothing, as it
        // must convert to a plain function pointer, and it kills the timer first so that the close
        // is requested once.
        SetTimer(h, 91, 1, [](HWND w, UINT, UINT_PTR id, DWORD) {
            KillTimer(w, id);
            CloseCurrentDialog();
        });
        SendMessage(f.m_hWnd, WM_SETUP_SHOW_CAMERA_PAGE, 3, 0);
        choose_cell(driver::control(f.page(frame::camera_ptz)->m_hWnd, zuRSetupVKACameraPtzDlg::IDC_GRID), 1,
                    2, 1);
        // Reached once the box has ended. The frame's window must still exist at this point, which
        // shows the order of the two closings.
        box_returned_inside = IsWindow(h);
    });
    // No button of the frame was clicked: the 1 comes from CloseCurrentDialog, which ends the
    // frame as Cancel would.
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(box_returned_inside) << "the box ended before the frame";
    EXPECT_TRUE(ui::modal_stack().empty());
}

// Pictures of the pages as they show, for the models and company 32.
TEST_F(VkaSystem, PagePictures) {
    // The suffix keeps the picture names of the three variants apart, so that one does not
    // overwrite another.
    struct picture_case {
        int model, company;
        const char* suffix;
    };
    for (const picture_case& c :
         {picture_case{10, 0, ""}, picture_case{11, 0, "_8ch"}, picture_case{10, 32, "_company32"}}) {
        open(c.company);
        auto b = setup_testing::vka_record_builder();
        b.fill("rights", 1);
        b.set_text("titles.name", CString(u"Front door"), 0)
            .set_text("titles.desc", CString(u"Main entrance"), 0);
        // Mode 1 with a time limit other than 0 keeps both limit lists enabled in the storage
        // picture.
        b.set_u8("storage_mode", 1).set_u8("record_limit.time", 2).set_u8("record_limit.mode", 0);
        b.set_le32("network_speed", 3).set_u8("audio.live_channel", 1).set_u8("osd.gui_alpha", 60);
        std::vector<std::uint8_t> record = b.bytes();
        show(record, c.model, [&](HWND h, frame& f) {
            const std::string s = c.suffix;
            // The comma joins the message and the grab into one loop body, so each page is on
            // screen when its picture is taken. Message numbers 1 to 4 match the consecutive slots
            // from camera_title, hence w - 1.
            for (WPARAM w = 1; w <= 4; ++w)
                SendMessage(f.m_hWnd, WM_SETUP_SHOW_CAMERA_PAGE, w, 0),
                    driver::grab(f.page(static_cast<frame::page_slot>(frame::camera_title + w - 1))->m_hWnd,
                                 std::string(w == 1   ? "zuRSetupVKACameraTitleDlg"
                                             : w == 2 ? "zuRSetupVKACameraColorDlg"
                                             : w == 3 ? "zuRSetupVKACameraPtzDlg"
                                                      : "zuRSetupVKACameraCoverDlg") +
                                     s);
            driver::click(driver::control(h, frame::IDC_AUDIO));
            driver::grab(f.page(frame::audio)->m_hWnd, "zuRSetupVKASoundDlg" + s);
            driver::click(driver::control(h, frame::IDC_STORAGE));
            driver::grab(f.page(frame::storage)->m_hWnd, "zuRSetupVKAStorageDlg" + s);
            driver::click(driver::control(h, frame::IDC_NETWORK));
            driver::grab(f.page(frame::network)->m_hWnd, "zuRSetupVKANetworkDlg" + s);
            // The picture of the whole frame comes last and therefore shows it with the network
            // section open.
            driver::grab(h, "zuRSetupVKAMainDlg" + s);
            driver::click(driver::control(h, IDCANCEL));
        });
    }
    // Leaves the export open for company 0 again after the variant for company 32.
    open(0);
}
