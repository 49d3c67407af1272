/*
 * Edits the record mode, schedule mode, per-camera links, pre and post event times and panic
 * setting of a record. The combo boxes hold list positions that are stored as they are, so the
 * order of each list is part of the data format. LoadVal moves the bytes into the controls and
 * SaveVal moves the combo choices back, while the radio buttons write to the record as soon as
 * they are clicked. The lists have to be filled before values are loaded. Hidden controls take
 * part in loading and saving like visible ones.
 */
#include "vka/zuRSetupVKARecordSub1Dlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/value_tables.h"
#include "ui/commctrl.h"
#include "win/strconv.h"

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using page = zuRSetupVKARecordSub1Dlg;

// These offsets are looked up by name at compile time, so the page follows the layout table
// without numbers of its own.
constexpr std::size_t MODE = setup::block_named(vka::record_layout, "record.mode").offset;
constexpr std::size_t NORMAL_SCHEDULE_MODE = setup::block_named(vka::record_layout, "record.normal_schedule_mode").offset;
constexpr std::size_t INTENSIVE_SCHEDULE_MODE =
    setup::block_named(vka::record_layout, "record.intensive_schedule_mode").offset;
// One byte holds both panic settings: the choice in the high four bits, the index of the time in
// the low four.
constexpr std::size_t PANIC = setup::block_named(vka::record_layout, "record.panic").offset;
// The link blocks are indexed by camera, one byte for each.
constexpr setup::layout_block SENSOR_LINKS = setup::block_named(vka::record_layout, "record.links.sensor");
constexpr setup::layout_block EVENT_LINKS = setup::block_named(vka::record_layout, "record.links.event");
constexpr setup::layout_block PRE_EVENT = setup::block_named(vka::record_layout, "record.normal_params.pre_event");
constexpr setup::layout_block POST_EVENT = setup::block_named(vka::record_layout, "record.normal_params.post_event");
constexpr int CAMERAS = static_cast<int>(vka::CHANNELS);
constexpr int KIND_POST_EVENT = 6;
constexpr int KIND_POST_EVENT_FROM_0 = 7;
constexpr int PANIC_TIMED = 2;
// The record stores the index into this table, not the minutes: 5 minutes is 0 and 60 minutes is
// 6. Reordering or inserting entries changes the meaning of stored records.
constexpr int PANIC_MINUTES[] = {5, 10, 20, 30, 40, 50, 60};

constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD list = visible | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD radio = visible | WS_TABSTOP | BS_AUTORADIOBUTTON;

std::vector<ui::dialog_item> mode_page_items() {
    std::vector<ui::dialog_item> items{
        {page::IDC_MODE_GROUP, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Record Mode", 7, 7, 240, 34},
        {page::IDC_NORMAL, WC_BUTTON, radio | WS_GROUP, 0, u"Normal Record", 17, 21, 105, 10},
        {page::IDC_INTENSIVE, WC_BUTTON, radio, 0, u"Intensive Record", 127, 21, 110, 10},
        {page::IDC_SCHEDULE_GROUP, WC_BUTTON, visible | BS_GROUPBOX, 0, u"", 257, 7, 240, 34},
        {page::IDC_WEEKLY, WC_BUTTON, radio | WS_GROUP, 0, u"Weekly", 267, 21, 100, 10},
        {page::IDC_DAILY, WC_BUTTON, radio, 0, u"Daily", 377, 21, 100, 10},
        {page::IDC_LINK_GROUP, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Event Link", 7, 47, 490, 182},
        {page::IDC_SENSOR_HEAD, WC_STATIC, visible | SS_CENTER, 0, u"Sensor Channel", 60, 60, 80, 8},
        {page::IDC_EVENT_HEAD, WC_STATIC, visible | SS_CENTER, 0, u"User Defined Event", 150, 60, 90, 8},
        {page::IDC_PRE_LABEL, WC_STATIC, visible | SS_LEFT, 0, u"Pre Event Recording Time", 15, 240, 120, 8},
        {page::IDC_PRE, WC_COMBOBOX, list, 0, u"", 140, 238, 60, 80},
        {page::IDC_POST_LABEL, WC_STATIC, visible | SS_LEFT, 0, u"Post Event Recording Time", 15, 260, 120, 8},
        {page::IDC_POST, WC_COMBOBOX, list, 0, u"", 140, 258, 60, 100},
        {page::IDC_PANIC_LABEL, WC_STATIC, visible | SS_LEFT, 0, u"Panic Recording", 265, 240, 100, 8},
        {page::IDC_PANIC, WC_COMBOBOX, list, 0, u"", 370, 238, 90, 60},
        {page::IDC_PANIC_TIME_LABEL, WC_STATIC, visible | SS_LEFT, 0, u"Panic Recording Time", 265, 260, 100, 8},
        {page::IDC_PANIC_TIME, WC_COMBOBOX, list, 0, u"", 370, 258, 90, 100},
    };
    std::vector<std::u16string> events;
    // The position in this list is the stored event link: event 1 is 0, event 32 is 31, ALL is 32
    // and X is 33.
    for (int i = 1; i <= 32; ++i)
        events.push_back(u" " + win::utf8_to_u16(std::to_string(i)));
    events.push_back(u" ALL");
    events.push_back(u" X");
    // The items take c_str() pointers into these strings, so the array is static and outlives this
    // call. It has its full size from the start, so no string moves while the items are built.
    static std::array<std::u16string, vka::CHANNELS> names;
    // Two columns of eight cameras.
    for (int c = 0; c < CAMERAS; ++c) {
        const short x = c < 8 ? 15 : 255;
        // Rows are 19 units apart and start again for the second column: camera 8 (c = 7) lands at
        // x 15, y 207, and camera 9 (c = 8) at x 255, y 74.
        const short y = static_cast<short>(74 + 19 * (c % 8));
        // The padding keeps two digits: c = 8 gives "Cam 09" and c = 9 gives "Cam 10".
        names[static_cast<std::size_t>(c)] = win::utf8_to_u16((c < 9 ? "Cam 0" : "Cam ") + std::to_string(c + 1));
        items.push_back({page::IDC_CAMERA_LABEL + c, WC_STATIC, visible | SS_LEFT, 0,
                         names[static_cast<std::size_t>(c)].c_str(), x, static_cast<short>(y + 2), 40, 8});
        items.push_back({page::sensorCombo(c), WC_COMBOBOX, list, 0, u"", static_cast<short>(x + 45), y, 80, 120});
        ui::dialog_item event{page::eventCombo(c), WC_COMBOBOX, list, 0, u"", static_cast<short>(x + 135), y, 90, 120};
        event.init = events;
        items.push_back(event);
    }
    return items;
}

const ui::dialog_template_registration mode_template{{IDD_VKA_RECORD_MODE, WS_CHILD | DS_CONTROL, 0, 0, 0, 504,
                                                      305, u"", u"Microsoft Sans Serif", 8, mode_page_items()}};

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupVKARecordSub1Dlg, vka_page)
ON_BN_CLICKED(zuRSetupVKARecordSub1Dlg::IDC_NORMAL, &zuRSetupVKARecordSub1Dlg::OnRecordModeClicked)
ON_BN_CLICKED(zuRSetupVKARecordSub1Dlg::IDC_INTENSIVE, &zuRSetupVKARecordSub1Dlg::OnRecordModeClicked)
ON_BN_CLICKED(zuRSetupVKARecordSub1Dlg::IDC_WEEKLY, &zuRSetupVKARecordSub1Dlg::OnScheduleModeClicked)
ON_BN_CLICKED(zuRSetupVKARecordSub1Dlg::IDC_DAILY, &zuRSetupVKARecordSub1Dlg::OnScheduleModeClicked)
ON_CBN_SELCHANGE(zuRSetupVKARecordSub1Dlg::IDC_PANIC, &zuRSetupVKARecordSub1Dlg::OnPanicChanged)
ON_WM_CLOSE()
END_MESSAGE_MAP()

zuRSetupVKARecordSub1Dlg::zuRSetupVKARecordSub1Dlg() : vka_page(IDD_VKA_RECORD_MODE) {}

BOOL zuRSetupVKARecordSub1Dlg::OnInitDialog() {
    vka_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    for (const auto& [id, text] : std::initializer_list<std::pair<int, int>>{
             {IDC_MODE_GROUP, 20132}, {IDC_NORMAL, 20133}, {IDC_INTENSIVE, 20134}, {IDC_WEEKLY, 10068},
             {IDC_DAILY, 10067}, {IDC_LINK_GROUP, 20146}, {IDC_SENSOR_HEAD, 20147}, {IDC_EVENT_HEAD, 20148},
             {IDC_PRE_LABEL, 20011}, {IDC_POST_LABEL, 20012}, {IDC_PANIC_LABEL, 20010},
             {IDC_PANIC_TIME_LABEL, 20510}})
        SetDlgItemText(id, app.GetText(text));

    const int cameras = channels();
    std::vector<CString> sensors;
    // The length of the number list decides which index ALL and X get. With eight channels ALL is
    // 8 and X is 9; otherwise they come after the numbers up to CAMERAS. The same stored byte can
    // therefore mean different things on different channel counts.
    for (int i = 1; i <= (cameras == 8 ? 8 : CAMERAS); ++i)
        sensors.push_back(CString(std::to_string(i).c_str()));
    sensors.push_back(CString("ALL"));
    sensors.push_back(CString("X"));
    // Combos that are hidden below are filled too, because LoadVal and SaveVal run over all
    // CAMERAS.
    for (int c = 0; c < CAMERAS; ++c)
        FillComboFromStrings(this, sensorCombo(c), sensors);

    auto hide = [this](int id) { GetDlgItem(id)->ShowWindow(SW_HIDE); };
    if (cameras == 8)
        for (int c = 8; c < CAMERAS; ++c) {
            hide(IDC_CAMERA_LABEL + c);
            hide(sensorCombo(c));
            hide(eventCombo(c));
        }
    const int type = flags().f7Level;
    // Levels 2 to 4 show no event links at all; level 2 also loses the record and schedule mode
    // radios below.
    if (type >= 2 && type <= 4) {
        for (int id : {IDC_LINK_GROUP, IDC_SENSOR_HEAD, IDC_EVENT_HEAD})
            hide(id);
        for (int c = 0; c < CAMERAS; ++c) {
            hide(IDC_CAMERA_LABEL + c);
            hide(sensorCombo(c));
            hide(eventCombo(c));
        }
    }
    if (type == 2)
        for (int id : {IDC_MODE_GROUP, IDC_NORMAL, IDC_INTENSIVE, IDC_WEEKLY, IDC_DAILY, IDC_SCHEDULE_GROUP})
            hide(id);

    // CB_SETCURSEL on an empty list selects nothing, so the lists must be complete before the
    // load.
    fillLists();
    Load();
    // The panic controls are loaded whether or not they are shown, so a save on a page that hides
    // them writes the same choice back.
    const int panicShown = app.companyCode == COMPANY_PANIC ? SW_SHOW : SW_HIDE;
    for (int id : {IDC_PANIC_LABEL, IDC_PANIC, IDC_PANIC_TIME_LABEL, IDC_PANIC_TIME})
        GetDlgItem(id)->ShowWindow(panicShown);
    return TRUE;
}

void zuRSetupVKARecordSub1Dlg::fillLists() {
    CzuRemoteSetupApp& app = theSetupApp();
    // Index and label agree here, so the stored byte reads directly as the number shown.
    FillComboFromStrings(this, IDC_PRE, {CString("0"), CString("1"), CString("2"), CString("3"), CString("4"),
                                         CString("5")});
    // Company 32's list starts at 0 seconds: the same stored index names another value there.
    const bool from0 = app.companyCode == COMPANY_PANIC;
    std::vector<CString> post;
    // The list that starts at 0 has one entry more, nine against eight.
    for (int i = 0; i < (from0 ? 9 : 8); ++i)
        post.push_back(
            CString(std::to_string(ComboIndexToValueVKA(from0 ? KIND_POST_EVENT_FROM_0 : KIND_POST_EVENT, i)).c_str()));
    FillComboFromStrings(this, IDC_POST, post);
    FillComboFromStrings(this, IDC_PANIC, {app.GetText(10061), app.GetText(10183), app.GetText(10182)});
    std::vector<CString> times;
    // Walking the table in order keeps the combo index equal to the table index that is stored.
    for (int minutes : PANIC_MINUTES)
        times.push_back(app.FormatText(10199, minutes));
    FillComboFromStrings(this, IDC_PANIC_TIME, times);
}

// CB_GETCURSEL gives CB_ERR, which is -1, when nothing is chosen; callers test for a negative
// result before they store it.
int zuRSetupVKARecordSub1Dlg::selection(int id) {
    return static_cast<int>(SendDlgItemMessage(id, CB_GETCURSEL));
}

void zuRSetupVKARecordSub1Dlg::LoadVal() {
    const setup::record_view r = record();
    // Only modes 0 and 1 have a schedule mode to read. With another value m_scheduleMode stays as
    // it was and showRadios checks neither record mode button.
    m_recordMode = r.u8(MODE);
    if (m_recordMode == 0)
        m_scheduleMode = r.u8(NORMAL_SCHEDULE_MODE);
    else if (m_recordMode == 1)
        m_scheduleMode = r.u8(INTENSIVE_SCHEDULE_MODE);
    for (int c = 0; c < CAMERAS; ++c) {
        const auto i = static_cast<std::size_t>(c);
        // An index past the end of the list clears the selection. With eight channels the sensor
        // list ends at 9, so a stored 17 shows as blank, and SaveVal then leaves that byte alone.
        SendDlgItemMessage(sensorCombo(c), CB_SETCURSEL, r.u8(r.at(SENSOR_LINKS, i)));
        SendDlgItemMessage(eventCombo(c), CB_SETCURSEL, r.u8(r.at(EVENT_LINKS, i)));
    }
    // The first element of each block stands for all of them on screen; SaveVal writes the choice
    // to the others as well.
    SendDlgItemMessage(IDC_PRE, CB_SETCURSEL, r.u8(PRE_EVENT.offset));
    SendDlgItemMessage(IDC_POST, CB_SETCURSEL, r.u8(POST_EVENT.offset));
    const std::uint8_t panic = r.u8(PANIC);
    // A byte of 0x23 selects choice 2, the timed one, and time index 3, which is 30 minutes.
    SendDlgItemMessage(IDC_PANIC, CB_SETCURSEL, panic >> 4);
    SendDlgItemMessage(IDC_PANIC_TIME, CB_SETCURSEL, panic & 0x0F);
    // This also sets the radio buttons, since applyPanicRule ends in showRadios.
    applyPanicRule();
}

void zuRSetupVKARecordSub1Dlg::SaveVal() {
    CWaitCursor wait;
    // This refreshes the two members only. The mode bytes are not written here, because the click
    // handlers have already stored them.
    takeRadios();
    setup::record_view r = record();
    // A list without a choice keeps the bytes it could not show.
    for (int c = 0; c < CAMERAS; ++c) {
        const auto i = static_cast<std::size_t>(c);
        StoreComboSelection(this, sensorCombo(c), r, r.at(SENSOR_LINKS, i));
        StoreComboSelection(this, eventCombo(c), r, r.at(EVENT_LINKS, i));
    }
    const int pre = selection(IDC_PRE);
    const int post = selection(IDC_POST);
    for (std::size_t e = 0; e < PRE_EVENT.count; ++e) {
        // A negative index means no choice, and casting it to a byte would store 255.
        if (pre >= 0)
            r.set_u8(r.at(PRE_EVENT, e), static_cast<std::uint8_t>(pre));
        if (post >= 0)
            r.set_u8(r.at(POST_EVENT, e), static_cast<std::uint8_t>(post));
    }
    // Each half is replaced on its own, so a combo without a choice keeps its four bits. From
    // 0x23, choosing entry 1 gives 0x13, and time index 6 then gives 0x16.
    std::uint8_t panic = r.u8(PANIC);
    if (const int choice = selection(IDC_PANIC); choice >= 0)
        panic = static_cast<std::uint8_t>((panic & 0x0F) | ((choice & 0x0F) << 4));
    if (const int time = selection(IDC_PANIC_TIME); time >= 0)
        panic = static_cast<std::uint8_t>((panic & 0xF0) | (time & 0x0F));
    r.set_u8(PANIC, panic);
}

void zuRSetupVKARecordSub1Dlg::takeRadios() {
    // -1 means that no button of the group is checked; the handlers write nothing for it.
    m_recordMode = IsDlgButtonChecked(IDC_NORMAL) ? 0 : IsDlgButtonChecked(IDC_INTENSIVE) ? 1 : -1;
    m_scheduleMode = IsDlgButtonChecked(IDC_WEEKLY) ? 0 : IsDlgButtonChecked(IDC_DAILY) ? 1 : -1;
}

void zuRSetupVKARecordSub1Dlg::showRadios() {
    CheckDlgButton(IDC_NORMAL, m_recordMode == 0);
    CheckDlgButton(IDC_INTENSIVE, m_recordMode == 1);
    CheckDlgButton(IDC_WEEKLY, m_scheduleMode == 0);
    CheckDlgButton(IDC_DAILY, m_scheduleMode == 1);
}

// Stores the new record mode, then loads the schedule mode that belongs to it, so the Weekly and
// Daily buttons may switch along with the click. The previous schedule choice is not lost, as
// OnScheduleModeClicked stored it under the mode it was made for.
void zuRSetupVKARecordSub1Dlg::OnRecordModeClicked() {
    takeRadios();
    setup::record_view r = record();
    if (m_recordMode < 0)
        return;
    r.set_u8(MODE, static_cast<std::uint8_t>(m_recordMode));
    // Each record mode keeps its own schedule mode.
    m_scheduleMode = r.u8(m_recordMode == 0 ? NORMAL_SCHEDULE_MODE : INTENSIVE_SCHEDULE_MODE);
    showRadios();
}

void zuRSetupVKARecordSub1Dlg::OnScheduleModeClicked() {
    takeRadios();
    setup::record_view r = record();
    // Without a valid record mode there is no field to put the schedule mode in, so the click is
    // not stored.
    if (m_scheduleMode >= 0 && (m_recordMode == 0 || m_recordMode == 1))
        r.set_u8(m_recordMode == 0 ? NORMAL_SCHEDULE_MODE : INTENSIVE_SCHEDULE_MODE,
                 static_cast<std::uint8_t>(m_scheduleMode));
    showRadios();
}

void zuRSetupVKARecordSub1Dlg::applyPanicRule() {
    const int choice = selection(IDC_PANIC);
    // The time list is usable only with the timed choice. If nothing is chosen, it keeps its
    // current enabled state.
    if (choice >= 0)
        GetDlgItem(IDC_PANIC_TIME)->EnableWindow(choice == PANIC_TIMED);
    showRadios();
}

void zuRSetupVKARecordSub1Dlg::OnPanicChanged() {
    applyPanicRule();
}

// WM_CLOSE is not passed on to the base class, so the message does not destroy the page.
void zuRSetupVKARecordSub1Dlg::OnClose() {
    // The record dialog decides when the page goes.
}
