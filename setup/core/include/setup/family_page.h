#pragma once
// What a family's main dialog needs of each page behind its tabs: the values it hands over, the
// window made from the page's template, and the page's save and reload operations. Pages that are not
// built yet sit behind their tabs as empty windows from their templates.

#include "setup/firmware_flags.h"
#include "ui/afx.h"
#include "ui/dialog.h"

#include <array>
#include <functional>
#include <memory>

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

// What every page of the families keeps of its main dialog's values.
class page_settings {
public:
    void setModel(int model) { m_model = model; }
    void setVersion(int version) { m_version = version; }
    // Copies the 256-byte firmware text and derives F6 and F4.
    void setFirmwareText(const char* text) { m_flags = TakeFirmwareText(text, m_firmwareText); }

protected:
    void takeSettings(const page_values& values) {
        setModel(values.model);
        setVersion(values.version);
        setFirmwareText(values.firmwareText);
    }

    int m_model = 0;
    int m_version = 0;
    char m_firmwareText[FIRMWARE_TEXT_SIZE] = {};
    firmware_flags m_flags;
};

// A family's pages by role, made by the family unless a test put a maker of its own in.
template <class Role, std::size_t N> class page_set {
public:
    using maker = std::function<std::unique_ptr<family_page>(Role)>;
    // The tests' maker for every dialog of the family made after it; an empty one restores the family's,
    // and a role it answers with null gets the family's page.
    static void setMaker(maker m) { testMaker() = std::move(m); }

    void make(std::unique_ptr<family_page> (*family)(Role)) {
        for (std::size_t i = 0; i < N; ++i) {
            pages_[i] = testMaker() ? testMaker()(Role(i)) : nullptr;
            if (pages_[i] == nullptr)
                pages_[i] = family(Role(i));
        }
    }
    // Null while the page does not exist.
    family_page* operator[](Role role) const { return pages_[static_cast<std::size_t>(role)].get(); }
    std::vector<family_page*> all() const {
        std::vector<family_page*> out;
        for (const auto& p : pages_)
            if (p != nullptr)
                out.push_back(p.get());
        return out;
    }
    // Destroys the windows in role order, then frees the pages.
    void release() {
        for (auto& p : pages_)
            if (p != nullptr && ::IsWindow(p->window().m_hWnd))
                p->window().DestroyWindow();
        for (auto& p : pages_)
            p.reset();
    }

private:
    static maker& testMaker() {
        static maker m;
        return m;
    }
    std::array<std::unique_ptr<family_page>, N> pages_;
};

// A page window inside a main dialog's tab: Enter, Escape and WM_CLOSE inside it do nothing.
class family_page_dialog : public CDialog, public family_page, public page_settings {
public:
    explicit family_page_dialog(UINT templateId = 0) : CDialog(templateId) {}
    CDialog& window() override { return *this; }

protected:
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnClose() {}

    DECLARE_MESSAGE_MAP()
};

// A tab whose page is not built yet: an empty window from the page's template.
class empty_page : public family_page_dialog {
public:
    void takeValues(const page_values&) override {}
    void saveToRecord() override {}
    void loadFromRecord() override {}
};

// A page's template: a child window without a frame, the page's controls on it.
ui::dialog_template PageTemplate(UINT id, short cx, short cy, std::vector<ui::dialog_item> items = {});
