/*
 * Adapts the shared camera page to the VKD record, which it edits in place. The overrides supply
 * the baud table, hide controls by model and company, and open the motion and PTZ editors for one
 * channel. Two change handlers correct text while it is typed; both set m_selfChange around their
 * own writes so that the change messages these raise are ignored.
 */
#include "vkd/zuRSetupVKDCameraDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/value_tables.h"
#include "setup/zuRSetupPtzDlg.h"

namespace {

constexpr int COMPANY_FIVE_BAUDS = 65;
constexpr int COMPANY_WITHOUT_PTZ = 71;
constexpr int MODEL_ONE_GROUP = 23;
constexpr int MODEL_TWO_GROUPS = 27;

const ui::dialog_template_registration camera_template{
    CameraPageTemplate(IDD_VKD_CAMERA, 443, 305, u"Camera Title")};

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupVKDCameraDlg, grouped_camera_page)
ON_CONTROL_RANGE(EN_CHANGE, camera_rows::IDC_TITLE, camera_rows::IDC_TITLE + 3,
                 &zuRSetupVKDCameraDlg::OnTitleChange)
ON_CONTROL_RANGE(EN_CHANGE, camera_rows::IDC_BRIGHTNESS, camera_rows::IDC_TINT + 3,
                 &zuRSetupVKDCameraDlg::OnColourChange)
END_MESSAGE_MAP()

zuRSetupVKDCameraDlg::zuRSetupVKDCameraDlg()
    : grouped_camera_page(IDD_VKD_CAMERA, VKD_CAMERA, camera_rows::protocol_rule::up_to_empty_name) {}

void zuRSetupVKDCameraDlg::takeValues(const page_values& values) {
    takeSettings(values);
    setPictureSource(values.pictureSource);
    setRecord(values.record);
}

baud_list zuRSetupVKDCameraDlg::bauds() const {
    // The kind and the entry count belong together: company 65 gets five entries, the rest nine.
    if (theSetupApp().companyCode == COMPANY_FIVE_BAUDS)
        return {KIND_BAUD_22, &ValueToComboIndexRec, &ComboIndexToValueRec, 5};
    return {KIND_BAUD_23, &ValueToComboIndexRec, &ComboIndexToValueRec, 9};
}

void zuRSetupVKDCameraDlg::adjustControls() {
    // With one group there is nothing to switch, so the label and all four radios go; with two,
    // only the last two radios do.
    if (m_model == MODEL_ONE_GROUP) {
        for (int id : {IDC_GROUP_LABEL, 254, 255, 240, 241})
            GetDlgItem(id)->ShowWindow(SW_HIDE);
    } else if (m_model == MODEL_TWO_GROUPS) {
        GetDlgItem(240)->ShowWindow(SW_HIDE);
        GetDlgItem(241)->ShowWindow(SW_HIDE);
    }
    if (theSetupApp().companyCode == COMPANY_WITHOUT_PTZ) {
        for (int id : {594, 595, 596, 597, 598})
            GetDlgItem(id)->ShowWindow(SW_HIDE);
        for (int k = 0; k < camera_rows::ROWS; ++k)
            for (int id : {IDC_ROW_LABELS[2] + k, camera_rows::IDC_ADDRESS + k, camera_rows::IDC_PROTOCOL + k,
                           camera_rows::IDC_BAUD[k], camera_rows::IDC_PROPERTY[k]})
                GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    // The limit runs over one unbroken id range, from the first brightness field to the last
    // address field, so ids placed between them get it too.
    for (int id = camera_rows::IDC_BRIGHTNESS; id < camera_rows::IDC_ADDRESS + camera_rows::ROWS; ++id)
        SendDlgItemMessage(id, EM_LIMITTEXT, 3, 0);
}

void zuRSetupVKDCameraDlg::editArea(int channel) {
    camera_rows::editArea<zuRSetupMotionAreaVKDDlg>(
        m_pictureSource, record(), VKD_CAMERA, channel,
        [channel](zuRSetupMotionAreaVKDDlg& editor) { editor.setChannel(channel); }, &m_openMotionEditor);
}

void zuRSetupVKDCameraDlg::editPtz(int channel, const CString& protocol) {
    if (channel < 0 || static_cast<std::size_t>(channel) >= VKD_CAMERA.ptz.count)
        return;
    auto block =
        record().bytes(VKD_CAMERA.ptz.element(static_cast<std::size_t>(channel)), VKD_CAMERA.ptz.size);
    if (block.size() != PTZ_BLOCK_VKD)
        return;
    zuRSetupPtzDlg dlg;
    dlg.setModel(m_model);
    // The dialog is told the channel as counted from 1, so channel 0 is passed as 1; the settings
    // are fetched back into the block only on OK.
    dlg.setSettingsVKD(block.data(), channel + 1, protocol);
    if (dlg.DoModal() == IDOK)
        dlg.getSettingsVKD(block.data());
}

// A title that is not printable text (an empty one too) is emptied.
void zuRSetupVKDCameraDlg::OnTitleChange(UINT id) {
    if (m_selfChange)
        return;
    m_selfChange = true;
    // All fields are read first, because writing them back below would otherwise undo edits that
    // are still only on the screen.
    UpdateData(TRUE);
    const int k = static_cast<int>(id) - camera_rows::IDC_TITLE;
    if (!IsValidPrintableText(m_rows.title[k].str()))
        m_rows.title[k] = CString();
    UpdateData(FALSE);
    m_selfChange = false;
}

// A colour text that is not printable becomes "50"; digits are not asked for here.
void zuRSetupVKDCameraDlg::OnColourChange(UINT id) {
    if (m_selfChange)
        return;
    CString typed;
    GetDlgItemText(static_cast<int>(id), typed);
    // An empty field is let through, so the operator can clear it before typing a new number.
    if (typed.IsEmpty() || IsValidPrintableText(typed.str()))
        return;
    m_selfChange = true;
    SetDlgItemText(static_cast<int>(id), u"50");
    m_selfChange = false;
}
