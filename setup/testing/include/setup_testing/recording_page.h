#pragma once
// A page for the main dialogs' tests in place of a family's page: it keeps what it was handed and
// notes, in one log shared by the dialog's pages, every call the main dialog makes of it
// ("sound.save"), and can refuse its data exchange as a page with a wrong entry does.

#include "setup/family_page.h"

#include <memory>
#include <string>
#include <vector>

namespace setup_testing {

class recording_page : public CDialog, public family_page {
public:
    recording_page(std::string name, std::shared_ptr<std::vector<std::string>> log)
        : name_(std::move(name)), log_(std::move(log)) {}
    ~recording_page() override { note("delete"); }

    CDialog& window() override { return *this; }
    void takeValues(const page_values& v) override {
        values = v;
        note("values");
    }
    BOOL createPage(UINT id, CWnd* parent) override {
        templateId = id;
        note("create");
        return CDialog::Create(id, parent);
    }
    void saveToRecord() override { note("save"); }
    void loadFromRecord() override { note("reload"); }

    bool failExchange = false;
    page_values values;
    UINT templateId = 0;

protected:
    // Its window going, by its own DestroyWindow or with its parent's.
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_DESTROY)
            note("destroy");
        return CDialog::WindowProc(msg, wp, lp);
    }
    void DoDataExchange(CDataExchange* pDX) override {
        note(pDX->m_bSaveAndValidate ? "exchange" : "show");
        if (pDX->m_bSaveAndValidate && failExchange)
            pDX->Fail();
    }
    void OnOK() override {}
    void OnCancel() override {}

private:
    void note(const char* what) { log_->push_back(name_ + "." + what); }

    std::string name_;
    std::shared_ptr<std::vector<std::string>> log_;
};

} // namespace setup_testing
