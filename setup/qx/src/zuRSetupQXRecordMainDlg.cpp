#include "qx/zuRSetupQXRecordMainDlg.h"

namespace {
const ui::dialog_template_registration qx_record_template{
    StandInTemplate(IDD_QX_RECORD_MAIN, u"Record Setup", false)};
}

zuRSetupQXRecordMainDlg::zuRSetupQXRecordMainDlg()
    : family_main_stand_in(IDD_QX_RECORD_MAIN, u"QX record", 0) {}

void zuRSetupQXRecordMainDlg::setNotifyWindow(HWND notifyWindow) {
    keepNotifyWindow("setNotifyWindow", notifyWindow);
}

void zuRSetupQXRecordMainDlg::setPictureSource(INT_PTR pictureSource) {
    keepPictureSource(pictureSource);
}

void zuRSetupQXRecordMainDlg::setRecord(BYTE* recordBlock, BYTE* cameraBlock, BYTE* record) {
    recordCall("setRecord", {reinterpret_cast<INT_PTR>(recordBlock), reinterpret_cast<INT_PTR>(cameraBlock),
                             reinterpret_cast<INT_PTR>(record)});
    m_recordBlock = recordBlock;
    m_cameraBlock = cameraBlock;
    m_record = record;
    m_shownRecord = record;
}

void zuRSetupQXRecordMainDlg::setModel(int model) {
    keepModel(model);
}
