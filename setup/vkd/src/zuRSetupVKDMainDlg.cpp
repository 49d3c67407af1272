#include "vkd/zuRSetupVKDMainDlg.h"

#include "morvex.h"

namespace {
const ui::dialog_template_registration vkd_main_template{
    StandInTemplate(IDD_VKD_MAIN, u"Remote Setup", true)};
}

// A firmware-upgrade request from the system page goes on to the viewer, which runs the upgrade.
zuRSetupVKDMainDlg::zuRSetupVKDMainDlg() : family_main_stand_in(IDD_VKD_MAIN, u"VKD", WM_SETUP_FW_UPGRADE) {}

void zuRSetupVKDMainDlg::setModel(int model) {
    keepModel(model);
}

void zuRSetupVKDMainDlg::setVersion(int version) {
    keepVersion(version);
}

void zuRSetupVKDMainDlg::setNotifyWnd(HWND notifyWindow) {
    keepNotifyWindow("setNotifyWnd", notifyWindow);
}

void zuRSetupVKDMainDlg::setPictureSource(INT_PTR pictureSource) {
    keepPictureSource(pictureSource);
}

void zuRSetupVKDMainDlg::setFirmwareText(const char* text) {
    keepFirmwareText("setFirmwareText", text, flag_set::f6_f4);
}

void zuRSetupVKDMainDlg::setRecord(BYTE* record) {
    m_record = record;
    keepRecord("setRecord", record);
}
