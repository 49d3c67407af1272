/*
 * Binds the shared camera page to whichever of the two VKB records the dialog was given. Setting
 * one record clears the other pointer, and record(), fields() and the row table follow that
 * choice, so a record has to be set before the lists are filled. The motion-area and PTZ editors
 * then open on one channel of that same record.
 */
#include "vkb/zuRSetupVKBCameraDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/value_tables.h"
#include "setup/zuRSetupPtzDlg.h"

namespace {

constexpr int COMPANY_OWN_TITLES = 65;
constexpr int BAUDS_SHOWN = 5;

const ui::dialog_template_registration camera_template{
    CameraPageTemplate(IDD_VKB_CAMERA, 452, 305, u"Covert / Title")};

bool labels_40000(int company) {
    return company == 48 || company == 1048;
}

} // namespace

zuRSetupVKBCameraDlg::zuRSetupVKBCameraDlg()
    : grouped_camera_page(IDD_VKB_CAMERA, VKB16_CAMERA, camera_rows::protocol_rule::up_to_end_id) {}

void zuRSetupVKBCameraDlg::setRecord16(BYTE* record) {
    m_record16 = record;
    m_record8 = nullptr;
    m_rows.use(VKB16_CAMERA);
}

void zuRSetupVKBCameraDlg::setRecord8(BYTE* record) {
    m_record8 = record;
    m_record16 = nullptr;
    // The constructor starts m_rows on the 16-channel fields, so without this switch the rows
    // would apply the wrong layout to an 8-channel record.
    m_rows.use(VKB8_CAMERA);
}

void zuRSetupVKBCameraDlg::takeValues(const page_values& values) {
    // The 16-channel record wins when both are given; with neither, both pointers end up null.
    if (values.record != nullptr)
        setRecord16(values.record);
    else
        setRecord8(values.record8);
    setPictureSource(values.pictureSource);
    takeSettings(values);
}

setup::record_view zuRSetupVKBCameraDlg::record() const {
    if (m_record16 != nullptr)
        return setup::record_view(m_record16, VKB16_RECORD_SIZE);
    return setup::record_view(m_record8, VKB8_RECORD_SIZE);
}

baud_list zuRSetupVKBCameraDlg::bauds() const {
    return {KIND_BAUD, &ValueToComboIndexRec, &ComboIndexToValueRec, BAUDS_SHOWN};
}

void zuRSetupVKBCameraDlg::setFamilyTexts() {
    CzuRemoteSetupApp& app = theSetupApp();
    const bool own = app.companyCode == COMPANY_OWN_TITLES;
    SetDlgItemText(587, app.GetText(own ? 41008 : 20017));
    SetDlgItemText(584, app.GetText(own ? 41003 : 10011));
}

// Without a record the covert, baud and protocol lists stay empty.
void zuRSetupVKBCameraDlg::fillLists() {
    if (!record().null())
        grouped_camera_page::fillLists();
}

void zuRSetupVKBCameraDlg::adjustControls() {
    // With no record at all the two controls keep their state; only an 8-channel record hides
    // them.
    if (m_record16 == nullptr && m_record8 != nullptr) {
        GetDlgItem(240)->ShowWindow(SW_HIDE);
        GetDlgItem(241)->ShowWindow(SW_HIDE);
    }
    CzuRemoteSetupApp& app = theSetupApp();
    // An empty text 40003 leaves the labels as they were instead of blanking them.
    if (labels_40000(app.companyCode) && !app.GetText(40003).IsEmpty()) {
        SetDlgItemText(598, app.GetText(40003));
        for (int id : camera_rows::IDC_AREA)
            SetDlgItemText(id, app.GetText(40000));
    }
}

void zuRSetupVKBCameraDlg::editArea(int channel) {
    camera_rows::editArea<zuRSetupMotionArea2Dlg>(
        m_pictureSource, record(), fields(), channel,
        [channel](zuRSetupMotionArea2Dlg& editor) { editor.setAuxFlag(channel); });
}

void zuRSetupVKBCameraDlg::editPtz(int channel, const CString& protocol) {
    const camera_fields& f = fields();
    if (channel < 0 || static_cast<std::size_t>(channel) >= f.ptz.count)
        return;
    auto block = record().bytes(f.ptz.element(static_cast<std::size_t>(channel)), f.ptz.size);
    // The PTZ dialog receives a bare pointer without a length, so the block's size has to be
    // checked here.
    if (block.size() != PTZ_BLOCK_VKB)
        return;
    zuRSetupPtzDlg dlg;
    // The dialog takes a one-based channel: channel 0 is passed as 1.
    dlg.setSettingsVKB(block.data(), channel + 1, protocol);
    if (dlg.DoModal() == IDOK)
        dlg.getSettingsVKB(block.data());
}
