/*
 * Lists the user-defined events, one per row, with name, active mark and condition, and edits a
 * condition in a modal dialog. A condition is three bit masks in the event's slot, for sensors,
 * motion and video loss, and VkaEventCondition turns them into text for both the list and the
 * editor. OnEdit gives the editor a copy of the slot and copies it back on OK, while the active
 * marks go to the record through SaveVal.
 */
#include "vka/zuRSetupVKAEventCustomDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/record_view.h"

#include <cstdio>
#include <cstring>

namespace {

using page = zuRSetupVKAEventCustomDlg;
using editor = zuRSetupVKAEventUserEditDlg;

constexpr setup::layout_block event_slots = setup::block_named(vka::record_layout, "user_events");
constexpr setup::layout_block event_active = setup::block_named(vka::record_layout, "user_events.active");
// Byte offsets within one event slot. The assertions below tie them to the record layout, so a
// moved field stops the build instead of shifting what the editor reads and writes.
constexpr std::size_t SENSOR = 4, VLOSS = 8, MOTION = 12, DESCRIPTION = 40, DESCRIPTION_SIZE = 64;
static_assert(setup::block_named(vka::record_layout, "user_events.sensor_mask").offset - event_slots.offset == SENSOR);
static_assert(setup::block_named(vka::record_layout, "user_events.vloss_mask").offset - event_slots.offset == VLOSS);
static_assert(setup::block_named(vka::record_layout, "user_events.motion_mask").offset - event_slots.offset == MOTION);
static_assert(setup::block_named(vka::record_layout, "user_events.desc").offset - event_slots.offset == DESCRIPTION);
static_assert(event_slots.size == editor::SLOT_SIZE);

constexpr int SOURCES = 16;
constexpr int EVENTS_FIELD7 = 16;
constexpr int CHANNELS_8 = 8;
constexpr int DESCRIPTION_LIMIT = 34;
constexpr int DESCRIPTION_MODE = 3;

std::u16string two_digits(const char* format, int n) {
    // The longest result, such as "[S16]  &  ", has 10 characters and fits with its terminator.
    // Widening byte by byte is enough because the formats are plain ASCII.
    char buf[16];
    std::snprintf(buf, sizeof(buf), format, n);
    return std::u16string(buf, buf + std::strlen(buf));
}

constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD push = visible | WS_TABSTOP | BS_PUSHBUTTON;

// A condition changes only through the editor.
const ui::dialog_template_registration page_template{EventPageTemplate(
    IDD_VKA_EVENT_CUSTOM, 1243,
    {{1242, WC_BUTTON, visible | BS_GROUPBOX, 0, u"User Defined", 66, 7, 393, 260},
     {page::IDC_GRID, VKA_GRID_CLASS, visible | WS_TABSTOP, 0,
      u"67=3;68=32;22=1;10003=90;22=2;10003=50;22=3;10003=360;22=2;102=-1;10001=2;10004=1;22=3;102=-1;97=1",
      81, 18, 366, 209},
     {page::IDC_EDIT, WC_BUTTON, push, 0, u"Edit", 397, 233, 50, 14},
     {203, WC_BUTTON, WS_CHILD | WS_TABSTOP, 0, u"add", 287, 233, 50, 14},
     {205, WC_BUTTON, WS_CHILD | WS_TABSTOP, 0, u"delete", 342, 233, 50, 14}})};

ui::dialog_template editor_layout() {
    ui::dialog_template t{IDD_VKA_EVENT_USER_EDIT,
                          DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                          0,
                          0,
                          0,
                          334,
                          265,
                          u"User Defined Event Editor",
                          u"Microsoft Sans Serif",
                          8,
                          {
                              {40, WC_STATIC, visible, 0, u"Event Index", 10, 11, 60, 10},
                              {editor::IDC_NUMBER, WC_EDIT, visible | WS_BORDER | ES_READONLY, 0, u"", 74, 9, 30, 14},
                              {41, WC_STATIC, visible, 0, u"Description", 116, 11, 56, 10},
                              {editor::IDC_DESCRIPTION, WC_EDIT, visible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0,
                               u"", 176, 9, 148, 14},
                              {42, WC_STATIC, visible, 0, u"Condition", 10, 32, 60, 10},
                              {editor::IDC_CONDITION, WC_EDIT,
                               visible | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, 0, u"",
                               74, 30, 250, 52},
                              {43, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Sensor", 4, 90, 326, 40},
                              {44, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Motion", 4, 135, 326, 40},
                              {45, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Video Loss", 4, 180, 326, 40},
                              {editor::IDC_OK, WC_BUTTON, visible | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 212, 240,
                               52, 16},
                              {editor::IDC_CANCEL, WC_BUTTON, push, 0, u"Cancel", 272, 240, 52, 16},
                          }};
    static const char16_t* const numbers[SOURCES] = {u"1",  u"2",  u"3",  u"4",  u"5",  u"6",  u"7",  u"8",
                                                     u"9",  u"10", u"11", u"12", u"13", u"14", u"15", u"16"};
    // Row 0 holds the sensor boxes, row 1 motion, row 2 video loss, each with 16 consecutive ids;
    // maskOffset and the bit arithmetic in OnCommand depend on this numbering. Box 10 of the
    // motion row (row 1, k = 9) sits at x = 14 + 39 = 53 and y = 101 + 45 + 13 = 159.
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < SOURCES; ++k)
            t.items.push_back({editor::IDC_SENSOR_FIRST + 16 * row + k, WC_BUTTON,
                               visible | WS_TABSTOP | BS_AUTOCHECKBOX, 0, numbers[k],
                               static_cast<short>(14 + 39 * (k % 8)),
                               static_cast<short>(101 + 45 * row + 13 * (k / 8)), 36, 12});
    return t;
}

const ui::dialog_template_registration editor_template{editor_layout()};

} // namespace

std::u16string VkaEventCondition(std::uint32_t sensorMask, std::uint32_t motionMask, std::uint32_t vlossMask) {
    std::u16string text;
    // Bit k stands for source k + 1. Sensor mask 5 and video loss mask 2 give "[S01]  &  [S03]  &
    // [V02]". Each source brings the five-character joint with it, which is why the last five
    // characters are cut at the end.
    const std::pair<std::uint32_t, const char*> rows[] = {
        {sensorMask, "[S%02d]  &  "}, {motionMask, "[M%02d]  &  "}, {vlossMask, "[V%02d]  &  "}};
    for (auto [mask, format] : rows)
        for (int k = 0; k < SOURCES; ++k)
            if (mask & (1u << k))
                text += two_digits(format, k + 1);
    // The last joint goes.
    if (!text.empty())
        text.resize(text.size() - 5);
    return text;
}

// ---- the editor ------------------------------------------------------------------------------------

std::size_t zuRSetupVKAEventUserEditDlg::maskOffset(int box) const {
    // The box ids run sensor, motion, video loss, but the slot stores the masks in the order
    // sensor, video loss, motion, so the offset can't be computed from the id.
    if (box < IDC_MOTION_FIRST)
        return SENSOR;
    return box < IDC_VLOSS_FIRST ? MOTION : VLOSS;
}

BOOL zuRSetupVKAEventUserEditDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetWindowText(app.GetText(20148));
    for (auto [id, text] : {std::pair{40, 20179}, {41, 20155}, {42, 10037}, {43, 10051}, {44, 10102}, {45, 10101},
                            {IDC_OK, 10002}, {IDC_CANCEL, 10003}})
        SetDlgItemText(id, app.GetText(text));
    const setup::record_view slot(m_slot, SLOT_SIZE);
    // One pass over all 48 boxes: the remainder by 16 is the source's bit, and maskOffset picks
    // the mask. Hidden boxes are filled as well, and their bits still appear in the condition
    // text.
    for (int box = IDC_SENSOR_FIRST; box < IDC_SENSOR_FIRST + 3 * SOURCES; ++box) {
        const int k = (box - IDC_SENSOR_FIRST) % SOURCES;
        // The 8-channel model hides channels 9 to 16; their bits stay as stored.
        if (m_model == 11 && k >= CHANNELS_8)
            GetDlgItem(box)->ShowWindow(SW_HIDE);
        CheckDlgButton(box, (slot.le32(maskOffset(box)) >> k) & 1u ? BST_CHECKED : BST_UNCHECKED);
    }
    // The limit applies to typing only; a longer stored description is still put into the field
    // whole.
    SendDlgItemMessage(IDC_DESCRIPTION, EM_LIMITTEXT, DESCRIPTION_LIMIT, 0);
    m_storedDescription = slot.text(DESCRIPTION, DESCRIPTION_SIZE);
    // SetDlgItemText raises EN_CHANGE for the description. Without the flag OnCommand would check
    // the stored text like typed text and could empty the field.
    m_filling = true;
    SetDlgItemText(IDC_NUMBER, CString(two_digits("%02d", m_number)));
    SetDlgItemText(IDC_DESCRIPTION, m_storedDescription);
    m_filling = false;
    buildCondition();
    return TRUE;
}

void zuRSetupVKAEventUserEditDlg::buildCondition() {
    const setup::record_view slot(m_slot, SLOT_SIZE);
    SetDlgItemText(IDC_CONDITION, CString());
    SetDlgItemText(IDC_CONDITION, CString(VkaEventCondition(slot.le32(SENSOR), slot.le32(MOTION), slot.le32(VLOSS))));
    // Called directly because a multiline edit control sends no EN_CHANGE when its text is set by
    // the program; OK would otherwise keep its old state.
    OnEnChangeEdtCondition();
}

void zuRSetupVKAEventUserEditDlg::OnEnChangeEdtCondition() {
    // The joint is the only place where '&' occurs, so finding one means at least two sources.
    // "[S01]" alone disables OK.
    CString text;
    GetDlgItemText(IDC_CONDITION, text);
    // No source, or at least two: never exactly one.
    const bool ok = text.IsEmpty() || text.str().find(u'&') != std::u16string::npos;
    GetDlgItem(IDC_OK)->EnableWindow(ok ? TRUE : FALSE);
}

BOOL zuRSetupVKAEventUserEditDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const UINT code = HIWORD(wp);
    if (code == BN_CLICKED && id >= IDC_SENSOR_FIRST && id < IDC_SENSOR_FIRST + 3 * SOURCES && m_slot != nullptr) {
        // The box has already switched itself, so flipping the stored bit keeps both in step, as
        // they started equal in OnInitDialog. Box IDC_SENSOR_FIRST + 18 flips bit 2 of the motion
        // mask. The slot changes at once, even if Cancel follows, so the caller has to pass a
        // copy.
        setup::record_view slot(m_slot, SLOT_SIZE);
        const std::size_t at = maskOffset(id);
        slot.set_le32(at, slot.le32(at) ^ (1u << ((id - IDC_SENSOR_FIRST) % SOURCES)));
        buildCondition();
        return TRUE;
    }
    if (code == EN_CHANGE && id == IDC_DESCRIPTION && !m_filling) {
        CString text;
        GetDlgItemText(IDC_DESCRIPTION, text);
        // Text that fails the check empties the whole field, not just the last character. The flag
        // keeps the EN_CHANGE raised by emptying it from coming back into this branch.
        if (!text.IsEmpty() && !IsValidNameText(text.str(), DESCRIPTION_MODE)) {
            m_filling = true;
            SetDlgItemText(IDC_DESCRIPTION, CString());
            m_filling = false;
        }
        return TRUE;
    }
    if (code == EN_CHANGE && id == IDC_CONDITION) {
        OnEnChangeEdtCondition();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_OK) {
        CString text;
        GetDlgItemText(IDC_DESCRIPTION, text);
        // A description nobody changed keeps its stored bytes.
        if (text != m_storedDescription && m_slot != nullptr)
            setup::record_view(m_slot, SLOT_SIZE).set_text(DESCRIPTION, DESCRIPTION_SIZE, text);
        EndDialog(IDOK);
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_CANCEL) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}

// ---- the page --------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuRSetupVKAEventCustomDlg, vka_event_page)
ON_BN_CLICKED(zuRSetupVKAEventCustomDlg::IDC_EDIT, &zuRSetupVKAEventCustomDlg::OnEdit)
ON_BN_CLICKED(203, &zuRSetupVKAEventCustomDlg::OnNothing)
ON_BN_CLICKED(205, &zuRSetupVKAEventCustomDlg::OnNothing)
END_MESSAGE_MAP()

zuRSetupVKAEventCustomDlg::zuRSetupVKAEventCustomDlg() : vka_event_page(IDD_VKA_EVENT_CUSTOM, 1243) {
    addGrid(IDC_GRID);
}

int zuRSetupVKAEventCustomDlg::events() const {
    // The number of events to load, save and edit; it must not exceed the grid's rows, which
    // OnInitDialog sets to the same 16 when f7 is set.
    return flags().f7() ? EVENTS_FIELD7 : static_cast<int>(event_slots.count);
}

BOOL zuRSetupVKAEventCustomDlg::OnInitDialog() {
    vka_event_page::OnInitDialog();
    not_an_edit({IDC_EDIT, 203, 205});
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(1242, app.GetText(20514));
    SetDlgItemText(IDC_EDIT, app.GetText(10024));
    SetDlgItemText(203, app.GetText(10055));
    SetDlgItemText(205, app.GetText(10033));
    setHeader(IDC_GRID, COL_NAME, 10035);
    setHeader(IDC_GRID, COL_ACTIVE, 10188);
    setHeader(IDC_GRID, COL_CONDITION, 10037);
    // The template starts with 32 rows; they are reduced before Load fills the grid.
    if (flags().f7()) {
        grid(IDC_GRID).setMaxRows(EVENTS_FIELD7);
        grid(IDC_GRID).setRedraw(1);
        grid(IDC_GRID).refreshGrid();
    }
    Load();
    return TRUE;
}

void zuRSetupVKAEventCustomDlg::LoadVal() {
    CWaitCursor wait;
    zuSpread& g = grid(IDC_GRID);
    // The language text starts the name as plain text; only the number is formatted.
    const std::u16string name = theSetupApp().GetText(10052).str();
    // Events count from 0 and grid rows from 1: event 0 is in row 1 and its name ends in "#01 ".
    for (int i = 0; i < events(); ++i) {
        setCellText(g, COL_NAME, i + 1, name + two_digits("#%02d ", i + 1));
        loadCheckCell(IDC_GRID, COL_ACTIVE, i + 1, record().at(event_active, static_cast<std::size_t>(i)));
        showCondition(i);
    }
    g.SetFocus();
}

void zuRSetupVKAEventCustomDlg::SaveVal() {
    // Only the active marks are written here. Masks and descriptions have already reached the
    // record through OnEdit.
    for (int i = 0; i < events(); ++i)
        saveCheckCell(IDC_GRID, COL_ACTIVE, i + 1, record().at(event_active, static_cast<std::size_t>(i)));
}

void zuRSetupVKAEventCustomDlg::showCondition(int i) {
    // The text is built from the record, not from the editor, so OnEdit has to copy the slot back
    // before calling this.
    const setup::record_view slot = record().element(event_slots, static_cast<std::size_t>(i));
    zuSpread& g = grid(IDC_GRID);
    setCellText(g, COL_CONDITION, i + 1, u"");
    setCellText(g, COL_CONDITION, i + 1, VkaEventCondition(slot.le32(SENSOR), slot.le32(MOTION), slot.le32(VLOSS)));
}

void zuRSetupVKAEventCustomDlg::OnEdit() {
    zuSpread& g = grid(IDC_GRID);
    // Back from grid row to event number; a row outside the events, such as 0, opens no editor.
    const int i = selectedRow(g) - 1;
    if (i < 0 || i >= events())
        return;
    setup::record_view r = record();
    const std::span<std::uint8_t> stored = r.bytes(r.at(event_slots, static_cast<std::size_t>(i)), event_slots.size);
    // A span of another size means that the slot does not lie wholly in the record; copying
    // SLOT_SIZE bytes would then run past it.
    if (stored.size() != event_slots.size)
        return;
    // The editor flips masks in this copy while it is open, so Cancel needs no undo: the copy is
    // simply dropped.
    std::array<std::uint8_t, editor::SLOT_SIZE> copy{};
    std::memcpy(copy.data(), stored.data(), copy.size());
    zuRSetupVKAEventUserEditDlg dlg;
    dlg.setModel(model());
    dlg.setSlot(copy.data());
    dlg.setEventNumber(i + 1);
    // The pointer refers to a local dialog, so it is valid only while DoModal runs and must be
    // cleared before this method returns.
    m_editor = &dlg;
    // Masks and description change at once, whatever the frame's end.
    if (dlg.DoModal() == IDOK) {
        std::memcpy(stored.data(), copy.data(), copy.size());
        showCondition(i);
    }
    m_editor = nullptr;
    g.SetFocus();
}
