/*
 * Edits the PTZ settings of one channel for four block layouts, named ZEL, VKB, VKD and QX, and
 * holds three list dialogs that share one base. A setSettings call copies the caller's block into
 * the dialog and turns its values into list positions; the dialog then works on those positions
 * alone. OnOK turns them back into each layout's form inside the dialog's copies, and the matching
 * getSettings call hands a copy out. Set the block before the dialog opens and fetch it with the
 * getter of the same layout, because the other copies did not come from that block.
 */
#include "setup/zuRSetupPtzDlg.h"

#include "fenrix.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/value_tables.h"
#include "ui/commctrl.h"

#include <cstring>
#include <string>

namespace {

constexpr int TEXT_OK = 10002;
constexpr int TEXT_CANCEL = 10003;
constexpr int TEXT_OFF = 10040;
constexpr int TEXT_ON = 10041;
constexpr int KIND_PTZ_SPEED = 19; // index 0..9 <-> 10, 20, ..., 100
constexpr int SPEED_ITEMS = 10;
constexpr int FAMILY_VKD = 6;

// ZEL and VKB: the four speeds, then auto focus and auto iris.
constexpr std::size_t BYTE_PT_SPEED = 4;
// The speeds take bytes 4 to 7 in the order P/T, zoom, focus, iris, so the two switches follow at
// 8 and 9.
constexpr std::size_t BYTE_AUTO_FOCUS = 8;
constexpr std::size_t BYTE_AUTO_IRIS = 9;
// VKD: ASCII digits.
constexpr std::size_t VKD_PT_SPEED = 4;
constexpr std::size_t VKD_AUTO_FOCUS = 5;
constexpr std::size_t VKD_AUTO_IRIS = 6;

constexpr DWORD label = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD list = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD edit_ro = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY;
constexpr DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

const ui::dialog_template_registration ptz_template{
    {IDD_PTZ_PROPERTIES,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     167,
     166,
     u"PTZ Properties",
     u"Microsoft Sans Serif",
     8,
     {{95, WC_STATIC, label, 0, u"Channel", 10, 12, 64, 8},
      {IDC_PTZ_CHANNEL, WC_EDIT, edit_ro, 0, u"", 80, 10, 77, 12},
      {206, WC_STATIC, label, 0, u"PTZ Protocol", 10, 28, 64, 8},
      {IDC_PTZ_PROTOCOL, WC_EDIT, edit_ro, 0, u"", 80, 26, 77, 12},
      {207, WC_STATIC, label, 0, u"Auto Focus", 10, 44, 64, 8},
      {IDC_PTZ_AUTO_FOCUS, WC_COMBOBOX, list, 0, u"", 80, 42, 77, 80},
      {208, WC_STATIC, label, 0, u"Auto Iris", 10, 60, 64, 8},
      {IDC_PTZ_AUTO_IRIS, WC_COMBOBOX, list, 0, u"", 80, 58, 77, 80},
      {209, WC_STATIC, label, 0, u"P/T Speed", 10, 76, 64, 8},
      {IDC_PTZ_PT_SPEED, WC_COMBOBOX, list, 0, u"", 80, 74, 77, 100},
      {IDC_PTZ_ZOOM_LABEL, WC_STATIC, label, 0, u"Zoom Speed", 10, 92, 64, 8},
      {IDC_PTZ_ZOOM_SPEED, WC_COMBOBOX, list, 0, u"", 80, 90, 77, 100},
      {IDC_PTZ_FOCUS_LABEL, WC_STATIC, label, 0, u"Focus Speed", 10, 108, 64, 8},
      {IDC_PTZ_FOCUS_SPEED, WC_COMBOBOX, list, 0, u"", 80, 106, 77, 100},
      {IDC_PTZ_IRIS_LABEL, WC_STATIC, label, 0, u"Iris Speed", 10, 124, 64, 8},
      {IDC_PTZ_IRIS_SPEED, WC_COMBOBOX, list, 0, u"", 80, 122, 77, 100},
      {IDOK, WC_BUTTON, button | BS_DEFPUSHBUTTON, 0, u"OK", 52, 145, 50, 14},
      {IDCANCEL, WC_BUTTON, button, 0, u"Cancel", 107, 145, 50, 14}}}};

// One layout serves the preset, tour and pattern dialogs, which differ only in id and caption, so
// moving a control here moves it in all three.
ui::dialog_template list_template(UINT id, const WCHAR* caption) {
    return {id,
            DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
            0,
            0,
            0,
            221,
            189,
            caption,
            u"Microsoft Sans Serif",
            8,
            {{IDC_STATIC, WC_BUTTON, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, u"", 7, 5, 207, 158},
             {684, WC_STATIC, label, 0, u"Camera No.", 14, 19, 68, 8},
             {IDC_PTZ_LIST_CAMERA, WC_COMBOBOX, list, 0, u"", 86, 17, 60, 80},
             {IDC_PTZ_LIST_VIEW, WC_LISTVIEW, WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, 0, u"", 14, 33,
              192, 122},
             {IDC_PTZ_LIST_ADD, WC_BUTTON, button, 0, u"ADD", 59, 168, 50, 14},
             {IDOK, WC_BUTTON, button | BS_DEFPUSHBUTTON, 0, u"CLOSE", 112, 168, 50, 14}}};
}

const ui::dialog_template_registration preset_template{list_template(IDD_PTZ_PRESET, u"PTZ Preset")};
const ui::dialog_template_registration tour_template{list_template(IDD_PTZ_TOUR, u"PTZ Tour")};
const ui::dialog_template_registration pattern_template{list_template(IDD_PTZ_PATTERN, u"PTZ Pattern")};

// The offset need not be aligned for a 32-bit integer, so the value is copied as bytes. Four bytes
// must be readable at that place, and they are taken in the byte order of this machine.
std::int32_t read_int(const BYTE* block, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, block + at, sizeof(v));
    return v;
}

void write_int(BYTE* block, std::size_t at, std::int32_t v) {
    std::memcpy(block + at, &v, sizeof(v));
}

// A selection into a byte; no selection keeps what the block holds.
void put_index(BYTE& field, int index) {
    if (index >= 0)
        field = static_cast<BYTE>(index);
}

// Stores a position as its digit, so position 3 becomes '3'. One character has room for 0 to 9,
// which the ten speed positions just fill; -1 leaves the old digit.
void put_digit(BYTE& field, int index) {
    if (index >= 0)
        field = static_cast<BYTE>('0' + index);
}

// A speed list index into the QX block's value (10, 20, ..., 100); no selection keeps the value.
void put_speed_qx(BYTE* block, std::size_t at, int index) {
    // The stored speed is at most 100, so it passes through signed char unchanged before it is
    // widened to the 32-bit field.
    if (index >= 0)
        write_int(block, at, static_cast<signed char>(RecordValueToLetterQX(KIND_PTZ_SPEED, index)));
}

// The switches need no conversion in this layout: the list position itself is stored, 0 for off
// and 1 for on.
void put_int_qx(BYTE* block, std::size_t at, int index) {
    if (index >= 0)
        write_int(block, at, index);
}

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupPtzDlg, CDialog)
END_MESSAGE_MAP()

zuRSetupPtzDlg::zuRSetupPtzDlg(CWnd* parent) : CDialog(IDD_PTZ_PROPERTIES, parent) {}

// Shared by ZEL and VKB, whose copies must have the same size for this array reference to bind. A
// null block copies nothing, and the positions then come from whatever the copy already holds.
// Speed bytes are used as list positions directly, so a byte of 3 selects the fourth entry, which
// reads 4.
void zuRSetupPtzDlg::takeTwelve(BYTE (&copy)[PTZ_BLOCK_ZEL], const BYTE* block, int channel,
                                LPCWSTR protocol) {
    if (block != nullptr)
        std::memcpy(copy, block, sizeof(copy));
    m_channel = CString(std::to_string(channel).c_str());
    m_protocol = protocol;
    m_ptSpeed = copy[BYTE_PT_SPEED];
    m_zoomSpeed = copy[BYTE_PT_SPEED + 1];
    m_focusSpeed = copy[BYTE_PT_SPEED + 2];
    m_irisSpeed = copy[BYTE_PT_SPEED + 3];
    m_autoFocus = copy[BYTE_AUTO_FOCUS];
    m_autoIris = copy[BYTE_AUTO_IRIS];
}

void zuRSetupPtzDlg::setSettingsZEL(const BYTE* block, int channel, LPCWSTR protocol) {
    takeTwelve(m_zel, block, channel, protocol);
}

void zuRSetupPtzDlg::setSettingsVKB(const BYTE* block, int channel, LPCWSTR protocol) {
    takeTwelve(m_vkb, block, channel, protocol);
}

void zuRSetupPtzDlg::setSettingsVKD(const BYTE* block, int channel, LPCWSTR protocol) {
    if (block != nullptr)
        std::memcpy(m_vkd, block, sizeof(m_vkd));
    m_channel = CString(std::to_string(channel).c_str());
    m_protocol = protocol;
    // A digit becomes a list position, '7' - '0' giving 7. The zoom, focus and iris speeds keep
    // their earlier values, since no bytes for them are read in this layout.
    m_ptSpeed = m_vkd[VKD_PT_SPEED] - '0';
    m_autoFocus = m_vkd[VKD_AUTO_FOCUS] - '0';
    m_autoIris = m_vkd[VKD_AUTO_IRIS] - '0';
}

void zuRSetupPtzDlg::setSettingsQX(const BYTE* block, LPCWSTR protocol, int channelIndex, int) {
    if (block != nullptr)
        std::memcpy(m_qx, block, sizeof(m_qx));
    // Here the channel comes as a zero-based index, so index 0 is shown as 1; the other setters
    // show the number they are given.
    m_channel = CString(std::to_string(channelIndex + 1).c_str());
    m_protocol = protocol;
    m_autoFocus = read_int(m_qx, PTZ_QX_AUTO_FOCUS);
    m_autoIris = read_int(m_qx, PTZ_QX_AUTO_IRIS);
    // The stored speed has to become a list position, 30 giving 2, and the call is used in that
    // direction whatever its name suggests. put_speed_qx goes the other way in OnOK, so both must
    // use the same kind.
    m_ptSpeed = ComboIndexToValueQX(KIND_PTZ_SPEED, read_int(m_qx, PTZ_QX_PT_SPEED));
    m_focusSpeed = ComboIndexToValueQX(KIND_PTZ_SPEED, read_int(m_qx, PTZ_QX_FOCUS_SPEED));
    m_zoomSpeed = ComboIndexToValueQX(KIND_PTZ_SPEED, read_int(m_qx, PTZ_QX_ZOOM_SPEED));
    m_irisSpeed = ComboIndexToValueQX(KIND_PTZ_SPEED, read_int(m_qx, PTZ_QX_IRIS_SPEED));
}

// Each getter copies a whole block, so bytes the dialog does not edit come back as the setter
// received them. The destination must be as large as the dialog's copy; a null one is ignored.
void zuRSetupPtzDlg::getSettingsZEL(BYTE* block) const {
    if (block != nullptr)
        std::memcpy(block, m_zel, sizeof(m_zel));
}

void zuRSetupPtzDlg::getSettingsVKB(BYTE* block) const {
    if (block != nullptr)
        std::memcpy(block, m_vkb, sizeof(m_vkb));
}

void zuRSetupPtzDlg::getSettingsVKD(BYTE* block) const {
    if (block != nullptr)
        std::memcpy(block, m_vkd, sizeof(m_vkd));
}

void zuRSetupPtzDlg::getSettingsQX(BYTE* block, LPCWSTR) const {
    if (block != nullptr)
        std::memcpy(block, m_qx, sizeof(m_qx));
}

// Runs in both directions: UpdateData(FALSE) selects the positions in the lists and
// UpdateData(TRUE) reads them back. A position the list does not have leaves it without a
// selection, which reads back as -1, and the put helpers then leave the stored value alone.
void zuRSetupPtzDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_PTZ_CHANNEL, m_channel);
    DDX_Text(pDX, IDC_PTZ_PROTOCOL, m_protocol);
    DDX_CBIndex(pDX, IDC_PTZ_AUTO_FOCUS, m_autoFocus);
    DDX_CBIndex(pDX, IDC_PTZ_AUTO_IRIS, m_autoIris);
    DDX_CBIndex(pDX, IDC_PTZ_PT_SPEED, m_ptSpeed);
    DDX_CBIndex(pDX, IDC_PTZ_ZOOM_SPEED, m_zoomSpeed);
    DDX_CBIndex(pDX, IDC_PTZ_FOCUS_SPEED, m_focusSpeed);
    DDX_CBIndex(pDX, IDC_PTZ_IRIS_SPEED, m_irisSpeed);
}

BOOL zuRSetupPtzDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    static constexpr struct {
        int id;
        int text;
    } texts[] = {{95, 20539},  {206, 20018}, {207, 20052}, {208, 20053},    {209, 20054},
                 {210, 20055}, {211, 20056}, {212, 20057}, {IDOK, TEXT_OK}, {IDCANCEL, TEXT_CANCEL}};
    SetWindowText(app.GetText(20050));
    for (const auto& t : texts)
        SetDlgItemText(t.id, app.GetText(t.text));
    FillComboFromStrings(this, IDC_PTZ_AUTO_FOCUS, {app.GetText(TEXT_OFF), app.GetText(TEXT_ON)});
    FillComboFromStrings(this, IDC_PTZ_AUTO_IRIS, {app.GetText(TEXT_OFF), app.GetText(TEXT_ON)});
    // The loop needs the speed lists to have consecutive control ids. The list style has no
    // CBS_SORT, so the entry 1 stays at position 0 and 10 at position 9; sorted as text, 10 would
    // come before 2 and the positions would no longer match the speeds.
    for (int id = IDC_PTZ_PT_SPEED; id <= IDC_PTZ_IRIS_SPEED; ++id)
        for (int i = 1; i <= SPEED_ITEMS; ++i)
            SendDlgItemMessage(id, CB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(CString(std::to_string(i).c_str()).GetString()));
    // A nonzero result of the comparison hides the three speeds that the VKD setter does not read,
    // together with their labels.
    const int show = dvrCompareModel(m_model, FAMILY_VKD) != 0 ? SW_HIDE : SW_SHOW;
    for (int id : {IDC_PTZ_ZOOM_LABEL, IDC_PTZ_FOCUS_LABEL, IDC_PTZ_IRIS_LABEL, IDC_PTZ_ZOOM_SPEED,
                   IDC_PTZ_FOCUS_SPEED, IDC_PTZ_IRIS_SPEED})
        GetDlgItem(id)->ShowWindow(show);
    GetDlgItem(IDC_PTZ_AUTO_FOCUS)->SetFocus();
    // The positions can be selected only now that the lists have their entries.
    UpdateData(FALSE);
    // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move the
    // focus to its default control.
    return FALSE;
}

// Reverse of takeTwelve, with the same byte order, so the two must be changed together. It can be
// const because it writes only to the array it is given.
void zuRSetupPtzDlg::putTwelve(BYTE (&copy)[PTZ_BLOCK_ZEL]) const {
    put_index(copy[BYTE_PT_SPEED], m_ptSpeed);
    put_index(copy[BYTE_PT_SPEED + 1], m_zoomSpeed);
    put_index(copy[BYTE_PT_SPEED + 2], m_focusSpeed);
    put_index(copy[BYTE_PT_SPEED + 3], m_irisSpeed);
    put_index(copy[BYTE_AUTO_FOCUS], m_autoFocus);
    put_index(copy[BYTE_AUTO_IRIS], m_autoIris);
}

// The copies change only after UpdateData has succeeded, and the caller's block not at all until a
// getter is called. A cancel leaves the copies as the setter took them.
void zuRSetupPtzDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // Every family's block is written, whichever family opened the dialog.
    putTwelve(m_zel);
    putTwelve(m_vkb);
    put_digit(m_vkd[VKD_PT_SPEED], m_ptSpeed);
    put_digit(m_vkd[VKD_AUTO_FOCUS], m_autoFocus);
    put_digit(m_vkd[VKD_AUTO_IRIS], m_autoIris);
    put_int_qx(m_qx, PTZ_QX_AUTO_FOCUS, m_autoFocus);
    put_int_qx(m_qx, PTZ_QX_AUTO_IRIS, m_autoIris);
    put_speed_qx(m_qx, PTZ_QX_PT_SPEED, m_ptSpeed);
    put_speed_qx(m_qx, PTZ_QX_FOCUS_SPEED, m_focusSpeed);
    put_speed_qx(m_qx, PTZ_QX_ZOOM_SPEED, m_zoomSpeed);
    put_speed_qx(m_qx, PTZ_QX_IRIS_SPEED, m_irisSpeed);
    EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(zuRSetupPtzListDlg, CDialog)
ON_BN_CLICKED(IDC_PTZ_LIST_ADD, &zuRSetupPtzListDlg::OnAdd)
ON_BN_CLICKED(IDOK, &zuRSetupPtzListDlg::OnClose)
END_MESSAGE_MAP()

zuRSetupPtzListDlg::zuRSetupPtzListDlg(UINT id, int captionText) : CDialog(id), captionText_(captionText) {}

BOOL zuRSetupPtzListDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetWindowText(app.GetText(captionText_));
    SetDlgItemText(684, app.GetText(20423));
    SetDlgItemText(IDC_PTZ_LIST_CAMERA, app.GetText(20423));
    SetDlgItemText(IDC_PTZ_LIST_ADD, app.GetText(10055));
    SetDlgItemText(IDOK, app.GetText(10147));
    return TRUE;
}

void zuRSetupPtzListDlg::OnAdd() {}

// The close button carries the id IDOK, and the dialog ends with that same result.
void zuRSetupPtzListDlg::OnClose() {
    EndDialog(IDOK);
}

// These constructors pair a template id with the text number of its title, which the shared
// OnInitDialog looks up when the dialog opens.
zuRSetupPtzTourDlg::zuRSetupPtzTourDlg() : zuRSetupPtzListDlg(IDD_PTZ_TOUR, 20492) {}
zuRSetupPtzPresetDlg::zuRSetupPtzPresetDlg() : zuRSetupPtzListDlg(IDD_PTZ_PRESET, 20491) {}
zuRSetupPtzPatternDlg::zuRSetupPtzPatternDlg() : zuRSetupPtzListDlg(IDD_PTZ_PATTERN, 20490) {}
