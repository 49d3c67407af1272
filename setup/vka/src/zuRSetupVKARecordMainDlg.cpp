#include "vka/zuRSetupVKARecordMainDlg.h"

namespace {
const ui::dialog_template_registration vka_record_template{
    StandInTemplate(IDD_VKA_RECORD_MAIN, u"Record Setup", false)};
}

zuRSetupVKARecordMainDlg::zuRSetupVKARecordMainDlg() : family_main_stand_in(IDD_VKA_RECORD_MAIN, u"VKA record", 0) {}

void zuRSetupVKARecordMainDlg::setNotifyWindow(HWND notifyWindow) {
    recordCall("setNotifyWindow", {reinterpret_cast<INT_PTR>(notifyWindow)});
    m_notifyWnd = notifyWindow;
}

void zuRSetupVKARecordMainDlg::setPictureSource(INT_PTR pictureSource) {
    recordCall("setPictureSource", {pictureSource});
    m_pictureSource = pictureSource;
}

void zuRSetupVKARecordMainDlg::setFirmwareVersion(const char* text) {
    recordCall("setFirmwareVersion", {reinterpret_cast<INT_PTR>(text)});
    takeFirmwareText(text, flag_set::f6_f4_level7);
}

void zuRSetupVKARecordMainDlg::setRecord(BYTE* recordBlock) {
    recordCall("setRecord", {reinterpret_cast<INT_PTR>(recordBlock)});
    m_recordBlock = recordBlock;
    m_shownRecord = recordBlock;
}

void zuRSetupVKARecordMainDlg::setModel(int model) {
    recordCall("setModel", {model});
    m_model = model;
}

void zuRSetupVKARecordMainDlg::setVersion(int version) {
    recordCall("setVersion", {version});
    m_version = version;
    m_hasVersion = true;
}
