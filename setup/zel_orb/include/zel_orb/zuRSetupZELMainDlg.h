#pragma once
// The ZEL "Remote Setup" main dialog, also opened for the 4-channel VKB and VKC models: five pages made
// on the heap when the dialog starts and freed when it ends; a restore makes them again.

#include "setup/remote_setup_main.h"

constexpr UINT IDD_ZEL_MAIN = 268;
constexpr int IDC_ZEL_TABS = 283;

class zuRSetupZELMainDlg : public remote_setup_main {
public:
    enum page_role { record_page, camera, sound, event, system, page_count };
    // Makes the page of a role; the pages not built yet are empty windows. Tests put pages of their
    // own in; an empty maker restores the family's.
    using pages = page_set<page_role, page_count>;
    static void setPageMaker(pages::maker maker) { pages::setMaker(std::move(maker)); }

    zuRSetupZELMainDlg();
    ~zuRSetupZELMainDlg() override;

    // The record behind the SDK's 12-byte head, edited in place.
    void setRecord(BYTE* record) { m_record = record; }
    BYTE* record() const { return m_record; }
    // Null while the pages do not exist.
    family_page* page(page_role role) const { return m_pages[role]; }

protected:
    BYTE* backupRecord() const override { return m_record; }
    std::size_t backupRecordSize() const override;
    std::vector<int> tabTextIds() const override;
    void createPages() override;
    family_page* pageOfTab(int tab) override;
    std::vector<family_page*> allPages() override;
    // OK saves all five pages, and so does a backup, deliberately: the file holds what every page
    // shows, not only the page on display.
    std::vector<family_page*> pagesToSave() override { return allPages(); }
    void showFirstPage() override {}
    bool backupButtonsShown() const override;
    backup_format backupFormat() const override;
    void reloadAfterRestore() override;
    void releasePages() override;

    afx_msg LRESULT OnPageChanged(WPARAM wParam, LPARAM lParam);

private:
    BYTE* m_record = nullptr;
    pages m_pages;

    DECLARE_MESSAGE_MAP()
};
