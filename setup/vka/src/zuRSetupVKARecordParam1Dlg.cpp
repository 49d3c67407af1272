/*
 * Edits the recording parameters of each camera in one entry of bytes and keeps the chosen rates
 * within the recorder's capacity. Outside group mode a new resolution or rate goes straight into
 * the entry, setResolution tests whether everything still fits, and a refused choice is rolled
 * back before refresh shows the entry again. In group mode the choices stay in the controls,
 * budget checks each four cameras, and OnOK writes the bytes. Both ways count capacity in the same
 * slots, a rate code times a factor for the resolution.
 */
#include "vka/zuRSetupVKARecordParam1Dlg.h"

#include "fenrix.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/value_tables.h"
#include "ui/commctrl.h"
#include "vka/vka_record_layout.h"
#include "win/strconv.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using param = zuRSetupVKARecordParam1Dlg;

constexpr std::size_t VIDEO_SYSTEM = setup::block_named(vka::record_layout, "record.video_system").offset;
// Slots in one group. A D1 camera at step 32 costs 32 * 4 = 128 and fills a group alone.
constexpr int SLOTS = 128;
// A position in the rate list, not a rate code; setResolution leaves such cameras out.
constexpr int RATE_OFF = 6;
// One past the resolution indices 0 to 2, so a group's kind holds either a resolution or this.
constexpr int EMPTY = 3;
// Must stay ascending: the search for the best rate keeps the last step that fits.
constexpr int RATE_STEPS[] = {1, 2, 4, 8, 16, 32};
// Slot cost per rate step, indexed by the resolution byte: D1, 2CIF, CIF. The order must match the
// resolution list filled in OnInitDialog.
constexpr int FACTOR[] = {4, 2, 1};
// The position in this list is the quality byte stored in the entry.
constexpr int QUALITY_TEXTS[] = {10043, 10093, 10042, 10094};

constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD list = visible | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD check = visible | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD label = visible | SS_LEFT;

std::vector<ui::dialog_item> param_items() {
    // Static, so that the c_str() pointers handed to the items stay valid after the function
    // returns.
    static std::array<std::u16string, param::CAMERAS> names;
    std::vector<ui::dialog_item> items{
        {537, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Timer Recording Parameter", 7, 4, 440, 296},
        {532, WC_STATIC, label, 0, u"Camera", 14, 16, 34, 8},
        {533, WC_STATIC, label, 0, u"Resolution", 50, 16, 60, 8},
        {534, WC_STATIC, label, 0, u"Frame Rate", 115, 16, 55, 8},
        {535, WC_STATIC, label, 0, u"Quality", 175, 16, 70, 8},
        {72, WC_STATIC, label, 0, u"Audio", 250, 16, 45, 8},
        {538, WC_STATIC, label, 0, u"Recording Condition", 300, 8, 90, 8},
        {43, WC_STATIC, label, 0, u"Sensor", 300, 18, 30, 8},
        {44, WC_STATIC, label, 0, u"Motion", 332, 18, 30, 8},
        {541, WC_STATIC, label, 0, u"User", 364, 18, 28, 8},
        {536, WC_STATIC, label, 0, u"Used FPS", 395, 16, 50, 8},
        {param::IDC_BEST_RATES, WC_EDIT, visible | WS_BORDER | ES_MULTILINE | ES_READONLY, 0, u"", 455, 28, 133, 64},
        {IDOK, WC_BUTTON, visible | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 480, 306, 50, 14},
        {IDCANCEL, WC_BUTTON, visible | WS_TABSTOP, 0, u"Cancel", 538, 306, 50, 14},
    };
    for (int c = 0; c < param::CAMERAS; ++c) {
        // Rows are 17 units apart: camera index 15 lies at 30 + 17 * 15 = 285, still inside the
        // group box, which ends at 300.
        const short y = static_cast<short>(30 + 17 * c);
        names[static_cast<std::size_t>(c)] = win::utf8_to_u16((c < 9 ? "0" : "") + std::to_string(c + 1));
        items.push_back({6205 + c, WC_STATIC, label, 0, names[static_cast<std::size_t>(c)].c_str(), 16,
                         static_cast<short>(y + 2), 24, 8});
        items.push_back({param::resolutionCombo(c), WC_COMBOBOX, list, 0, u"", 50, y, 60, 60});
        items.push_back({param::rateCombo(c), WC_COMBOBOX, list, 0, u"", 115, y, 55, 100});
        items.push_back({param::qualityCombo(c), WC_COMBOBOX, list, 0, u"", 175, y, 70, 70});
        items.push_back({param::audioCombo(c), WC_COMBOBOX, list, 0, u"", 250, y, 45, 80});
        items.push_back({param::sensorCheck(c), WC_BUTTON, check, 0, u"", 306, static_cast<short>(y + 2), 10, 10});
        items.push_back({param::motionCheck(c), WC_BUTTON, check, 0, u"", 338, static_cast<short>(y + 2), 10, 10});
        items.push_back({param::userCheck(c), WC_BUTTON, check, 0, u"", 368, static_cast<short>(y + 2), 10, 10});
    }
    // One field per four cameras, set beside the middle of their rows: group 1 has rows from 98 to
    // 149 and its field at 122.
    for (int q = 0; q < param::GROUPS; ++q)
        items.push_back({param::usedEdit(q), WC_EDIT, visible | WS_BORDER | ES_READONLY, 0, u"", 395,
                         static_cast<short>(30 + 17 * 4 * q + 24), 48, 12});
    return items;
}

const ui::dialog_template_registration param_template{{IDD_VKA_RECORD_PARAM,
                                                       DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0,
                                                       595, 327, u"Set Record Paramater", u"Microsoft Sans Serif", 8,
                                                       param_items()}};

CString number(int value) {
    return CString(std::to_string(value).c_str());
}

int rate_code(int index) {
    return RateIndexToCodeVKA(index);
}

} // namespace

zuRSetupVKARecordParam1Dlg::zuRSetupVKARecordParam1Dlg() : CDialog(IDD_VKA_RECORD_PARAM) {}

// The recorder writes 0 for NTSC and 1 for PAL. Any value but 0 counts as PAL, deliberately for the
// capacity too: one rule keeps the rates, the budgets, the capacity and the best rates of the editor
// from disagreeing over a byte of another value.
bool zuRSetupVKARecordParam1Dlg::pal() const {
    return m_record != nullptr && m_record[VIDEO_SYSTEM] != 0;
}

// The clamp keeps every loop over the recorder's cameras inside the control ids and the arrays
// sized by CAMERAS.
int zuRSetupVKARecordParam1Dlg::channels() const {
    return std::clamp(dvrToChannel(m_model), 0, CAMERAS);
}

// Gives CB_ERR, which is -1, when nothing is chosen; callers test for a negative value before
// storing it.
int zuRSetupVKARecordParam1Dlg::selection(int id) {
    return static_cast<int>(SendDlgItemMessage(id, CB_GETCURSEL));
}

// An index beyond the list clears the selection, so an unknown byte shows as a blank combo.
// CB_SETCURSEL sends no CBN_SELCHANGE, so restoring a choice does not re-enter the handlers.
void zuRSetupVKARecordParam1Dlg::select(int id, int index) {
    SendDlgItemMessage(id, CB_SETCURSEL, static_cast<WPARAM>(index));
}

BOOL zuRSetupVKARecordParam1Dlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetWindowText(app.GetText(20142));
    for (const auto& [id, text] : std::initializer_list<std::pair<int, int>>{
             {537, 20143}, {532, 10009}, {533, 20138}, {534, 20139}, {535, 10006}, {72, 10007}, {536, 20145},
             {538, 20144}, {43, 10051}, {44, 10102}, {541, 10044}, {IDOK, 10002}, {IDCANCEL, 10003}})
        SetDlgItemText(id, app.GetText(text));
    const int cameras = channels();
    // The template holds sixteen rows for every model; with eight cameras the second half and its
    // two group fields are hidden.
    if (cameras == 8) {
        for (int c = 8; c < CAMERAS; ++c)
            for (int id : {6205 + c, resolutionCombo(c), rateCombo(c), qualityCombo(c), audioCombo(c), sensorCheck(c),
                           motionCheck(c), userCheck(c)})
                GetDlgItem(id)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_USED_GROUP2)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_USED_GROUP3)->ShowWindow(SW_HIDE);
    }
    if (!groupMode())
        for (int c = 0; c < CAMERAS; ++c)
            GetDlgItem(userCheck(c))->EnableWindow(FALSE);

    const int kind = pal() ? KIND_RATE_PAL : KIND_RATE_NTSC;
    for (int c = 0; c < CAMERAS; ++c) {
        for (const char16_t* r : {u"D1", u"2CIF", u"CIF"})
            SendDlgItemMessage(resolutionCombo(c), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r));
        // The list shows rates for the video system in use, while the entry stores the position in
        // the list. The temporary string lives until the synchronous call returns.
        for (int i = 0; i < m_rateItems; ++i)
            SendDlgItemMessage(rateCombo(c), CB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(number(ComboIndexToValueVKA(kind, i)).str().c_str()));
        for (int text : QUALITY_TEXTS)
            SendDlgItemMessage(qualityCombo(c), CB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(app.GetText(text).str().c_str()));
        for (const char16_t* a : {u"1", u"2", u"3", u"4"})
            SendDlgItemMessage(audioCombo(c), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(a));
        SendDlgItemMessage(audioCombo(c), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(app.GetText(10040).str().c_str()));
        // Audio is for display only: load selects its byte, but the combo stays disabled and OnOK
        // does not store it.
        GetDlgItem(audioCombo(c))->EnableWindow(FALSE);
        if (m_kind != intensive_entry)
            for (int id : {sensorCheck(c), motionCheck(c), userCheck(c)})
                GetDlgItem(id)->EnableWindow(FALSE);
    }
    // The lists must be filled by now, since a selection needs its items. The steps below need the
    // loaded controls: refresh takes the quality from them and budget takes rates and resolutions.
    load();
    // Must be set before setResolution, which packs the cameras into this many groups.
    m_groupCount = cameras == 8 ? 2 : 4;
    if (!groupMode()) {
        // The bytes as loaded are what the capacity describes: nothing is written before a choice.
        setResolution();
        refresh();
        // The field of group 0 stays visible because refresh uses it for the total of the whole
        // recorder.
        for (int id : {IDC_USED_GROUP1, IDC_USED_GROUP2, IDC_USED_GROUP3})
            GetDlgItem(id)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_BEST_RATES)->ShowWindow(SW_SHOW);
    } else {
        // Called here for the usage texts it writes; the result is not needed, as no choice has
        // been made yet.
        budget();
        for (int c = 0; c < CAMERAS; ++c) {
            // This is the rate onGroupRate falls back to when a later choice goes over the budget.
            m_rememberedRate[static_cast<std::size_t>(c)] = selection(rateCombo(c));
            // Only the first camera of each four offers a resolution, which OnOK writes to all
            // four.
            if (c % 4 != 0)
                GetDlgItem(resolutionCombo(c))->ShowWindow(SW_HIDE);
        }
        GetDlgItem(IDC_BEST_RATES)->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

void zuRSetupVKARecordParam1Dlg::load() {
    if (m_entry == nullptr)
        return;
    // Only the cameras the recorder has: the others keep their bytes.
    for (int c = 0; c < channels(); ++c) {
        const auto i = static_cast<std::size_t>(c);
        select(resolutionCombo(c), m_entry[resolutionAt() + i]);
        select(rateCombo(c), m_entry[rateAt() + i]);
        select(qualityCombo(c), m_entry[qualityAt() + i]);
        select(audioCombo(c), m_entry[4 + i]);
        if (m_kind == intensive_entry) {
            int shown = 0;
            const int ids[] = {sensorCheck(c), motionCheck(c), userCheck(c)};
            for (int k = 0; k < 3; ++k) {
                // Three blocks of 16 bytes follow each other from 52: sensor, motion, user. The
                // motion byte of camera index 2 is at 52 + 16 + 2 = 70.
                const std::uint8_t b = m_entry[52 + 16 * static_cast<std::size_t>(k) + i];
                CheckDlgButton(ids[k], b == 1);
                // The bit records that the box showed the byte truly, as 0 or 1. OnOK needs it to
                // tell an unticked box from a byte it could not show.
                if (b <= 1)
                    shown |= 1 << k;
            }
            m_loadedChecks[i] = shown;
        }
    }
}

// Packs the cameras' demands into the groups, where a group serves one resolution at a time. It
// reads the entry, not the combos, so callers write a choice there first. On false the groups are
// only partly filled and m_best keeps its former values, so callers restore the bytes and run it
// again.
bool zuRSetupVKARecordParam1Dlg::setResolution() {
    if (m_entry == nullptr)
        return false;
    for (int k = 0; k < GROUPS; ++k)
        m_groups[static_cast<std::size_t>(k)] = k < m_groupCount ? capacity_group{EMPTY, SLOTS} : capacity_group{};
    std::array<std::vector<int>, 3> demands;
    for (int c = 0; c < channels(); ++c) {
        const auto i = static_cast<std::size_t>(c);
        const int rate = m_entry[rateAt() + i];
        const int res = m_entry[resolutionAt() + i];
        if (rate == RATE_OFF || res > 2)
            continue;
        // A D1 camera with rate code 8 asks for 8 * 4 = 32 slots; a CIF camera with the same code
        // asks for 8.
        demands[static_cast<std::size_t>(res)].push_back(rate_code(rate) * FACTOR[res]);
    }
    for (int res = 0; res < 3; ++res) {
        auto& list = demands[static_cast<std::size_t>(res)];
        // Largest first, so that small demands fill what the large ones leave.
        std::sort(list.begin(), list.end(), std::greater<>());
        for (int demand : list) {
            // A group already serving this resolution is preferred, and an empty one is opened
            // only when none has room. With two groups, D1 demands of 128, 64 and 32 fill the
            // first group and leave 32 slots in the second; a 2CIF camera then finds no group.
            capacity_group* target = nullptr;
            for (int k = 0; k < m_groupCount && target == nullptr; ++k)
                if (m_groups[static_cast<std::size_t>(k)].kind == res && m_groups[static_cast<std::size_t>(k)].free >= demand)
                    target = &m_groups[static_cast<std::size_t>(k)];
            for (int k = 0; k < m_groupCount && target == nullptr; ++k)
                if (m_groups[static_cast<std::size_t>(k)].kind == EMPTY) {
                    target = &m_groups[static_cast<std::size_t>(k)];
                    // A camera that needs no slots does not claim the group, which stays free for
                    // another resolution.
                    if (demand != 0)
                        target->kind = res;
                }
            if (target == nullptr)
                return false;
            target->free -= demand;
        }
    }
    m_best = {0, 0, 0};
    bool anyEmpty = false;
    for (int k = 0; k < m_groupCount; ++k)
        anyEmpty = anyEmpty || m_groups[static_cast<std::size_t>(k)].kind == EMPTY;
    if (anyEmpty) {
        // An empty group can take any resolution at the top step, as even D1 needs just its 128
        // slots.
        m_best = {32, 32, 32};
        return true;
    }
    for (int k = 0; k < m_groupCount; ++k) {
        const capacity_group& g = m_groups[static_cast<std::size_t>(k)];
        // The highest step that still fits: a D1 group with 40 free slots takes step 8 (32 slots)
        // but not 16 (64). The best group of each resolution counts, and a resolution without a
        // group stays at 0.
        int step = 0;
        for (int s : RATE_STEPS)
            if (g.free >= s * FACTOR[g.kind])
                step = s;
        m_best[static_cast<std::size_t>(g.kind)] = std::max(m_best[static_cast<std::size_t>(g.kind)], step);
    }
    return true;
}

// Shows the entry and the result of the last setResolution, so that must have run after the latest
// change to the bytes.
void zuRSetupVKARecordParam1Dlg::refresh() {
    for (int c = 0; c < channels(); ++c) {
        const auto i = static_cast<std::size_t>(c);
        // A quality list has no handler of its own: its choice is taken before the entry is shown again.
        if (const int quality = selection(qualityCombo(c)); quality >= 0)
            m_entry[qualityAt() + i] = static_cast<std::uint8_t>(quality);
        select(rateCombo(c), m_entry[rateAt() + i]);
        select(resolutionCombo(c), m_entry[resolutionAt() + i]);
        select(qualityCombo(c), m_entry[qualityAt() + i]);
    }
    const bool isPal = pal();
    const bool eight = channels() == 8;
    const int capacity = isPal ? (eight ? 200 : 400) : (eight ? 240 : 480);
    int used_slots = 0;
    for (int k = 0; k < m_groupCount; ++k)
        used_slots += SLOTS - m_groups[static_cast<std::size_t>(k)].free;
    // Capacity in hundredths of a frame per second, spread over all slots; adding 50 before the
    // division rounds. With eight NTSC cameras, 60 slots give 60 * 24000 / 256 = 5625, shown as 56
    // of 240.
    const long f = eight ? (isPal ? 20000 : 24000) : (isPal ? 40000 : 48000);
    const long s = eight ? 256 : 512;
    const long used = (used_slots * f / s + 50) / 100;
    SetDlgItemText(IDC_USED_GROUP0, CString((std::to_string(used) + " / " + std::to_string(capacity)).c_str()));
    // Rate codes are powers of two for the slot arithmetic; the operator sees real rates, so 16
    // becomes 15 for NTSC or 12 for PAL. Codes 0, 1 and 2 show unchanged.
    auto shown = [isPal](int code) {
        switch (code) {
            case 4: return isPal ? 3 : 4;
            case 8: return isPal ? 6 : 8;
            case 16: return isPal ? 12 : 15;
            case 32: return isPal ? 25 : 30;
            default: return code;
        }
    };
    // 20648 heads the text; it is shown as it stands, never used as a format.
    const std::u16string text = theSetupApp().GetText(20648).str() + u"\r\nD1\t: " +
                                win::utf8_to_u16(std::to_string(shown(m_best[0]))) + u"\r\n2CIF\t: " +
                                win::utf8_to_u16(std::to_string(shown(m_best[1]))) + u"\r\nCIF\t: " +
                                win::utf8_to_u16(std::to_string(shown(m_best[2]))) + u"\r\n";
    SetDlgItemText(IDC_BEST_RATES, text.c_str());
}

void zuRSetupVKARecordParam1Dlg::onChangeResolution(int c) {
    const auto i = static_cast<std::size_t>(c);
    const int chosen = selection(resolutionCombo(c));
    // Choosing the same resolution again must not reset the rate.
    if (chosen < 0 || chosen == m_entry[resolutionAt() + i])
        return;
    const std::uint8_t oldRes = m_entry[resolutionAt() + i], oldRate = m_entry[rateAt() + i];
    m_entry[resolutionAt() + i] = static_cast<std::uint8_t>(chosen);
    // The rate goes back to its reset value with every new resolution, so the old rate is not
    // charged at the new factor.
    m_entry[rateAt() + i] = resetRate();
    select(rateCombo(c), resetRate());
    if (!setResolution()) {
        m_entry[resolutionAt() + i] = oldRes;
        m_entry[rateAt() + i] = oldRate;
        select(resolutionCombo(c), oldRes);
        select(rateCombo(c), oldRate);
        // The failed attempt left the groups half packed; refresh needs them rebuilt from the
        // restored bytes.
        setResolution();
    }
    refresh();
}

void zuRSetupVKARecordParam1Dlg::onChangeFrameRate(int c) {
    const auto i = static_cast<std::size_t>(c);
    const int chosen = selection(rateCombo(c));
    if (chosen < 0)
        return;
    const std::uint8_t old = m_entry[rateAt() + i];
    m_entry[rateAt() + i] = static_cast<std::uint8_t>(chosen);
    // The new rate is tested in the entry itself; on failure the old byte returns and the groups
    // are packed again for refresh.
    if (!setResolution()) {
        m_entry[rateAt() + i] = old;
        select(rateCombo(c), old);
        setResolution();
    }
    refresh();
}

// Checks the slots of each four cameras from the controls, at the factor of the group's first
// camera. All sums are checked before any text is written, so a refused choice leaves the usage
// fields as they were.
bool zuRSetupVKARecordParam1Dlg::budget() {
    const bool isPal = pal();
    std::array<int, GROUPS> sums{};
    for (int q = 0; q < GROUPS; ++q) {
        const int head = selection(resolutionCombo(4 * q));
        // A head without a resolution counts its cameras' rates unscaled.
        const int factor = head >= 0 && head < 3 ? FACTOR[head] : 1;
        for (int c = 4 * q; c < 4 * q + 4; ++c) {
            sums[static_cast<std::size_t>(q)] += rate_code(selection(rateCombo(c))) * factor;
            if (sums[static_cast<std::size_t>(q)] > SLOTS)
                return false;
        }
    }
    for (int q = 0; q < GROUPS; ++q) {
        const int head = selection(resolutionCombo(4 * q));
        // A full group of 128 slots stands for 120 CIF frames in NTSC or 100 in PAL. In NTSC, 64
        // slots scale to 60, which at D1 is 60 / 4 = 15, shown as 15/30.
        const int scaled = static_cast<int>(sums[static_cast<std::size_t>(q)] * (isPal ? 100 : 120) / 128.0 + 0.5);
        std::string text;
        if (head >= 0 && head < 3) {
            // Lower resolutions allow more frames in total: for NTSC 30 at D1, 60 at 2CIF and 120
            // at CIF.
            const int maximum = (isPal ? 25 : 30) * (4 / FACTOR[head]);
            text = std::to_string(scaled / FACTOR[head]) + "/" + std::to_string(maximum);
        } else {
            text = std::to_string(scaled) + "/-";
        }
        SetDlgItemText(usedEdit(q), CString(text.c_str()));
    }
    return true;
}

// The combo already holds the new rate when budget reads it. If that fits, it becomes the rate to
// return to; if not, the last accepted one is selected again.
void zuRSetupVKARecordParam1Dlg::onGroupRate(int c) {
    if (budget())
        m_rememberedRate[static_cast<std::size_t>(c)] = selection(rateCombo(c));
    else
        select(rateCombo(c), m_rememberedRate[static_cast<std::size_t>(c)]);
}

// A new resolution changes what each rate in the group costs, so the group's rates are reset
// before the budget is worked out anew.
void zuRSetupVKARecordParam1Dlg::onGroupHead(int q) {
    for (int c = 4 * q; c < 4 * q + 4 && c < channels(); ++c) {
        if (m_kind == intensive_entry) {
            select(rateCombo(c), 0);
        } else {
            select(rateCombo(c), RATE_OFF);
            m_rememberedRate[static_cast<std::size_t>(c)] = RATE_OFF;
        }
    }
    // Brings the usage texts up to date and remembers the first camera's new rate.
    onGroupRate(4 * q);
}

BOOL zuRSetupVKARecordParam1Dlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == CBN_SELCHANGE && m_entry != nullptr) {
        // The ids of one kind of combo must run on without gaps, as the camera index is the
        // distance from the first id. A quality change goes to the base class; refresh or OnOK
        // picks it up later.
        if (id >= resolutionCombo(0) && id < resolutionCombo(CAMERAS)) {
            const int c = id - resolutionCombo(0);
            if (!groupMode())
                onChangeResolution(c);
            else if (c % 4 == 0)
                onGroupHead(c / 4);
            return TRUE;
        }
        if (id >= rateCombo(0) && id < rateCombo(CAMERAS)) {
            const int c = id - rateCombo(0);
            if (!groupMode())
                onChangeFrameRate(c);
            else
                onGroupRate(c);
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void zuRSetupVKARecordParam1Dlg::OnOK() {
    if (m_entry == nullptr) {
        CDialog::OnOK();
        return;
    }
    // A combo without a choice keeps its byte; only the recorder's cameras are written.
    auto store = [this](int id, std::size_t at) {
        if (const int s = selection(id); s >= 0)
            m_entry[at] = static_cast<std::uint8_t>(s);
    };
    const int cameras = channels();
    if (groupMode()) {
        for (int q = 0; q < GROUPS; ++q) {
            // A head showing no resolution leaves its group's bytes until the operator chooses one.
            const int head = selection(resolutionCombo(4 * q));
            // Without this check the -1 of an empty combo would be stored as byte 255.
            if (head < 0)
                continue;
            for (int c = 4 * q; c < 4 * q + 4 && c < cameras; ++c)
                m_entry[resolutionAt() + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(head);
        }
    } else {
        for (int c = 0; c < cameras; ++c)
            store(resolutionCombo(c), resolutionAt() + static_cast<std::size_t>(c));
    }
    for (int c = 0; c < cameras; ++c) {
        const auto i = static_cast<std::size_t>(c);
        store(rateCombo(c), rateAt() + i);
        store(qualityCombo(c), qualityAt() + i);
        if (m_kind == intensive_entry) {
            const int ids[] = {sensorCheck(c), motionCheck(c), userCheck(c)};
            for (int k = 0; k < 3; ++k) {
                const std::size_t at = 52 + 16 * static_cast<std::size_t>(k) + i;
                const bool on = IsDlgButtonChecked(ids[k]) == BST_CHECKED;
                // A byte other than 0 or 1 showed unchecked: it stays unless the box was ticked.
                const bool shown = (m_loadedChecks[i] >> k & 1) != 0;
                // A byte loaded as 7 shows unticked and stays 7 if left alone, but ticking its box
                // writes 1. A byte loaded as 0 or 1 follows the box both ways.
                if (shown || on)
                    m_entry[at] = on ? 1 : 0;
            }
        }
    }
    // Comes last because it ends the dialog, and the values above are read from its controls.
    CDialog::OnOK();
}
