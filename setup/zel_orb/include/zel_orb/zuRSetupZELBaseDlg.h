#pragma once
// What every page of the ZEL main dialog is: filled, loaded and saved the same way, and telling its
// main dialog when the operator changes one of its controls.

#include "setup/family_page.h"
#include "setup/firmware_flags.h"

class zuRSetupZELBaseDlg : public CDialog, public family_page {
public:
    explicit zuRSetupZELBaseDlg(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}

    // Fills the page's lists, then loads the page from the record and shows it in the controls.
    virtual void fillLists() = 0;

    void setRecordAndParent(BYTE* record, CWnd* mainDialog) {
        m_record = record;
        m_owner = mainDialog;
    }
    void setModel(int model) { m_model = model; }
    void setVersion(int version) { m_version = version; }
    void setFirmwareText(const char* text) { m_flags = TakeFirmwareText(text, m_firmwareText); }

    CDialog& window() override { return *this; }
    void takeValues(const page_values& values) override;
    BOOL DestroyWindow() override { return CWnd::DestroyWindow(); }

protected:
    // Sent to the main dialog after an operator's change.
    void notifyChanged();

    BYTE* m_record = nullptr;
    CWnd* m_owner = nullptr;
    int m_model = 0;
    int m_version = 0;
    char m_firmwareText[FIRMWARE_TEXT_SIZE] = {};
    firmware_flags m_flags;
};
