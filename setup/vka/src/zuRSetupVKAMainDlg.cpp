#include "vka/zuRSetupVKAMainDlg.h"

namespace {
const ui::dialog_template_registration vka_main_template{StandInTemplate(IDD_VKA_MAIN, u"System Setup", false)};
}

zuRSetupVKAMainDlg::zuRSetupVKAMainDlg() : family_main_stand_in(IDD_VKA_MAIN, u"VKA system", 0) {}

void zuRSetupVKAMainDlg::setNotifyWindow(HWND notifyWindow) {
    recordCall("setNotifyWindow", {reinterpret_cast<INT_PTR>(notifyWindow)});
    m_notifyWnd = notifyWindow;
}

void zuRSetupVKAMainDlg::setPictureSource(INT_PTR pictureSource) {
    recordCall("setPictureSource", {pictureSource});
    m_pictureSource = pictureSource;
}

void zuRSetupVKAMainDlg::setRecord(BYTE* record) {
    recordCall("setRecord", {reinterpret_cast<INT_PTR>(record)});
    m_record = record;
    m_shownRecord = record;
}

void zuRSetupVKAMainDlg::setFirmwareVersion(const char* text) {
    recordCall("setFirmwareVersion", {reinterpret_cast<INT_PTR>(text)});
    takeFirmwareText(text, flag_set::f6_f4_level7);
}

void zuRSetupVKAMainDlg::setModel(int model) {
    recordCall("setModel", {model});
    m_model = model;
}

void zuRSetupVKAMainDlg::setVersion(int version) {
    recordCall("setVersion", {version});
    m_version = version;
    m_hasVersion = true;
}
