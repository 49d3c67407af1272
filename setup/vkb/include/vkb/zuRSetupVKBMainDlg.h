#pragma once
// The VKB "Remote Setup" main dialog for 8- and 16-channel records: seven pages behind five tabs, or
// six with the screen-saver tab where the recorder can switch its record mode.

#include "setup/remote_setup_main.h"

#include <optional>

constexpr UINT IDD_VKB_MAIN = 271;
constexpr int IDC_VKB_TABS = 1048;

struct vkb_layout;

class zuRSetupVKBMainDlg : public remote_setup_main {
public:
    enum page_role { full_record, camera, sound, event, system, simple_record, screen_saver, page_count };
    // Makes the page of a role; the pages not built yet are empty windows. Tests put pages of their
    // own in; an empty maker restores the family's.
    using pages = page_set<page_role, page_count>;
    static void setPageMaker(pages::maker maker) { pages::setMaker(std::move(maker)); }

    zuRSetupVKBMainDlg();
    ~zuRSetupVKBMainDlg() override;

    // The dialog edits either a 16-channel or an 8-channel record (the other stays null).
    void setRecord16(BYTE* record16) {
        m_record16 = record16;
        m_record8 = nullptr;
    }
    void setRecord8(BYTE* record8) {
        m_record8 = record8;
        m_record16 = nullptr;
    }
    BYTE* record16() const { return m_record16; }
    BYTE* record8() const { return m_record8; }
    family_page& page(page_role role) const { return *m_pages[role]; }

    // Where the company, the model or the firmware lets the recorder switch between simple and full
    // recording: the screen-saver tab exists and OK saves that page.
    bool hasRecordModeSwitch() const;
    // The record page tab 0 shows: the one the operator last switched to with a record page's list,
    // else the one the record mode gives.
    page_role recordPageInUse() const { return m_switchedRecordPage.value_or(recordPageOfMode()); }
    // The record page OK and the backup save and a restore reloads: the page in use, but for the
    // simple page of model 5, which edits nothing.
    page_role recordPageToSave() const;

protected:
    BYTE* backupRecord() const override { return m_record16 != nullptr ? m_record16 : m_record8; }
    std::size_t backupRecordSize() const override;
    std::vector<int> tabTextIds() const override;
    void createPages() override;
    family_page* pageOfTab(int tab) override;
    std::vector<family_page*> allPages() override;
    std::vector<family_page*> pagesToSave() override;
    void showFirstPage() override;
    bool backupButtonsShown() const override;
    backup_format backupFormat() const override;
    void reloadAfterRestore() override;

    afx_msg LRESULT OnRecordModeChanged(WPARAM wParam, LPARAM lParam);

private:
    // The schedules a switch of the record mode starts again from.
    void resetSchedules();
    const vkb_layout& layout() const;
    // The record page the record mode gives, where the recorder switches it; the full page elsewhere.
    page_role recordPageOfMode() const;

    BYTE* m_record16 = nullptr;
    BYTE* m_record8 = nullptr;
    pages m_pages;
    // Set by a record-page switch: company 65 offers the switch without the rule that reads the mode.
    std::optional<page_role> m_switchedRecordPage;

    DECLARE_MESSAGE_MAP()
};
