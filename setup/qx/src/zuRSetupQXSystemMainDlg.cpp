#include "qx/zuRSetupQXSystemMainDlg.h"

namespace {
const ui::dialog_template_registration qx_system_template{StandInTemplate(IDD_QX_SYSTEM_MAIN, u"System Setup", false)};
}

zuRSetupQXSystemMainDlg::zuRSetupQXSystemMainDlg() : family_main_stand_in(IDD_QX_SYSTEM_MAIN, u"QX system", 0) {}

void zuRSetupQXSystemMainDlg::setNotifyWindow(HWND notifyWindow) {
    recordCall("setNotifyWindow", {reinterpret_cast<INT_PTR>(notifyWindow)});
    m_notifyWnd = notifyWindow;
}

void zuRSetupQXSystemMainDlg::setPictureSource(INT_PTR pictureSource) {
    recordCall("setPictureSource", {pictureSource});
    m_pictureSource = pictureSource;
}

void zuRSetupQXSystemMainDlg::setRecord(BYTE* record) {
    recordCall("setRecord", {reinterpret_cast<INT_PTR>(record)});
    m_record = record;
    m_shownRecord = record;
}

void zuRSetupQXSystemMainDlg::setFirmwareVersion(const char* text) {
    recordCall("setFirmwareVersion", {reinterpret_cast<INT_PTR>(text)});
    takeFirmwareText(text, flag_set::f6_f4_flag7);
}

void zuRSetupQXSystemMainDlg::setModel(int model) {
    recordCall("setModel", {model});
    m_model = model;
}
