#pragma once
// The five child pages of the VKA screen template page, one per split type: 16 templates, each a
// picture grid of camera numbers, a check box (stored or not) and a read-only name box. A double
// click on a picture opens the type's arrangement editor.

#include "com/host.h"
#include "grid/zuSpread.h"
#include "setup/setup_page.h"
#include "vka/vka_display_lists.h"
#include "vka/zuRSetupVKADisplayScreenDivisionEditDlg.h"

#include <array>
#include <memory>
#include <string>

constexpr UINT IDD_VKA_DISPLAY_SCREEN_SUB1 = 295;
constexpr UINT IDD_VKA_DISPLAY_SCREEN_SUB2 = 296;
constexpr UINT IDD_VKA_DISPLAY_SCREEN_SUB3 = 297;
constexpr UINT IDD_VKA_DISPLAY_SCREEN_SUB4 = 298;
constexpr UINT IDD_VKA_DISPLAY_SCREEN_SUB5 = 299;

class vka_screen_sub_page : public setup_page {
public:
    static constexpr int TEMPLATES = static_cast<int>(vka::SCREEN_TEMPLATES);
    // Template k's controls.
    static constexpr std::array<int, TEMPLATES> IDC_GRIDS = {297, 246, 247, 248, 298, 252, 253, 254,
                                                             299, 258, 259, 260, 300, 264, 265, 266};
    static constexpr std::array<int, TEMPLATES> IDC_CHECKS = {227, 1026, 229, 1028, 228, 1027, 230, 1029,
                                                              231, 1030, 232, 1031, 233, 1032, 234, 1033};
    static constexpr std::array<int, TEMPLATES> IDC_NAMES = {219, 249, 250, 251, 220, 255, 256, 257,
                                                             221, 261, 262, 263, 222, 267, 268, 269};

    // `type`: 0 to 4 for split types A to E.
    vka_screen_sub_page(UINT templateId, int type);
    ~vka_screen_sub_page() override;

    // Set before the window is made; the owner learns of every edit of this page.
    void setModel(int model) { m_model = model; }
    void setRecord(BYTE* record) { m_record = record; }
    void setOwner(setup_page* owner) { m_owner = owner; }

    // Record into the controls (packed into templates 0, 1, ... in list order); the controls into the
    // record, only when an operator changed the page since its last load.
    void Load();
    void Save();

    const vka::screen_type& type() const { return vka::screen_types[static_cast<std::size_t>(m_type)]; }
    zuSpread& grid(int k) { return m_grids[static_cast<std::size_t>(k)]; }
    const com::event_sink_map& gridEvents() const { return m_sinks; }
    // A check box that never changes on this page.
    bool fixed(int k) const;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    afx_msg void OnDestroy();

    // Grid event 11 on template k's picture: the editor, run until it gives a unique name or is
    // cancelled.
    void editTemplate(int k);
    virtual std::unique_ptr<vka_arrangement_editor> makeEditor() const = 0;

private:
    void LoadVal();
    void SaveVal();
    int channels() const;
    // The templates the duplicate test and the save look at.
    int checkedRange() const;
    void applyCheckRule(int k);
    void noteEdit();
    int cellCamera(int k, int col, int row);
    CString nameOf(int k) const;

    int m_type;
    int m_model = 0;
    BYTE* m_record = nullptr;
    setup_page* m_owner = nullptr;
    std::array<zuSpread, TEMPLATES> m_grids;
    com::event_sink_map m_sinks;
    std::array<vka::loaded_name, TEMPLATES> m_loaded;

    DECLARE_MESSAGE_MAP()
};

class zuRSetupVKADisplayScreenSub1Dlg : public vka_screen_sub_page {
public:
    zuRSetupVKADisplayScreenSub1Dlg() : vka_screen_sub_page(IDD_VKA_DISPLAY_SCREEN_SUB1, 0) {}

protected:
    std::unique_ptr<vka_arrangement_editor> makeEditor() const override {
        return std::make_unique<zuRSetupVKADisplayScreenDivision1EditDlg>();
    }
};

class zuRSetupVKADisplayScreenSub2Dlg : public vka_screen_sub_page {
public:
    zuRSetupVKADisplayScreenSub2Dlg() : vka_screen_sub_page(IDD_VKA_DISPLAY_SCREEN_SUB2, 1) {}

protected:
    std::unique_ptr<vka_arrangement_editor> makeEditor() const override {
        return std::make_unique<zuRSetupVKADisplayScreenDivision4EditDlg>();
    }
};

class zuRSetupVKADisplayScreenSub3Dlg : public vka_screen_sub_page {
public:
    zuRSetupVKADisplayScreenSub3Dlg() : vka_screen_sub_page(IDD_VKA_DISPLAY_SCREEN_SUB3, 2) {}

protected:
    std::unique_ptr<vka_arrangement_editor> makeEditor() const override {
        return std::make_unique<zuRSetupVKADisplayScreenDivision9EditDlg>();
    }
};

class zuRSetupVKADisplayScreenSub4Dlg : public vka_screen_sub_page {
public:
    zuRSetupVKADisplayScreenSub4Dlg() : vka_screen_sub_page(IDD_VKA_DISPLAY_SCREEN_SUB4, 3) {}

protected:
    std::unique_ptr<vka_arrangement_editor> makeEditor() const override {
        return std::make_unique<zuRSetupVKADisplayScreenDivision8EditDlg>();
    }
};

class zuRSetupVKADisplayScreenSub5Dlg : public vka_screen_sub_page {
public:
    zuRSetupVKADisplayScreenSub5Dlg() : vka_screen_sub_page(IDD_VKA_DISPLAY_SCREEN_SUB5, 4) {}

protected:
    std::unique_ptr<vka_arrangement_editor> makeEditor() const override {
        return std::make_unique<zuRSetupVKADisplayScreenDivision16EditDlg>();
    }
};
