#include "vkd/zuRSetupVKDMainDlg.h"

#include "morvex.h"

namespace {
const ui::dialog_template_registration vkd_main_template{StandInTemplate(IDD_VKD_MAIN, u"Remote Setup", true)};
}

// A firmware-upgrade request from the system page goes on to the viewer, which runs the upgrade.
zuRSetupVKDMainDlg::zuRSetupVKDMainDlg() : family_main_stand_in(IDD_VKD_MAIN, u"VKD", WM_SETUP_FW_UPGRADE) {}

void zuRSetupVKDMainDlg::setModel(int model) {
    recordCall("setModel", {model});
    m_model = model;
}

void zuRSetupVKDMainDlg::setVersion(int version) {
    recordCall("setVersion", {version});
    m_version = version;
    m_hasVersion = true;
}

void zuRSetupVKDMainDlg::setNotifyWnd(HWND notifyWindow) {
    recordCall("setNotifyWnd", {reinterpret_cast<INT_PTR>(notifyWindow)});
    m_notifyWnd = notifyWindow;
}

void zuRSetupVKDMainDlg::setPictureSource(INT_PTR pictureSource) {
    recordCall("setPictureSource", {pictureSource});
    m_pictureSource = pictureSource;
}

void zuRSetupVKDMainDlg::setFirmwareText(const char* text) {
    recordCall("setFirmwareText", {reinterpret_cast<INT_PTR>(text)});
    takeFirmwareText(text, flag_set::f6_f4);
}

void zuRSetupVKDMainDlg::setRecord(BYTE* record) {
    recordCall("setRecord", {reinterpret_cast<INT_PTR>(record)});
    m_record = record;
    m_shownRecord = record;
}
