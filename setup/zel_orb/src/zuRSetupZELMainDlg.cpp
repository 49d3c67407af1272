#include "zel_orb/zuRSetupZELMainDlg.h"

#include "morvex.h"

namespace {
const ui::dialog_template_registration zelorb_main_template{StandInTemplate(IDD_ZEL_MAIN, u"Remote Setup", true)};
}

// A firmware-upgrade request from the system page goes on to the viewer, which runs the upgrade.
zuRSetupZELMainDlg::zuRSetupZELMainDlg() : family_main_stand_in(IDD_ZEL_MAIN, u"ZEL", WM_SETUP_FW_UPGRADE) {}

void zuRSetupZELMainDlg::setModel(int model) {
    recordCall("setModel", {model});
    m_model = model;
}

void zuRSetupZELMainDlg::setVersion(int version) {
    recordCall("setVersion", {version});
    m_version = version;
    m_hasVersion = true;
}

void zuRSetupZELMainDlg::setNotifyWnd(HWND notifyWindow) {
    recordCall("setNotifyWnd", {reinterpret_cast<INT_PTR>(notifyWindow)});
    m_notifyWnd = notifyWindow;
}

void zuRSetupZELMainDlg::setPictureSource(INT_PTR pictureSource) {
    recordCall("setPictureSource", {pictureSource});
    m_pictureSource = pictureSource;
}

void zuRSetupZELMainDlg::setFirmwareText(const char* text) {
    recordCall("setFirmwareText", {reinterpret_cast<INT_PTR>(text)});
    takeFirmwareText(text, flag_set::f6_f4);
}

void zuRSetupZELMainDlg::setRecord(BYTE* record) {
    recordCall("setRecord", {reinterpret_cast<INT_PTR>(record)});
    m_record = record;
    m_shownRecord = record;
}
