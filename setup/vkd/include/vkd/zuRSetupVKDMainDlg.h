#pragma once
// The VKD "Remote Setup" main dialog: six pages behind five tabs (the record tab shows the full or the
// simple record page by the record's mode byte).

#include "setup/remote_setup_main.h"

constexpr UINT IDD_VKD_MAIN = 338;
constexpr int IDC_VKD_TABS = 1048;

class zuRSetupVKDMainDlg : public remote_setup_main {
public:
    enum page_role { full_record, camera, sound, event, system, simple_record, page_count };
    // Makes the page of a role; the pages not built yet are empty windows. Tests put pages of their
    // own in; an empty maker restores the family's.
    using pages = page_set<page_role, page_count>;
    static void setPageMaker(pages::maker maker) { pages::setMaker(std::move(maker)); }

    zuRSetupVKDMainDlg();
    ~zuRSetupVKDMainDlg() override;

    // The record behind the SDK's 12-byte head, edited in place.
    void setRecord(BYTE* record) { m_record = record; }
    BYTE* record() const { return m_record; }
    family_page& page(page_role role) const { return *m_pages[role]; }

protected:
    BYTE* backupRecord() const override { return m_record; }
    std::size_t backupRecordSize() const override;
    std::vector<int> tabTextIds() const override;
    void createPages() override;
    family_page* pageOfTab(int tab) override;
    std::vector<family_page*> allPages() override;
    std::vector<family_page*> pagesToSave() override;
    void showFirstPage() override;
    bool backupButtonsShown() const override { return false; }
    backup_format backupFormat() const override;
    void reloadAfterRestore() override;

    afx_msg LRESULT OnRecordModeChanged(WPARAM wParam, LPARAM lParam);

private:
    // The full record page unless the record asks for the simple one (mode byte 0).
    family_page& recordPageInUse() const;
    int recordMode() const;

    BYTE* m_record = nullptr;
    pages m_pages;

    DECLARE_MESSAGE_MAP()
};
