#include "vkb/zuRSetupVKBMainDlg.h"

#include "morvex.h"

namespace {
const ui::dialog_template_registration vkb_main_template{StandInTemplate(IDD_VKB_MAIN, u"Remote Setup", true)};
}

// A firmware-upgrade request from the system page goes on to the viewer, which runs the upgrade.
zuRSetupVKBMainDlg::zuRSetupVKBMainDlg() : family_main_stand_in(IDD_VKB_MAIN, u"VKB", WM_SETUP_OPEN_FW_UPGRADE) {}

void zuRSetupVKBMainDlg::setModel(int model) {
    recordCall("setModel", {model});
    m_model = model;
}

void zuRSetupVKBMainDlg::setVersion(int version) {
    recordCall("setVersion", {version});
    m_version = version;
    m_hasVersion = true;
}

void zuRSetupVKBMainDlg::setNotifyWnd(HWND notifyWindow) {
    recordCall("setNotifyWnd", {reinterpret_cast<INT_PTR>(notifyWindow)});
    m_notifyWnd = notifyWindow;
}

void zuRSetupVKBMainDlg::setPictureSource(INT_PTR pictureSource) {
    recordCall("setPictureSource", {pictureSource});
    m_pictureSource = pictureSource;
}

void zuRSetupVKBMainDlg::setFirmwareText(const char* text) {
    recordCall("setFirmwareText", {reinterpret_cast<INT_PTR>(text)});
    takeFirmwareText(text, flag_set::f6_f4);
}

void zuRSetupVKBMainDlg::setRecord16(BYTE* record16) {
    recordCall("setRecord16", {reinterpret_cast<INT_PTR>(record16)});
    m_record16 = record16;
    m_shownRecord = record16 != nullptr ? record16 : m_record8;
}

void zuRSetupVKBMainDlg::setRecord8(BYTE* record8) {
    recordCall("setRecord8", {reinterpret_cast<INT_PTR>(record8)});
    m_record8 = record8;
    m_shownRecord = record8 != nullptr ? record8 : m_record16;
}
