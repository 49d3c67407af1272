#include "vkb/zuRSetupVKBMainDlg.h"

#include "morvex.h"

namespace {
const ui::dialog_template_registration vkb_main_template{
    StandInTemplate(IDD_VKB_MAIN, u"Remote Setup", true)};
}

// A firmware-upgrade request from the system page goes on to the viewer, which runs the upgrade.
zuRSetupVKBMainDlg::zuRSetupVKBMainDlg()
    : family_main_stand_in(IDD_VKB_MAIN, u"VKB", WM_SETUP_OPEN_FW_UPGRADE) {}

void zuRSetupVKBMainDlg::setModel(int model) {
    keepModel(model);
}

void zuRSetupVKBMainDlg::setVersion(int version) {
    keepVersion(version);
}

void zuRSetupVKBMainDlg::setNotifyWnd(HWND notifyWindow) {
    keepNotifyWindow("setNotifyWnd", notifyWindow);
}

void zuRSetupVKBMainDlg::setPictureSource(INT_PTR pictureSource) {
    keepPictureSource(pictureSource);
}

void zuRSetupVKBMainDlg::setFirmwareText(const char* text) {
    keepFirmwareText("setFirmwareText", text, flag_set::f6_f4);
}

void zuRSetupVKBMainDlg::setRecord16(BYTE* record16) {
    m_record16 = record16;
    keepRecord("setRecord16", record16);
}

void zuRSetupVKBMainDlg::setRecord8(BYTE* record8) {
    m_record8 = record8;
    keepRecord("setRecord8", record8);
}
