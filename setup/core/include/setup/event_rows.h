#pragma once
// What the VKD, VKB and ZEL event pages share: the controls bound to the same ids in their templates
// (the four alarm-input rows, the alarm-out, buzzer and e-mail check boxes of four inputs or cameras,
// the alarm-out and buzzer lists, and the PTZ preset rows), the row labels of a camera group, and the
// VKD and VKB templates, which differ only in their lists.

#include "setup/record_view.h"
#include "ui/afx.h"
#include "ui/dialog.h"

#include <initializer_list>
#include <utility>
#include <vector>

class event_rows {
public:
    static constexpr int ROWS = 4;
    static constexpr int IDC_INPUT_OPERATION = 332; // + row
    static constexpr int IDC_INPUT_TYPE[ROWS] = {1098, 1100, 1102, 1104};
    static constexpr int IDC_INPUT_LABELS = 257; // + row
    // The action check boxes of row 0; row k is the id + k.
    static constexpr int IDC_OUT_ALARM = 292, IDC_OUT_VLOSS = 296, IDC_OUT_MOTION = 300;
    static constexpr int IDC_BUZ_ALARM = 304, IDC_BUZ_VLOSS = 308, IDC_BUZ_MOTION = 312;
    static constexpr int IDC_MAIL_ALARM = 316, IDC_MAIL_VLOSS = 320, IDC_MAIL_MOTION = 324;
    static constexpr int IDC_OUT_OPERATION = 328, IDC_OUT_MODE = 329, IDC_OUT_TYPE = 330,
                         IDC_OUT_DURATION = 331;
    static constexpr int IDC_OUT_HDD = 347;
    static constexpr int IDC_BUZ_OPERATION = 337, IDC_BUZ_DURATION = 338, IDC_BUZ_HDD = 339,
                         IDC_BUZ_MODE = 349;
    static constexpr int IDC_CHECK_INTERVAL = 362;
    static constexpr int IDC_PTZ_OPERATION = 574, IDC_PTZ_CHANNEL = 363;
    static constexpr int IDC_PRESET_ALARM[ROWS] = {365, 366, 367, 368};
    static constexpr int IDC_PRESET_VLOSS[ROWS] = {369, 370, 380, 374};
    static constexpr int IDC_PRESET_MOTION[ROWS] = {375, 376, 377, 378};
    static constexpr int IDC_PRESET_ALARM_ON[ROWS] = {364, 351, 352, 353};
    static constexpr int IDC_PRESET_VLOSS_ON[ROWS] = {354, 355, 356, 357};
    static constexpr int IDC_PRESET_MOTION_ON[ROWS] = {358, 359, 360, 361};
    // The PTZ preset group's controls other than its rows.
    static constexpr int IDC_PRESET_GROUP[] = {
        612, 616, 613, 614, 615, 617, 618, IDC_PTZ_OPERATION, IDC_PTZ_CHANNEL};

    void exchange(CDataExchange* pDX);
    // The language texts of the ids, in order.
    static std::vector<CString> texts(std::initializer_list<int> ids);
    // The duration lists' entries (0 to 300 seconds) and the check-interval list's (24 entries).
    static std::vector<CString> durationTexts();
    static std::vector<CString> checkIntervalTexts();
    // A list's index into a byte field; a list without a selection keeps the byte.
    static void storeIndexByte(setup::record_view record, std::size_t at, int index);
    // "0" .. "255" in the twelve preset lists.
    static void fillPresetNumbers(CWnd* page);
    // The rows' captions from channel first + 1 on; with `inputsFixed` the alarm-input runs keep theirs.
    static void setChannelLabels(CWnd* page, int first, bool inputsFixed = false);
    // Shows or hides the PTZ preset group with its rows.
    static void showPresetGroup(CWnd* page, bool shown);
    static void showAll(CWnd* page, std::initializer_list<int> ids, bool shown);
    // Takes the PTZ preset members of `from` (after a preset channel is loaded), leaving the others:
    // they still tell which boxes the operator changed since the group was loaded or saved.
    void takePresets(const event_rows& from);
    // The check-interval list's entry for an interval (0..23), -1 for one the list has no entry for.
    static int shownInterval(int interval) { return interval >= 0 && interval <= 23 ? interval : -1; }

    int inputOperation[ROWS] = {-1, -1, -1, -1};
    int inputType[ROWS] = {-1, -1, -1, -1};
    int outAlarm[ROWS] = {}, outVloss[ROWS] = {}, outMotion[ROWS] = {};
    int buzAlarm[ROWS] = {}, buzVloss[ROWS] = {}, buzMotion[ROWS] = {};
    int mailAlarm[ROWS] = {}, mailVloss[ROWS] = {}, mailMotion[ROWS] = {};
    int alarmOutOperation = -1, alarmOutMode = -1, alarmOutType = -1, alarmOutDuration = -1, alarmOutHdd = -1;
    int buzzerOperation = -1, buzzerDuration = -1, buzzerHdd = -1, buzzerMode = -1;
    int ptzOperation = -1;
    int ptzChannel = -1;
    int presetAlarm[ROWS] = {-1, -1, -1, -1}, presetVloss[ROWS] = {-1, -1, -1, -1},
        presetMotion[ROWS] = {-1, -1, -1, -1};
    int presetAlarmOn[ROWS] = {}, presetVlossOn[ROWS] = {}, presetMotionOn[ROWS] = {};
};

// What an event page's controls showed at its last load or save: its rows, and on the pages that have
// them the temperature and the check interval (as shownInterval gives it). A box or number the operator
// left as it was keeps its bytes.
struct event_shown {
    event_rows rows;
    int temperature = 0;
    int interval = -1;
};

// A label and its drop-down list, one row of an action group.
struct event_pair {
    int label;
    const WCHAR* caption;
    int list;
    bool hidden = false;
};
// An action group's three check columns (alarm, video loss, motion; four boxes each, from `checks`)
// under their heads, from `top`, then its label-list pairs.
void AddEventActions(std::vector<ui::dialog_item>& items, short x, short top, const int (&heads)[3],
                     const int (&checks)[3], const std::vector<event_pair>& pairs);
// The PTZ preset group at (x, y): its labels (group, "Preset", the three runs, operation, channel),
// the runs' boxes captioned `numbers` with their preset lists, the operation and channel lists.
struct preset_group_ids {
    int group, preset, runs[3], operation, channel;
};
void AddPresetGroup(std::vector<ui::dialog_item>& items, short x, short y, short height,
                    const preset_group_ids& ids, const WCHAR* const (&numbers)[event_rows::ROWS]);

// Which of the event templates to build: VKD 339, VKB 249 and its company-65 order 342.
enum class event_template { vkd, vkb, vkb_65 };
ui::dialog_template EventPageTemplate(UINT id, event_template kind);
