/*
 * Fills the alarm-action pages from the record and writes changed cells back. Relay rows map
 * straight to channels; buzzer, pop-up, e-mail, remote and log rows follow a slot chain, row r
 * being chain position r - 1. A page prepares its fixed items when it opens and then calls Load,
 * because LoadVal turns stored values into list positions; SaveVal walks the chain again and
 * writes a field only when changedCell yields a usable position. Add, Delete and the memo editor
 * reach the record at once, cell edits at SaveVal.
 */
#include "vka/vka_action_pages.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/record_text.h"

#include <algorithm>

namespace {

using relay = zuRSetupVKAEventActionRelayDlg;
using buzzer = zuRSetupVKAEventActionBuzzerDlg;
using popup = zuRSetupVKAEventActionVideoPopupDlg;
using email = zuRSetupVKAEventActionEmailDlg;
using memo = zuRSetupVKAEventActionEmailMemomDlg;

// These blocks are looked up by name at compile time, so the pages need no raw record offsets. The
// e-mail and remote pages find their chains at run time instead, through vka_notify_page.
constexpr setup::layout_block relays = setup::block_named(vka::record_layout, "relays");
constexpr setup::layout_block buzzer_head = setup::block_named(vka::record_layout, "buzzer_head");
constexpr setup::layout_block buzzer_slots = setup::block_named(vka::record_layout, "buzzer_actions");
constexpr setup::layout_block popup_head = setup::block_named(vka::record_layout, "popup_head");
constexpr setup::layout_block popup_slots = setup::block_named(vka::record_layout, "popup_actions");
constexpr setup::layout_block mail_interval = setup::block_named(vka::record_layout, "mail_interval");
constexpr setup::layout_block mail_memo = setup::block_named(vka::record_layout, "mail_actions.memo");
constexpr setup::layout_block mail_slots = setup::block_named(vka::record_layout, "mail_actions");
constexpr setup::layout_block log_head = setup::block_named(vka::record_layout, "log_head");
constexpr setup::layout_block log_slots = setup::block_named(vka::record_layout, "log_actions");
constexpr setup::layout_block user_name = setup::block_named(vka::record_layout, "users.name");
constexpr setup::layout_block user_email = setup::block_named(vka::record_layout, "users.email");
constexpr setup::layout_block user_head = setup::block_named(vka::record_layout, "user_head");
constexpr setup::layout_block users = setup::block_named(vka::record_layout, "users");

// Offsets within the entries.
constexpr std::size_t RELAY_ACTIVE = 0, RELAY_MODE = 1, RELAY_DWELL_TYPE = 2, RELAY_DWELL_TIME = 3, RELAY_KIND = 4,
                      RELAY_INDEX = 6;
// In the chained entries byte 0 is the slot's link, so their fields start at 1. Relay entries have
// no link and use byte 0 for the active flag. Buzzer and pop-up dwell times take the four bytes 4
// to 7, the relay's only one.
constexpr std::size_t BUZZER_ACTIVE = 1, BUZZER_DWELL_TYPE = 2, BUZZER_DWELL_TIME = 4, BUZZER_KIND = 8,
                      BUZZER_INDEX = 10;
// From POPUP_SPOTS on, each channel column of the pop-up page owns four bytes: an on flag, the
// camera number counted from 0, and two that this page leaves alone.
constexpr std::size_t POPUP_ACTIVE = 1, POPUP_DWELL_TIME = 4, POPUP_KIND = 8, POPUP_INDEX = 10, POPUP_SPOTS = 12;
constexpr std::size_t NOTIFY_ACTIVE = 1, NOTIFY_USER = 2, NOTIFY_SENSOR = 3, NOTIFY_USER_EVENT = 7;
constexpr std::size_t LOG_ACTIVE = 1, LOG_KIND = 4, LOG_INDEX = 6;
// An offset that no longer agrees with the record layout stops the build here instead of writing
// into a neighbouring field. Offsets without an assertion, such as RELAY_MODE, have to be compared
// with the layout by hand.
static_assert(setup::block_named(vka::record_layout, "relays.event_kind").offset - relays.offset == RELAY_KIND);
static_assert(setup::block_named(vka::record_layout, "buzzer_actions.dwell_time").offset - buzzer_slots.offset ==
              BUZZER_DWELL_TIME);
static_assert(setup::block_named(vka::record_layout, "buzzer_actions.event_kind").offset - buzzer_slots.offset ==
              BUZZER_KIND);
static_assert(setup::block_named(vka::record_layout, "popup_actions.spot1").offset - popup_slots.offset ==
              POPUP_SPOTS);
static_assert(setup::block_named(vka::record_layout, "popup_actions.event_kind").offset - popup_slots.offset ==
              POPUP_KIND);
static_assert(setup::block_named(vka::record_layout, "mail_actions.user_event").offset - mail_slots.offset ==
              NOTIFY_USER_EVENT);
static_assert(setup::block_named(vka::record_layout, "log_actions.event_kind").offset - log_slots.offset ==
              LOG_KIND);

constexpr int CHANNELS_8 = 8;
// On 8-channel models the buzzer page shows at most this many entries; rowLimit applies it both to
// loading and to Add.
constexpr int ROWS_8_BUZZER = 16;
constexpr int COMPANY_INTERVAL = 28;
// MEMO_LIMIT counts characters while typing, MEMO_BYTES counts encoded bytes at OK. Both are
// needed, because a character can take more than one byte and the typing limit does not touch text
// set by the program.
constexpr int MEMO_LIMIT = 17;
constexpr std::size_t MEMO_BYTES = 63;
constexpr int MEMO_MODE = 3;

constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD push = visible | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD header = visible | SS_CENTER;
constexpr DWORD frame_style = visible | SS_ETCHEDFRAME;

ui::dialog_template page_template(UINT id, std::vector<ui::dialog_item> items) {
    // DS_CONTROL makes the page behave as part of its parent dialog, so Tab and shortcut keys work
    // across the controls of both. The sizes are dialog units.
    return {id, WS_CHILD | DS_CONTROL, 0, 0, 0, 400, 267, u"", u"Microsoft Sans Serif", 8, std::move(items)};
}

const ui::dialog_template_registration relay_template{page_template(
    IDD_VKA_ACTION_RELAY,
    {{-1, WC_STATIC, frame_style, 0, u"", 7, 6, 386, 255},
     {25, WC_STATIC, header, 0, u"Linked Event", 21, 7, 86, 21},
     {26, WC_STATIC, header, 0, u"Activation", 107, 7, 33, 21},
     {32, WC_STATIC, header, 0, u"z", 141, 7, 83, 21},
     {27, WC_STATIC, header, 0, u"Dwell", 224, 7, 167, 10},
     {607, WC_STATIC, header, 0, u"Type", 224, 18, 85, 10},
     {28, WC_STATIC, header, 0, u"Time", 310, 17, 81, 10},
     {relay::IDC_GRID, VKA_GRID_CLASS, visible | WS_TABSTOP, 0,
      u"67=5;68=16;22=1;10003=131;22=2;10003=50;22=3;10003=122;22=4;10003=126;22=5;10003=118;"
      u"22=1;102=-1;10001=4;22=2;102=-1;10001=2;22=3;102=-1;10001=4;22=4;102=-1;10001=4;22=5;102=-1;10001=4",
      7, 29, 386, 159}})};

const ui::dialog_template_registration buzzer_template{page_template(
    IDD_VKA_ACTION_BUZZER,
    {{-1, WC_STATIC, frame_style, 0, u"", 6, 6, 387, 255},
     {25, WC_STATIC, header, 0, u"Linked Event", 29, 7, 92, 21},
     {26, WC_STATIC, header, 0, u"Active", 122, 7, 71, 21},
     {27, WC_STATIC, header, 0, u"Dwell Time", 194, 7, 187, 10},
     {607, WC_STATIC, header, 0, u"Type", 194, 18, 93, 10},
     {28, WC_STATIC, header, 0, u"Time", 287, 18, 94, 10},
     {buzzer::IDC_GRID, VKA_GRID_CLASS, visible | WS_TABSTOP, 0,
      u"67=4;68=0;22=1;10003=140;22=2;10003=108;22=3;10003=141;22=4;10003=143;"
      u"22=1;102=-1;10001=4;22=2;102=-1;10001=2;22=3;102=-1;10001=4;22=4;102=-1;10001=4",
      7, 30, 385, 183},
     {vka_action_page::IDC_ADD, WC_BUTTON, push, 0, u"Add", 7, 222, 50, 14},
     {vka_action_page::IDC_DELETE, WC_BUTTON, push, 0, u"Delete", 60, 222, 50, 14}})};

const ui::dialog_template_registration popup_template{page_template(
    IDD_VKA_ACTION_POPUP,
    {{-1, WC_STATIC, frame_style, 0, u"", 7, 6, 386, 255},
     {25, WC_STATIC, header, 0, u"Linked Event", 21, 7, 90, 21},
     {32, WC_STATIC, header, 0, u"Activation", 112, 7, 24, 21},
     {6273, WC_STATIC, header, 0, u"Spot Channel", 136, 7, 162, 10},
     {6274, WC_STATIC, header, 0, u"S #1", 136, 18, 41, 10},
     {6275, WC_STATIC, header, 0, u"S #2", 177, 18, 40, 10},
     {29, WC_STATIC, header, 0, u"S #3", 217, 18, 40, 10},
     {30, WC_STATIC, header, 0, u"S #4", 258, 18, 39, 10},
     {33, WC_STATIC, header, 0, u"MainChannel", 298, 7, 41, 21},
     {27, WC_STATIC, header, 0, u"Dwell Time", 339, 7, 42, 21},
     {popup::IDC_GRID, VKA_GRID_CLASS, visible | WS_TABSTOP, 0,
      u"67=8;68=0;22=1;10003=137;22=2;10003=36;22=3;10003=62;22=4;10003=61;22=5;10003=61;22=6;10003=59;"
      u"22=7;10003=62;22=8;10003=64;"
      u"22=1;102=-1;10001=4;22=2;102=-1;10001=2;22=3;102=-1;10001=4;22=4;102=-1;10001=4;22=5;102=-1;10001=4;"
      u"22=6;102=-1;10001=4;22=7;102=-1;10001=4;22=8;102=-1;10001=4",
      7, 29, 386, 159},
     {vka_action_page::IDC_ADD, WC_BUTTON, push, 0, u"Add", 7, 222, 50, 14},
     {vka_action_page::IDC_DELETE, WC_BUTTON, push, 0, u"Delete", 60, 222, 50, 14}})};

// Columns 1 to 7 of both pages; the e-mail page sets its own count.
#define VKA_NOTIFY_COLUMNS                                                                                    \
    u"68=0;22=1;10003=44;22=2;10003=84;22=3;10003=44;22=4;10003=62;22=5;10003=46;22=6;10003=50;22=7;10003=96;"  \
    u"22=8;10003=56;22=9;10003=66;"  \
    u"22=1;102=-1;10001=2;22=2;102=-1;10001=4;22=3;102=-1;10001=2;22=4;102=-1;10001=2;22=5;102=-1;10001=2;"  \
    u"22=6;102=-1;10001=2;22=7;102=-1;10001=4;22=8;102=-1;10001=3"

// The column string is a macro because the compiler joins only adjacent literals; here it follows
// the page's own column count. The interval label and combo start without WS_VISIBLE, and
// OnInitDialog shows them for one company code only.
const ui::dialog_template_registration email_template{page_template(
    IDD_VKA_ACTION_EMAIL,
    {{email::IDC_GRID, VKA_GRID_CLASS, visible | WS_TABSTOP, 0, u"67=8;" VKA_NOTIFY_COLUMNS, 7, 7, 384, 185},
     {email::IDC_INTERVAL_LABEL, WC_STATIC, WS_CHILD, 0, u"E-Mail Notification", 190, 202, 76, 8},
     {email::IDC_INTERVAL, WC_COMBOBOX, WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, u"", 276, 199, 48, 80},
     {vka_action_page::IDC_ADD, WC_BUTTON, push, 0, u"Add", 7, 222, 50, 14},
     {vka_action_page::IDC_DELETE, WC_BUTTON, push, 0, u"Delete", 60, 222, 50, 14}})};

const ui::dialog_template_registration remote_template{page_template(
    IDD_VKA_ACTION_REMOTE,
    {{vka_action_page::IDC_GRID, VKA_GRID_CLASS, visible | WS_TABSTOP, 0, u"67=7;" VKA_NOTIFY_COLUMNS, 7, 7, 385, 200},
     {vka_action_page::IDC_ADD, WC_BUTTON, push, 0, u"Add", 7, 222, 50, 14},
     {vka_action_page::IDC_DELETE, WC_BUTTON, push, 0, u"Delete", 60, 222, 50, 14}})};
#undef VKA_NOTIFY_COLUMNS

const ui::dialog_template_registration log_template{page_template(
    IDD_VKA_ACTION_LOG,
    {{vka_action_page::IDC_GRID, VKA_GRID_CLASS, visible | WS_TABSTOP, 0,
      u"67=2;68=0;22=1;10003=190;22=1;102=-1;10001=4;22=2;102=-1;10001=2", 7, 7, 385, 200}})};

const ui::dialog_template_registration memo_template{
    {IDD_VKA_ACTION_MEMO,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     226,
     122,
     u"Memo",
     u"Microsoft Sans Serif",
     8,
     {{29, WC_STATIC, visible, 0, u"User ID", 7, 7, 76, 14},
      {30, WC_STATIC, visible, 0, u"E-Mail Address", 7, 24, 76, 14},
      {31, WC_STATIC, visible, 0, u"Memo", 7, 41, 76, 14},
      {memo::IDC_USER_ID, WC_EDIT, visible | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 0, u"", 86, 7, 133, 14},
      {memo::IDC_EMAIL, WC_EDIT, visible | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 0, u"", 86, 24, 133, 14},
      {memo::IDC_MEMO, WC_EDIT, visible | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL, 0, u"", 86, 41,
       133, 53},
      {IDOK, WC_BUTTON, visible | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 61, 101, 50, 14},
      {IDCANCEL, WC_BUTTON, push, 0, u"Cancel", 117, 101, 50, 14}}}};

void set_texts(CWnd* page, std::initializer_list<std::pair<int, int>> texts) {
    for (auto [id, text] : texts)
        page->SetDlgItemText(id, theSetupApp().GetText(text));
}

// The stored interval byte is a position in this list: 0 is 1 minute, 3 is 30 minutes, 4 is 1 hour
// and 7 is 24 hours. LoadVal's test against 8 depends on there being exactly eight items.
std::vector<std::u16string> interval_texts() {
    std::vector<std::u16string> texts;
    for (int minutes : {1, 5, 10, 30})
        texts.push_back(theSetupApp().FormatText(10199, minutes).str());
    for (int hours : {1, 6, 12, 24})
        texts.push_back(theSetupApp().FormatText(10200, hours).str());
    return texts;
}

} // namespace

// ---- relay -----------------------------------------------------------------------------------------

BOOL zuRSetupVKAEventActionRelayDlg::OnInitDialog() {
    vka_action_page::OnInitDialog();
    set_texts(this, {{25, 20184}, {26, 10188}, {32, 20512}, {27, 10190}, {607, 10100}, {28, 10107}});
    blankHeaders(COL_DWELL_TIME);
    zuSpread& g = grid(IDC_GRID);
    // An 8-channel recorder gets one row per channel; other models keep the grid size given in the
    // template.
    if (channels() == CHANNELS_8) {
        g.setMaxCols(5);
        g.setMaxRows(CHANNELS_8);
        g.setRedraw(1);
        g.refreshGrid();
    }
    // m_events and the texts come from the same arguments, so combo item a stands for m_events[a];
    // LoadVal and SaveVal both rely on that.
    m_events = vka::LinkedEventItems(vka::event_list::relay, channels(), firmwareType());
    const std::vector<std::u16string> events = vka::LinkedEventTexts(vka::event_list::relay, channels(), firmwareType());
    CzuRemoteSetupApp& app = theSetupApp();
    // Item 0 stands for a stored 1 and item 1 for a stored 0, so loading and saving both flip the
    // value.
    const std::vector<std::u16string> modes = {app.GetText(10043).str(), app.GetText(10042).str()};
    for (int row = 1; row <= channels(); ++row) {
        fillList(COL_EVENT, row, events);
        fillList(COL_MODE, row, modes);
        fillList(COL_DWELL_TYPE, row, vka::DwellTypeTexts());
        fillList(COL_DWELL_TIME, row, vka::DwellTimeTexts());
    }
    // The lists go in before Load, since LoadVal selects items by position.
    Load();
    g.setRedraw(1);
    return TRUE;
}

// Entry c of the relay block belongs to channel c and to row c + 1. No chain is involved, so a row
// cannot drift away from its entry.
void zuRSetupVKAEventActionRelayDlg::LoadVal() {
    CWaitCursor wait;
    const setup::record_view r = record();
    for (int c = 0; c < channels(); ++c) {
        const std::size_t at = r.at(relays, static_cast<std::size_t>(c));
        const int row = c + 1;
        showCell(IDC_GRID, COL_ACTIVE, row, r.u8(at + RELAY_ACTIVE));
        // A pair the list does not offer leaves the cell unset, and the pair is kept.
        showCell(IDC_GRID, COL_EVENT, row,
                 vka::LinkedEventPosition(m_events, {r.le16(at + RELAY_KIND), r.le16(at + RELAY_INDEX)}));
        // The exclusive or turns 0 into item 1 and 1 into item 0. A byte of 2 or more has no item
        // and passes -1 instead.
        const int mode = r.u8(at + RELAY_MODE);
        showCell(IDC_GRID, COL_MODE, row, mode <= 1 ? mode ^ 1 : -1);
        showCell(IDC_GRID, COL_DWELL_TYPE, row, r.u8(at + RELAY_DWELL_TYPE));
        showCell(IDC_GRID, COL_DWELL_TIME, row, r.u8(at + RELAY_DWELL_TIME));
    }
}

void zuRSetupVKAEventActionRelayDlg::SaveVal() {
    setup::record_view r = record();
    for (int c = 0; c < channels(); ++c) {
        const std::size_t at = r.at(relays, static_cast<std::size_t>(c));
        const int row = c + 1;
        // A negative result writes nothing, so a stored value that the grid could not show
        // survives the save.
        if (const int v = changedCell(IDC_GRID, COL_ACTIVE, row); v >= 0)
            r.set_u8(at + RELAY_ACTIVE, static_cast<std::uint8_t>(v));
        // The item is turned back into its pair, the upper bound keeping the index inside
        // m_events. Item 16 of a 16-channel list, for example, writes kind 0 and index 16, which
        // is all sensors.
        if (const int a = changedCell(IDC_GRID, COL_EVENT, row); a >= 0 && a < static_cast<int>(m_events.size())) {
            r.set_le16(at + RELAY_KIND, m_events[static_cast<std::size_t>(a)].kind);
            r.set_le16(at + RELAY_INDEX, m_events[static_cast<std::size_t>(a)].index);
        }
        if (const int v = changedCell(IDC_GRID, COL_MODE, row); v == 0 || v == 1)
            r.set_u8(at + RELAY_MODE, static_cast<std::uint8_t>(v ^ 1));
        if (const int v = changedCell(IDC_GRID, COL_DWELL_TYPE, row); v >= 0)
            r.set_u8(at + RELAY_DWELL_TYPE, static_cast<std::uint8_t>(v));
        if (const int v = changedCell(IDC_GRID, COL_DWELL_TIME, row); v >= 0)
            r.set_u8(at + RELAY_DWELL_TIME, static_cast<std::uint8_t>(v));
    }
}

// Opening the dwell-time list notes its current item, so that OnGridSelChange can undo a choice
// the dwell type does not permit.
void zuRSetupVKAEventActionRelayDlg::OnGridDropDown(int, LONG col, LONG row) {
    if (col == COL_DWELL_TIME && row >= 1)
        rememberItem(col, row);
}

void zuRSetupVKAEventActionRelayDlg::OnGridSelChange(int, LONG col, LONG row) {
    // The dwell time may change only while the dwell type is its second item.
    if (col == COL_DWELL_TIME && row >= 1 && cellInt(grid(IDC_GRID), COL_DWELL_TYPE, row) == 0)
        restoreItem(col, row);
}

// ---- buzzer ----------------------------------------------------------------------------------------

zuRSetupVKAEventActionBuzzerDlg::zuRSetupVKAEventActionBuzzerDlg() : vka_action_page(IDD_VKA_ACTION_BUZZER) {
    setList(buzzer_head, buzzer_slots);
}

BOOL zuRSetupVKAEventActionBuzzerDlg::OnInitDialog() {
    vka_action_page::OnInitDialog();
    set_texts(this, {{25, 20184}, {26, 20512}, {27, 10190}, {607, 10100}, {28, 10107}});
    blankHeaders(COL_DWELL_TIME);
    // No combo lists are filled here: rows appear only when LoadVal or newRow makes them, and both
    // call buildRow.
    m_events = vka::LinkedEventItems(vka::event_list::buzzer, channels(), firmwareType());
    Load();
    return TRUE;
}

// With 20 entries on an 8-channel model, rows 1 to 16 are shown and the last four stay in the
// record as they are. OnAdd then refuses, as the rows have reached the limit.
int zuRSetupVKAEventActionBuzzerDlg::rowLimit() {
    return channels() == CHANNELS_8 ? ROWS_8_BUZZER : MAX_ENTRIES;
}

void zuRSetupVKAEventActionBuzzerDlg::buildRow(int row) {
    fillList(COL_EVENT, row, vka::LinkedEventTexts(vka::event_list::buzzer, channels(), firmwareType()));
    fillList(COL_DWELL_TYPE, row, vka::DwellTypeTexts());
    fillList(COL_DWELL_TIME, row, vka::DwellTimeTexts());
}

void zuRSetupVKAEventActionBuzzerDlg::LoadVal() {
    CWaitCursor wait;
    const setup::record_view r = record();
    zuSpread& g = grid(IDC_GRID);
    // The grid is rebuilt from nothing. Old rows and remembered cell values go first, or a value
    // from an earlier load could be compared with a different entry.
    clearRows();
    forgetCells(IDC_GRID);
    const std::vector<int> slots = chain().walk();
    for (std::size_t i = 0; i < slots.size() && static_cast<int>(i) < rowLimit(); ++i) {
        const std::size_t at = r.at(buzzer_slots, static_cast<std::size_t>(slots[i]));
        const int row = static_cast<int>(i) + 1;
        // The row must exist before buildRow and showCell can address it, so the grid grows by one
        // each time.
        g.setMaxRows(row);
        buildRow(row);
        showCell(IDC_GRID, COL_EVENT, row,
                 vka::LinkedEventPosition(m_events, {r.le16(at + BUZZER_KIND), r.le16(at + BUZZER_INDEX)}));
        showCell(IDC_GRID, COL_ACTIVE, row, r.u8(at + BUZZER_ACTIVE));
        showCell(IDC_GRID, COL_DWELL_TYPE, row, r.u8(at + BUZZER_DWELL_TYPE));
        // The dwell time is a 32-bit item position here, so 60 seconds is stored as 6.
        showCell(IDC_GRID, COL_DWELL_TIME, row, r.s32(at + BUZZER_DWELL_TIME));
    }
}

void zuRSetupVKAEventActionBuzzerDlg::SaveVal() {
    setup::record_view r = record();
    // The chain is walked afresh, and its slots match the rows on screen only because Add and
    // Delete change chain and grid together. Code that altered the chain in some other way would
    // have to reload the page first.
    const std::vector<int> slots = chain().walk();
    // Entries past the rows shown are carried as they are.
    for (std::size_t i = 0; i < slots.size() && static_cast<int>(i) < rows(); ++i) {
        const std::size_t at = r.at(buzzer_slots, static_cast<std::size_t>(slots[i]));
        const int row = static_cast<int>(i) + 1;
        if (const int a = changedCell(IDC_GRID, COL_EVENT, row); a >= 0 && a < static_cast<int>(m_events.size())) {
            r.set_le16(at + BUZZER_KIND, m_events[static_cast<std::size_t>(a)].kind);
            r.set_le16(at + BUZZER_INDEX, m_events[static_cast<std::size_t>(a)].index);
        }
        if (const int v = changedCell(IDC_GRID, COL_ACTIVE, row); v >= 0)
            r.set_u8(at + BUZZER_ACTIVE, static_cast<std::uint8_t>(v));
        if (const int v = changedCell(IDC_GRID, COL_DWELL_TYPE, row); v >= 0)
            r.set_u8(at + BUZZER_DWELL_TYPE, static_cast<std::uint8_t>(v));
        if (const int v = changedCell(IDC_GRID, COL_DWELL_TIME, row); v >= 0)
            r.set_le32(at + BUZZER_DWELL_TIME, static_cast<std::uint32_t>(v));
    }
}

// OnAdd has already zeroed the slot, so zeros in the cells agree with it: event pair 0, 0 is item
// 0, and the rest is inactive, the first dwell type and 5 seconds.
void zuRSetupVKAEventActionBuzzerDlg::newRow(int row) {
    buildRow(row);
    zuSpread& g = grid(IDC_GRID);
    for (int col : {COL_EVENT, COL_ACTIVE, COL_DWELL_TYPE, COL_DWELL_TIME})
        g.setCellValue(col, row, 0);
}

void zuRSetupVKAEventActionBuzzerDlg::OnGridDropDown(int, LONG col, LONG row) {
    if (col == COL_DWELL_TIME && row >= 1)
        rememberItem(col, row);
}

void zuRSetupVKAEventActionBuzzerDlg::OnGridSelChange(int, LONG col, LONG row) {
    // While the dwell type is item 0 the time is fixed, so the item noted at the drop-down comes
    // back.
    if (col == COL_DWELL_TIME && row >= 1 && cellInt(grid(IDC_GRID), COL_DWELL_TYPE, row) == 0)
        restoreItem(col, row);
}

// ---- video pop-up ----------------------------------------------------------------------------------

zuRSetupVKAEventActionVideoPopupDlg::zuRSetupVKAEventActionVideoPopupDlg()
    : vka_action_page(IDD_VKA_ACTION_POPUP) {
    setList(popup_head, popup_slots);
}

BOOL zuRSetupVKAEventActionVideoPopupDlg::OnInitDialog() {
    vka_action_page::OnInitDialog();
    set_texts(this, {{25, 20184}, {32, 10188}, {6273, 20634}, {6274, 20424}, {6275, 20425}, {29, 20426},
                     {30, 20427}, {33, 10103}, {27, 20185}});
    blankHeaders(COL_DWELL_TIME);
    // The pop-up list lacks video loss and the "all" items, so positions differ from the other
    // pages: with 16 channels, motion on the first camera is item 16 here but item 34 in the
    // buzzer list.
    m_events = vka::LinkedEventItems(vka::event_list::popup, channels(), firmwareType());
    Load();
    return TRUE;
}

// Models with 8 channels do not let spots 3 and 4 be set. This one test serves the drop-down,
// selection and save code, so they agree on which columns are locked.
bool zuRSetupVKAEventActionVideoPopupDlg::spotLocked(LONG col) const {
    return channels() == CHANNELS_8 && (col == COL_SPOT3 || col == COL_SPOT4);
}

// Changes cells only: SaveVal skips these columns, so the record keeps what it holds for them.
// Item 8 is the none item, one past cameras 0 to 7.
void zuRSetupVKAEventActionVideoPopupDlg::spotReset() {
    if (channels() != CHANNELS_8)
        return;
    // Whatever the row count: every row shown holds spots 3 and 4 at none.
    for (int row = 1; row <= rows(); ++row)
        for (int col : {COL_SPOT3, COL_SPOT4})
            grid(IDC_GRID).setCellValue(col, row, CHANNELS_8);
}

void zuRSetupVKAEventActionVideoPopupDlg::buildRow(int row) {
    fillList(COL_EVENT, row, vka::LinkedEventTexts(vka::event_list::popup, channels(), firmwareType()));
    for (int col = COL_SPOT1; col <= COL_MAIN; ++col)
        fillList(col, row, vka::ChannelTexts(channels()));
    fillList(COL_DWELL_TIME, row, vka::DwellTimeTexts());
}

void zuRSetupVKAEventActionVideoPopupDlg::LoadVal() {
    CWaitCursor wait;
    const setup::record_view r = record();
    zuSpread& g = grid(IDC_GRID);
    clearRows();
    forgetCells(IDC_GRID);
    const int n = channels();
    const std::vector<int> slots = chain().walk();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::size_t at = r.at(popup_slots, static_cast<std::size_t>(slots[i]));
        const int row = static_cast<int>(i) + 1;
        g.setMaxRows(row);
        buildRow(row);
        showCell(IDC_GRID, COL_EVENT, row,
                 vka::LinkedEventPosition(m_events, {r.le16(at + POPUP_KIND), r.le16(at + POPUP_INDEX)}));
        showCell(IDC_GRID, COL_ACTIVE, row, r.u8(at + POPUP_ACTIVE));
        for (int col = COL_SPOT1; col <= COL_MAIN; ++col) {
            // Column COL_SPOT1 + 2, for example, starts at 12 + 4 x 2 = 20 within the entry, with
            // its on flag there and its camera at 21.
            const std::size_t spot = at + POPUP_SPOTS + 4 * static_cast<std::size_t>(col - COL_SPOT1);
            // A clear flag shows item n, none, whatever the camera byte holds. Flag 1 with camera
            // 3 shows item 3, the fourth camera.
            showCell(IDC_GRID, col, row, r.u8(spot) != 0 ? r.u8(spot + 1) : n);
        }
        showCell(IDC_GRID, COL_DWELL_TIME, row, r.s32(at + POPUP_DWELL_TIME));
    }
    // Runs last, when all rows exist and their stored spots have been shown, so that it overrides
    // them on screen.
    spotReset();
}

void zuRSetupVKAEventActionVideoPopupDlg::SaveVal() {
    setup::record_view r = record();
    const int n = channels();
    const std::vector<int> slots = chain().walk();
    for (std::size_t i = 0; i < slots.size() && static_cast<int>(i) < rows(); ++i) {
        const std::size_t at = r.at(popup_slots, static_cast<std::size_t>(slots[i]));
        const int row = static_cast<int>(i) + 1;
        if (const int a = changedCell(IDC_GRID, COL_EVENT, row); a >= 0 && a < static_cast<int>(m_events.size())) {
            r.set_le16(at + POPUP_KIND, m_events[static_cast<std::size_t>(a)].kind);
            r.set_le16(at + POPUP_INDEX, m_events[static_cast<std::size_t>(a)].index);
        }
        if (const int v = changedCell(IDC_GRID, COL_ACTIVE, row); v >= 0)
            r.set_u8(at + POPUP_ACTIVE, static_cast<std::uint8_t>(v));
        for (int col = COL_SPOT1; col <= COL_MAIN; ++col) {
            // Spots 3 and 4 of the 8-channel model are carried as they are.
            if (spotLocked(col))
                continue;
            const int v = changedCell(IDC_GRID, col, row);
            if (v < 0 || v > n)
                continue;
            const std::size_t spot = at + POPUP_SPOTS + 4 * static_cast<std::size_t>(col - COL_SPOT1);
            // None keeps the camera byte.
            r.set_u8(spot, v == n ? 0 : 1);
            if (v != n)
                r.set_u8(spot + 1, static_cast<std::uint8_t>(v));
        }
        if (const int v = changedCell(IDC_GRID, COL_DWELL_TIME, row); v >= 0)
            r.set_le32(at + POPUP_DWELL_TIME, static_cast<std::uint32_t>(v));
    }
}

void zuRSetupVKAEventActionVideoPopupDlg::newRow(int row) {
    buildRow(row);
    // OnAdd has already enlarged the grid, so spotReset covers the new row too; the loop below
    // then gives that row its own values.
    spotReset();
    zuSpread& g = grid(IDC_GRID);
    // One value per column, from COL_EVENT on. The two 8s belong to spots 3 and 4 and are the none
    // item of an 8-channel list. Item 0 in a camera column means the first camera, whereas the
    // zeroed slot has its camera flags clear, so these cells differ from the record until SaveVal.
    const int values[] = {0, 0, 0, 0, 8, 8, 0, 0};
    for (int col = COL_EVENT; col <= COL_DWELL_TIME; ++col)
        g.setCellValue(col, row, values[col - 1]);
}

// On this page the locked columns are spots, not the dwell time, whose item may change freely.
void zuRSetupVKAEventActionVideoPopupDlg::OnGridDropDown(int, LONG col, LONG row) {
    if (spotLocked(col) && row >= 1)
        rememberItem(col, row);
}

void zuRSetupVKAEventActionVideoPopupDlg::OnGridSelChange(int, LONG col, LONG row) {
    if (spotLocked(col) && row >= 1)
        restoreItem(col, row);
}

// ---- e-mail and remote -----------------------------------------------------------------------------

vka_notify_page::vka_notify_page(UINT templateId, const char* list) : vka_action_page(templateId), m_list(list) {
    // The name prefix selects the blocks: mail gives mail_head and mail_actions, remote gives
    // remote_head and remote_actions. Both names must exist in record_layout, since the lookup
    // results are dereferenced directly.
    setList(*setup::find_block(vka::record_layout, m_list + "_head"),
            *setup::find_block(vka::record_layout, m_list + "_actions"));
}

// Sets the header row only. Load is left to the derived pages, because the e-mail page must first
// fill its interval combo and set its column count.
BOOL vka_notify_page::OnInitDialog() {
    vka_action_page::OnInitDialog();
    zuSpread& g = grid(IDC_GRID);
    setCellText(g, COL_ACTIVE, 0, theSetupApp().GetText(10188).str());
    const int headers[] = {20117, 10051, 20180, 10102, 10189, 20514};
    for (int col = COL_USER; col <= COL_USER_EVENT; ++col)
        setCellText(g, col, 0, theSetupApp().GetText(headers[col - COL_USER]).str());
    return TRUE;
}

// Combo items follow the user chain, while entries store user slots; this builds the translation.
// For a user chain 4, 0, 2, item 0 is slot 4 and item 1 is slot 0. Places without a user hold END.
// It must run again after users are added or deleted, or items would stand for the wrong slots.
void vka_notify_page::buildUserMap() {
    const setup::record_view r = record();
    m_userMap.fill(vka::slot_chain::END);
    m_userIds.clear();
    const std::vector<int> chain = vka::slot_chain(r, user_head, users).walk();
    for (std::size_t k = 0; k < chain.size() && k < m_userMap.size(); ++k) {
        m_userMap[k] = static_cast<std::uint8_t>(chain[k]);
        m_userIds.push_back(r.text(r.at(user_name, static_cast<std::size_t>(chain[k])), user_name.size).str());
    }
}

// Turns an item into a user slot. An unset cell, -1, and a place without a user both give END,
// which the callers take as no user.
std::uint8_t vka_notify_page::userOfItem(int item) const {
    return item >= 0 && static_cast<std::size_t>(item) < m_userMap.size() ? m_userMap[static_cast<std::size_t>(item)]
                                                                            : vka::slot_chain::END;
}

void vka_notify_page::buildRow(int row) {
    fillList(COL_USER, row, m_userIds);
    fillList(COL_USER_EVENT, row, vka::UserEventTexts(firmwareType()));
}

void vka_notify_page::LoadVal() {
    CWaitCursor wait;
    const setup::record_view r = record();
    zuSpread& g = grid(IDC_GRID);
    clearRows();
    forgetCells(IDC_GRID);
    // Must come before the rows are made, because buildRow fills the user column from m_userIds.
    buildUserMap();
    const std::vector<int> slots = chain().walk();
    const setup::layout_block& entries = *setup::find_block(vka::record_layout, m_list + "_actions");
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::size_t at = r.at(entries, static_cast<std::size_t>(slots[i]));
        const int row = static_cast<int>(i) + 1;
        g.setMaxRows(row);
        buildRow(row);
        showCell(IDC_GRID, COL_ACTIVE, row, r.u8(at + NOTIFY_ACTIVE));
        // A user slot the user chain lacks leaves the cell unset, and the byte is kept.
        const auto user = std::find(m_userMap.begin(), m_userMap.end(), r.u8(at + NOTIFY_USER));
        // END is ruled out first because the unused places of m_userMap hold END too: a search for
        // it would succeed there and select an item that does not exist.
        const bool listed = r.u8(at + NOTIFY_USER) != vka::slot_chain::END && user != m_userMap.end();
        showCell(IDC_GRID, COL_USER, row, listed ? static_cast<int>(user - m_userMap.begin()) : -1);
        // These columns match consecutive bytes from offset 3, so column COL_SENSOR + 2 is byte 5
        // of the entry.
        for (int col = COL_SENSOR; col < COL_USER_EVENT; ++col)
            showCell(IDC_GRID, col, row, r.u8(at + NOTIFY_SENSOR + static_cast<std::size_t>(col - COL_SENSOR)));
        // The byte is a position in UserEventTexts: with 16 user events, 0 to 15 are the single
        // events and the two closing items are 16 and 17; with 32 events they are 32 and 33.
        showCell(IDC_GRID, COL_USER_EVENT, row, r.u8(at + NOTIFY_USER_EVENT));
    }
}

void vka_notify_page::SaveVal() {
    setup::record_view r = record();
    const std::vector<int> slots = chain().walk();
    const setup::layout_block& entries = *setup::find_block(vka::record_layout, m_list + "_actions");
    for (std::size_t i = 0; i < slots.size() && static_cast<int>(i) < rows(); ++i) {
        const std::size_t at = r.at(entries, static_cast<std::size_t>(slots[i]));
        const int row = static_cast<int>(i) + 1;
        if (const int v = changedCell(IDC_GRID, COL_ACTIVE, row); v >= 0)
            r.set_u8(at + NOTIFY_ACTIVE, static_cast<std::uint8_t>(v));
        // The item is stored as a slot number, not as its position: with the user chain 4, 0, 2,
        // choosing item 0 writes 4. An item without a user writes nothing.
        if (const int k = changedCell(IDC_GRID, COL_USER, row); k >= 0 && userOfItem(k) != vka::slot_chain::END)
            r.set_u8(at + NOTIFY_USER, userOfItem(k));
        for (int col = COL_SENSOR; col < COL_USER_EVENT; ++col)
            if (const int v = changedCell(IDC_GRID, col, row); v >= 0)
                r.set_u8(at + NOTIFY_SENSOR + static_cast<std::size_t>(col - COL_SENSOR), static_cast<std::uint8_t>(v));
        if (const int v = changedCell(IDC_GRID, COL_USER_EVENT, row); v >= 0)
            r.set_u8(at + NOTIFY_USER_EVENT, static_cast<std::uint8_t>(v));
    }
}

void vka_notify_page::newRow(int row) {
    buildRow(row);
    zuSpread& g = grid(IDC_GRID);
    // Item 0 is the first user of the chain, who need not sit in slot 0, the value the cleared
    // entry holds.
    g.setCellValue(COL_USER, row, 0);
    g.setCellValue(COL_USER_EVENT, row, 0);
}

zuRSetupVKAEventActionRemoteDlg::zuRSetupVKAEventActionRemoteDlg()
    : vka_notify_page(IDD_VKA_ACTION_REMOTE, "remote") {}

// Loaded when made: a frame that opens on the alarm/event section never reloads its pages, and rows
// that show nothing would stand for entries a save then overwrites.
BOOL zuRSetupVKAEventActionRemoteDlg::OnInitDialog() {
    vka_notify_page::OnInitDialog();
    Load();
    return TRUE;
}

zuRSetupVKAEventActionEmailDlg::zuRSetupVKAEventActionEmailDlg() : vka_notify_page(IDD_VKA_ACTION_EMAIL, "mail") {}

BOOL zuRSetupVKAEventActionEmailDlg::OnInitDialog() {
    vka_notify_page::OnInitDialog();
    set_texts(this, {{IDC_INTERVAL_LABEL, 20029}});
    const bool intervals = theSetupApp().companyCode == COMPANY_INTERVAL;
    zuSpread& g = grid(IDC_GRID);
    // The combo is filled before Load, because LoadVal selects its item by position and
    // CB_SETCURSEL fails on an empty list.
    for (const std::u16string& t : interval_texts())
        SendDlgItemMessage(IDC_INTERVAL, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    // The interval column is offered for one company code only; for the others the grid ends at
    // the memo column.
    g.setMaxCols(intervals ? COL_INTERVAL : COL_MEMO);
    g.refreshGrid();
    setCellText(g, COL_MEMO, 0, theSetupApp().GetText(10034).str());
    setCellText(g, COL_INTERVAL, 0, theSetupApp().GetText(20029).str());
    Load();
    GetDlgItem(IDC_INTERVAL)->ShowWindow(intervals ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_INTERVAL_LABEL)->ShowWindow(intervals ? SW_SHOW : SW_HIDE);
    return TRUE;
}

void zuRSetupVKAEventActionEmailDlg::buildRow(int row) {
    vka_notify_page::buildRow(row);
    zuSpread& g = grid(IDC_GRID);
    g.setCol(COL_MEMO);
    g.setRow(row);
    g.SetButtonText(theSetupApp().GetText(10034).str());
}

void zuRSetupVKAEventActionEmailDlg::showIntervals() {
    if (theSetupApp().companyCode != COMPANY_INTERVAL)
        return;
    // One interval for every entry: the rows show the combo's, read-only.
    CString shown;
    // With no item chosen, CB_GETCURSEL gives -1 and the text stays empty, so the interval cells
    // go blank.
    if (const auto sel = static_cast<int>(SendDlgItemMessage(IDC_INTERVAL, CB_GETCURSEL, 0, 0)); sel >= 0)
        shown = CString(interval_texts()[static_cast<std::size_t>(sel)]);
    for (int row = 1; row <= rows(); ++row)
        setCellText(grid(IDC_GRID), COL_INTERVAL, row, shown.str());
}

void zuRSetupVKAEventActionEmailDlg::LoadVal() {
    vka_notify_page::LoadVal();
    const int interval = record().u8(mail_interval.offset);
    // A byte of 8 or more has no item: -1 clears the combo's selection and is remembered, so that
    // SaveVal can tell an untouched combo from a choice.
    m_shownInterval = interval < 8 ? interval : -1;
    SendDlgItemMessage(IDC_INTERVAL, CB_SETCURSEL, static_cast<WPARAM>(m_shownInterval), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the rows have to be updated here, after the base has
    // made them.
    showIntervals();
}

void zuRSetupVKAEventActionEmailDlg::SaveVal() {
    vka_notify_page::SaveVal();
    // A byte without an item stays unless the operator chose one.
    const auto sel = static_cast<int>(SendDlgItemMessage(IDC_INTERVAL, CB_GETCURSEL, 0, 0));
    // Where the combo is hidden its selection stays as loaded, so nothing is written.
    if (sel >= 0 && sel != m_shownInterval)
        record().set_u8(mail_interval.offset, static_cast<std::uint8_t>(sel));
}

BOOL zuRSetupVKAEventActionEmailDlg::OnCommand(WPARAM wp, LPARAM lp) {
    // The base goes first because its Add handling creates the row that showIntervals then fills.
    const BOOL handled = vka_notify_page::OnCommand(wp, lp);
    if (HIWORD(wp) == CBN_SELCHANGE && LOWORD(wp) == IDC_INTERVAL)
        showIntervals();
    if (LOWORD(wp) == IDC_ADD && HIWORD(wp) == BN_CLICKED)
        showIntervals();
    return handled;
}

// Whatever is entered in the interval column is replaced by the combo's item, because the record
// holds one interval for the whole list.
void zuRSetupVKAEventActionEmailDlg::OnGridEdited(int, LONG col, LONG) {
    if (col == COL_INTERVAL)
        showIntervals();
}

void zuRSetupVKAEventActionEmailDlg::OnGridButton(int, LONG col, LONG row, LONG) {
    if (col != COL_MEMO)
        return;
    const int slot = slotOfRow(static_cast<int>(row));
    if (slot < 0)
        return;
    setup::record_view r = record();
    // The memo is addressed by slot, not by row, so it stays with its entry when earlier entries
    // are deleted.
    const std::size_t at = r.at(mail_memo, static_cast<std::size_t>(slot));
    zuRSetupVKAEventActionEmailMemomDlg dlg;
    // An item that names no user gives empty texts; the memo stays editable.
    if (const std::uint8_t t = userOfItem(cellInt(grid(IDC_GRID), COL_USER, static_cast<int>(row)));
        t != vka::slot_chain::END) {
        // The user comes from the cell, not from the record, so a choice not yet saved already
        // shows its ID and address.
        dlg.m_userId = r.text(r.at(user_name, t), user_name.size);
        dlg.m_email = r.text(r.at(user_email, t), user_email.size);
    }
    const CString stored = r.text(at, mail_memo.size);
    dlg.m_memo = stored;
    // The pointer is valid only while the dialog runs and has to be cleared below, because dlg
    // ends with this function.
    m_editor = &dlg;
    // The memo changes at once; a text nobody changed keeps its bytes.
    if (dlg.DoModal() == IDOK && dlg.m_memo != stored)
        r.set_text(at, mail_memo.size, dlg.m_memo);
    m_editor = nullptr;
}

// ---- memo ------------------------------------------------------------------------------------------

BOOL zuRSetupVKAEventActionEmailMemomDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(theSetupApp().GetText(10034));
    set_texts(this, {{29, 20117}, {30, 20188}, {31, 10034}, {IDOK, 10002}, {IDCANCEL, 10003}});
    // This limits typing only: a longer stored memo still opens in full.
    SendDlgItemMessage(IDC_MEMO, EM_LIMITTEXT, MEMO_LIMIT, 0);
    // The stored memo opens as it is: only typed text is judged.
    m_filling = true;
    SetDlgItemText(IDC_USER_ID, m_userId);
    SetDlgItemText(IDC_EMAIL, m_email);
    SetDlgItemText(IDC_MEMO, m_memo);
    m_filling = false;
    return TRUE;
}

BOOL zuRSetupVKAEventActionEmailMemomDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) == EN_CHANGE && LOWORD(wp) == IDC_MEMO && !m_filling) {
        CString text;
        GetDlgItemText(IDC_MEMO, text);
        // Text that fails the test empties the whole field, not just its last character. An empty
        // field is accepted, and m_filling keeps the emptying from being judged as typing.
        if (!text.IsEmpty() && !IsValidNameText(text.str(), MEMO_MODE)) {
            m_filling = true;
            SetDlgItemText(IDC_MEMO, CString());
            m_filling = false;
        }
    }
    return CDialog::OnCommand(wp, lp);
}

// A text that is too long keeps the dialog open for correction. The caller uses m_memo only after
// IDOK, so a refused text is not stored.
void zuRSetupVKAEventActionEmailMemomDlg::OnOK() {
    GetDlgItemText(IDC_MEMO, m_memo);
    if (RecordTextBytes(m_memo).size() > MEMO_BYTES) {
        CzuRemoteSetupApp& app = theSetupApp();
        MessageBox(app.GetText(30003), app.GetText(10058), MB_OK | MB_ICONWARNING);
        return;
    }
    EndDialog(IDOK);
}

// ---- log -------------------------------------------------------------------------------------------

zuRSetupVKAEventActionLogDlg::zuRSetupVKAEventActionLogDlg() : vka_action_page(IDD_VKA_ACTION_LOG) {
    setList(log_head, log_slots);
}

BOOL zuRSetupVKAEventActionLogDlg::OnInitDialog() {
    vka_action_page::OnInitDialog();
    Load();
    return TRUE;
}

void zuRSetupVKAEventActionLogDlg::LoadVal() {
    const setup::record_view r = record();
    zuSpread& g = grid(IDC_GRID);
    clearRows();
    // The log shares the buzzer's event list, so pairs and texts must both be built with that list
    // kind for the positions to match.
    const std::vector<vka::linked_event> events = vka::LinkedEventItems(vka::event_list::buzzer, channels(), firmwareType());
    const std::vector<int> slots = chain().walk();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::size_t at = r.at(log_slots, static_cast<std::size_t>(slots[i]));
        const int row = static_cast<int>(i) + 1;
        g.setMaxRows(row);
        fillList(1, row, vka::LinkedEventTexts(vka::event_list::buzzer, channels(), firmwareType()));
        // The cells are set directly, not through showCell as on the pages whose SaveVal asks
        // changedCell. A pair outside the list gives -1.
        g.setCellValue(1, row, vka::LinkedEventPosition(events, {r.le16(at + LOG_KIND), r.le16(at + LOG_INDEX)}));
        g.setCellValue(2, row, r.u8(at + LOG_ACTIVE));
    }
}
