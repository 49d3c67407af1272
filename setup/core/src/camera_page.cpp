/*
 * Runs a camera page that shows up to sixteen channels four at a time, with a radio button for
 * each group of four. Values travel from the record into m_rows and from there to the controls,
 * and take the same way back when another group is chosen or the shown group is saved.
 * m_shownGroup tells which channels the controls stand for, so it may change only after the old
 * group is saved. m_selfChange is raised while the page itself moves data, which keeps the
 * leave-field check from running on half-filled edits.
 */
#include "setup/camera_page.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/zuRSetupPtzDlg.h"

namespace {

CString text(int id) {
    return theSetupApp().GetText(id);
}

} // namespace

// The button range also spans ids of other controls, so OnButton looks each id up in its tables
// and ignores the rest.
BEGIN_MESSAGE_MAP(grouped_camera_page, family_page_dialog)
ON_CONTROL_RANGE(BN_CLICKED, 240, 314, &grouped_camera_page::OnButton)
ON_CONTROL_RANGE(EN_KILLFOCUS, camera_rows::IDC_BRIGHTNESS, camera_rows::IDC_ADDRESS + 3,
                 &grouped_camera_page::OnNumberKillFocus)
END_MESSAGE_MAP()

grouped_camera_page::grouped_camera_page(UINT templateId, const camera_fields& fields,
                                         camera_rows::protocol_rule rule)
    : family_page_dialog(templateId), m_rows(fields, rule) {}

// Group 2 begins at channel 8, counted from 0; a group outside 0 to 3 falls back to channel 0.
int grouped_camera_page::groupFirstChannel(int group) {
    return group >= 0 && group <= 3 ? 4 * group : 0;
}

void grouped_camera_page::DoDataExchange(CDataExchange* pDX) {
    m_rows.exchange(pDX);
}

void grouped_camera_page::fillLists() {
    m_rows.fillCovert(this);
    m_rows.fillBauds(this, bauds());
    m_rows.fillProtocols(this, record());
}

BOOL grouped_camera_page::OnInitDialog() {
    // The first exchange fills the edits one by one: a check on the first would read the others empty.
    m_selfChange = true;
    CDialog::OnInitDialog();
    m_selfChange = false;
    // Pairs of control id and text id. The four channel headings 586, 588, 595 and 601 share text
    // 10004.
    static constexpr int by_id[][2] = {{603, 20003}, {587, 20635}, {586, 10004}, {585, 10010}, {584, 10011},
                                       {589, 20531}, {588, 10004}, {590, 10013}, {591, 10014}, {592, 10015},
                                       {593, 10012}, {594, 20538}, {595, 10004}, {596, 10017}, {597, 20156},
                                       {598, 20019}, {600, 20020}, {601, 10004}, {602, 10018}, {254, 20567},
                                       {255, 20568}, {240, 20569}, {241, 20570}};
    for (const auto& [id, textId] : by_id)
        SetDlgItemText(id, text(textId));
    for (int k = 0; k < camera_rows::ROWS; ++k) {
        SetDlgItemText(camera_rows::IDC_PROPERTY[k], text(10097));
        SetDlgItemText(camera_rows::IDC_AREA[k], text(10019));
    }
    setFamilyTexts();
    // Must come before loadGroup: filling the baud lists also stores the rate table that load
    // needs to turn a rate into a list index.
    fillLists();
    m_rows.fillSensitivity(this);
    m_selfChange = true;
    UpdateData(TRUE);
    loadGroup(0);
    UpdateData(FALSE);
    m_selfChange = false;
    CheckDlgButton(IDC_GROUP_RADIOS[0], BST_CHECKED);
    selectGroup(0);
    for (int id : IDC_PRESET_BUTTONS)
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    adjustControls();
    return TRUE;
}

void grouped_camera_page::labelRows(int group) {
    const int first = groupFirstChannel(group);
    for (int column : IDC_ROW_LABELS)
        for (int k = 0; k < camera_rows::ROWS; ++k) {
            // Channels count from 0 but are shown from 1: group 1 labels its rows 5 to 8.
            CString number;
            number.Format(u"%d", first + k + 1);
            SetDlgItemText(column + k, number);
        }
}

void grouped_camera_page::showMembers() {
    // Puts the flag back as it was instead of clearing it, so a call made inside a guarded update
    // does not end that guard early.
    const bool was = m_selfChange;
    m_selfChange = true;
    UpdateData(FALSE);
    m_selfChange = was;
}

// Every click, also on the radio already chosen, writes the shown group and loads the chosen one.
void grouped_camera_page::selectGroup(int group) {
    labelRows(group);
    m_selfChange = true;
    // The controls still hold the old group here. Going from group 0 to group 2 saves channels 0
    // to 3, then loads 8 to 11; loading first would overwrite the edits before they were saved.
    UpdateData(TRUE);
    m_selfChange = false;
    saveGroup(groupFirstChannel(m_shownGroup));
    m_shownGroup = group;
    loadGroup(groupFirstChannel(group));
    showMembers();
}

void grouped_camera_page::loadGroup(int first) {
    m_rows.load(record(), first);
}

void grouped_camera_page::saveGroup(int first) {
    m_rows.save(record(), first, titles());
}

void grouped_camera_page::saveShownGroup() {
    UpdateData(TRUE);
    saveGroup(groupFirstChannel(m_shownGroup));
}

// Drops whatever the edits hold, since nothing is saved before the load. The radios are set one by
// one because CheckDlgButton does not clear the others of a group.
void grouped_camera_page::reloadFirstGroup() {
    CheckDlgButton(IDC_GROUP_RADIOS[0], BST_CHECKED);
    for (int i = 1; i < 4; ++i)
        CheckDlgButton(IDC_GROUP_RADIOS[i], BST_UNCHECKED);
    labelRows(0);
    m_shownGroup = 0;
    loadGroup(0);
    showMembers();
}

void grouped_camera_page::OnButton(UINT id) {
    const int radio = camera_rows::rowOf(static_cast<int>(id), IDC_GROUP_RADIOS);
    if (radio >= 0) {
        selectGroup(radio);
        return;
    }
    const int first = groupFirstChannel(m_shownGroup);
    if (const int k = camera_rows::rowOf(static_cast<int>(id), camera_rows::IDC_AREA); k >= 0) {
        editArea(first + k);
        return;
    }
    if (const int k = camera_rows::rowOf(static_cast<int>(id), camera_rows::IDC_PROPERTY); k >= 0) {
        if (record().null())
            return;
        // Takes the protocol name from the list on screen, so a choice not yet saved to the record
        // counts.
        CString protocol;
        GetDlgItemText(camera_rows::IDC_PROTOCOL + k, protocol);
        editPtz(first + k, protocol);
        return;
    }
    // The buttons run preset, tour, pattern for each row: index 7 is row 2, and 7 % 3 = 1 opens
    // the tour dialog.
    for (int i = 0; i < 12; ++i) {
        if (IDC_PRESET_BUTTONS[i] != static_cast<int>(id))
            continue;
        if (!presetsOpen())
            return;
        if (i % 3 == 0)
            zuRSetupPtzPresetDlg().DoModal();
        else if (i % 3 == 1)
            zuRSetupPtzTourDlg().DoModal();
        else
            zuRSetupPtzPatternDlg().DoModal();
    }
}

void grouped_camera_page::OnNumberKillFocus(UINT id) {
    m_rows.clampLeaving(this, static_cast<int>(id), m_selfChange);
}
