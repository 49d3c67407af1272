/*
 * Edits four cameras in one page: covert mode and title, colour values, PTZ connection and motion
 * detection. m_rows carries the values between record and controls, while this class decides on
 * captions, visibility, the limit on covert cameras and when a change is reported. fillLists loads
 * the page once the lists have entries, and applyPage takes the way back from controls to record.
 * m_selfChange is set while the page writes to its own controls, so that the resulting
 * notifications do not pass for edits by the user. The area and property buttons open further
 * dialogs that work on the record directly.
 */
#include "zel_orb/zuRSetupZELCameraDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/value_tables.h"
#include "setup/zuRSetupPtzDlg.h"

#include <algorithm>

namespace {

using R = camera_rows;

// This company code gets some captions of its own and may set four cameras to covert instead of
// three.
constexpr int COMPANY_FOUR_COVERT = 65;
constexpr int MODEL_WITHOUT_PTZ = 13;
constexpr int BAUDS_SHOWN = 5;
// The row numbers of the PTZ group have ids of their own so that showPtzGroup can find and hide
// them; those in the upper two groups use -1.
constexpr int IDC_PTZ_ROW_LABELS = 274;
constexpr int IDC_MOTION_ROW_LABELS = 256;

constexpr DWORD group_box = WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD centred = WS_VISIBLE | SS_CENTER;
constexpr DWORD list = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD edit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD number = edit | ES_CENTER;
constexpr DWORD button = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// The fixed items are the frames and column headings; the loop adds the controls of each camera.
// Their English texts are replaced in OnInitDialog, except for the row numbers.
ui::dialog_template camera_template() {
    std::vector<ui::dialog_item> items{
        {125, WC_BUTTON, group_box, 0, u"Covert / Title", 7, 7, 196, 84},
        {586, WC_STATIC, centred, 0, u"CH", 9, 19, 26, 9},
        {585, WC_STATIC, centred, 0, u"Covert", 36, 19, 56, 9},
        {127, WC_STATIC, centred, 0, u"Title", 96, 19, 100, 9},
        {589, WC_BUTTON, group_box, 0, u"Color Setup", 208, 7, 228, 84},
        {588, WC_STATIC, centred, 0, u"CH", 210, 19, 28, 9},
        {128, WC_STATIC, centred, 0, u"Bright", 236, 19, 48, 9},
        {129, WC_STATIC, centred, 0, u"Contrast", 286, 19, 48, 9},
        {413, WC_STATIC, centred, 0, u"Tint", 336, 19, 48, 9},
        {1240, WC_STATIC, centred, 0, u"Color", 386, 19, 44, 9},
        {126, WC_BUTTON, group_box, 0, u"PTZ Setup", 7, 95, 310, 84},
        {595, WC_STATIC, centred, 0, u"CH", 9, 107, 26, 9},
        {596, WC_STATIC, centred, 0, u"Address", 36, 107, 44, 9},
        {130, WC_STATIC, centred, 0, u"Protocol", 84, 107, 100, 9},
        {432, WC_STATIC, centred, 0, u"Baud Rate", 188, 107, 70, 9},
        {600, WC_BUTTON, group_box, 0, u"Motion Sensor", 7, 183, 196, 84},
        {601, WC_STATIC, centred, 0, u"CH", 9, 195, 26, 9},
        {131, WC_STATIC, centred, 0, u"Sensitivity", 36, 195, 70, 9},
    };
    static const WCHAR* const numbers[R::ROWS] = {u"1", u"2", u"3", u"4"};
    for (int k = 0; k < R::ROWS; ++k) {
        // Rows lie 15 units apart in all the groups: for k = 2 the controls start at 61, 149 and
        // 237, and the row numbers 2 units lower to line up with the text.
        const short dy = short(15 * k);
        const short top = short(31 + dy), ptz = short(119 + dy), motion = short(207 + dy);
        items.push_back({-1, WC_STATIC, centred, 0, numbers[k], 12, short(top + 2), 20, 9});
        items.push_back({R::IDC_COVERT + k, WC_COMBOBOX, list, 0, u"", 36, top, 56, 60});
        items.push_back({R::IDC_TITLE + k, WC_EDIT, edit, 0, u"", 96, top, 100, 12});
        items.push_back({-1, WC_STATIC, centred, 0, numbers[k], 213, short(top + 2), 20, 9});
        items.push_back({R::IDC_BRIGHTNESS + k, WC_EDIT, number, 0, u"", 240, top, 40, 12});
        items.push_back({R::IDC_CONTRAST + k, WC_EDIT, number, 0, u"", 290, top, 40, 12});
        items.push_back({R::IDC_TINT + k, WC_EDIT, number, 0, u"", 340, top, 40, 12});
        items.push_back({R::IDC_COLOUR + k, WC_EDIT, number, 0, u"", 388, top, 40, 12});
        items.push_back(
            {IDC_PTZ_ROW_LABELS + k, WC_STATIC, centred, 0, numbers[k], 12, short(ptz + 2), 20, 9});
        items.push_back({R::IDC_ADDRESS + k, WC_EDIT, number, 0, u"", 38, ptz, 40, 12});
        items.push_back({R::IDC_PROTOCOL + k, WC_COMBOBOX, list, 0, u"", 84, ptz, 100, 100});
        // The baud, property and area ids come from arrays, while the other controls use a first
        // id plus k. Code that goes from an id back to its row has to search these arrays, as
        // OnButton does with rowOf.
        items.push_back({R::IDC_BAUD[k], WC_COMBOBOX, list, 0, u"", 188, ptz, 70, 100});
        items.push_back({R::IDC_PROPERTY[k], WC_BUTTON, button, 0, u"Properties...", 262, ptz, 50, 13});
        items.push_back(
            {IDC_MOTION_ROW_LABELS + k, WC_STATIC, centred, 0, numbers[k], 12, short(motion + 2), 20, 9});
        items.push_back({R::IDC_SENSITIVITY + k, WC_COMBOBOX, list, 0, u"", 36, motion, 70, 100});
        items.push_back({R::IDC_AREA[k], WC_BUTTON, button, 0, u"Area", 112, motion, 84, 13});
    }
    return PageTemplate(IDD_ZEL_CAMERA, 455, 269, std::move(items));
}

const ui::dialog_template_registration zel_camera_template{camera_template()};

bool labels_40000(int company) {
    return company == 48 || company == 1048;
}

} // namespace

// One handler takes all clicks from 260 to 299 and sorts out the button by its id. Covert lists
// have their own handler because a change there also affects which of the other lists are enabled.
BEGIN_MESSAGE_MAP(zuRSetupZELCameraDlg, zuRSetupZELBaseDlg)
ON_CONTROL_RANGE(BN_CLICKED, 260, 299, &zuRSetupZELCameraDlg::OnButton)
ON_CONTROL_RANGE(CBN_SELCHANGE, R::IDC_COVERT, R::IDC_COVERT + 3, &zuRSetupZELCameraDlg::OnCovertChange)
ON_CONTROL_RANGE(CBN_SELCHANGE, R::IDC_PROTOCOL, R::IDC_PROTOCOL + 3, &zuRSetupZELCameraDlg::OnFieldChange)
ON_CONTROL_RANGE(CBN_SELCHANGE, 348, 348, &zuRSetupZELCameraDlg::OnFieldChange)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1217, 1219, &zuRSetupZELCameraDlg::OnFieldChange)
ON_CONTROL_RANGE(EN_CHANGE, R::IDC_TITLE, R::IDC_TITLE + 3, &zuRSetupZELCameraDlg::OnFieldChange)
ON_CONTROL_RANGE(EN_CHANGE, R::IDC_BRIGHTNESS, R::IDC_ADDRESS + 3, &zuRSetupZELCameraDlg::OnFieldChange)
ON_CONTROL_RANGE(EN_KILLFOCUS, R::IDC_BRIGHTNESS, R::IDC_ADDRESS + 3, &zuRSetupZELCameraDlg::OnFieldKillFocus)
END_MESSAGE_MAP()

zuRSetupZELCameraDlg::zuRSetupZELCameraDlg()
    : zuRSetupZELBaseDlg(IDD_ZEL_CAMERA), m_rows(ZEL_CAMERA, camera_rows::protocol_rule::up_to_end_id) {}

// The picture source is kept for the area buttons, which pass it on to the motion area editor.
void zuRSetupZELCameraDlg::takeValues(const page_values& values) {
    zuRSetupZELBaseDlg::takeValues(values);
    setPictureSource(values.pictureSource);
}

void zuRSetupZELCameraDlg::DoDataExchange(CDataExchange* pDX) {
    m_rows.exchange(pDX);
}

BOOL zuRSetupZELCameraDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    const bool own = app.companyCode == COMPANY_FOUR_COVERT;
    // Pairs of control id and text number; texts that depend on the company are chosen here.
    const int by_id[][2] = {{125, own ? 41008 : 20017},
                            {586, 10004},
                            {585, 10010},
                            {127, own ? 41003 : 10011},
                            {589, 20531},
                            {588, 10004},
                            {128, 10013},
                            {129, 10014},
                            {413, 10015},
                            {1240, 10012},
                            {126, 20538},
                            {595, 10004},
                            {596, 10017},
                            {130, 20156},
                            {432, 20019},
                            {600, own ? 41011 : 20020},
                            {601, 10004},
                            {131, 10018}};
    for (const auto& [id, textId] : by_id)
        SetDlgItemText(id, app.GetText(textId));
    for (int k = 0; k < R::ROWS; ++k) {
        SetDlgItemText(R::IDC_PROPERTY[k], app.GetText(10097));
        SetDlgItemText(R::IDC_AREA[k], app.GetText(10019));
    }
    // The sensitivity lists hold " 1" .. " 10" from the start.
    for (int k = 0; k < R::ROWS; ++k)
        for (int level = 1; level <= 10; ++level) {
            CString item;
            item.Format(u" %d", level);
            SendDlgItemMessage(R::IDC_SENSITIVITY + k, CB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(item.GetString()));
        }
    fillLists();
    // For this model the PTZ controls are hidden, not removed, so the data exchange still finds
    // them.
    if (m_model == MODEL_WITHOUT_PTZ)
        showPtzGroup(false);
    return TRUE;
}

// The lists get their entries first, because loading selects positions in them. The protocol list
// also needs the record to be filled.
void zuRSetupZELCameraDlg::fillLists() {
    m_rows.fillCovert(this);
    m_rows.fillBauds(this, {KIND_BAUD, &ValueToComboIndexZEL, &ComboIndexToValueZEL, BAUDS_SHOWN});
    m_rows.fillProtocols(this, record());
    // Setting the edit fields sends EN_CHANGE at once, which would report a change the user never
    // made; the flag stays up until the last UpdateData is through.
    m_selfChange = true;
    UpdateData(TRUE);
    loadFromRecord();
    // Has to come after loadFromRecord, which sets the m_covertOn values counted here.
    limitCovert();
    UpdateData(FALSE);
    m_selfChange = false;
    CzuRemoteSetupApp& app = theSetupApp();
    // Text 40003 decides for both captions: when it is empty, the baud heading and the area
    // buttons keep the texts from OnInitDialog.
    if (labels_40000(app.companyCode) && !app.GetText(40003).IsEmpty()) {
        SetDlgItemText(432, app.GetText(40003));
        for (int id : R::IDC_AREA)
            SetDlgItemText(id, app.GetText(40000));
    }
}

// m_covertOn repeats the covert choice as a plain yes or no, with position 0 meaning not covert.
// OnCovertChange follows the same rule, and both must agree for limitCovert to count correctly.
void zuRSetupZELCameraDlg::loadFromRecord() {
    m_rows.load(record(), 0);
    for (int k = 0; k < R::ROWS; ++k)
        m_covertOn[k] = m_rows.covert[k] != 0;
}

// Works on the values in m_rows, so applyPage reads the controls first. The window check allows
// saving when the page has no window to refresh.
void zuRSetupZELCameraDlg::saveToRecord() {
    m_rows.save(record(), 0, camera_rows::title_rule::cleaned);
    // The cleaned titles and clamped numbers show at once.
    if (::IsWindow(m_hWnd)) {
        m_selfChange = true;
        UpdateData(FALSE);
        m_selfChange = false;
    }
}

BOOL zuRSetupZELCameraDlg::applyPage() {
    UpdateData(TRUE);
    saveToRecord();
    return TRUE;
}

// Covers the frame, the headings and every control in the four rows. Each id must exist in the
// template, because the result of GetDlgItem is used without a check.
void zuRSetupZELCameraDlg::showPtzGroup(bool shown) {
    std::vector<int> ids{126, 595, 596, 130, 432};
    for (int k = 0; k < R::ROWS; ++k)
        for (int id : {IDC_PTZ_ROW_LABELS + k, R::IDC_ADDRESS + k, R::IDC_PROTOCOL + k, R::IDC_BAUD[k],
                       R::IDC_PROPERTY[k]})
            ids.push_back(id);
    for (int id : ids)
        GetDlgItem(id)->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

// At the limit only the covert cameras' lists stay enabled, so one can be switched off.
void zuRSetupZELCameraDlg::limitCovert() {
    // With a limit of 3 and cameras 1 to 3 covert, the list of camera 4 is disabled until one of
    // the others is switched off. With a limit of 4 nothing is ever disabled, as reaching it means
    // that all four are covert.
    const int limit = theSetupApp().companyCode == COMPANY_FOUR_COVERT ? 4 : 3;
    const int on = static_cast<int>(std::count(std::begin(m_covertOn), std::end(m_covertOn), true));
    for (int k = 0; k < R::ROWS; ++k)
        GetDlgItem(R::IDC_COVERT + k)->EnableWindow(on < limit || m_covertOn[k] ? TRUE : FALSE);
}

void zuRSetupZELCameraDlg::changed() {
    if (!m_selfChange)
        notifyChanged();
}

void zuRSetupZELCameraDlg::OnFieldChange(UINT) {
    changed();
}

// The list has already changed when this runs, so the selection is read from the control and not
// from m_rows, which still holds the earlier value.
void zuRSetupZELCameraDlg::OnCovertChange(UINT id) {
    const int k = static_cast<int>(id) - R::IDC_COVERT;
    m_covertOn[k] = SendDlgItemMessage(static_cast<int>(id), CB_GETCURSEL, 0, 0) != 0;
    limitCovert();
    changed();
}

// Numbers are clamped on leaving the field and not on each key, since a half-typed value may be
// out of range: 50 begins as 5.
void zuRSetupZELCameraDlg::OnFieldKillFocus(UINT id) {
    m_rows.clampLeaving(this, static_cast<int>(id), m_selfChange);
}

void zuRSetupZELCameraDlg::OnButton(UINT id) {
    // rowOf gives a negative result for an id outside the array, so area buttons are tried first,
    // then property buttons, and other ids in the range do nothing.
    const int area = R::rowOf(static_cast<int>(id), R::IDC_AREA);
    if (area >= 0) {
        // The editor takes the camera counted from 0, unlike the PTZ dialog below, which gets k +
        // 1. A change is reported only when editArea returns true.
        if (R::editArea<zuRSetupMotionArea1Dlg>(
                m_pictureSource, record(), ZEL_CAMERA, area,
                [area](zuRSetupMotionArea1Dlg& editor) { editor.setChannel(area); }))
            changed();
        return;
    }
    const int k = R::rowOf(static_cast<int>(id), R::IDC_PROPERTY);
    if (k < 0)
        return;
    auto block = record().bytes(ZEL_CAMERA.ptz.element(static_cast<std::size_t>(k)), ZEL_CAMERA.ptz.size);
    // The dialog receives a bare pointer without a length, so a block of another size must not
    // reach it.
    if (block.size() != PTZ_BLOCK_ZEL)
        return;
    CString protocol;
    // Taken from the screen, so the dialog shows the protocol just chosen even if the page has not
    // been applied yet.
    GetDlgItemText(R::IDC_PROTOCOL + k, protocol);
    zuRSetupPtzDlg dlg;
    dlg.setSettingsZEL(block.data(), k + 1, protocol);
    if (dlg.DoModal() == IDOK) {
        // block refers to the record's own bytes, so the settings are stored at once; after Cancel
        // the record stays as it was.
        dlg.getSettingsZEL(block.data());
        changed();
    }
}
