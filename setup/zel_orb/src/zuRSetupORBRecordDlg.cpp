/*
 * Edits the recording settings of four cameras: picture size, rate and quality, timer recording,
 * alarm recording and motion detection. OnInitDialog reads the video system first, since it
 * decides the lists and the frame budget, then loads the record into members and shows them. The
 * change handlers pull the controls into the members, and a size or rate change that exceeds the
 * budget is rolled back. saveToRecord writes the members to the record, but the schedule and
 * motion area dialogs write their bytes into it directly when closed with OK.
 */
#include "zel_orb/zuRSetupORBRecordDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/motion_area_editor.h"
#include "setup/value_tables.h"
#include "zel_orb/zuRSetupORBRecordTableDlg.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

using namespace orb_template;

// Array position is the camera, counted from 0. Several arrays are out of numeric order, such as
// IDC_ALARM_RECORD, where the third camera has 1152 and the fourth 1151, so the camera can't be
// worked out from the distance to the first id.
constexpr int IDC_SIZE[4] = {1173, 1174, 1175, 1176};
constexpr int IDC_RATE[4] = {1177, 1178, 1179, 1180};
constexpr int IDC_QUALITY[4] = {1181, 1182, 1183, 1184};
constexpr int IDC_ALARM_RECORD[4] = {1149, 1150, 1152, 1151};
constexpr int IDC_ALARM_START[4] = {1185, 1186, 1187, 1188};
constexpr int IDC_ALARM_STOP[4] = {1189, 1190, 1191, 1192};
constexpr int IDC_PRE_ALARM = 1144;
constexpr int IDC_POST_ALARM = 1227;
constexpr int IDC_TIMER_RECORD[4] = {1169, 1170, 1172, 1171};
// The event page uses these same four ids for its relay modes. They don't clash, because controls
// are looked up within their own dialog.
constexpr int IDC_TIMER_MODE[4] = {1121, 1123, 1127, 1125};
constexpr int IDC_TIMER_START[4] = {1161, 1162, 1163, 1164};
constexpr int IDC_TIMER_STOP[4] = {1165, 1166, 1167, 1168};
constexpr int IDC_MOTION[4] = {1143, 1146, 1148, 1147};
constexpr int IDC_SENSITIVITY[4] = {421, 422, 423, 424};
constexpr int IDC_REGION[4] = {1130, 1132, 1134, 1136};
constexpr int IDC_PRE_MOTION = 1145;
constexpr int IDC_POST_MOTION = 1228;
constexpr int IDC_BUDGET = 1195;

constexpr int TEXT_WARNING_CAPTION = 10058;
constexpr int TEXT_BUDGET_LINE = 20078;
constexpr int TEXT_OVER_BUDGET = 30048;

// A start hour runs from 0 to 23 and a stop hour from 1 to 24, so a whole day is entered as 0 to
// 24.
constexpr int FIRST_HOUR = 0;
constexpr int LAST_START_HOUR = 23;
constexpr int FIRST_STOP_HOUR = 1;
constexpr int LAST_STOP_HOUR = 24;

const auto& L = ORB_LAYOUT;
constexpr setup::layout_block SIZE_CODE = setup::block_named(L, "record.size");
constexpr setup::layout_block RATE = setup::block_named(L, "record.rate");
constexpr setup::layout_block QUALITY = setup::block_named(L, "record.quality");
constexpr setup::layout_block TIMER_ON = setup::block_named(L, "record.timer_on");
constexpr setup::layout_block TIMER_MODE = setup::block_named(L, "record.timer_mode");
constexpr setup::layout_block TIMER_START = setup::block_named(L, "record.timer_start");
constexpr setup::layout_block TIMER_STOP = setup::block_named(L, "record.timer_stop");
constexpr setup::layout_block SCHEDULES = setup::block_named(L, "timer_schedules");
constexpr setup::layout_block MOTION_ON = setup::block_named(L, "event_record.motion_on");
constexpr setup::layout_block SENSITIVITY = setup::block_named(L, "event_record.sensitivity");
constexpr setup::layout_block REGION = setup::block_named(L, "event_record.region");
constexpr setup::layout_block PRE_MOTION = setup::block_named(L, "event_record.pre_motion");
constexpr setup::layout_block POST_MOTION = setup::block_named(L, "event_record.post_motion");
constexpr setup::layout_block ALARM_ON = setup::block_named(L, "event_record.alarm_on");
constexpr setup::layout_block ALARM_START = setup::block_named(L, "event_record.alarm_start");
constexpr setup::layout_block ALARM_STOP = setup::block_named(L, "event_record.alarm_stop");
constexpr setup::layout_block PRE_ALARM = setup::block_named(L, "event_record.pre_alarm");
constexpr setup::layout_block POST_ALARM = setup::block_named(L, "event_record.post_alarm");
constexpr setup::layout_block AREAS = setup::block_named(L, "motion_areas");
// The video system lies in the system block rather than the record block. This page reads it but
// doesn't write it.
constexpr setup::layout_block VIDEO_SYSTEM = setup::block_named(L, "system.video_system");

ui::dialog_template record_template() {
    std::vector<ui::dialog_item> items;
    // isEdit chooses between number boxes for the hours and drop-down lists for the rest. Both
    // kinds use the same 15 unit step, so the controls of one camera line up across the columns.
    const auto rows = [&](const int(&ids)[4], short x, short y, short cx, bool isEdit) {
        for (int r = 0; r < 4; ++r)
            items.push_back(isEdit ? edit(ids[r], x, short(y + 15 * r), cx)
                                   : list(ids[r], x, short(y + 15 * r), cx));
    };
    // Size, rate and quality (top left) with the budget line.
    items.push_back(group(151, u"Size / Record Rate / Quality", 7, 4, 192, 104));
    items.push_back(label(155, u"Camera", 12, 14, 30, true));
    items.push_back(label(156, u"Size", 46, 14, 58, true));
    items.push_back(label(157, u"Rec.Rate", 108, 14, 36, true));
    items.push_back(label(158, u"Quality", 148, 14, 46, true));
    row_labels(items, 12, 27, 30, 15);
    rows(IDC_SIZE, 46, 26, 58, false);
    rows(IDC_RATE, 108, 26, 36, false);
    rows(IDC_QUALITY, 148, 26, 46, false);
    // The budget label starts empty because its number is known only after the sizes and rates are
    // loaded. DoDataExchange puts m_budgetLine into it.
    items.push_back(label(IDC_BUDGET, u"", 12, 88, 182));
    // Timer recording (top right).
    items.push_back(group(153, u"Timer Recording", 203, 4, 190, 104));
    items.push_back(label(159, u"Camera", 207, 14, 28, true));
    items.push_back(label(160, u"Record", 237, 14, 44, true));
    items.push_back(label(161, u"Mode", 283, 14, 48, true));
    items.push_back(label(162, u"Start", 333, 14, 26, true));
    items.push_back(label(163, u"Stop", 361, 14, 26, true));
    row_labels(items, 207, 27, 28, 15);
    rows(IDC_TIMER_RECORD, 237, 26, 44, false);
    rows(IDC_TIMER_MODE, 283, 26, 48, false);
    rows(IDC_TIMER_START, 333, 26, 26, true);
    rows(IDC_TIMER_STOP, 361, 26, 26, true);
    // Alarm recording (bottom left).
    items.push_back(group(152, u"Alarm Recording", 7, 112, 192, 126));
    items.push_back(label(164, u"Camera", 12, 122, 30, true));
    items.push_back(label(165, u"Record", 46, 122, 58, true));
    items.push_back(label(166, u"Start", 108, 122, 40, true));
    items.push_back(label(167, u"Stop", 152, 122, 40, true));
    row_labels(items, 12, 135, 30, 15);
    rows(IDC_ALARM_RECORD, 46, 134, 58, false);
    rows(IDC_ALARM_START, 108, 134, 40, true);
    rows(IDC_ALARM_STOP, 152, 134, 40, true);
    items.push_back(label(168, u"Pre-Alarm Duration (sec)", 12, 198, 120));
    items.push_back(list(IDC_PRE_ALARM, 136, 196, 56));
    items.push_back(label(169, u"Post-Alarm Duration (sec)", 12, 216, 120));
    items.push_back(list(IDC_POST_ALARM, 136, 214, 56));
    // Motion detection (bottom right).
    items.push_back(group(154, u"Motion Detection", 203, 112, 190, 126));
    items.push_back(label(170, u"Camera", 207, 122, 28, true));
    items.push_back(label(171, u"Motion", 237, 122, 44, true));
    items.push_back(label(172, u"Sensitivity", 283, 122, 46, true));
    items.push_back(label(173, u"Region", 333, 122, 54, true));
    row_labels(items, 207, 135, 28, 15);
    rows(IDC_MOTION, 237, 134, 44, false);
    rows(IDC_SENSITIVITY, 283, 134, 46, false);
    rows(IDC_REGION, 333, 134, 54, false);
    items.push_back(label(174, u"Pre-Motion Duration (sec)", 207, 198, 120));
    items.push_back(list(IDC_PRE_MOTION, 331, 196, 56));
    items.push_back(label(175, u"Post-Motion Duration (sec)", 207, 216, 120));
    items.push_back(list(IDC_POST_MOTION, 331, 214, 56));
    return PageTemplate(IDD_ORB_RECORD, 400, 246, std::move(items));
}

// Registered during static initialisation under IDD_ORB_RECORD, the id that the page's constructor
// hands to its base.
const ui::dialog_template_registration record_registration{record_template()};

// Makes list entries from fixed strings that need no translation, such as numbers and picture
// sizes. Entries that depend on the language come from texts() and its text ids instead.
std::vector<CString> literals(std::initializer_list<const char16_t*> texts) {
    std::vector<CString> out;
    for (const char16_t* t : texts)
        out.emplace_back(t);
    return out;
}

// Which camera (1..4) a control of a row belongs to; 0 for none.
int camera_of(const int (&ids)[4], UINT id) {
    // The array is searched because the ids are not in order: 1172 is found at position 2 of
    // IDC_TIMER_RECORD and gives camera 3, although it is the highest id of the four.
    for (int c = 0; c < 4; ++c)
        if (ids[c] == static_cast<int>(id))
            return c + 1;
    return 0;
}

} // namespace

// Some ranges are wider than one column. 1173 to 1180 joins sizes and rates, since both affect the
// budget, and 1143 to 1148 takes in the pre-alarm and pre-motion lists between the motion lists.
// 1130 to 1136 also spans ids that are no region list, for which camera_of returns 0.
BEGIN_MESSAGE_MAP(zuRSetupORBRecordDlg, orb_page)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1173, 1180, &zuRSetupORBRecordDlg::OnSizeRateChanged)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1169, 1172, &zuRSetupORBRecordDlg::OnTimerRecordChanged)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1121, 1127, &zuRSetupORBRecordDlg::OnTimerModeChanged)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1130, 1136, &zuRSetupORBRecordDlg::OnRegionChanged)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1181, 1184, &zuRSetupORBRecordDlg::OnChoiceChanged)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1149, 1152, &zuRSetupORBRecordDlg::OnChoiceChanged)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1143, 1148, &zuRSetupORBRecordDlg::OnChoiceChanged)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1227, 1228, &zuRSetupORBRecordDlg::OnChoiceChanged)
ON_CONTROL_RANGE(CBN_SELCHANGE, 421, 424, &zuRSetupORBRecordDlg::OnChoiceChanged)
ON_CONTROL_RANGE(EN_KILLFOCUS, 1161, 1168, &zuRSetupORBRecordDlg::OnHourKillFocus)
ON_CONTROL_RANGE(EN_KILLFOCUS, 1185, 1192, &zuRSetupORBRecordDlg::OnHourKillFocus)
ON_CONTROL_RANGE(EN_CHANGE, 1161, 1168, &zuRSetupORBRecordDlg::OnHourChange)
ON_CONTROL_RANGE(EN_CHANGE, 1185, 1192, &zuRSetupORBRecordDlg::OnHourChange)
END_MESSAGE_MAP()

zuRSetupORBRecordDlg::zuRSetupORBRecordDlg() : orb_page(IDD_ORB_RECORD) {}

// UpdateData(TRUE) runs this from controls to members and UpdateData(FALSE) the other way. All
// fields are moved on each call, so a handler that changes a member must call UpdateData(FALSE)
// before the next read, or the control's old content overwrites the change.
void zuRSetupORBRecordDlg::DoDataExchange(CDataExchange* pDX) {
    for (int c = 0; c < 4; ++c) {
        DDX_CBIndex(pDX, IDC_SIZE[c], m_size[c]);
        DDX_CBIndex(pDX, IDC_ALARM_RECORD[c], m_alarmRecord[c]);
        DDX_CBIndex(pDX, IDC_TIMER_MODE[c], m_timerMode[c]);
        DDX_CBIndex(pDX, IDC_MOTION[c], m_motion[c]);
    }
    DDX_CBIndex(pDX, IDC_PRE_ALARM, m_preAlarm);
    DDX_CBIndex(pDX, IDC_PRE_MOTION, m_preMotion);
    for (int c = 0; c < 4; ++c) {
        DDX_CBIndex(pDX, IDC_QUALITY[c], m_quality[c]);
        DDX_CBIndex(pDX, IDC_RATE[c], m_rate[c]);
        DDX_CBIndex(pDX, IDC_REGION[c], m_region[c]);
        DDX_CBIndex(pDX, IDC_SENSITIVITY[c], m_sensitivity[c]);
        DDX_CBIndex(pDX, IDC_TIMER_RECORD[c], m_timerRecord[c]);
    }
    // The hours are plain numbers in edit boxes and arrive unchecked. Their ranges are enforced in
    // OnHourKillFocus and again in saveToRecord.
    for (int c = 0; c < 4; ++c) {
        DDX_Text(pDX, IDC_ALARM_START[c], m_alarmStart[c]);
        DDX_Text(pDX, IDC_ALARM_STOP[c], m_alarmStop[c]);
        DDX_Text(pDX, IDC_TIMER_START[c], m_timerStart[c]);
        DDX_Text(pDX, IDC_TIMER_STOP[c], m_timerStop[c]);
    }
    DDX_Text(pDX, IDC_BUDGET, m_budgetLine);
    DDX_CBIndex(pDX, IDC_POST_ALARM, m_postAlarm);
    DDX_CBIndex(pDX, IDC_POST_MOTION, m_postMotion);
}

BOOL zuRSetupORBRecordDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setTexts();
    // This must come before fillLists and updateFrameBudget, which both choose between NTSC and
    // PAL by m_videoSystem.
    m_videoSystem = loadByte(VIDEO_SYSTEM.offset);
    fillLists();
    UpdateData(TRUE);
    // Loading sets the settings members, and updateFrameBudget then derives the budget line from
    // the sizes and rates. The final UpdateData(FALSE) is what makes both visible, so it has to
    // stay last.
    loadFromRecord();
    updateFrameBudget();
    UpdateData(FALSE);
    return TRUE;
}

void zuRSetupORBRecordDlg::setTexts() {
    // Pairs a control id with the id of its text and so replaces the English captions of the
    // template.
    orb_page::setTexts({{151, 20438},        {155, 10009}, {156, 10005}, {157, 20008}, {158, 10006},
                        {IDC_BUDGET, 20439}, {152, 20440}, {164, 10009}, {165, 10059}, {166, 10166},
                        {167, 10116},        {168, 20441}, {169, 20442}, {153, 20443}, {159, 10009},
                        {160, 10059},        {161, 10104}, {162, 10166}, {163, 10116}, {154, 20444},
                        {170, 10009},        {171, 10102}, {172, 10018}, {173, 10167}, {174, 20445},
                        {175, 20446}});
}

void zuRSetupORBRecordDlg::fillLists() {
    // Zero means NTSC, and any other value is treated as PAL, here and in the budget calculation
    // alike.
    const bool ntsc = m_videoSystem == 0;
    // The spans only view the id arrays. Those live at namespace scope, so the views stay valid.
    const auto all = [](const int(&ids)[4]) { return std::span<const int>(ids); };
    const auto fill4 = [this](std::span<const int> ids, const std::vector<CString>& items) {
        for (int id : ids)
            FillComboFromStrings(this, id, items);
    };
    // Both versions have three entries in the same order, so a size index means the same step in
    // either video system. Only the number of lines shown differs.
    fill4(all(IDC_SIZE), ntsc ? literals({u"352 x 240", u"704 x 240", u"704 x 480"})
                              : literals({u"352 x 288", u"704 x 288", u"704 x 576"}));
    // Both lists have seven entries, and an index stands for the same step in each: index 3 reads
    // 7 in NTSC and 6 in PAL. Adding an entry to one list alone would break the shared rate code
    // in the record.
    fill4(all(IDC_RATE), ntsc ? literals({u"1", u"2", u"3", u"7", u"10", u"15", u"30"})
                              : literals({u"1", u"2", u"3", u"6", u"8", u"13", u"25"}));
    fill4(all(IDC_QUALITY), texts({10043, 10093, 10042, 10094}));
    const std::vector<CString> offOn = texts({10040, 10041});
    fill4(all(IDC_ALARM_RECORD), offOn);
    // The pre lists count from 0 to 5 without gaps, so index and seconds are the same number and
    // the record byte needs no conversion. The post lists jump from 20 to 30 and then to 60, so
    // they go through KIND_SECONDS_5_180.
    const std::vector<CString> preSeconds = literals({u"0", u"1", u"2", u"3", u"4", u"5"});
    const std::vector<CString> postSeconds =
        literals({u"5", u"10", u"15", u"20", u"30", u"60", u"120", u"180"});
    FillComboFromStrings(this, IDC_PRE_ALARM, preSeconds);
    FillComboFromStrings(this, IDC_POST_ALARM, postSeconds);
    fill4(all(IDC_TIMER_RECORD), offOn);
    fill4(all(IDC_TIMER_MODE), texts({10068, 10067}));
    fill4(all(IDC_MOTION), offOn);
    // The index is what gets stored, not the number shown, so the entry 1 is kept as 0 and the
    // entry 10 as 9.
    fill4(all(IDC_SENSITIVITY), literals({u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"}));
    fill4(all(IDC_REGION), texts({10132, 10133}));
    FillComboFromStrings(this, IDC_PRE_MOTION, preSeconds);
    FillComboFromStrings(this, IDC_POST_MOTION, postSeconds);
}

void zuRSetupORBRecordDlg::loadFromRecord() {
    const setup::record_view r = record();
    for (std::size_t c = 0; c < 4; ++c) {
        // Sizes are kept as codes and not as list positions, so they pass through the value table
        // here and back through it in saveToRecord.
        m_size[c] = ValueToComboIndexRec(KIND_IMAGE_SIZE, loadByte(at(SIZE_CODE, c)));
        // The record keeps NTSC rate codes in either video system.
        m_rate[c] = ValueToComboIndexRec(KIND_RATE_NTSC, loadByte(at(RATE, c)));
        // Quality takes four bytes per camera, unlike its one-byte neighbours, but it is still a
        // plain list index.
        m_quality[c] = r.s32(at(QUALITY, c));
        m_timerRecord[c] = loadByte(at(TIMER_ON, c));
        m_timerMode[c] = loadByte(at(TIMER_MODE, c));
        m_timerStart[c] = loadByte(at(TIMER_START, c));
        // Stop hours use the KIND_MINUS_ONE conversion in both directions, while start hours are
        // stored as shown. The two must not be swapped when a field is added or moved.
        m_timerStop[c] = ValueToComboIndexRec(KIND_MINUS_ONE, loadByte(at(TIMER_STOP, c)));
        m_motion[c] = loadByte(at(MOTION_ON, c));
        m_sensitivity[c] = loadByte(at(SENSITIVITY, c));
        m_region[c] = loadByte(at(REGION, c));
        m_alarmRecord[c] = loadByte(at(ALARM_ON, c));
        m_alarmStart[c] = loadByte(at(ALARM_START, c));
        m_alarmStop[c] = ValueToComboIndexRec(KIND_MINUS_ONE, loadByte(at(ALARM_STOP, c)));
    }
    m_preMotion = loadByte(PRE_MOTION.offset);
    // The seconds go up to 180, which doesn't fit a signed byte, so the byte is read unsigned
    // before it is looked up.
    m_postMotion = ValueToComboIndexRec(KIND_SECONDS_5_180, r.u8(POST_MOTION.offset));
    m_preAlarm = loadByte(PRE_ALARM.offset);
    m_postAlarm = ValueToComboIndexRec(KIND_SECONDS_5_180, r.u8(POST_ALARM.offset));
}

void zuRSetupORBRecordDlg::saveToRecord() {
    setup::record_view r = record();
    // A negative index, which DDX_CBIndex reads from a list without a selection, is skipped, so
    // the record keeps its previous byte.
    const auto storeValue = [this](std::size_t offset, int kind, int index) {
        if (index >= 0)
            storeByte(offset, ComboIndexToValueRec(kind, index));
    };
    // The hour is taken by reference, so clamping also corrects the member and the page agrees
    // with the record. An entered 30 becomes 23 in both.
    const auto startHour = [](int& hour) {
        ClampInt(&hour, FIRST_HOUR, LAST_START_HOUR);
        return hour;
    };
    // Clamping comes before the conversion, so the value converted is at least 1. An entered 0
    // becomes 1, and 30 becomes 24.
    const auto stopHour = [](int& hour) {
        ClampInt(&hour, FIRST_STOP_HOUR, LAST_STOP_HOUR);
        return ComboIndexToValueRec(KIND_MINUS_ONE, hour);
    };
    for (std::size_t c = 0; c < 4; ++c)
        storeValue(at(SIZE_CODE, c), KIND_IMAGE_SIZE, m_size[c]);
    // The NTSC kind is used even for PAL, to match loadFromRecord. Using the PAL kind here would
    // store codes that the next load can't read back correctly.
    for (std::size_t c = 0; c < 4; ++c)
        storeValue(at(RATE, c), KIND_RATE_NTSC, m_rate[c]);
    // The index is stored without a table, but in four bytes, which is why storeIndex isn't used.
    for (std::size_t c = 0; c < 4; ++c)
        if (m_quality[c] >= 0)
            r.set_le32(at(QUALITY, c), static_cast<std::uint32_t>(m_quality[c]));
    for (std::size_t c = 0; c < 4; ++c)
        storeIndex(at(ALARM_ON, c), m_alarmRecord[c]);
    for (std::size_t c = 0; c < 4; ++c)
        storeByte(at(ALARM_START, c), startHour(m_alarmStart[c]));
    for (std::size_t c = 0; c < 4; ++c)
        storeByte(at(ALARM_STOP, c), stopHour(m_alarmStop[c]));
    storeIndex(PRE_ALARM.offset, m_preAlarm);
    storeValue(POST_ALARM.offset, KIND_SECONDS_5_180, m_postAlarm);
    for (std::size_t c = 0; c < 4; ++c)
        storeIndex(at(TIMER_ON, c), m_timerRecord[c]);
    for (std::size_t c = 0; c < 4; ++c)
        storeIndex(at(TIMER_MODE, c), m_timerMode[c]);
    for (std::size_t c = 0; c < 4; ++c)
        storeByte(at(TIMER_START, c), startHour(m_timerStart[c]));
    for (std::size_t c = 0; c < 4; ++c)
        storeByte(at(TIMER_STOP, c), stopHour(m_timerStop[c]));
    for (std::size_t c = 0; c < 4; ++c)
        storeIndex(at(MOTION_ON, c), m_motion[c]);
    for (std::size_t c = 0; c < 4; ++c)
        storeIndex(at(SENSITIVITY, c), m_sensitivity[c]);
    for (std::size_t c = 0; c < 4; ++c)
        storeIndex(at(REGION, c), m_region[c]);
    storeIndex(PRE_MOTION.offset, m_preMotion);
    storeValue(POST_MOTION.offset, KIND_SECONDS_5_180, m_postMotion);
}

int zuRSetupORBRecordDlg::sizeWeight(int sizeIndex) {
    // The record's size code doubles as the weight of the picture size in the budget, so changing
    // the size codes would also change how many frames are allowed.
    const int weight = ComboIndexToValueRec(KIND_IMAGE_SIZE, sizeIndex);
    // A result of zero or less counts as 0. Otherwise a camera with no valid size could lower the
    // load and hide an excess on the others.
    return weight > 0 ? weight : 0;
}

int zuRSetupORBRecordDlg::framesOf(int rateIndex) const {
    // Unlike loading and saving, the budget needs the real frame count, so the PAL table is used
    // when the system is PAL.
    const int frames = ComboIndexToValueRec(m_videoSystem != 0 ? KIND_RATE_PAL : KIND_RATE_NTSC, rateIndex);
    return frames > 0 ? frames : 0;
}

// Adds up frames times size weight over the four cameras and subtracts the sum from the limit of
// the video system. A camera with 15 frames and a weight of 2 takes 30 from the budget. The result
// may be negative, which means too much is requested. Only m_budgetLine is updated, so the label
// changes at the caller's next UpdateData(FALSE).
int zuRSetupORBRecordDlg::updateFrameBudget() {
    int load = 0;
    for (int c = 0; c < 4; ++c)
        load += framesOf(m_rate[c]) * sizeWeight(m_size[c]);
    const int remaining = (m_videoSystem != 0 ? BUDGET_PAL : BUDGET_NTSC) - load;
    m_budgetLine = theSetupApp().FormatText(TEXT_BUDGET_LINE, remaining);
    return remaining;
}

bool zuRSetupORBRecordDlg::checkFrameBudget() {
    const int remaining = updateFrameBudget();
    // Using up the budget exactly is allowed. Only a negative remainder is refused.
    if (remaining >= 0)
        return true;
    CzuRemoteSetupApp& app = theSetupApp();
    // The negative remainder goes into the message, so the user sees how far the choice is over
    // the limit.
    MessageBox(app.FormatText(TEXT_OVER_BUDGET, remaining), app.GetText(TEXT_WARNING_CAPTION),
               MB_OK | MB_ICONWARNING);
    return false;
}

// Holds one earlier state for restoreSizeRate. A second call overwrites it, so it must run once
// per change, before the new selection is read.
void zuRSetupORBRecordDlg::rememberSizeRate() {
    for (int c = 0; c < 4; ++c) {
        m_rememberedSize[c] = m_size[c];
        m_rememberedRate[c] = m_rate[c];
    }
}

void zuRSetupORBRecordDlg::restoreSizeRate() {
    for (int c = 0; c < 4; ++c) {
        // Only the members are put back. The caller has to recalculate the budget line and update
        // the controls.
        m_size[c] = m_rememberedSize[c];
        m_rate[c] = m_rememberedRate[c];
    }
}

void zuRSetupORBRecordDlg::enableTimerHours(int camera, bool enable) {
    // Cameras count from 1 here, so 0 or 5 would index outside the id arrays.
    if (camera < 1 || camera > 4)
        return;
    // The hour boxes matter when the timer mode is not 0, as mode 0 uses the schedule table.
    // OnTimerModeChanged switches them accordingly.
    for (int id : {IDC_TIMER_START[camera - 1], IDC_TIMER_STOP[camera - 1]})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(enable);
}

void zuRSetupORBRecordDlg::enableMotionRow(int camera, bool enable) {
    if (camera < 1 || camera > 4)
        return;
    // Switches motion, sensitivity and region of one camera together, so the row is never left
    // half enabled by this call.
    for (int id : {IDC_MOTION[camera - 1], IDC_SENSITIVITY[camera - 1], IDC_REGION[camera - 1]})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(enable);
}

void zuRSetupORBRecordDlg::OnSizeRateChanged(UINT) {
    // The members still hold the state before the change at this point. After UpdateData(TRUE) the
    // old selection would be lost and there would be nothing to go back to.
    rememberSizeRate();
    UpdateData(TRUE);
    if (!checkFrameBudget()) {
        restoreSizeRate();
        // checkFrameBudget left the refused figure in m_budgetLine, so it is calculated again from
        // the restored values.
        updateFrameBudget();
    }
    // Needed in both cases: it shows the new remainder after an accepted change and resets the
    // lists after a refused one. Selecting an entry from code sends no CBN_SELCHANGE, so this
    // doesn't call the handler again.
    UpdateData(FALSE);
}

void zuRSetupORBRecordDlg::OnTimerRecordChanged(UINT id) {
    UpdateData(TRUE);
    const int camera = camera_of(IDC_TIMER_RECORD, id);
    // Motion settings of a camera follow its timer recording: index 0 disables the row, and any
    // other index enables it.
    if (camera != 0)
        enableMotionRow(camera, m_timerRecord[camera - 1] != 0);
}

void zuRSetupORBRecordDlg::OnTimerModeChanged(UINT id) {
    UpdateData(TRUE);
    const int camera = camera_of(IDC_TIMER_MODE, id);
    // The message range 1121 to 1127 also includes ids that are no mode list, and those end here.
    if (camera == 0)
        return;
    enableTimerHours(camera, m_timerMode[camera - 1] != 0);
    // Choosing mode 0 opens the table at once, after the hour boxes have been disabled. The
    // selected mode stays even if the table is cancelled.
    if (m_timerMode[camera - 1] == 0)
        openSchedule(camera);
}

void zuRSetupORBRecordDlg::openSchedule(int camera) {
    // The span points into the record itself, at the block of this camera. Cameras count from 1
    // and blocks from 0, so camera 3 uses block 2.
    std::span<std::uint8_t> schedule = record().bytes(at(SCHEDULES, std::size_t(camera - 1)), SCHEDULES.size);
    // Stands in as an empty table when the record yields no bytes for the schedule. It is declared
    // before the dialog and so outlives it.
    std::array<BYTE, ORB_SCHEDULE_CELLS> none{};
    zuRSetupORBRecordTableDlg dlg(nullptr);
    dlg.setTable(schedule.empty() ? none.data() : schedule.data());
    // The table goes straight into the record on OK, without waiting for saveToRecord. Cancel
    // leaves the record as it was, and without schedule bytes the edit is dropped.
    if (dlg.DoModal() == IDOK && !schedule.empty())
        dlg.getTable(schedule.data());
}

void zuRSetupORBRecordDlg::OnRegionChanged(UINT id) {
    UpdateData(TRUE);
    const int camera = camera_of(IDC_REGION, id);
    // Region index 0 opens the area editor, while the other entry needs no further input.
    if (camera != 0 && m_region[camera - 1] == 0)
        openMotionArea(camera);
}

void zuRSetupORBRecordDlg::openMotionArea(int camera) {
    // The picture is captured before the dialog opens and held in a local, because setPicture
    // receives bare pointers into it. It has to live until DoModal has returned.
    const motion_picture picture = CaptureMotionPicture(m_pictureSource, camera - 1);
    std::span<std::uint8_t> area = record().bytes(at(AREAS, std::size_t(camera - 1)), AREAS.size);
    std::array<BYTE, ORB_AREA_CELLS> none{};
    zuRSetupMotionArea1Dlg dlg;
    dlg.setPicture(picture.pixels.data(), picture.info.data());
    // The dialog counts channels from 0, the same number that selects the picture and the area
    // block.
    dlg.setChannel(camera - 1);
    dlg.setArea(area.empty() ? none.data() : area.data());
    // As with the schedule, OK writes into the record directly, and an empty span means there is
    // nowhere to write.
    if (dlg.DoModal() == IDOK && !area.empty())
        dlg.getArea(area.data());
}

void zuRSetupORBRecordDlg::OnChoiceChanged(UINT) {
    // These choices affect no other control, so keeping the members current is enough.
    UpdateData(TRUE);
}

void zuRSetupORBRecordDlg::OnHourKillFocus(UINT id) {
    UpdateData(TRUE);
    // An id occurs in at most one of the four arrays, so the largest result is the camera, and
    // subtracting 1 gives its index. For 1190 only IDC_ALARM_STOP matches, with camera 2, so c is
    // 1. If none matches, c is -1.
    const int c = std::max({camera_of(IDC_TIMER_START, id), camera_of(IDC_TIMER_STOP, id),
                            camera_of(IDC_ALARM_START, id), camera_of(IDC_ALARM_STOP, id)}) -
                  1;
    if (c < 0)
        return;
    // The camera alone doesn't tell which box was left, so the arrays are tested again to choose
    // the member and its range. Start boxes are limited to 0 to 23, and stop boxes to 1 to 24.
    if (camera_of(IDC_TIMER_START, id) != 0)
        ClampInt(&m_timerStart[c], FIRST_HOUR, LAST_START_HOUR);
    else if (camera_of(IDC_ALARM_START, id) != 0)
        ClampInt(&m_alarmStart[c], FIRST_HOUR, LAST_START_HOUR);
    else if (camera_of(IDC_TIMER_STOP, id) != 0)
        ClampInt(&m_timerStop[c], FIRST_STOP_HOUR, LAST_STOP_HOUR);
    else
        ClampInt(&m_alarmStop[c], FIRST_STOP_HOUR, LAST_STOP_HOUR);
    // Puts the corrected number back into the box, so a typed stop hour of 30 turns into 24 when
    // the focus leaves.
    UpdateData(FALSE);
}
