#pragma once
// What a family's main dialog needs of each page behind its tabs: the values it hands over, the
// window made from the page's template, and the page's save and reload operations. Pages that are not
// built yet sit behind their tabs as empty windows from their templates.

#include "ui/afx.h"
#include "ui/dialog.h"

#include <vector>

// What a main dialog hands its pages before it creates them; each page keeps what it uses.
struct page_values {
    CWnd* mainDialog = nullptr; // only the pages that talk to their main dialog get it
    int model = 0;
    int version = 0;
    const char* firmwareText = nullptr; // 256 bytes
    BYTE* record = nullptr;             // VKB: the 16-channel record
    BYTE* record8 = nullptr;            // VKB: the 8-channel record
    INT_PTR pictureSource = 0;          // only the camera page gets it
};

class family_page {
public:
    virtual ~family_page() = default;
    virtual CDialog& window() = 0;
    virtual void takeValues(const page_values& values) = 0;
    // Makes the page's window from its template inside the tab control; the page reads the record here.
    virtual BOOL createPage(UINT templateId, CWnd* parent) { return window().Create(templateId, parent); }
    // The family's save operation (page to record) and reload operation (record to page).
    virtual void saveToRecord() = 0;
    virtual void loadFromRecord() = 0;
};

// A tab whose page is not built yet: an empty window from the page's template.
class empty_page : public CDialog, public family_page {
public:
    CDialog& window() override { return *this; }
    void takeValues(const page_values&) override {}
    void saveToRecord() override {}
    void loadFromRecord() override {}

protected:
    void OnOK() override {}
    void OnCancel() override {}
};

// A page's template: a child window without a frame, the page's controls on it.
ui::dialog_template PageTemplate(UINT id, short cx, short cy, std::vector<ui::dialog_item> items = {});
