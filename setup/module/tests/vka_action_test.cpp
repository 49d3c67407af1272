// The VKA event action host and its pages as a person meets them: tabs, the chained action lists with
// Add and Delete, the linked events, the drop-down locks, the user lists of the notification pages
// and the memo editor, on position-coded records compared byte for byte after each scripted edit.
#include "vka_frame_fixture.h"

#include "family_fixture.h"
#include "test_support/grid_keys.h"
#include "vka/zuRSetupVKAEventActionDlg.h"
#include "vka/zuRSetupVKAUserCreationDlg.h"

namespace {

using host = zuRSetupVKAEventActionDlg;
using relay_page = zuRSetupVKAEventActionRelayDlg;
using buzzer_page = zuRSetupVKAEventActionBuzzerDlg;
using popup_page = zuRSetupVKAEventActionVideoPopupDlg;
using email_page = zuRSetupVKAEventActionEmailDlg;
using memo_dlg = zuRSetupVKAEventActionEmailMemomDlg;

// The event_action slot has to hold the host page. With any other type the dynamic_cast gives
// null, and the dereference here would fail before a test could report it.
host& host_of(frame& f) {
    return *dynamic_cast<host*>(f.page(frame::event_action));
}

// The Alarm/Event section, its action button, then the tab; answers the tab's page.
HWND open_actions(HWND h, frame& f, int tab) {
    // The order matters: the section button brings up Alarm/Event, and the sixth sub-menu button
    // on its sensor page then leads to the host, whose tab is clicked last. Clicking the section
    // also reloads some action pages, so a test that must avoid a reload can't use this helper.
    driver::click(driver::control(h, frame::IDC_EVENT));
    driver::click(driver::control(f.page(frame::event_sensor)->m_hWnd, vka_event_page::SUB_MENU[5]));
    host& a = host_of(f);
    family_testing::click_tab(a.m_hWnd, host::IDC_TABS, tab);
    // The array is in tab order: 0 relay, 1 e-mail, 2 remote, 3 buzzer, 4 video pop-up. The bare
    // tab numbers passed throughout the tests index it, so tab must lie between 0 and 4.
    vka_action_page* pages[] = {&a.relay(), &a.email(), &a.remote(), &a.buzzer(), &a.popup()};
    return pages[tab]->m_hWnd;
}

// Takes the window of a page, as open_actions answers it, not that of the host; the action pages
// share one grid ID.
HWND action_grid(HWND page) {
    return driver::control(page, vka_action_page::IDC_GRID);
}

// A person selects all of a multi-line box's text and types over it.
void type_over(HWND edit, const std::u16string& text) {
    // The box needs the focus before the keys arrive, and Ctrl+A has to come before the typing, or
    // the new text would be added to the old instead of replacing it.
    driver::focus(edit);
    QTest::keyClick(ui::view_of(edit), Qt::Key_A, Qt::ControlModifier);
    driver::type(edit, text);
}

// A person opens a cell's list, then picks an item.
void drop_and_choose(HWND grid, int col, int row, int item) {
    // Columns and rows are counted from 1 here, as in the other cell helpers, while Qt counts from
    // 0; hence the two subtractions below.
    QTableWidget* t = table_of(grid);
    ASSERT_NE(t, nullptr);
    auto* combo = qobject_cast<QComboBox*>(t->cellWidget(row - 1, col - 1));
    // A failed ASSERT leaves this helper but not the calling script, which carries on with its
    // next step. The message names the cell so that the later failures can be traced back to it.
    ASSERT_NE(combo, nullptr) << "cell " << col << ", " << row;
    // The list is really opened and messages are pumped, so whatever the page does on opening has
    // happened before the pick. It is closed again because choose_cell makes the choice itself.
    // The locked columns are tested through this path.
    combo->showPopup();
    test_support::pump_messages();
    combo->hidePopup();
    choose_cell(grid, col, row, item);
}

// Answers -1 when the table or the cell's list is missing, so that a missing list can't be
// mistaken for an empty one, which gives 0.
int list_count(HWND grid, int col, int row) {
    QTableWidget* t = table_of(grid);
    auto* combo = t ? qobject_cast<QComboBox*>(t->cellWidget(row - 1, col - 1)) : nullptr;
    return combo ? combo->count() : -1;
}

// Writes the low byte first: 0x0103 becomes 03 01. It touches two bytes from offset on, and the
// caller has to keep both inside the record.
void set_le16(std::vector<std::uint8_t>& r, std::size_t offset, std::uint16_t v) {
    r[offset] = static_cast<std::uint8_t>(v);
    r[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The four-byte form, low byte first: a dwell time of 10 becomes 0A 00 00 00. Writing all four
// bytes also clears what an older, larger value left in the upper ones.
void set_le32(std::vector<std::uint8_t>& r, std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        r[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Users CARL (slot 5), ANNA (slot 2) and BEN (slot 9), in that chain order.
void users_out_of_order(setup_testing::record_builder& b) {
    // The chain order differs from both slot order and alphabetical order, so a list built from
    // the wrong one shows up. Item 0 is CARL (slot 5), item 1 is ANNA (slot 2) and item 2 is BEN
    // (slot 9), which means that no item number equals the slot it stands for.
    set_chain(b, "user_head", "users.next", {5, 2, 9});
    b.set_text("users.name", CString(u"CARL"), 5).set_text("users.name", CString(u"ANNA"), 2);
    // BEN alone gets an address, which the memo editor test reads back.
    b.set_text("users.name", CString(u"BEN"), 9).set_text("users.email", CString(u"ben@site"), 9);
}

} // namespace

// Version 9 brings the video pop-up tab, version 8 stops at four. Both runs check that exactly one
// page shows for each tab, that the log page stays hidden, and that the chosen tab is remembered.
TEST_F(VkaSystem, HostTabsFollowTheSetupVersion) {
    for (int version : {9, 8}) {
        SCOPED_TRACE(version);
        auto b = setup_testing::vka_record_builder();
        b.fill("rights", 1);
        std::vector<std::uint8_t> record = b.bytes();
        show(
            record, 10,
            [&](HWND h, frame& f) {
                driver::click(driver::control(h, frame::IDC_EVENT));
                // Here the host is reached by the frame's message with page number 6 rather than
                // by the sensor page's button, so no tab has been clicked yet and the relay page
                // must show by default.
                SendMessage(f.m_hWnd, WM_SETUP_SHOW_EVENT_PAGE, 6, 0);
                EXPECT_EQ(visible_pages(f), std::vector<frame::page_slot>{frame::event_action});
                host& a = host_of(f);
                EXPECT_EQ(family_testing::tab_count(a.m_hWnd, host::IDC_TABS), version >= 9 ? 5 : 4);
                EXPECT_TRUE(IsWindowVisible(a.relay().m_hWnd)) << "the relay page first";
                EXPECT_FALSE(IsWindowVisible(a.log().m_hWnd));
                // All five pages are listed even for version 8. The tab loop then ends at the
                // fourth tab, but the inner loop still checks that the pop-up page stays hidden.
                vka_action_page* pages[] = {&a.relay(), &a.email(), &a.remote(), &a.buzzer(), &a.popup()};
                for (int tab = 0; tab < family_testing::tab_count(a.m_hWnd, host::IDC_TABS); ++tab) {
                    family_testing::click_tab(a.m_hWnd, host::IDC_TABS, tab);
                    for (int p = 0; p < 5; ++p)
                        EXPECT_EQ(IsWindowVisible(pages[p]->m_hWnd) != 0, p == tab) << "tab " << tab << " page " << p;
                    EXPECT_FALSE(IsWindowVisible(a.log().m_hWnd));
                }
                // The tab survives hiding and showing the host.
                family_testing::click_tab(a.m_hWnd, host::IDC_TABS, host::tab_buzzer);
                // Page number 1 takes the host off the screen; the sub-menu button then brings it
                // back without a tab click, so the buzzer page can be visible only if the host
                // kept its tab.
                SendMessage(f.m_hWnd, WM_SETUP_SHOW_EVENT_PAGE, 1, 0);
                driver::click(driver::control(f.page(frame::event_sensor)->m_hWnd, vka_event_page::SUB_MENU[5]));
                EXPECT_TRUE(IsWindowVisible(a.buzzer().m_hWnd));
                driver::click(driver::control(h, IDCANCEL));
            },
            firmware(), version);
    }
}

// Each case gives a name, a function that prepares the record, the scripted edits, and the changes
// expected on the record. A byte that changes without being listed in the last function fails the
// case.
TEST_F(VkaEdits, BuzzerChains) {
    const std::vector<edit_case> cases{
        {"add_on_an_empty_list_makes_slot_0_and_head_0",
         [](setup_testing::record_builder& b) { set_chain(b, "buzzer_head", "buzzer_actions.next", {}, 0); },
         [](VkaSystem*, HWND h, frame& f) {
             // Tab 3 is the buzzer page.
             const HWND g = action_grid(open_actions(h, f, 3));
             EXPECT_EQ(rows(g), 0);
             driver::click(driver::control(host_of(f).buzzer().m_hWnd, vka_action_page::IDC_ADD));
             EXPECT_EQ(rows(g), 1);
             // On 16 channels the linked event list has 3 * 16 + 38 = 86 items.
             EXPECT_EQ(list_count(g, 1, 1), 86);
         },
         [](std::vector<std::uint8_t>& r, int) {
             // An empty list takes slot 0 although the links outside the chain hold 0 here rather
             // than END. The case below shows that the same zeros stop Add once the list has an
             // entry.
             r[at("buzzer_head")] = 0;
             // The new entry is expected to be all zeros except for its link, so the clear has to
             // come before END is written.
             zero_slot(r, "buzzer_actions", 0);
             r[at("buzzer_actions.next", 0)] = END;
         }},
        {"delete_the_first_of_three_then_add_reuses_it_last",
         [](setup_testing::record_builder& b) {
             set_chain(b, "buzzer_head", "buzzer_actions.next", {0, 1, 2});
             // The value comes before the slot: slot 2 gets dwell type 1. That unlocks its dwell
             // time, which the script changes at the end; with type 0 the pick would be refused.
             b.set_u8("buzzer_actions.dwell_type", 1, 2);
         },
         [](VkaSystem*, HWND h, frame& f) {
             const HWND p = open_actions(h, f, 3);
             const HWND g = action_grid(p);
             ASSERT_EQ(rows(g), 3);
             // No selection: nothing.
             driver::click(driver::control(p, vka_action_page::IDC_DELETE));
             EXPECT_EQ(rows(g), 3);
             // Row 1 is slot 0. Deleting it frees that slot and moves the head to slot 1.
             click_cell(g, 2, 1);
             driver::click(driver::control(p, vka_action_page::IDC_DELETE));
             EXPECT_EQ(rows(g), 2);
             driver::click(driver::control(p, vka_action_page::IDC_ADD));
             EXPECT_EQ(rows(g), 3);
             // The row of slot 2 still edits slot 2.
             drop_and_choose(g, buzzer_page::COL_DWELL_TIME, 2, 6);
         },
         [](std::vector<std::uint8_t>& r, int) {
             // The chain goes from 0, 1, 2 to 1, 2 and then 1, 2, 0: Add takes the freed slot 0
             // but links it at the end. Row 2 is therefore still slot 2, and the dwell time 6 must
             // land there and not in the slot with the row's number.
             r[at("buzzer_head")] = 1;
             r[at("buzzer_actions.next", 2)] = 0;
             zero_slot(r, "buzzer_actions", 0);
             r[at("buzzer_actions.next", 0)] = END;
             set_le32(r, at("buzzer_actions.dwell_time", 2), 6);
         }},
        {"slots_outside_the_chain_holding_0_give_add_nothing",
         [](setup_testing::record_builder& b) { set_chain(b, "buzzer_head", "buzzer_actions.next", {4}, 0); },
         [](VkaSystem*, HWND h, frame& f) {
             // Slot 4 is the one entry, and the links of the other slots hold 0. Add looks for a
             // slot whose link is END, finds none outside the chain and leaves both the grid and
             // the record as they were.
             const HWND p = open_actions(h, f, 3);
             driver::click(driver::control(p, vka_action_page::IDC_ADD));
             EXPECT_EQ(rows(action_grid(p)), 1);
         },
         [](std::vector<std::uint8_t>&, int) {}},
        {"add_defaults_and_the_dwell_lock",
         [](setup_testing::record_builder& b) {
             set_chain(b, "buzzer_head", "buzzer_actions.next", {3});
             // Slot 3 has dwell type 0, which locks its time at item 2, shown as 15. The attempt
             // to pick item 7 must leave no change in the expected record.
             b.set_u8("buzzer_actions.dwell_type", 0, 3).set_le32("buzzer_actions.dwell_time", 2, 3);
         },
         [](VkaSystem*, HWND h, frame& f) {
             const HWND p = open_actions(h, f, 3);
             const HWND g = action_grid(p);
             drop_and_choose(g, buzzer_page::COL_DWELL_TIME, 1, 7);
             EXPECT_EQ(cell_item_text(g, buzzer_page::COL_DWELL_TIME, 1), theSetupApp().FormatText(10201, 15).str())
                 << "dwell type item 0 holds the time";
             driver::click(driver::control(p, vka_action_page::IDC_ADD));
             EXPECT_EQ(cell_item_text(g, buzzer_page::COL_EVENT, 2),
                       vka::LinkedEventTexts(vka::event_list::buzzer, 16, 0)[0])
                 << "a new entry starts at the first sensor";
             EXPECT_EQ(table_of(g)->rowCount(), 2);
             // The type has to be changed first. A new entry starts with dwell type 0, and under
             // that type the pick of time 10 on the next step would be undone.
             choose_cell(g, buzzer_page::COL_DWELL_TYPE, 2, 1);
             drop_and_choose(g, buzzer_page::COL_DWELL_TIME, 2, 10);
             choose_cell(g, buzzer_page::COL_EVENT, 2, 85); // the second storage event
         },
         [](std::vector<std::uint8_t>& r, int) {
             // Slot 0 is the lowest free slot, so the old last entry, slot 3, now links to it.
             // Item 85, the last of the 86, is stored as the pair kind 3, index 1.
             r[at("buzzer_actions.next", 3)] = 0;
             zero_slot(r, "buzzer_actions", 0);
             r[at("buzzer_actions.next", 0)] = END;
             r[at("buzzer_actions.dwell_type", 0)] = 1;
             set_le32(r, at("buzzer_actions.dwell_time", 0), 10);
             set_le16(r, at("buzzer_actions.event_kind", 0), 3);
             set_le16(r, at("buzzer_actions.event_index", 0), 1);
         }},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Model 10 has 16 channels; model 11, used further down, has 8.
        run(c, 10);
    }
}

// An 8-channel buzzer chain of 20 shows 16 rows; entries 17 to 20 stay; Add stops at 16 rows.
TEST_F(VkaEdits, EightChannelBuzzerShowsSixteen) {
    const edit_case c{
        "twenty",
        [](setup_testing::record_builder& b) {
            std::vector<int> chain;
            // The chain runs 19, 18, down to 0, so entry k is slot 20 - k. Row 16 is slot 4, and
            // the hidden entries 17 to 20 are slots 3 to 0. A page that took the row number for
            // the slot would write to the wrong entry.
            for (int s = 19; s >= 0; --s)
                chain.push_back(s);
            set_chain(b, "buzzer_head", "buzzer_actions.next", chain);
        },
        [](VkaSystem*, HWND h, frame& f) {
            const HWND p = open_actions(h, f, 3);
            const HWND g = action_grid(p);
            EXPECT_EQ(rows(g), 16);
            // For 8 channels the same list has 3 * 8 + 38 = 62 items.
            EXPECT_EQ(list_count(g, 1, 16), 62);
            // Twelve of the table's 32 slots are still free here, so it is the limit of 16 rows
            // that stops Add, not a lack of slots.
            driver::click(driver::control(p, vka_action_page::IDC_ADD));
            EXPECT_EQ(rows(g), 16);
            choose_cell(g, buzzer_page::COL_DWELL_TYPE, 16, 1); // entry 16 is slot 4
        },
        [](std::vector<std::uint8_t>& r, int) { r[at("buzzer_actions.dwell_type", 4)] = 1; }};
    run(c, 11);
}

// Delete leaves 19 entries of which the page shows 15: an Add would link a new slot at the chain's end
// while its new row 16 stood for the hidden entry 16 (slot 16), which the save would then overwrite.
// Add waits until the rows show the whole chain.
TEST_F(VkaEdits, EightChannelBuzzerAddsNothingWhileEntriesAreHidden) {
    const edit_case c{
        "delete_then_add",
        [](setup_testing::record_builder& b) {
            std::vector<int> chain;
            for (int s = 0; s < 20; ++s)
                chain.push_back(s);
            set_chain(b, "buzzer_head", "buzzer_actions.next", chain);
            // Slot 16 lies beyond the visible rows. Its fields get values unlike those of a new
            // entry, so that writing a row's defaults over it would show in the comparison.
            b.set_u8("buzzer_actions.active", 2, 16).set_u8("buzzer_actions.dwell_type", 3, 16);
            b.set_le32("buzzer_actions.dwell_time", 1, 16).set_le16("buzzer_actions.event_kind", 1, 16);
            b.set_le16("buzzer_actions.event_index", 7, 16);
        },
        [](VkaSystem*, HWND h, frame& f) {
            const HWND p = open_actions(h, f, 3);
            const HWND g = action_grid(p);
            ASSERT_EQ(rows(g), 16);
            // Row 3 is slot 2, since this chain runs in slot order.
            click_cell(g, 2, 3);
            driver::click(driver::control(p, vka_action_page::IDC_DELETE));
            EXPECT_EQ(rows(g), 15);
            driver::click(driver::control(p, vka_action_page::IDC_ADD));
            EXPECT_EQ(rows(g), 15);
        },
        [](std::vector<std::uint8_t>& r, int) {
            // Slot 1 now skips to slot 3, and the freed slot 2 has just its link set to END.
            // Nothing else may differ: slot 16 keeps its values, and slot 19 still ends the chain
            // because Add linked nothing.
            r[at("buzzer_actions.next", 1)] = 3;
            r[at("buzzer_actions.next", 2)] = END;
        }};
    run(c, 11);
}

// The dwell time of a row whose dwell type is item 0 stays as it is, however a person tries to change
// it: a key or the wheel on the closed list brings back that row's own time, never the one another
// row's list showed when it last opened.
TEST_F(VkaEdits, TheDwellLockKeepsEachRowsOwnTime) {
    // One way of changing a list's value without opening it, as a function that acts on the closed
    // list.
    struct change {
        const char* name;
        std::function<void(QComboBox&)> act;
    };
    // The key and the wheel both move a closed list by a step. A turn of -120 is one notch towards
    // the user, which moves to the next item.
    const change changes[] = {
        {"key", [](QComboBox& c) { QTest::keyClick(&c, Qt::Key_Down); }},
        {"wheel", [](QComboBox& c) { test_support::turn_wheel(c, -120); }},
    };
    struct page_case {
        const char* name;
        int tab, column;
        std::function<void(setup_testing::record_builder&)> prepare;
    };
    // Both pages get two rows of dwell type 0 with different times, items 2 and 5. If the rows
    // held the same time, a mix-up between them would go unnoticed.
    const page_case pages[] = {
        {"relay", 0, relay_page::COL_DWELL_TIME,
         [](setup_testing::record_builder& b) {
             // A relay's dwell time is set as one byte, whereas the buzzer's below takes four.
             // Relays have no chain: slot 0 is row 1.
             b.set_u8("relays.dwell_type", 0, 0).set_u8("relays.dwell_time", 2, 0);
             b.set_u8("relays.dwell_type", 0, 1).set_u8("relays.dwell_time", 5, 1);
         }},
        {"buzzer", 3, buzzer_page::COL_DWELL_TIME,
         [](setup_testing::record_builder& b) {
             // The slots are deliberately not neighbours, so rows 1 and 2 stand for slots 4 and 9.
             set_chain(b, "buzzer_head", "buzzer_actions.next", {4, 9});
             b.set_u8("buzzer_actions.dwell_type", 0, 4).set_le32("buzzer_actions.dwell_time", 2, 4);
             b.set_u8("buzzer_actions.dwell_type", 0, 9).set_le32("buzzer_actions.dwell_time", 5, 9);
         }},
    };
    for (const page_case& pc : pages)
        for (const change& ch : changes) {
            SCOPED_TRACE(testing::Message() << pc.name << " by " << ch.name);
            const edit_case c{ch.name, pc.prepare,
                              [&](VkaSystem*, HWND h, frame& f) {
                                  const HWND g = action_grid(open_actions(h, f, pc.tab));
                                  QTableWidget* t = table_of(g);
                                  ASSERT_NE(t, nullptr);
                                  // The column constants count from 1, the cell widgets from 0.
                                  auto* first = qobject_cast<QComboBox*>(t->cellWidget(0, pc.column - 1));
                                  auto* second = qobject_cast<QComboBox*>(t->cellWidget(1, pc.column - 1));
                                  ASSERT_TRUE(first && second);
                                  // Row 1's list opens and closes with its time, 15 s, unchanged.
                                  first->showPopup();
                                  test_support::pump_messages();
                                  first->hidePopup();
                                  // The change goes to row 2, whose list was never opened, right
                                  // after row 1's list was. A lock that remembered one time for
                                  // the whole page would put item 2 back here; the right answer is
                                  // row 2's own item 5.
                                  ch.act(*second);
                                  test_support::pump_messages();
                                  EXPECT_EQ(cell_item_text(g, pc.column, 2), vka::DwellTimeTexts()[5]);
                              },
                              [](std::vector<std::uint8_t>&, int) {}};
            // The script captures the loop variables by reference, so it has to run inside the
            // loop body while they are alive.
            run(c, 10);
        }
}

// The camera section's rights byte clear: the frame opens on the sensor page, and no section change
// reloads the action pages. The remote list shows its entry all the same, and Add links a new slot
// after it without touching it.
TEST_F(VkaEdits, TheRemoteListShowsItsEntriesFromTheStart) {
    const edit_case c{
        "add_after_the_first_entry",
        [](setup_testing::record_builder& b) {
            // Without this right the frame can't open on the camera section, so the test starts on
            // Alarm/Event with no section click before it.
            b.set_u8("rights.camera", 0);
            set_chain(b, "user_head", "users.next", {0, 2});
            b.set_text("users.name", CString(u"ADMIN"), 0).set_text("users.name", CString(u"BEN"), 2);
            set_chain(b, "remote_head", "remote_actions.next", {0});
            // The entry starts with its link, END, and the 2 is the user slot, which the grid
            // shows as BEN. The bytes after the link are all nonzero, so a field that Add reset to
            // its default would be noticed.
            const std::vector<std::uint8_t> entry{END, 1, 2, 1, 1, 1, 1, 5};
            b.set_bytes("remote_actions", entry, 0);
        },
        [](VkaSystem*, HWND, frame& f) {
            EXPECT_EQ(visible_pages(f), std::vector<frame::page_slot>{frame::event_sensor});
            // The section button is left out on purpose, which is why open_actions isn't used: its
            // click would reload the remote page and hide a list that had not been filled at the
            // start.
            driver::click(driver::control(f.page(frame::event_sensor)->m_hWnd, vka_event_page::SUB_MENU[5]));
            host& a = host_of(f);
            family_testing::click_tab(a.m_hWnd, host::IDC_TABS, 2);
            const HWND p = a.remote().m_hWnd;
            const HWND g = action_grid(p);
            EXPECT_EQ(rows(g), 1);
            EXPECT_EQ(cell_item_text(g, 2, 1), u"BEN");
            driver::click(driver::control(p, vka_action_page::IDC_ADD));
            EXPECT_EQ(rows(g), 2);
        },
        [](std::vector<std::uint8_t>& r, int) {
            // Slot 0 changes in its link alone. The new slot 1 can be all zeros apart from its own
            // link because the first user in the chain, ADMIN, is in slot 0.
            r[at("remote_actions.next", 0)] = 1;
            zero_slot(r, "remote_actions", 1);
            r[at("remote_actions.next", 1)] = END;
        },
        '1'};
    run(c, 10);
}

TEST_F(VkaEdits, RelayTable) {
    const std::vector<edit_case> cases{
        {"column_3_xor_linked_events_and_the_dwell_lock",
         [](setup_testing::record_builder& b) {
             // Relay rows follow the slots directly, so slot 0 is row 1. Slot 1 has dwell type 0
             // and is locked at time 3, slot 2 has type 1 and is free, and slot 3 holds a mode of
             // 7, which must survive because nobody edits that row.
             b.set_u8("relays.mode", 0, 0).set_u8("relays.dwell_type", 0, 1).set_u8("relays.dwell_time", 3, 1);
             b.set_u8("relays.dwell_type", 1, 2).set_u8("relays.mode", 7, 3);
             b.set_le16("relays.event_kind", 0, 4).set_le16("relays.event_index", 16, 4);
         },
         [](VkaSystem* t, HWND h, frame& f) {
             const HWND g = action_grid(open_actions(h, f, 0));
             const int n = (f.model() == 11 ? 8 : 16);
             EXPECT_EQ(rows(g), n);
             EXPECT_EQ(cell_item_text(g, relay_page::COL_MODE, 1), t->text(10042)) << "stored 0";
             EXPECT_EQ(cell_item_text(g, relay_page::COL_EVENT, 5), t->text(20120)) << "stored (0, 16)";
             // The mode list is the reverse of the stored value: item = stored xor 1. A stored 0
             // shows as the other item, and picking item 0 stores 1.
             choose_cell(g, relay_page::COL_MODE, 1, 0);
             // The same pick of item 9 is made on two rows. Row 2 is locked and goes back to its
             // item 3, shown as 20; row 3 is not, and stores 9.
             drop_and_choose(g, relay_page::COL_DWELL_TIME, 2, 9);
             EXPECT_EQ(cell_item_text(g, relay_page::COL_DWELL_TIME, 2), theSetupApp().FormatText(10201, 20).str());
             drop_and_choose(g, relay_page::COL_DWELL_TIME, 3, 9);
             // Here n + 1 items come ahead of the first video loss: that is item 17 on 16 channels
             // and item 9 on 8. It is stored as kind 1, index 0 for both models.
             choose_cell(g, relay_page::COL_EVENT, n, n + 1); // the first video loss
             EXPECT_EQ(list_count(g, relay_page::COL_EVENT, n), 3 * n + 38);
         },
         [](std::vector<std::uint8_t>& r, int model) {
             const std::size_t n = model == 11 ? 8 : 16;
             // The locked row 2 has no line here: its slot 1 must come back with the time 3 it
             // started with.
             r[at("relays.mode", 0)] = 1;
             r[at("relays.dwell_time", 2)] = 9;
             set_le16(r, at("relays.event_kind", n - 1), 1);
             set_le16(r, at("relays.event_index", n - 1), 0);
         }},
        {"a_storage_pair_on_firmware_type_2_stays_unset_and_kept",
         [](setup_testing::record_builder& b) {
             // The pair kind 3, index 1 is a storage event, which the list for firmware type 2
             // doesn't offer. The cell therefore shows no text, and the pair must stay in the
             // record.
             b.set_le16("relays.event_kind", 3, 0).set_le16("relays.event_index", 1, 0).set_u8("relays.active", 0, 0);
         },
         [](VkaSystem*, HWND h, frame& f) {
             const HWND g = action_grid(open_actions(h, f, 0));
             const int n = (f.model() == 11 ? 8 : 16);
             EXPECT_EQ(cell_item_text(g, relay_page::COL_EVENT, 1), u"");
             EXPECT_EQ(list_count(g, relay_page::COL_EVENT, 1), 3 * n + 19);
             // This edits another column of the row with the unset event. Saving the row may write
             // its active flag but must not replace the event it couldn't show.
             tick_cell(g, relay_page::COL_ACTIVE, 1, true);
             // The list has 3n + 19 items on this firmware type, so this is the last one: item 66
             // on 16 channels, 42 on 8. It is stored as kind 5, index 15.
             choose_cell(g, relay_page::COL_EVENT, 2, 3 * n + 18); // user event 16
         },
         [](std::vector<std::uint8_t>& r, int) {
             r[at("relays.active", 0)] = 1;
             set_le16(r, at("relays.event_kind", 1), 5);
             set_le16(r, at("relays.event_index", 1), 15);
         },
         '2'},
    };
    for (int model : {10, 11})
        for (const edit_case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", model " << model);
            run(c, model);
        }
}

TEST_F(VkaEdits, VideoPopupSpotsAndMain) {
    const std::vector<edit_case> cases{
        {"spot_and_main_mapping_and_none_keeps_the_camera",
         [](setup_testing::record_builder& b) {
             set_chain(b, "popup_head", "popup_actions.next", {6});
             // A spot is two bytes, an enabled flag and then a camera counted from 0; the last
             // argument, 1, selects the second byte. Spot 2 is off but remembers camera 7, so the
             // page has to go by the flag when it shows none.
             b.set_u8("popup_actions.spot2", 0, 6).set_u8("popup_actions.spot2", 7, 6, 1);
             b.set_u8("popup_actions.main", 1, 6).set_u8("popup_actions.main", 5, 6, 1);
             b.set_u8("popup_actions.spot1", 0, 6);
         },
         [](VkaSystem* t, HWND h, frame& f) {
             const HWND g = action_grid(open_actions(h, f, 4));
             const int n = (f.model() == 11 ? 8 : 16);
             EXPECT_EQ(cell_item_text(g, 4, 1), t->text(10085)) << "spot 2 disabled shows none";
             // The stored camera 5 shows as camera 6, since the texts count from 1.
             EXPECT_EQ(cell_item_text(g, popup_page::COL_MAIN, 1), theSetupApp().FormatText(20565, 6).str());
             choose_cell(g, popup_page::COL_SPOT1, 1, 2);
             // The n cameras take items 0 to n - 1, so item n is none.
             choose_cell(g, popup_page::COL_MAIN, 1, n);
         },
         [](std::vector<std::uint8_t>& r, int) {
             // Item 2 sets both bytes: the flag becomes 1 and the camera 2. Choosing none for the
             // main monitor clears its flag and leaves the camera byte at 5.
             r[at("popup_actions.spot1", 6)] = 1;
             r[at("popup_actions.spot1", 6) + 1] = 2;
             r[at("popup_actions.main", 6)] = 0; // the camera byte stays
         }},
        {"add_defaults_and_the_eight_channel_spot_lock",
         [](setup_testing::record_builder& b) { set_chain(b, "popup_head", "popup_actions.next", {1}); },
         [](VkaSystem* t, HWND h, frame& f) {
             const HWND p = open_actions(h, f, 4);
             const HWND g = action_grid(p);
             const bool eight = (f.model() == 11 ? 8 : 16) == 8;
             // On 8 channels spots 3 and 4 can't be used. Spot 3 shows none, and a pick from its
             // list must bring none back.
             if (eight) {
                 EXPECT_EQ(cell_item_text(g, popup_page::COL_SPOT3, 1), t->text(10085));
                 drop_and_choose(g, popup_page::COL_SPOT3, 1, 2);
                 EXPECT_EQ(cell_item_text(g, popup_page::COL_SPOT3, 1), t->text(10085)) << "locked";
             }
             driver::click(driver::control(p, vka_action_page::IDC_ADD));
             EXPECT_EQ(rows(g), 2);
         },
         [](std::vector<std::uint8_t>& r, int model) {
             r[at("popup_actions.next", 1)] = 0;
             zero_slot(r, "popup_actions", 0);
             r[at("popup_actions.next", 0)] = END;
             // Just the flags need setting: the cleared slot already has camera byte 0, which
             // stands for camera 1.
             for (const char* spot : {"popup_actions.spot1", "popup_actions.spot2", "popup_actions.main"})
                 r[at(spot, 0)] = 1; // camera 1
             // With 16 channels spots 3 and 4 start switched on as well. On model 11 both of their
             // bytes stay 0, in keeping with the lock.
             if (model == 10) {
                 // Position 8 is camera 9 on 16 channels.
                 for (const char* spot : {"popup_actions.spot3", "popup_actions.spot4"}) {
                     r[at(spot, 0)] = 1;
                     r[at(spot, 0) + 1] = 8;
                 }
             }
         }},
    };
    for (int model : {10, 11})
        for (const edit_case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", model " << model);
            run(c, model);
        }
}

TEST_F(VkaEdits, NotificationUsersAndUserEvents) {
    const std::vector<edit_case> cases{
        {"user_lists_from_an_out_of_order_chain_type_0",
         [](setup_testing::record_builder& b) {
             users_out_of_order(b);
             set_chain(b, "mail_head", "mail_actions.next", {3});
             // The mail entry in slot 3 belongs to ANNA, slot 2, who is in the user chain. The
             // remote entry in slot 8 names user 7, who isn't.
             b.set_u8("mail_actions.user", 2, 3);
             set_chain(b, "remote_head", "remote_actions.next", {8});
             b.set_u8("remote_actions.user", 7, 8).set_u8("remote_actions.sensor", 0, 8);
         },
         [](VkaSystem*, HWND h, frame& f) {
             const HWND mail = action_grid(open_actions(h, f, 1));
             EXPECT_EQ(cell_item_text(mail, 2, 1), u"ANNA");
             EXPECT_EQ(list_count(mail, 2, 1), 3);
             // There are 32 user events and two further items. Item 32, the first after the
             // events, stands for all of them.
             EXPECT_EQ(list_count(mail, 7, 1), 34);
             // Item 2 is BEN, the third in the chain, and what gets stored is his slot 9, not the
             // item number.
             choose_cell(mail, 2, 1, 2);
             choose_cell(mail, 7, 1, 32);
             const HWND remote = action_grid(open_actions(h, f, 2));
             EXPECT_EQ(cell_item_text(remote, 2, 1), u"") << "a user the chain lacks";
             // Ticking the sensor saves a row whose user couldn't be shown. The expected record
             // has no change of user, so the stored 7 must outlive the empty cell.
             tick_cell(remote, 3, 1, true);
         },
         [](std::vector<std::uint8_t>& r, int) {
             r[at("mail_actions.user", 3)] = 9;
             r[at("mail_actions.user_event", 3)] = 32;
             r[at("remote_actions.sensor", 8)] = 1;
         }},
        {"user_event_all_is_16_on_type_2",
         [](setup_testing::record_builder& b) {
             users_out_of_order(b);
             set_chain(b, "remote_head", "remote_actions.next", {0});
         },
         [](VkaSystem*, HWND h, frame& f) {
             const HWND remote = action_grid(open_actions(h, f, 2));
             // Firmware type 2 has 16 user events, hence 16 + 2 = 18 items, and the item for all
             // moves from 32 to 16. A fixed 32 would be wrong here.
             EXPECT_EQ(list_count(remote, 7, 1), 18);
             choose_cell(remote, 7, 1, 16);
         },
         [](std::vector<std::uint8_t>& r, int) { r[at("remote_actions.user_event", 0)] = 16; },
         '2'},
        {"add_on_an_empty_list_stores_the_first_user",
         [](setup_testing::record_builder& b) {
             users_out_of_order(b);
             set_chain(b, "mail_head", "mail_actions.next", {});
         },
         [](VkaSystem*, HWND h, frame& f) {
             const HWND p = open_actions(h, f, 1);
             driver::click(driver::control(p, vka_action_page::IDC_ADD));
             // The default user is the first in the chain, CARL, and not the one in the lowest
             // slot or the first by name.
             EXPECT_EQ(cell_item_text(action_grid(p), 2, 1), u"CARL");
         },
         [](std::vector<std::uint8_t>& r, int) {
             r[at("mail_head")] = 0;
             zero_slot(r, "mail_actions", 0);
             r[at("mail_actions.next", 0)] = END;
             // The new entry is all zeros but for its link and this user: CARL's slot, 5, has to
             // be written because 0 would name a user who isn't in the chain.
             r[at("mail_actions.user", 0)] = 5;
         }},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c, 10);
    }
}

// Company 28 gets a list for the mail interval and a ninth column that shows it. Without that
// company both are missing, and the stored interval must pass through untouched.
TEST_F(VkaSystem, EmailIntervalUnderCompany28) {
    for (int company : {28, 0}) {
        SCOPED_TRACE(company);
        open(company);
        auto b = setup_testing::vka_record_builder();
        b.fill("rights", 1);
        users_out_of_order(b);
        set_chain(b, "mail_head", "mail_actions.next", {0, 1});
        // For company 0 the interval is 200, a value the list has no item for. It tests that a
        // page which can't show the value doesn't correct it on saving either.
        b.set_u8("mail_interval", company == 28 ? 3 : 200).set_u8("mail_actions.sensor", 0, 1);
        std::vector<std::uint8_t> record = b.bytes();
        std::vector<std::uint8_t> expected = record;
        if (company == 28)
            expected[at("mail_interval")] = 6;
        else
            expected[at("mail_actions.sensor", 1)] = 1;
        show(record, 10, [&](HWND h, frame& f) {
            const HWND p = open_actions(h, f, 1);
            const HWND g = action_grid(p);
            const HWND combo = driver::control(p, email_page::IDC_INTERVAL);
            EXPECT_EQ(table_of(g)->columnCount(), company == 28 ? 9 : 8);
            EXPECT_EQ(IsWindowVisible(combo) != 0, company == 28);
            if (company == 28) {
                // The interval is one value for the whole list, so all rows show it: row 2 is read
                // before the change and row 1 after it. Item 3 reads as 30 and item 6 as 12, each
                // with its own text.
                EXPECT_EQ(cell(g, email_page::COL_INTERVAL, 2), theSetupApp().FormatText(10199, 30).str());
                driver::pick(combo, 6);
                EXPECT_EQ(cell(g, email_page::COL_INTERVAL, 1), theSetupApp().FormatText(10200, 12).str());
                driver::grab(host_of(f).m_hWnd, "zuRSetupVKAEventActionDlg_email_company28");
            } else {
                EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), -1);
                // A real edit makes sure the page has something to save, so the 200 is tested
                // against a save and not just against an idle page.
                tick_cell(g, 3, 2, true);
            }
            driver::click(driver::control(h, IDOK));
        });
        expect_same(expected, record);
    }
    open(0);
}

TEST_F(VkaSystem, MemoEditor) {
    auto b = setup_testing::vka_record_builder();
    b.fill("rights", 1);
    users_out_of_order(b);
    // Rows 1, 2 and 3 are slots 4, 6 and 1: an ordinary memo, a memo that fills its field, and a
    // memo whose user isn't in the chain.
    set_chain(b, "mail_head", "mail_actions.next", {4, 6, 1});
    b.set_u8("mail_actions.user", 9, 4).set_text("mail_actions.memo", CString(u"Front door memo text"), 4);
    // The memo field has 64 bytes, so these leave no room for an ending zero.
    const std::vector<std::uint8_t> full(64, 'm');
    b.set_bytes("mail_actions.memo", full, 6).set_u8("mail_actions.user", 9, 6);
    b.set_u8("mail_actions.user", 77, 1).set_text("mail_actions.memo", CString(u"x"), 1);
    std::vector<std::uint8_t> record = b.bytes();
    std::vector<std::uint8_t> expected = record;
    put_text(expected, at("mail_actions.memo", 4), 64, "Gate");
    put_text(expected, at("mail_actions.memo", 1), 64, "Side_2");
    bool at_once = false;
    show(record, 10, [&](HWND h, frame& f) {
        const HWND g = action_grid(open_actions(h, f, 1));
        // The handler has to be in place before the button is pressed, because the press doesn't
        // return until the memo editor has closed. Each editor below gets its own handler for the
        // same reason.
        d.on_dialog(IDD_VKA_ACTION_MEMO, [&](HWND dlg) {
            EXPECT_EQ(driver::text(driver::control(dlg, memo_dlg::IDC_USER_ID)), u"BEN");
            EXPECT_EQ(driver::text(driver::control(dlg, memo_dlg::IDC_EMAIL)), u"ben@site");
            EXPECT_EQ(driver::text(driver::control(dlg, memo_dlg::IDC_MEMO)), u"Front door memo text");
            driver::grab(dlg, "zuRSetupVKAEventActionEmailMemomDlg");
            type_over(driver::control(dlg, memo_dlg::IDC_MEMO), u"Gate");
            driver::click(driver::control(dlg, IDOK));
        });
        press_button_cell(g, email_page::COL_MEMO, 1);
        // The record is compared straight after the editor's OK, while the frame is still open.
        // The result is kept outside the script and checked once the frame has closed.
        at_once = std::equal(expected.begin() + static_cast<std::ptrdiff_t>(at("mail_actions.memo", 4)),
                             expected.begin() + static_cast<std::ptrdiff_t>(at("mail_actions.memo", 4) + 64),
                             f.record() + at("mail_actions.memo", 4));
        // 64 stored bytes open as they are and are refused at OK.
        d.on_dialog(IDD_VKA_ACTION_MEMO, [&](HWND dlg) {
            EXPECT_EQ(driver::text(driver::control(dlg, memo_dlg::IDC_MEMO)), std::u16string(64, u'm'));
            driver::click(driver::control(dlg, IDOK));
            // OK brings a single warning and keeps the editor open, so it takes Cancel to leave
            // it. Slot 6 has no line among the expected changes and must still hold its 64 bytes.
            ASSERT_EQ(d.message_boxes().size(), 1u);
            EXPECT_EQ(d.message_boxes()[0].text, text(30003));
            EXPECT_EQ(d.message_boxes()[0].icon(), static_cast<UINT>(MB_ICONWARNING));
            driver::click(driver::control(dlg, IDCANCEL));
        });
        press_button_cell(g, email_page::COL_MEMO, 2);
        // A user the map lacks: empty ID and address, the memo still editable.
        d.on_dialog(IDD_VKA_ACTION_MEMO, [&](HWND dlg) {
            EXPECT_EQ(driver::text(driver::control(dlg, memo_dlg::IDC_USER_ID)), u"");
            EXPECT_EQ(driver::text(driver::control(dlg, memo_dlg::IDC_EMAIL)), u"");
            type_over(driver::control(dlg, memo_dlg::IDC_MEMO), u"Side_2");
            driver::click(driver::control(dlg, IDOK));
        });
        press_button_cell(g, email_page::COL_MEMO, 3);
        // The frame is left with Cancel, yet both new memos are expected in the record: the
        // editor's OK writes them at once, and cancelling the frame doesn't take them back.
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_TRUE(at_once);
    expect_same(expected, record);
}

// A user ID changed on the user page shows on the notification pages once Alarm/Event opens again;
// the stored slots stay. The video pop-up page keeps what it showed.
TEST_F(VkaSystem, AlarmEventReloadsTheNotificationPages) {
    auto b = setup_testing::vka_record_builder();
    b.fill("rights", 1);
    users_out_of_order(b);
    set_chain(b, "group_head", "groups.next", {0});
    b.set_text("groups.name", CString(u"ADMIN"), 0);
    set_chain(b, "mail_head", "mail_actions.next", {0});
    b.set_u8("mail_actions.user", 2, 0);
    set_chain(b, "remote_head", "remote_actions.next", {0});
    b.set_u8("remote_actions.user", 2, 0);
    std::vector<std::uint8_t> record = b.bytes();
    std::vector<std::uint8_t> expected = record;
    // Just the name in user slot 2 may change. The mail and remote entries refer to the user by
    // slot, so they need no edit to follow the new name.
    put_text(expected, at("users.name", 2), 32, "ANNE");
    show(record, 10, [&](HWND h, frame& f) {
        EXPECT_EQ(cell_item_text(action_grid(open_actions(h, f, 1)), 2, 1), u"ANNA");
        driver::click(driver::control(h, frame::IDC_USER));
        SendMessage(f.m_hWnd, WM_SETUP_SHOW_USER_PAGE, 2, 0);
        const HWND users = f.page(frame::user_creation)->m_hWnd;
        // Row 2 is ANNA because the user list follows the chain 5, 2, 9 as well.
        click_cell(driver::control(users, zuRSetupVKAUserCreationDlg::IDC_GRID), 1, 2);
        d.on_dialog(IDD_VKA_USER_ADD, [](HWND dlg) {
            driver::replace_text(driver::control(dlg, zuRSetupVKAUserUserAddDlg::IDC_ID), u"ANNE");
            driver::click(driver::control(dlg, IDOK));
        });
        driver::click(driver::control(users, zuRSetupVKAUserCreationDlg::IDC_EDIT));
        // Opening the page again clicks the Alarm/Event section, and it is that click which
        // reloads the names. The e-mail and remote pages are both checked, as each has a user list
        // of its own.
        EXPECT_EQ(cell_item_text(action_grid(open_actions(h, f, 1)), 2, 1), u"ANNE");
        EXPECT_EQ(cell_item_text(action_grid(open_actions(h, f, 2)), 2, 1), u"ANNE");
        driver::click(driver::control(h, IDOK));
    });
    expect_same(expected, record);
}

// Opening Alarm/Event reloads the buzzer, e-mail, relay and remote pages, not the video pop-up page.
TEST_F(VkaSystem, LoadAllLeavesTheVideoPopupPage) {
    auto b = setup_testing::vka_record_builder();
    b.fill("rights", 1);
    set_chain(b, "buzzer_head", "buzzer_actions.next", {0});
    set_chain(b, "popup_head", "popup_actions.next", {0});
    // All three values start at 0 and are later set to 1 directly in the record, so a page that
    // reloads can be told from one that doesn't.
    b.set_u8("buzzer_actions.dwell_type", 0, 0).set_u8("popup_actions.active", 0, 0).set_u8("relays.active", 0, 0);
    std::vector<std::uint8_t> record = b.bytes();
    show(record, 10, [&](HWND h, frame& f) {
        // The grids are fetched before the record changes. The checks further down use the same
        // windows without opening a tab again, so the section click is the one thing that could
        // have refreshed them.
        const HWND buzzer = action_grid(open_actions(h, f, 3));
        const HWND popup = action_grid(open_actions(h, f, 4));
        const HWND relay = action_grid(open_actions(h, f, 0));
        EXPECT_FALSE(checked(popup, 2, 1));
        // The recorder's values as another page of this library would have left them.
        f.record()[at("buzzer_actions.dwell_type", 0)] = 1;
        // The record is changed behind the pages' backs; none of them learns of it until it reads
        // the record again.
        f.record()[at("popup_actions.active", 0)] = 1;
        f.record()[at("relays.active", 0)] = 1;
        driver::click(driver::control(h, frame::IDC_EVENT));
        EXPECT_EQ(cell_item_text(buzzer, buzzer_page::COL_DWELL_TYPE, 1), vka::DwellTypeTexts()[1]);
        EXPECT_TRUE(checked(relay, relay_page::COL_ACTIVE, 1));
        EXPECT_FALSE(checked(popup, 2, 1)) << "the video pop-up page keeps what it showed";
        driver::click(driver::control(h, IDCANCEL));
    });
}

TEST_F(VkaSystem, CloseWithTheMemoEditorOpen) {
    auto b = setup_testing::vka_record_builder();
    b.fill("rights", 1);
    users_out_of_order(b);
    set_chain(b, "mail_head", "mail_actions.next", {0});
    std::vector<std::uint8_t> record = b.bytes();
    const auto before = record;
    bool seen = false;
    d.on_dialog(IDD_VKA_ACTION_MEMO, [&](HWND dlg) {
        seen = true;
        // The timer lets the handler return first, so the close arrives while the editor runs its
        // own message loop, as it would from outside. It is stopped on its first tick, or it could
        // fire again during the closing.
        SetTimer(dlg, 93, 1, [](HWND w, UINT, UINT_PTR id, DWORD) {
            KillTimer(w, id);
            CloseCurrentDialog();
        });
    });
    // The script presses neither OK nor Cancel on the frame. The close made inside the editor has
    // to end both windows, which the empty modal stack confirms afterwards.
    const int result = show(record, 10, [&](HWND h, frame& f) {
        press_button_cell(action_grid(open_actions(h, f, 1)), email_page::COL_MEMO, 1);
    });
    EXPECT_TRUE(seen);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(ui::modal_stack().empty());
    expect_same(before, record);
}

// Open, visit every tab, OK: damaged chains, linked events no list offers and the 8-channel spots
// leave the record as it came.
TEST_F(VkaSystem, ActionPagesLeaveDamagedRecordsByteIdentical) {
    // The first entry is an empty function and stands for an undamaged record; it is tested before
    // the call. With two models and two firmware types this makes eight runs.
    const std::vector<std::function<void(setup_testing::record_builder&)>> damage{
        nullptr,
        [](setup_testing::record_builder& b) {
            set_chain(b, "buzzer_head", "buzzer_actions.next", {2, 7});
            // A link of 40 points past the table's 32 slots, so the walk has to stop at slot 7
            // without reading there.
            b.set_u8("buzzer_actions.next", 40, 7);
            set_chain(b, "popup_head", "popup_actions.next", {1, 3});
            b.set_u8("popup_actions.next", 1, 3); // a cycle
            // Relay 1 gets an event kind that no list offers, and relay 2 the storage kind, which
            // depends on the firmware type. Neither may be replaced by some default when the page
            // is saved.
            b.set_le16("relays.event_kind", 4, 0).set_le16("relays.event_kind", 3, 1);
            b.set_le16("buzzer_actions.event_kind", 4, 2).set_u8("buzzer_actions.dwell_type", 9, 2);
            set_chain(b, "mail_head", "mail_actions.next", {5});
            b.set_u8("mail_actions.user", 200, 5).set_u8("mail_actions.user_event", 90, 5);
            b.set_u8("mail_interval", 77);
        },
    };
    for (std::size_t i = 0; i < damage.size(); ++i)
        for (int model : {10, 11})
            for (char field7 : {'1', '2'}) {
                SCOPED_TRACE(testing::Message() << "record " << i << ", model " << model << ", field 7 " << field7);
                auto b = setup_testing::vka_record_builder();
                b.fill("rights", 1);
                if (damage[i])
                    damage[i](b);
                std::vector<std::uint8_t> record = b.bytes();
                const auto before = record;
                show(
                    record, model,
                    [](HWND h, frame& f) {
                        // Every page is shown once, then the script leaves the section and presses
                        // OK. Loading, leaving and saving thus all happen without an edit, and any
                        // correction of the damaged values would show as a changed byte.
                        for (int tab : {0, 1, 2, 3, 4})
                            open_actions(h, f, tab);
                        driver::click(driver::control(h, frame::IDC_CAMERA));
                        driver::click(driver::control(h, IDOK));
                    },
                    firmware(field7));
                expect_same(before, record);
            }
}

// A person edits lists whose chains are damaged (a cycle, a link of 40 or a head of 40): edits reach
// the slots their rows show, Add refuses a chain without an end, Delete relinks only slots of the
// table, and no other byte of the record changes.
TEST_F(VkaEdits, EditsOnDamagedChainsStayInTheirTables) {
    const std::vector<edit_case> cases{
        {"buzzer_cycle_1_3_1",
         [](setup_testing::record_builder& b) {
             // Slot 3 links back to slot 1, so the walk goes 1, 3, 1, 3 and odd rows show slot 1,
             // even rows slot 3.
             set_chain(b, "buzzer_head", "buzzer_actions.next", {1, 3});
             b.set_u8("buzzer_actions.next", 1, 3);
         },
         [](VkaSystem*, HWND h, frame& f) {
             const HWND p = open_actions(h, f, 3);
             const HWND g = action_grid(p);
             EXPECT_EQ(rows(g), 32) << "the walk stops after the table's 32 slots";
             // Row 1 is slot 1 and row 2 is slot 3, but later rows show the same slots with their
             // old values. The expected record keeps both edits, so saving those other rows must
             // not write the old values back.
             choose_cell(g, buzzer_page::COL_EVENT, 1, 85);
             choose_cell(g, buzzer_page::COL_DWELL_TYPE, 2, 1);
             driver::click(driver::control(p, vka_action_page::IDC_ADD));
             EXPECT_EQ(rows(g), 32);
         },
         [](std::vector<std::uint8_t>& r, int) {
             set_le16(r, at("buzzer_actions.event_kind", 1), 3);
             set_le16(r, at("buzzer_actions.event_index", 1), 1);
             r[at("buzzer_actions.dwell_type", 3)] = 1;
         }},
        {"buzzer_link_40_then_delete_the_first",
         [](setup_testing::record_builder& b) {
             // The chain is 2, 7 and then the invalid 40. It has two rows but no proper end, so
             // Add has no last link it may change and does nothing.
             set_chain(b, "buzzer_head", "buzzer_actions.next", {2, 7});
             b.set_u8("buzzer_actions.next", 40, 7);
         },
         [](VkaSystem*, HWND h, frame& f) {
             const HWND p = open_actions(h, f, 3);
             const HWND g = action_grid(p);
             ASSERT_EQ(rows(g), 2);
             choose_cell(g, buzzer_page::COL_DWELL_TYPE, 2, 1);
             driver::click(driver::control(p, vka_action_page::IDC_ADD));
             EXPECT_EQ(rows(g), 2);
             click_cell(g, 2, 1);
             driver::click(driver::control(p, vka_action_page::IDC_DELETE));
             EXPECT_EQ(rows(g), 1);
         },
         [](std::vector<std::uint8_t>& r, int) {
             // The head moves to slot 7, whose bad link of 40 stays as it was: Delete repairs
             // nothing beyond the entry it removes.
             r[at("buzzer_head")] = 7;
             r[at("buzzer_actions.next", 2)] = END;
             r[at("buzzer_actions.dwell_type", 7)] = 1;
         }},
        {"popup_head_40",
         [](setup_testing::record_builder& b) { b.set_u8("popup_head", 40); },
         [](VkaSystem*, HWND h, frame& f) {
             const HWND p = open_actions(h, f, 4);
             EXPECT_EQ(rows(action_grid(p)), 0);
             // No rows doesn't mean an empty list here. An empty list would take slot 0, as the
             // buzzer case shows, whereas a head of 40 makes Add refuse and the head keeps its
             // value.
             driver::click(driver::control(p, vka_action_page::IDC_ADD));
             EXPECT_EQ(rows(action_grid(p)), 0);
         },
         [](std::vector<std::uint8_t>&, int) {}},
        {"mail_slot_5_links_itself",
         [](setup_testing::record_builder& b) {
             // Slot 5 links to itself, so all 32 rows stand for the same slot.
             set_chain(b, "mail_head", "mail_actions.next", {5});
             b.set_u8("mail_actions.next", 5, 5);
         },
         [](VkaSystem*, HWND h, frame& f) {
             const HWND p = open_actions(h, f, 1);
             const HWND g = action_grid(p);
             EXPECT_EQ(rows(g), 32);
             choose_cell(g, email_page::COL_USER_EVENT, 32, 3);
             click_cell(g, 2, 32);
             driver::click(driver::control(p, vka_action_page::IDC_DELETE));
             // Just the deleted row goes. The grid isn't rebuilt from the chain, which after the
             // delete holds one entry.
             EXPECT_EQ(rows(g), 31);
         },
         [](std::vector<std::uint8_t>& r, int) {
             // The 32nd entry is slot 5 too: its predecessor (slot 5) takes its next (5), then it is freed.
             r[at("mail_actions.next", 5)] = END;
         }},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c, 10);
    }
}

// Pictures of the host on each tab, for the models, firmware types and companies.
TEST_F(VkaSystem, ActionPagePictures) {
    // One set of pictures: the model decides the channels, the company and the firmware field
    // decide which columns and list items appear, and the suffix keeps the files of different sets
    // apart.
    struct picture_case {
        int model, company;
        char field7;
        const char* suffix;
    };
    static constexpr const char* tabs[] = {"relay", "email", "remote", "buzzer", "popup"};
    for (const picture_case& c : {picture_case{10, 0, '1', ""}, picture_case{11, 0, '2', "_8ch_type2"}, picture_case{10, 0, '2', "_type2"},
                                  picture_case{10, 28, '1', "_company28"}, picture_case{11, 32, '1', "_8ch_company32"}}) {
        SCOPED_TRACE(c.suffix);
        open(c.company);
        auto b = setup_testing::vka_record_builder();
        b.fill("rights", 1);
        users_out_of_order(b);
        set_chain(b, "buzzer_head", "buzzer_actions.next", {0, 1});
        set_chain(b, "popup_head", "popup_actions.next", {0, 1});
        set_chain(b, "mail_head", "mail_actions.next", {0, 1});
        set_chain(b, "remote_head", "remote_actions.next", {0});
        // Both entries of each list get the same settings except for the event index and the
        // camera of spot 1, which follow the slot, so the two rows can be told apart in the
        // picture.
        for (std::size_t s : {0, 1}) {
            b.set_le16("buzzer_actions.event_kind", 0, s).set_le16("buzzer_actions.event_index", s, s);
            b.set_u8("buzzer_actions.dwell_type", 1, s).set_le32("buzzer_actions.dwell_time", 3, s);
            b.set_le16("popup_actions.event_kind", 2, s).set_le16("popup_actions.event_index", s, s);
            b.set_le32("popup_actions.dwell_time", 1, s).set_u8("popup_actions.spot1", 1, s);
            // The first call sets the camera, the second byte of spot 1, to the slot number. Spot
            // 2 is switched off so that the picture also shows a none.
            b.set_u8("popup_actions.spot1", static_cast<std::uint8_t>(s), s, 1).set_u8("popup_actions.spot2", 0, s);
            b.set_u8("popup_actions.main", 1, s).set_u8("popup_actions.main", 2, s, 1);
            b.set_u8("mail_actions.user", 2, s).set_u8("mail_actions.user_event", 0, s);
        }
        b.set_u8("remote_actions.user", 9, 0).set_u8("remote_actions.user_event", 1, 0);
        // All 16 relay slots are filled for either model; an 8-channel page shows the first eight.
        for (std::size_t ch = 0; ch < 16; ++ch)
            b.set_le16("relays.event_kind", 0, ch)
                .set_le16("relays.event_index", static_cast<std::uint16_t>(ch), ch)
                .set_u8("relays.mode", 1, ch)
                .set_u8("relays.dwell_type", 0, ch)
                .set_u8("relays.dwell_time", 2, ch);
        std::vector<std::uint8_t> record = b.bytes();
        show(
            record, c.model,
            [&](HWND h, frame& f) {
                for (int tab = 0; tab < 5; ++tab) {
                    open_actions(h, f, tab);
                    // The name joins tab and suffix: the buzzer tab of the second case gives
                    // zuRSetupVKAEventActionDlg_buzzer_8ch_type2.
                    driver::grab(host_of(f).m_hWnd, std::string("zuRSetupVKAEventActionDlg_") + tabs[tab] + c.suffix);
                }
                driver::click(driver::control(h, IDCANCEL));
            },
            firmware(c.field7));
    }
    // The last case runs under company 32, so the fixture is put back to company 0 here.
    open(0);
}
