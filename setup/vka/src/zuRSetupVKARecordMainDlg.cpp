#include "vka/zuRSetupVKARecordMainDlg.h"

namespace {
const ui::dialog_template_registration vka_record_template{
    StandInTemplate(IDD_VKA_RECORD_MAIN, u"Record Setup", false)};
}

zuRSetupVKARecordMainDlg::zuRSetupVKARecordMainDlg()
    : family_main_stand_in(IDD_VKA_RECORD_MAIN, u"VKA record", 0) {}

void zuRSetupVKARecordMainDlg::setNotifyWindow(HWND notifyWindow) {
    keepNotifyWindow("setNotifyWindow", notifyWindow);
}

void zuRSetupVKARecordMainDlg::setPictureSource(INT_PTR pictureSource) {
    keepPictureSource(pictureSource);
}

void zuRSetupVKARecordMainDlg::setFirmwareVersion(const char* text) {
    keepFirmwareText("setFirmwareVersion", text, flag_set::f6_f4_level7);
}

void zuRSetupVKARecordMainDlg::setRecord(BYTE* recordBlock) {
    m_recordBlock = recordBlock;
    keepRecord("setRecord", recordBlock);
}

void zuRSetupVKARecordMainDlg::setModel(int model) {
    keepModel(model);
}

void zuRSetupVKARecordMainDlg::setVersion(int version) {
    keepVersion(version);
}
