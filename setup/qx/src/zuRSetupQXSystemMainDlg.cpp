#include "qx/zuRSetupQXSystemMainDlg.h"

namespace {
const ui::dialog_template_registration qx_system_template{
    StandInTemplate(IDD_QX_SYSTEM_MAIN, u"System Setup", false)};
}

zuRSetupQXSystemMainDlg::zuRSetupQXSystemMainDlg()
    : family_main_stand_in(IDD_QX_SYSTEM_MAIN, u"QX system", 0) {}

void zuRSetupQXSystemMainDlg::setNotifyWindow(HWND notifyWindow) {
    keepNotifyWindow("setNotifyWindow", notifyWindow);
}

void zuRSetupQXSystemMainDlg::setPictureSource(INT_PTR pictureSource) {
    keepPictureSource(pictureSource);
}

void zuRSetupQXSystemMainDlg::setRecord(BYTE* record) {
    m_record = record;
    keepRecord("setRecord", record);
}

void zuRSetupQXSystemMainDlg::setFirmwareVersion(const char* text) {
    keepFirmwareText("setFirmwareVersion", text, flag_set::f6_f4_flag7);
}

void zuRSetupQXSystemMainDlg::setModel(int model) {
    keepModel(model);
}
