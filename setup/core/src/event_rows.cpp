/*
 * Builds the dialog template of an event page and moves the values of its repeated rows between
 * controls and members. The template function lays out the inputs and disk events itself, then
 * calls two helpers for the three action groups and the preset group. Most row controls are
 * addressed as a base id plus the row index, others through id arrays, so layout, data exchange,
 * relabelling and hiding must agree on the same ids. Combo lists have to be filled before stored
 * indexes are loaded into them, since filling selects row 0.
 */
#include "setup/event_rows.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/family_page.h"

namespace {

using E = event_rows;

constexpr DWORD group_box = WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD label = WS_VISIBLE | SS_LEFT;
constexpr DWORD centred = WS_VISIBLE | SS_CENTER;
constexpr DWORD list = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD check = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD radio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;

} // namespace

// Lays out one action group: three columns of numbered check boxes, then a list of captioned combo
// boxes. Each column needs a run of consecutive ids starting at checks[c], because the other
// methods reach the boxes as base + k.
void AddEventActions(std::vector<ui::dialog_item>& items, short x, short top, const int (&heads)[3],
                     const int (&checks)[3], const std::vector<event_pair>& pairs) {
    static const WCHAR* const head_names[3] = {u"Alarm", u"V-Loss", u"Motion"};
    static const WCHAR* const numbers[E::ROWS] = {u"1", u"2", u"3", u"4"};
    for (int c = 0; c < 3; ++c) {
        // Columns are 42 units apart and 38 wide. With x = 7 they start at 13, 55 and 97.
        const short cx = short(x + 6 + 42 * c);
        items.push_back({heads[c], WC_STATIC, centred, 0, head_names[c], cx, top, 38, 9});
        for (int k = 0; k < E::ROWS; ++k)
            items.push_back({checks[c] + k, WC_BUTTON, check, 0, numbers[k], short(cx + 8),
                             short(top + 11 + 11 * k), 28, 10});
    }
    // The pairs begin below the check boxes. With top = 144 the four boxes start at 155, 166, 177
    // and 188, and the first pair at 204; a sixth pair starts at 279, still inside a group that
    // ends at 310.
    short y = short(top + 60);
    for (const event_pair& p : pairs) {
        // A hidden pair is created without WS_VISIBLE but still takes its 15 units, so the
        // controls exist and can be shown later without moving others.
        const DWORD shown = p.hidden ? 0 : WS_VISIBLE;
        items.push_back({p.label, WC_STATIC, (label & ~WS_VISIBLE) | shown, 0, p.caption, short(x + 6),
                         short(y + 2), 56, 9});
        // The height of 100 includes the dropped-down list, not just the closed box.
        items.push_back(
            {p.list, WC_COMBOBOX, (list & ~WS_VISIBLE) | shown, 0, u"", short(x + 64), y, 64, 100});
        y = short(y + 15);
    }
}

// The caller supplies the ids of the frame and the captions, while the check boxes and combo boxes
// use the fixed ids of event_rows. A page can therefore hold just one such group.
void AddPresetGroup(std::vector<ui::dialog_item>& items, short x, short y, short height,
                    const preset_group_ids& ids, const WCHAR* const (&numbers)[E::ROWS]) {
    items.push_back({ids.group, WC_BUTTON, group_box, 0, u"PTZ Preset", x, y, 138, height});
    items.push_back({ids.preset, WC_STATIC, centred, 0, u"Preset", short(x + 52), short(y + 10), 60, 9});
    static const WCHAR* const run_names[3] = {u"Alarm", u"V-Loss", u"Motion"};
    // These two tables, the captions and ids.runs are indexed by the same run number, so all four
    // must keep the order alarm, video loss, motion.
    const int(*const on[3])[E::ROWS] = {&E::IDC_PRESET_ALARM_ON, &E::IDC_PRESET_VLOSS_ON,
                                        &E::IDC_PRESET_MOTION_ON};
    const int(*const lists[3])[E::ROWS] = {&E::IDC_PRESET_ALARM, &E::IDC_PRESET_VLOSS, &E::IDC_PRESET_MOTION};
    short ry = short(y + 20);
    // The runs share what the group's height leaves above its two pairs.
    const short run_step = short((height - 60) / 3);
    for (int run = 0; run < 3; ++run) {
        items.push_back({ids.runs[run], WC_STATIC, label, 0, run_names[run], short(x + 6), ry, 60, 9});
        for (int k = 0; k < E::ROWS; ++k) {
            const short rowY = short(ry + 11 + 14 * k);
            items.push_back({(*on[run])[k], WC_BUTTON, check, 0, numbers[k], short(x + 10), rowY, 36, 10});
            items.push_back(
                {(*lists[run])[k], WC_COMBOBOX, list, 0, u"", short(x + 52), short(rowY - 1), 60, 120});
        }
        ry = short(ry + run_step);
    }
    items.push_back({ids.operation, WC_STATIC, label, 0, u"Operation", short(x + 6), short(ry + 4), 44, 9});
    items.push_back({E::IDC_PTZ_OPERATION, WC_COMBOBOX, list, 0, u"", short(x + 52), short(ry + 2), 80, 60});
    items.push_back({ids.channel, WC_STATIC, label, 0, u"Channel", short(x + 6), short(ry + 20), 44, 9});
    items.push_back({E::IDC_PTZ_CHANNEL, WC_COMBOBOX, list, 0, u"", short(x + 52), short(ry + 18), 80, 120});
}

// Copies the preset rows and the PTZ choices but leaves inputs, outputs, buzzer and mail as they
// are. It changes members alone; the controls show the new values after the next exchange towards
// the dialog.
void event_rows::takePresets(const event_rows& from) {
    ptzOperation = from.ptzOperation;
    ptzChannel = from.ptzChannel;
    for (int k = 0; k < ROWS; ++k) {
        presetAlarm[k] = from.presetAlarm[k];
        presetVloss[k] = from.presetVloss[k];
        presetMotion[k] = from.presetMotion[k];
        presetAlarmOn[k] = from.presetAlarmOn[k];
        presetVlossOn[k] = from.presetVlossOn[k];
        presetMotionOn[k] = from.presetMotionOn[k];
    }
}

// Runs in both directions: pDX decides whether the controls are loaded from the members or the
// members from the controls. A combo box without a selection gives index -1 when saving, which
// storeIndexByte then skips.
void event_rows::exchange(CDataExchange* pDX) {
    for (int k = 0; k < ROWS; ++k) {
        DDX_CBIndex(pDX, IDC_INPUT_OPERATION + k, inputOperation[k]);
        // Type and preset controls take their ids from arrays, unlike the base + k ids around
        // them, so their ids need not be consecutive.
        DDX_CBIndex(pDX, IDC_INPUT_TYPE[k], inputType[k]);
        DDX_Check(pDX, IDC_OUT_ALARM + k, outAlarm[k]);
        DDX_Check(pDX, IDC_OUT_VLOSS + k, outVloss[k]);
        DDX_Check(pDX, IDC_OUT_MOTION + k, outMotion[k]);
        DDX_Check(pDX, IDC_BUZ_ALARM + k, buzAlarm[k]);
        DDX_Check(pDX, IDC_BUZ_VLOSS + k, buzVloss[k]);
        DDX_Check(pDX, IDC_BUZ_MOTION + k, buzMotion[k]);
        DDX_Check(pDX, IDC_MAIL_ALARM + k, mailAlarm[k]);
        DDX_Check(pDX, IDC_MAIL_VLOSS + k, mailVloss[k]);
        DDX_Check(pDX, IDC_MAIL_MOTION + k, mailMotion[k]);
        DDX_CBIndex(pDX, IDC_PRESET_ALARM[k], presetAlarm[k]);
        DDX_CBIndex(pDX, IDC_PRESET_VLOSS[k], presetVloss[k]);
        DDX_CBIndex(pDX, IDC_PRESET_MOTION[k], presetMotion[k]);
        DDX_Check(pDX, IDC_PRESET_ALARM_ON[k], presetAlarmOn[k]);
        DDX_Check(pDX, IDC_PRESET_VLOSS_ON[k], presetVlossOn[k]);
        DDX_Check(pDX, IDC_PRESET_MOTION_ON[k], presetMotionOn[k]);
    }
    DDX_CBIndex(pDX, IDC_OUT_OPERATION, alarmOutOperation);
    DDX_CBIndex(pDX, IDC_OUT_MODE, alarmOutMode);
    DDX_CBIndex(pDX, IDC_OUT_TYPE, alarmOutType);
    DDX_CBIndex(pDX, IDC_OUT_DURATION, alarmOutDuration);
    DDX_CBIndex(pDX, IDC_OUT_HDD, alarmOutHdd);
    DDX_CBIndex(pDX, IDC_BUZ_OPERATION, buzzerOperation);
    DDX_CBIndex(pDX, IDC_BUZ_DURATION, buzzerDuration);
    DDX_CBIndex(pDX, IDC_BUZ_HDD, buzzerHdd);
    DDX_CBIndex(pDX, IDC_BUZ_MODE, buzzerMode);
    DDX_CBIndex(pDX, IDC_PTZ_OPERATION, ptzOperation);
    DDX_CBIndex(pDX, IDC_PTZ_CHANNEL, ptzChannel);
}

// Returns the texts in the order of the ids. That order becomes the row order of a combo box, so a
// new id in the middle shifts the index of each later choice.
std::vector<CString> event_rows::texts(std::initializer_list<int> ids) {
    std::vector<CString> out;
    for (int id : ids)
        out.push_back(theSetupApp().GetText(id));
    return out;
}

std::vector<CString> event_rows::durationTexts() {
    return texts({20062, 20063, 20064, 20065, 20066, 20067, 20068, 20069, 20070, 20071, 20072});
}

// The ids are listed by row, not by number: 20112 is row 0, 20551 is row 10, 20073 is row 11 and
// 20552 is row 12. Sorting them would change what a selected index means.
std::vector<CString> event_rows::checkIntervalTexts() {
    return texts({20112, 20542, 20543, 20544, 20545, 20546, 20547, 20548, 20549, 20550, 20551, 20073,
                  20552, 20553, 20554, 20555, 20556, 20557, 20558, 20559, 20560, 20561, 20562, 20563});
}

// A negative index means no selection and keeps the byte the record already holds. Indexes up to
// 255 fit; larger ones would lose their upper bits.
void event_rows::storeIndexByte(setup::record_view record, std::size_t at, int index) {
    if (index >= 0)
        record.set_u8(at, static_cast<std::uint8_t>(index));
}

// Adds the numbers 0 to 255 in order, so the row index equals the preset number and fits one byte.
// Call it before loading the stored presets, because each fill puts the selection back to row 0.
void event_rows::fillPresetNumbers(CWnd* page) {
    std::vector<CString> numbers;
    for (int i = 0; i <= 255; ++i) {
        CString n;
        n.Format(u"%d", i);
        numbers.push_back(n);
    }
    for (const auto* run : {&IDC_PRESET_ALARM, &IDC_PRESET_VLOSS, &IDC_PRESET_MOTION})
        for (int id : *run)
            FillComboFromStrings(page, id, numbers);
}

// Writes channel numbers beside the rows. The first channel counts from zero: with first = 4 the
// rows read 5, 6, 7 and 8.
void event_rows::setChannelLabels(CWnd* page, int first, bool inputsFixed) {
    for (int k = 0; k < ROWS; ++k) {
        CString n;
        n.Format(u"%d", first + k + 1);
        std::vector<int> ids{IDC_OUT_VLOSS + k,      IDC_OUT_MOTION + k,     IDC_BUZ_VLOSS + k,
                             IDC_BUZ_MOTION + k,     IDC_MAIL_VLOSS + k,     IDC_MAIL_MOTION + k,
                             IDC_PRESET_VLOSS_ON[k], IDC_PRESET_MOTION_ON[k]};
        // With fixed inputs the alarm rows keep their texts, because they then stand for input
        // numbers that do not follow the chosen camera group.
        if (!inputsFixed)
            for (int id : {IDC_INPUT_LABELS + k, IDC_OUT_ALARM + k, IDC_BUZ_ALARM + k, IDC_MAIL_ALARM + k,
                           IDC_PRESET_ALARM_ON[k]})
                ids.push_back(id);
        for (int id : ids)
            page->SetDlgItemText(id, n);
    }
}

// Ids without a control on the page are skipped, so the same list can serve templates that lack
// some of them.
void event_rows::showAll(CWnd* page, std::initializer_list<int> ids, bool shown) {
    for (int id : ids)
        if (CWnd* w = page->GetDlgItem(id))
            w->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

// Hides or shows the captions listed in IDC_PRESET_GROUP together with the row controls; leaving
// out either part would strand labels or boxes on the page.
void event_rows::showPresetGroup(CWnd* page, bool shown) {
    for (int id : IDC_PRESET_GROUP)
        showAll(page, {id}, shown);
    for (int k = 0; k < ROWS; ++k)
        showAll(page,
                {IDC_PRESET_ALARM[k], IDC_PRESET_VLOSS[k], IDC_PRESET_MOTION[k], IDC_PRESET_ALARM_ON[k],
                 IDC_PRESET_VLOSS_ON[k], IDC_PRESET_MOTION_ON[k]},
                shown);
}

// Assembles the page for one of three layouts: vkd, vkb and a default for other kinds. Items are
// created in the order they are pushed, which also sets the tab order, so moving an entry changes
// keyboard navigation as well.
ui::dialog_template EventPageTemplate(UINT id, event_template kind) {
    const bool vkd = kind == event_template::vkd;
    std::vector<ui::dialog_item> items{
        {603, WC_STATIC, label, 0, u"Camera Group", 7, 5, 60, 9},
        {254, WC_BUTTON, radio | WS_GROUP, 0, u"CH 1~4", 70, 3, 48, 12},
        {255, WC_BUTTON, radio, 0, u"CH 5~8", 120, 3, 48, 12},
        {240, WC_BUTTON, radio, 0, u"CH 9~12", 170, 3, 50, 12},
        {241, WC_BUTTON, radio, 0, u"CH 13~16", 222, 3, 54, 12},
        {434, WC_BUTTON, group_box, 0, u"Alarm Input", 9, 19, 189, 95},
        {435, WC_STATIC, centred, 0, u"Alarm", 15, 30, 30, 9},
        {439, WC_STATIC, centred, 0, u"Operation", 50, 30, 70, 9},
        {607, WC_STATIC, centred, 0, u"Type", 124, 30, 66, 9},
        {608, WC_BUTTON, group_box, 0, u"HDD Event", 204, 19, 211, 95},
    };
    static const WCHAR* const numbers[E::ROWS] = {u"1", u"2", u"3", u"4"};
    for (int k = 0; k < E::ROWS; ++k) {
        // The rows start at 42, 59, 76 and 93, which keeps the last one inside the frame that ends
        // at 114.
        const short y = short(42 + 17 * k);
        items.push_back(
            {E::IDC_INPUT_LABELS + k, WC_STATIC, centred, 0, numbers[k], 15, short(y + 2), 30, 9});
        items.push_back({E::IDC_INPUT_OPERATION + k, WC_COMBOBOX, list, 0, u"", 50, y, 70, 60});
        items.push_back({E::IDC_INPUT_TYPE[k], WC_COMBOBOX, list, 0, u"", 124, y, 66, 60});
    }
    const std::vector<event_pair> hdd =
        vkd ? std::vector<event_pair>{{6246, u"Disk Full Event", 6247},
                                      {609, u"Smart Alarm", 345},
                                      {440, u"Check Interval", 362}}
            : std::vector<event_pair>{{609, u"Smart Alarm", 345}, {440, u"Check Interval", 362}};
    // Three pairs occupy 34, 51 and 68. The layouts with two pairs leave 68 free for the
    // temperature field.
    short y = 34;
    for (const event_pair& p : hdd) {
        items.push_back({p.label, WC_STATIC, label, 0, p.caption, 212, short(y + 2), 96, 9});
        items.push_back({p.list, WC_COMBOBOX, list, 0, u"", 312, y, 96, 120});
        y = short(y + 17);
    }
    if (!vkd) {
        // The temperature caption and edit box are created hidden, and nothing in this function
        // shows them.
        items.push_back({611, WC_STATIC, SS_LEFT, 0, u"Temperature", 212, short(y + 2), 96, 9});
        items.push_back({340, WC_EDIT, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, u"", 312, y, 40, 12});
    }
    items.push_back({619, WC_BUTTON, group_box, 0, u"Alarm Out", 7, 116, 135, 194});
    items.push_back({628, WC_BUTTON, group_box, 0, u"Buzzer Out", 143, 116, 135, 194});
    items.push_back({635, WC_BUTTON, group_box, 0, u"E-mail Notification", 280, 116, 136, 194});
    short top = 128;
    // The channel list takes the first line of the alarm-out group, so the check boxes of all
    // three groups move down from 128 to 144 to stay level.
    if (!vkd) {
        items.push_back({373, WC_STATIC, label, 0, u"Channel", 13, 130, 56, 9});
        items.push_back({279, WC_COMBOBOX, list, 0, u"", 71, 128, 64, 120});
        top = 144;
    }
    std::vector<event_pair> out, buzzer, mail;
    if (vkd) {
        out = {{445, u"Operation", 328}, {446, u"Mode", 329}, {448, u"Duration", 331},
               {627, u"HDD Event", 347}, {625, u"Type", 330}, {1301, u"Relay", 1296, true}};
        buzzer = {
            {632, u"Operation", 337}, {634, u"HDD Event", 339}, {447, u"Mode", 349}, {449, u"Duration", 338}};
        // Id 554 is the list for the booting event here but for stopped recording in the other
        // layouts, and the frequency list is 1299 here but 350 there. Code that reads these
        // controls must know which layout is shown.
        mail = {{640, u"Notification", 348},
                {452, u"HDD Event", 343},
                {1298, u"Booting Event", 554},
                {641, u"Frequency", 1299},
                {1297, u"Setup Event", 1302, true}};
    } else if (kind == event_template::vkb) {
        out = {{445, u"Operation", 328}, {446, u"Mode", 329},      {625, u"Type", 330},
               {448, u"Duration", 331},  {627, u"HDD Event", 347}, {450, u"Stop Record", 336}};
        buzzer = {{632, u"Operation", 337},
                  {449, u"Duration", 338},
                  {447, u"Mode", 349},
                  {634, u"HDD Event", 339},
                  {636, u"Stop Record", 346}};
    } else {
        // Holds the same ids and captions as the vkb branch, for the outputs and the buzzer alike;
        // just the order of the rows differs.
        out = {{445, u"Operation", 328}, {625, u"Type", 330},     {446, u"Mode", 329},
               {627, u"HDD Event", 347}, {448, u"Duration", 331}, {450, u"Stop Record", 336}};
        buzzer = {{632, u"Operation", 337},
                  {447, u"Mode", 349},
                  {449, u"Duration", 338},
                  {634, u"HDD Event", 339},
                  {636, u"Stop Record", 346}};
    }
    if (!vkd)
        mail = {{452, u"HDD Event", 343},
                {640, u"Notification", 348},
                {372, u"Frequency", 350},
                {558, u"Panic", 553},
                {559, u"Stop Record", 554}};
    AddEventActions(items, 7, top, {436, 621, 622}, {E::IDC_OUT_ALARM, E::IDC_OUT_VLOSS, E::IDC_OUT_MOTION},
                    out);
    AddEventActions(items, 143, top, {437, 443, 631}, {E::IDC_BUZ_ALARM, E::IDC_BUZ_VLOSS, E::IDC_BUZ_MOTION},
                    buzzer);
    AddEventActions(items, 280, top, {438, 637, 638},
                    {E::IDC_MAIL_ALARM, E::IDC_MAIL_VLOSS, E::IDC_MAIL_MOTION}, mail);
    // The frame spans 418 to 556 across and 8 to 310 down, inside the 561 by 314 page. The three
    // ids in the inner braces are the run captions in the order alarm, video loss, motion.
    AddPresetGroup(items, 418, 8, 302, {612, 616, {613, 614, 615}, 617, 618}, numbers);
    return PageTemplate(id, 561, 314, std::move(items));
}
