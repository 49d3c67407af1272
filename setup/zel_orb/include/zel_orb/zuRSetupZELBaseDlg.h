#pragma once
// What every page of the ZEL main dialog is: filled, loaded and saved the same way, and telling its
// main dialog when the operator changes one of its controls.

#include "setup/family_page.h"

class zuRSetupZELBaseDlg : public family_page_dialog {
public:
    explicit zuRSetupZELBaseDlg(UINT templateId, CWnd* parent = nullptr) : family_page_dialog(templateId) {
        m_pParentWnd = parent;
    }

    // Fills the page's lists, then loads the page from the record and shows it in the controls.
    virtual void fillLists() = 0;

    void setRecordAndParent(BYTE* record, CWnd* mainDialog) {
        m_record = record;
        m_owner = mainDialog;
    }

    void takeValues(const page_values& values) override;
    BOOL DestroyWindow() override { return CWnd::DestroyWindow(); }

protected:
    // Sent to the main dialog after an operator's change.
    void notifyChanged();

    BYTE* m_record = nullptr;
    CWnd* m_owner = nullptr;
};
