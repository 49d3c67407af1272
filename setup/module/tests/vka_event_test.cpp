// The VKA Alarm/Event section's source pages and user-defined events as a person meets them, on
// position-coded records for both models; the motion-area editor over a captured tile; and the frame
// closing from outside while an editor of the user or event pages is open.
#include "vka_frame_fixture.h"

#include "setup/motion_area_editor.h"
#include "setup_testing/fake_picture_source.h"
#include "vka/vka_event_pages.h"
#include "vka/zuRSetupVKAEventCustomDlg.h"
#include "vka/zuRSetupVKAUserGroupDlg.h"
#include "vka/zuRSetupVKAUserCreationDlg.h"
#include "zuDrawInterface.h"

#include <QPushButton>

namespace {

using sensor_page = zuRSetupVKAEventSensorDlg;
using motion_page = zuRSetupVKAEventMotionDlg;
using storage_page = zuRSetupVKAEventStorageDlg;
using custom_page = zuRSetupVKAEventCustomDlg;
using event_editor = zuRSetupVKAEventUserEditDlg;

// A small green picture; the source remembers the tile asked for.
setup_testing::fake_source tile_source() {
    setup_testing::fake_source s;
    // The size is width x height x 3 bytes; a row of 64 pixels takes 192 bytes, already a multiple
    // of 4, so no row padding has to be added.
    s.header = setup_testing::dib(64, 48, 24, 64 * 48 * 3);
    s.green = 0x60;
    return s;
}

HWND page_hwnd(frame& f, frame::page_slot slot) {
    return f.page(slot)->m_hWnd;
}

// The Alarm/Event section's sub-page `n` (1-based), through the shown page's sub-menu.
HWND event_page(HWND h, frame& f, int n) {
    // The section button comes first because the sub-menu is looked up on the sensor page, the
    // page that the section opens with. This lets callers ask for any sub-page whatever is
    // showing, and several times in a row.
    driver::click(driver::control(h, frame::IDC_EVENT));
    driver::click(driver::control(page_hwnd(f, frame::event_sensor), vka_event_page::SUB_MENU[n - 1]));
    // The order must match SUB_MENU, since n - 1 indexes both. There are five entries, so n must
    // be 1 to 5: the sixth sub-menu button has no slot here and has to be clicked directly.
    static constexpr frame::page_slot pages[] = {frame::event_sensor, frame::event_vloss, frame::event_motion,
                                                 frame::event_storage, frame::event_custom};
    return page_hwnd(f, pages[n - 1]);
}

// The centre of cell (column, row) of the 16 x 16 editor, in its client area.
LPARAM motion_cell(int col, int row) {
    // Multiplying before dividing keeps the rounding error from growing with the column. The last
    // term, half a sixteenth of the width, moves the point from the cell's left edge to its
    // middle, away from the borders with its neighbours.
    const int x = MOTION_PICTURE_X + col * MOTION_PICTURE_WIDTH / 16 + MOTION_PICTURE_WIDTH / 32;
    const int y = MOTION_PICTURE_Y + row * MOTION_PICTURE_HEIGHT / 16 + MOTION_PICTURE_HEIGHT / 32;
    return MAKELPARAM(x, y);
}

// Writes v low byte first, so 0x0101 becomes 01 01 00 00. The caller must leave four bytes from
// offset on within the record, as the index is not checked.
void set_le32(std::vector<std::uint8_t>& r, std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        r[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

// Bit n of a mask gives the number n + 1 in two digits, with sensors first, then motion, then
// video loss.
TEST(VkaEventCondition, ItemsJoinedInSourceOrder) {
    struct condition_case {
        std::uint32_t sensor, motion, vloss;
        const char16_t* text;
    };
    // The masks stand in argument order, with motion before video loss. In the fourth case 0x8000
    // is bit 15, hence S16, and 0x0100 is bit 8, hence V09; the empty motion mask between them
    // leaves no stray separator.
    const condition_case cases[] = {
        {0x1, 0x4, 0x2, u"[S01]  &  [M03]  &  [V02]"},
        {0x1, 0, 0, u"[S01]"},
        {0, 0, 0, u""},
        {0x8000, 0, 0x0100, u"[S16]  &  [V09]"},
        {0xFFFF0000, 0x10000, 0, u""}, // only bits 0 to 15 count
        {0x3, 0, 0, u"[S01]  &  [S02]"},
    };
    for (const condition_case& c : cases)
        EXPECT_EQ(VkaEventCondition(c.sensor, c.motion, c.vloss), c.text);
}

// The rows edited here go no further than 8, so the same cases fit the 16-row grids of model 10
// and the 8-row grids of model 11.
TEST_F(VkaEdits, EventSourcePages) {
    // In each case the first function prepares the record, the second works the dialog and the
    // third applies to the expected bytes what those edits should change.
    const std::vector<edit_case> cases{
        {"sensor_operation_is_the_item_xor_1_and_descriptions_are_judged",
         [](setup_testing::record_builder& b) {
             // Arguments are value, then zero-based index, while the grid counts rows from 1:
             // index 0 is row 1. The 5 at index 2 matches neither item, and the 9 at index 1 is an
             // active flag other than 0 or 1.
             b.set_u8("sensor_events.operation", 1, 0).set_u8("sensor_events.operation", 0, 1);
             b.set_u8("sensor_events.operation", 5, 2).set_u8("sensor_events.active", 9, 1);
             b.set_u8("sensor_events.operation", 0, 7);
         },
         [](VkaSystem* t, HWND h, frame& f) {
             driver::click(driver::control(h, frame::IDC_EVENT));
             const HWND g = driver::control(page_hwnd(f, frame::event_sensor), sensor_page::IDC_GRID);
             // A stored 1 is item 0 (text 10043) and a stored 0 is item 1 (text 10042), because
             // the item is the stored value xor 1.
             EXPECT_EQ(cell_item_text(g, 2, 1), t->text(10043));
             EXPECT_EQ(cell_item_text(g, 2, 2), t->text(10042));
             EXPECT_EQ(cell_item_text(g, 2, 3), u"") << "a value without an item";
             // Item 1 in row 1 stores 1 xor 1 = 0, and item 0 in row 8 stores 0 xor 1 = 1. Row 3
             // is left alone, so its 5 has to survive.
             choose_cell(g, 2, 1, 1);
             choose_cell(g, 2, 8, 0);
             EXPECT_EQ(cell_item_text(g, 2, 8), t->text(10043)) << "a drop-down edit never empties it";
             tick_cell(g, 1, 2, false);
             // Underscore, brackets, space and # are accepted as typed. The comma in the next text
             // is not: the whole description is emptied rather than cut at the comma.
             type_cell(g, 3, 2, u"Gate_2 (rear) #1");
             type_cell(g, 3, 3, u"a,b");
             EXPECT_EQ(cell(g, 3, 3), u"");
         },
         [](std::vector<std::uint8_t>& r, int) {
             r[at("sensor_events.operation", 0)] = 0;
             r[at("sensor_events.operation", 7)] = 1;
             r[at("sensor_events.active", 1)] = 0;
             // The text goes over the full 64-byte field of index 1, which is grid row 2.
             put_text(r, at("sensor_events.desc", 1), 64, "Gate_2 (rear) #1");
             put_text(r, at("sensor_events.desc", 2), 64, "");
         }},
        {"motion_sensitivity_and_video_loss",
         [](setup_testing::record_builder& b) {
             b.set_u8("motion_events.sensitivity", 3, 0).set_u8("motion_events.sensitivity", 0, 1);
             b.set_u8("motion_events.active", 1, 7).set_u8("vloss_events", 1, 7);
         },
         [](VkaSystem*, HWND h, frame& f) {
             // The motion page is edited first and then left for the video loss page, so its edits
             // must also outlive a change of page.
             const HWND motion = driver::control(event_page(h, f, 3), motion_page::IDC_GRID);
             EXPECT_EQ(cell_item_text(motion, 2, 1), u"3");
             EXPECT_EQ(cell_item_text(motion, 2, 2), u"") << "a stored 0 shows no item and stays";
             // Items count from 0 and sensitivities from 1, so item 4 is stored as 5; likewise the
             // 3 shown above is item 2.
             choose_cell(motion, 2, 1, 4);
             tick_cell(motion, 1, 8, false);
             const HWND vloss = driver::control(event_page(h, f, 2), zuRSetupVKAEventVlossDlg::IDC_GRID);
             tick_cell(vloss, 1, 8, false);
         },
         [](std::vector<std::uint8_t>& r, int) {
             r[at("motion_events.sensitivity", 0)] = 5;
             r[at("motion_events.active", 7)] = 0;
             r[at("vloss_events", 7)] = 0;
         }},
        {"smart_period_is_the_item_plus_1_and_a_stored_0_stays",
         [](setup_testing::record_builder& b) {
             // A period of 0 has no item, since item i stands for i + 1. The test leaves that
             // drop-down untouched and expects the 0 to remain, although another grid of the same
             // page is edited.
             b.set_le16("storage_events.smart_period", 0).set_u8("storage_events.filesystem", 0);
         },
         [](VkaSystem* t, HWND h, frame& f) {
             const HWND p = event_page(h, f, 4);
             const HWND smart = driver::control(p, storage_page::IDC_SMART);
             EXPECT_EQ(cell_item_text(smart, 2, 1), u"");
             tick_cell(driver::control(p, storage_page::IDC_FILESYSTEM), 1, 1, true);
             // Every item is offered; the one chosen last is stored.
             QTableWidget* tw = table_of(smart);
             // The Qt table counts from 0 and takes the row first, so (0, 1) is the cell that the
             // helpers call column 2, row 1.
             auto* combo = qobject_cast<QComboBox*>(tw->cellWidget(0, 1));
             ASSERT_NE(combo, nullptr);
             // The 24 items stand for the periods 1 to 24, and the first one is therefore
             // formatted with 1, not 0.
             EXPECT_EQ(combo->count(), 24);
             EXPECT_EQ(combo->itemText(0).toStdU16String(), theSetupApp().FormatText(10200, 1).str());
             (void)t;
         },
         [](std::vector<std::uint8_t>& r, int) { r[at("storage_events.filesystem")] = 1; }},
        {"smart_period_chosen",
         [](setup_testing::record_builder& b) { b.set_le16("storage_events.smart_period", 7); },
         [](VkaSystem*, HWND h, frame& f) {
             const HWND smart = driver::control(event_page(h, f, 4), storage_page::IDC_SMART);
             EXPECT_EQ(cell_item_text(smart, 2, 1), theSetupApp().FormatText(10200, 7).str());
             // The last item, 23, is stored as 23 + 1 = 24.
             choose_cell(smart, 2, 1, 23);
         },
         [](std::vector<std::uint8_t>& r, int) {
             // The field has 16 bits with the low byte first, so 24 is written as 24, 0.
             r[at("storage_events.smart_period")] = 24;
             r[at("storage_events.smart_period") + 1] = 0;
         }},
    };
    // Every case runs on both models, and the trace names the pair because a failure inside run
    // would not tell which one it was.
    for (int model : {10, 11})
        for (const edit_case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", model " << model);
            run(c, model);
        }
}

TEST_F(VkaSystem, EightChannelEventGridsShowEightRows) {
    auto b = setup_testing::vka_record_builder();
    // The pages are guarded by rights bytes; one that is 0 gets its page refused, as the sub-menu
    // test below shows for the actions.
    b.fill("rights", 1);
    std::vector<std::uint8_t> record = b.bytes();
    show(record, 11, [&](HWND h, frame& f) {
        EXPECT_EQ(table_of(driver::control(event_page(h, f, 1), sensor_page::IDC_GRID))->columnCount(), 3);
        // The sensor, video loss and motion grids answer to the same control id, 1002, so one loop
        // can serve the three pages.
        for (int n : {1, 2, 3}) {
            const HWND g = driver::control(event_page(h, f, n), 1002);
            EXPECT_EQ(table_of(g)->rowCount(), 8) << "page " << n;
        }
        EXPECT_EQ(table_of(driver::control(event_page(h, f, 3), motion_page::IDC_GRID))->columnCount(), 3);
        driver::click(driver::control(h, IDCANCEL));
    });
}

// The motion-area editor over the picture of tile r - 1: OK writes the channel's 256 bytes at once,
// Cancel nothing.
TEST_F(VkaSystem, MotionAreaEditorWritesAtOnceOnOk) {
    struct motion_case {
        int model, company, row;
        bool ok;
        const char* picture;
    };
    // The rows take in the last channel of each model, 8 and 16, where an index that is off by one
    // would leave the grid or the table. The company 32 case is the one that cancels.
    const motion_case cases[] = {
        {10, 0, 3, true, "zuRSetupMotionArea2Dlg_vka"},
        {11, 0, 8, true, "zuRSetupMotionArea2Dlg_vka_8ch"},
        {10, 32, 16, false, "zuRSetupMotionArea2Dlg_vka_company32"},
    };
    for (const motion_case& c : cases) {
        SCOPED_TRACE(c.picture);
        open(c.company);
        setup_testing::fake_source source = tile_source();
        auto b = setup_testing::vka_record_builder();
        b.fill("rights", 1);
        const std::vector<std::uint8_t> zeros(256, 0);
        // Clearing the channel's 256 cells gives the click a known start: the cell goes from 0 to
        // 1, and the other 255 stay 0.
        b.set_bytes("motion_areas", zeros, static_cast<std::size_t>(c.row - 1));
        std::vector<std::uint8_t> record = b.bytes();
        std::vector<std::uint8_t> expected = record;
        // Cells are stored row by row, 16 to a row, so column 2 of row 1 is byte 1 * 16 + 2 = 18
        // of the channel's area. After Cancel the expected record stays equal to the original.
        if (c.ok)
            expected[at("motion_areas", static_cast<std::size_t>(c.row - 1)) + 16 + 2] = 1;
        bool written_at_once = false;
        // The static_cast comes before the cast to an integer because the interface part of the
        // source may lie at another address than the whole object; the receiver gets a bare number
        // and cannot correct it. The source must outlive this call.
        const int result = show(
            record, c.model,
            [&](HWND h, frame& f) {
                const HWND p = event_page(h, f, 3);
                // The handler is registered before the button is pressed, because the press does
                // not return until the editor has ended.
                d.on_dialog(IDD_MOTION_AREA, [&](HWND dlg) {
                    EXPECT_EQ(source.tile, c.row - 1);
                    // Button down and up fall in the same cell, which makes a click on one cell
                    // and not a drag over several.
                    SendMessage(dlg, WM_LBUTTONDOWN, MK_LBUTTON, motion_cell(2, 1));
                    SendMessage(dlg, WM_LBUTTONUP, 0, motion_cell(2, 1));
                    test_support::pump_messages();
                    // Pending messages are handled and the window repainted before the grab, so
                    // that the picture shows the changed cell.
                    UpdateWindow(dlg);
                    driver::grab(dlg, c.picture);
                    driver::click(driver::control(dlg, c.ok ? IDOK : IDCANCEL));
                });
                press_button_cell(driver::control(p, motion_page::IDC_GRID), motion_page::COL_AREA, c.row);
                // Compared while the frame is still open. A check after the frame has returned
                // could not tell a write made by the editor's OK from one made on closing.
                written_at_once = std::equal(expected.begin(), expected.end(), f.record());
                driver::click(driver::control(h, IDCANCEL));
            },
            firmware(), VERSION, reinterpret_cast<INT_PTR>(static_cast<zuDrawInterface*>(&source)));
        // The frame was cancelled and returns 1, yet the area stored by the editor's OK remains in
        // the record: the frame's Cancel does not take it back.
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(written_at_once);
        expect_same(expected, record);
    }
    open(0);
}

TEST_F(VkaEdits, UserDefinedEvents) {
    // The builder's record is position-coded, so its masks would otherwise name arbitrary
    // channels. All 32 events are cleared, and each case then sets just the bits it needs.
    const auto zero_masks = [](setup_testing::record_builder& b) {
        for (std::size_t i = 0; i < 32; ++i)
            b.set_le32("user_events.sensor_mask", 0, i)
                .set_le32("user_events.vloss_mask", 0, i)
                .set_le32("user_events.motion_mask", 0, i);
    };
    const std::vector<edit_case> cases{
        {"editor_picks_sources_and_copies_the_slot_back_at_once",
         [&](setup_testing::record_builder& b) {
             zero_masks(b);
             b.set_le32("user_events.vloss_mask", 0x2, 1);
         },
         [](VkaSystem* t, HWND h, frame& f) {
             const HWND p = event_page(h, f, 5);
             const HWND g = driver::control(p, custom_page::IDC_GRID);
             // Row 2 is index 1, and its label carries the number from 1 in two digits. Its mask
             // 0x2 is bit 1, hence V02 in the condition column.
             EXPECT_EQ(cell(g, 1, 2), t->text(10052) + u"#02 ");
             EXPECT_EQ(cell(g, 3, 2), u"[V02]");
             // The Edit button works on the selected row, so the row has to be clicked before it.
             click_cell(g, 1, 2);
             // The cast holds because these cases run under a VkaEdits test; with another fixture
             // behind the pointer it would be undefined behaviour.
             static_cast<VkaEdits*>(t)->d.on_dialog(IDD_VKA_EVENT_USER_EDIT, [](HWND dlg) {
                 const HWND ok = driver::control(dlg, event_editor::IDC_OK);
                 EXPECT_EQ(driver::text(driver::control(dlg, event_editor::IDC_NUMBER)), u"02");
                 // A lone source does not make a combined event, so OK stays disabled until a
                 // second one is picked.
                 EXPECT_FALSE(IsWindowEnabled(ok)) << "one source";
                 driver::click(driver::control(dlg, event_editor::IDC_SENSOR_FIRST));
                 // The boxes follow the channels, so the first id + 2 is channel 3, bit 2 of the
                 // mask, and is stored as 0x4.
                 driver::click(driver::control(dlg, event_editor::IDC_MOTION_FIRST + 2));
                 EXPECT_EQ(driver::text(driver::control(dlg, event_editor::IDC_CONDITION)),
                           u"[S01]  &  [M03]  &  [V02]");
                 EXPECT_TRUE(IsWindowEnabled(ok));
                 // The ampersand must come through as an ordinary character, although in Windows
                 // control labels it marks a shortcut key.
                 driver::replace_text(driver::control(dlg, event_editor::IDC_DESCRIPTION), u"Door & hall");
                 driver::click(ok);
             });
             driver::click(driver::control(p, custom_page::IDC_EDIT));
             EXPECT_EQ(cell(g, 3, 2), u"[S01]  &  [M03]  &  [V02]");
             // Read while the frame is open and before its own OK, which shows that the editor's
             // OK has already reached the record.
             EXPECT_EQ(f.record()[at("user_events.sensor_mask", 1)], 1) << "at once";
         },
         [](std::vector<std::uint8_t>& r, int) {
             // The video loss mask is missing from this list because it was 0x2 before and must
             // still be 0x2 afterwards.
             set_le32(r, at("user_events.sensor_mask", 1), 0x1);
             set_le32(r, at("user_events.motion_mask", 1), 0x4);
             put_text(r, at("user_events.desc", 1), 64, "Door & hall");
         }},
        {"cancel_writes_nothing_and_no_source_enables_ok",
         [&](setup_testing::record_builder& b) {
             zero_masks(b);
             b.set_le32("user_events.sensor_mask", 0x1, 0);
         },
         [](VkaSystem* t, HWND h, frame& f) {
             const HWND p = event_page(h, f, 5);
             click_cell(driver::control(p, custom_page::IDC_GRID), 1, 1);
             static_cast<VkaEdits*>(t)->d.on_dialog(IDD_VKA_EVENT_USER_EDIT, [](HWND dlg) {
                 // The box starts ticked from mask 0x1, so this click removes the last source. OK
                 // is therefore enabled for no source and for several, but not for exactly one.
                 driver::click(driver::control(dlg, event_editor::IDC_SENSOR_FIRST));
                 EXPECT_EQ(driver::text(driver::control(dlg, event_editor::IDC_CONDITION)), u"");
                 EXPECT_TRUE(IsWindowEnabled(driver::control(dlg, event_editor::IDC_OK)));
                 driver::click(driver::control(dlg, event_editor::IDC_CANCEL));
             });
             driver::click(driver::control(p, custom_page::IDC_EDIT));
         },
         [](std::vector<std::uint8_t>&, int) {}},
        {"field_7_gives_16_events_and_leaves_17_to_32",
         nullptr,
         [](VkaSystem*, HWND h, frame& f) {
             // The '3' at the end of this case is the firmware's field 7, and it limits the grid
             // to 16 rows.
             const HWND g = driver::control(event_page(h, f, 5), custom_page::IDC_GRID);
             EXPECT_EQ(table_of(g)->rowCount(), 16);
             for (int row = 1; row <= 16; ++row)
                 tick_cell(g, 2, row, false);
         },
         [](std::vector<std::uint8_t>& r, int) {
             // Only indexes 0 to 15 are cleared; the flags of events 17 to 32 have no row and must
             // keep their stored values.
             for (std::size_t i = 0; i < 16; ++i)
                 r[at("user_events.active", i)] = 0;
         },
         '3'},
    };
    for (int model : {10, 11})
        for (const edit_case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", model " << model);
            // Message boxes recorded in one case would otherwise still be listed during the next.
            d.clear_message_boxes();
            run(c, model);
        }
}

// The 8-channel model hides the boxes of channels 9 to 16; their stored bits stay and show.
TEST_F(VkaEdits, HiddenChannelBitsStayOnTheEightChannelModel) {
    const edit_case c{
        "hidden_bits",
        [](setup_testing::record_builder& b) {
            // 0x0100 is sensor channel 9, and 0xFF00 is motion channels 9 to 16: bits that have no
            // visible box on this model.
            b.set_le32("user_events.sensor_mask", 0x0100, 0).set_le32("user_events.motion_mask", 0xFF00, 0);
            b.set_le32("user_events.vloss_mask", 0, 0).set_text("user_events.desc", CString(u"Doors"), 0);
        },
        [](VkaSystem* t, HWND h, frame& f) {
            const HWND p = event_page(h, f, 5);
            const HWND g = driver::control(p, custom_page::IDC_GRID);
            click_cell(g, 1, 1);
            static_cast<VkaEdits*>(t)->d.on_dialog(IDD_VKA_EVENT_USER_EDIT, [](HWND dlg) {
                // The ids are the two ends of three runs of eight boxes, one run for each kind of
                // source. Box 234, just before the first run, is channel 8 and must still show.
                for (int box : {235, 242, 251, 258, 267, 274})
                    EXPECT_FALSE(IsWindowVisible(driver::control(dlg, box))) << box;
                EXPECT_TRUE(IsWindowVisible(driver::control(dlg, 234)));
                driver::click(driver::control(dlg, event_editor::IDC_SENSOR_FIRST));
                const std::u16string text = driver::text(driver::control(dlg, event_editor::IDC_CONDITION));
                // The first 19 characters are the two sensor items of 5, the separator of 5
                // between them and 4 characters of the next separator. That is enough to show that
                // the hidden S09 is listed and that more follows it.
                EXPECT_EQ(text.substr(0, 19), u"[S01]  &  [S09]  & ");
                driver::grab(dlg, "zuRSetupVKAEventUserEditDlg_8ch");
                driver::click(driver::control(dlg, event_editor::IDC_OK));
            });
            driver::click(driver::control(p, custom_page::IDC_EDIT));
        },
        [](std::vector<std::uint8_t>& r, int) { set_le32(r, at("user_events.sensor_mask", 0), 0x0101); }};
    // The mask grows from 0x0100 to 0x0101, and the motion mask 0xFF00 must come back unchanged:
    // the editor has to merge the visible boxes into the stored bits and not rebuild the mask from
    // them.
    run(c, 11);
}

TEST_F(VkaSystem, SectionsOpenTheirFirstPagesAndSubMenusSwitch) {
    auto b = setup_testing::vka_record_builder();
    b.fill("rights", 1);
    // This has to follow the fill, which would set the byte to 1 again. It is the byte that the
    // refusal of the sixth sub-menu entry below depends on.
    b.bytes()[972580] = 0;
    std::vector<std::uint8_t> record = b.bytes();
    show(record, 10, [&](HWND h, frame& f) {
        driver::click(driver::control(h, frame::IDC_USER));
        EXPECT_EQ(visible_pages(f), std::vector<frame::page_slot>{frame::user_group});
        driver::click(driver::control(h, frame::IDC_EVENT));
        EXPECT_EQ(visible_pages(f), std::vector<frame::page_slot>{frame::event_sensor});
        const frame::page_slot order[] = {frame::event_sensor, frame::event_vloss, frame::event_motion,
                                          frame::event_storage, frame::event_custom};
        // Each pass goes back through the section button, so every page is reached from the sensor
        // page, and the one shown before it must be hidden again.
        for (int n = 1; n <= 5; ++n) {
            event_page(h, f, n);
            EXPECT_EQ(visible_pages(f), std::vector<frame::page_slot>{order[n - 1]}) << n;
        }
        // The actions without their rights byte: refused, all six hidden.
        driver::click(driver::control(page_hwnd(f, frame::event_custom), vka_event_page::SUB_MENU[5]));
        EXPECT_TRUE(visible_pages(f).empty());
        // The refusal is reported in exactly one message box; the five page changes before it must
        // not have raised any.
        EXPECT_EQ(d.message_boxes().size(), 1u);
        driver::click(driver::control(h, IDCANCEL));
    });
}

// stpClose while an editor of a page is open (and over the duplicate warning of Add Group): the
// innermost ends first, then the frame, as Cancel.
TEST_F(VkaSystem, CloseReachesTheEditorsOfThePages) {
    // The open_editor function returns only when its editor has ended, so the close has to be
    // arranged beforehand, in the dialog handler.
    struct close_case {
        const char* name;
        UINT editor;
        std::function<void(HWND, frame&)> open_editor;
        bool warning = false;
    };
    setup_testing::fake_source source = tile_source();
    const std::vector<close_case> cases{
        {"add_group", IDD_VKA_USER_GROUP_ADD,
         [](HWND h, frame& f) {
             driver::click(driver::control(h, frame::IDC_USER));
             driver::click(driver::control(page_hwnd(f, frame::user_group), zuRSetupVKAUserGroupDlg::IDC_ADD));
         }},
        {"user_creation", IDD_VKA_USER_ADD,
         [](HWND h, frame& f) {
             driver::click(driver::control(h, frame::IDC_USER));
             // The user creation page is reached by sending the frame the page number 2, not
             // through a button.
             SendMessage(f.m_hWnd, WM_SETUP_SHOW_USER_PAGE, 2, 0);
             driver::click(driver::control(page_hwnd(f, frame::user_creation), zuRSetupVKAUserCreationDlg::IDC_ADD));
         }},
        {"motion_area", IDD_MOTION_AREA,
         [](HWND h, frame& f) {
             press_button_cell(driver::control(event_page(h, f, 3), motion_page::IDC_GRID), motion_page::COL_AREA, 1);
         }},
        {"event_editor", IDD_VKA_EVENT_USER_EDIT,
         [](HWND h, frame& f) {
             const HWND p = event_page(h, f, 5);
             click_cell(driver::control(p, custom_page::IDC_GRID), 1, 1);
             driver::click(driver::control(p, custom_page::IDC_EDIT));
         }},
        // Last: a real message box over the editor leaves the driver's box hook off.
        {"add_group_warning", IDD_VKA_USER_GROUP_ADD,
         [](HWND h, frame& f) {
             driver::click(driver::control(h, frame::IDC_USER));
             driver::click(driver::control(page_hwnd(f, frame::user_group), zuRSetupVKAUserGroupDlg::IDC_ADD));
         },
         true},
    };
    for (const close_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = setup_testing::vka_record_builder();
        b.fill("rights", 1);
        // Makes a chain of one group: the head points to index 0, and the link 255 ends it. Its
        // name is the one typed later, which is what brings up the duplicate warning.
        b.set_u8("group_head", 0).set_u8("groups.next", 255, 0).set_text("groups.name", CString(u"ADMIN"), 0);
        std::vector<std::uint8_t> record = b.bytes();
        const auto before = record;
        bool returned_inside = false;
        bool editor_seen = false;
        // Once the editor (or the box over it) runs, the library's close arrives.
        d.on_dialog(c.editor, [&](HWND dlg) {
            editor_seen = true;
            if (c.warning) {
                // With the hook removed a real, modal message box appears and waits, so there is a
                // box over the editor for the close to find.
                ui::set_message_box_hook(nullptr);
                driver::replace_text(driver::control(dlg, zuRSetupVKAUserGroupAddDlg::IDC_NAME), u"ADMIN");
            }
            // Set only now: typing pumps messages, and the close must find the box open.
            SetTimer(dlg, 92, 1, [](HWND w, UINT, UINT_PTR id, DWORD) {
                // The timer is stopped first, so that it cannot tick again and ask for a second
                // close while this one is under way.
                KillTimer(w, id);
                CloseCurrentDialog();
            });
            // OK with the duplicate name blocks in the message box. The timer is already running,
            // and its tick is delivered by the box's own message loop.
            if (c.warning)
                driver::click(driver::control(dlg, IDOK));
        });
        const int result = show(
            record, 10,
            [&](HWND h, frame& f) {
                c.open_editor(h, f);
                // Reached once the editor has returned. The frame's window must still exist here,
                // which proves the order: editor first, frame second.
                returned_inside = IsWindow(h);
            },
            firmware(), VERSION, reinterpret_cast<INT_PTR>(static_cast<zuDrawInterface*>(&source)));
        EXPECT_TRUE(editor_seen);
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(returned_inside) << "the editor ended before the frame";
        // Each dialog that was closed from outside must also have left the stack of modal windows,
        // or the next case would start with a stale entry.
        EXPECT_TRUE(ui::modal_stack().empty());
        expect_same(before, record);
    }
}

// Open then OK on records whose chains are damaged or out of order and whose values have no item:
// not a byte changes, on either model and with either event count.
TEST_F(VkaSystem, OpenAndOkLeaveDamagedChainsByteIdentical) {
    struct damaged {
        const char* name;
        std::function<void(setup_testing::record_builder&)> prepare;
    };
    const std::vector<damaged> records{
        {"position_coded", nullptr},
        {"cycles_and_links_past_the_table",
         [](setup_testing::record_builder& b) {
             // Groups 3 and 9 point at each other, and remote action 1 points at itself, so a walk
             // that waits for 255 would never end. The user link 40 and the mail head 200 lead
             // past their tables.
             b.set_u8("group_head", 3).set_u8("groups.next", 9, 3).set_u8("groups.next", 3, 9);
             b.set_u8("user_head", 0).set_u8("users.next", 40, 0);
             b.set_u8("mail_head", 200).set_u8("remote_head", 1).set_u8("remote_actions.next", 1, 1);
         }},
        {"out_of_order",
         [](setup_testing::record_builder& b) {
             // The chains run against index order: groups 7, 2, end and users 5, 1, end. A save
             // that renumbered them would change bytes.
             b.set_u8("group_head", 7).set_u8("groups.next", 2, 7).set_u8("groups.next", 255, 2);
             b.set_u8("user_head", 5).set_u8("users.next", 1, 5).set_u8("users.next", 255, 1);
             // User 5 belongs to group 2, which is in the chain, while user 1 names group 30,
             // which is not.
             b.set_u8("users.gidx", 2, 5).set_u8("users.gidx", 30, 1);
             b.set_le16("storage_events.smart_period", 0).set_u8("motion_events.sensitivity", 0, 2);
         }},
    };
    for (const damaged& r : records)
        for (int model : {10, 11})
            for (char field7 : {'1', '3'}) {
                SCOPED_TRACE(testing::Message() << r.name << ", model " << model << ", field 7 " << field7);
                auto b = setup_testing::vka_record_builder();
                b.fill("rights", 1);
                // The position-coded record has no prepare function, and calling an empty
                // std::function would throw.
                if (r.prepare)
                    r.prepare(b);
                std::vector<std::uint8_t> record = b.bytes();
                const auto before = record;
                const int result = show(
                    record, model,
                    [](HWND h, frame& f) {
                        // The user pages and all five event pages are visited before OK, so that
                        // each has loaded its part of the record and could write it back altered.
                        driver::click(driver::control(h, frame::IDC_USER));
                        SendMessage(f.m_hWnd, WM_SETUP_SHOW_USER_PAGE, 2, 0);
                        for (int n = 1; n <= 5; ++n)
                            event_page(h, f, n);
                        driver::click(driver::control(h, IDOK));
                    },
                    firmware(field7));
                // OK returns 0 where Cancel returns 1, so this also makes sure that the saving
                // path was taken.
                EXPECT_EQ(result, 0);
                expect_same(before, record);
            }
}

// Pictures of the event pages and the event editor as they show, for the models and company 32.
TEST_F(VkaSystem, EventPagePictures) {
    struct picture_case {
        int model, company;
        const char* suffix;
    };
    // The order follows the sub-page numbers, since n - 1 picks the name for the picture of page
    // n.
    static constexpr const char* names[] = {"zuRSetupVKAEventSensorDlg", "zuRSetupVKAEventVlossDlg",
                                            "zuRSetupVKAEventMotionDlg", "zuRSetupVKAEventStorageDlg",
                                            "zuRSetupVKAEventCustomDlg"};
    for (const picture_case& c :
         {picture_case{10, 0, ""}, picture_case{11, 0, "_8ch"}, picture_case{10, 32, "_company32"}}) {
        open(c.company);
        auto b = setup_testing::vka_record_builder();
        b.fill("rights", 1);
        b.set_text("sensor_events.desc", CString(u"Front door"), 0).set_u8("sensor_events.operation", 1, 0);
        b.set_u8("motion_events.sensitivity", 5, 0).set_le16("storage_events.smart_period", 6);
        // The first event reads [S01]  &  [S02]  &  [M03]  &  [V02]: 0x3 is bits 0 and 1, 0x4 is
        // bit 2 and 0x2 is bit 1.
        b.set_le32("user_events.sensor_mask", 0x3, 0).set_le32("user_events.motion_mask", 0x4, 0);
        b.set_le32("user_events.vloss_mask", 0x2, 0).set_text("user_events.desc", CString(u"Entry"), 0);
        // Channels 2 to 16 get plain text and a valid operation in place of the position-coded
        // values, so that their rows show readable cells.
        for (std::size_t ch = 1; ch < 16; ++ch)
            b.set_text("sensor_events.desc", CString(u"Sensor"), ch).set_u8("sensor_events.operation", 0, ch);
        std::vector<std::uint8_t> record = b.bytes();
        show(record, c.model, [&](HWND h, frame& f) {
            const std::string s = c.suffix;
            for (int n = 1; n <= 5; ++n)
                driver::grab(event_page(h, f, n), names[n - 1] + s);
            // The loop ended on page 5, so the custom page is already showing and needs no further
            // click on the sub-menu.
            const HWND p = page_hwnd(f, frame::event_custom);
            click_cell(driver::control(p, custom_page::IDC_GRID), 1, 1);
            d.on_dialog(IDD_VKA_EVENT_USER_EDIT, [&](HWND dlg) {
                driver::grab(dlg, "zuRSetupVKAEventUserEditDlg" + s);
                driver::click(driver::control(dlg, event_editor::IDC_CANCEL));
            });
            driver::click(driver::control(p, custom_page::IDC_EDIT));
            driver::click(driver::control(h, IDCANCEL));
        });
    }
    // The last case ran under company 32; this puts company 0 back.
    open(0);
}
