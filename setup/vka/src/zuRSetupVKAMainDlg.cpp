#include "vka/zuRSetupVKAMainDlg.h"

namespace {
const ui::dialog_template_registration vka_main_template{
    StandInTemplate(IDD_VKA_MAIN, u"System Setup", false)};
}

zuRSetupVKAMainDlg::zuRSetupVKAMainDlg() : family_main_stand_in(IDD_VKA_MAIN, u"VKA system", 0) {}

void zuRSetupVKAMainDlg::setNotifyWindow(HWND notifyWindow) {
    keepNotifyWindow("setNotifyWindow", notifyWindow);
}

void zuRSetupVKAMainDlg::setPictureSource(INT_PTR pictureSource) {
    keepPictureSource(pictureSource);
}

void zuRSetupVKAMainDlg::setRecord(BYTE* record) {
    m_record = record;
    keepRecord("setRecord", record);
}

void zuRSetupVKAMainDlg::setFirmwareVersion(const char* text) {
    keepFirmwareText("setFirmwareVersion", text, flag_set::f6_f4_level7);
}

void zuRSetupVKAMainDlg::setModel(int model) {
    keepModel(model);
}

void zuRSetupVKAMainDlg::setVersion(int version) {
    keepVersion(version);
}
