#include "zel_orb/zuRSetupZELMainDlg.h"

#include "morvex.h"

namespace {
const ui::dialog_template_registration zelorb_main_template{
    StandInTemplate(IDD_ZEL_MAIN, u"Remote Setup", true)};
}

// A firmware-upgrade request from the system page goes on to the viewer, which runs the upgrade.
zuRSetupZELMainDlg::zuRSetupZELMainDlg() : family_main_stand_in(IDD_ZEL_MAIN, u"ZEL", WM_SETUP_FW_UPGRADE) {}

void zuRSetupZELMainDlg::setModel(int model) {
    keepModel(model);
}

void zuRSetupZELMainDlg::setVersion(int version) {
    keepVersion(version);
}

void zuRSetupZELMainDlg::setNotifyWnd(HWND notifyWindow) {
    keepNotifyWindow("setNotifyWnd", notifyWindow);
}

void zuRSetupZELMainDlg::setPictureSource(INT_PTR pictureSource) {
    keepPictureSource(pictureSource);
}

void zuRSetupZELMainDlg::setFirmwareText(const char* text) {
    keepFirmwareText("setFirmwareText", text, flag_set::f6_f4);
}

void zuRSetupZELMainDlg::setRecord(BYTE* record) {
    m_record = record;
    keepRecord("setRecord", record);
}
