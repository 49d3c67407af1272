#pragma once
// The user page: the users of the record's user chain in a grid, added, edited and deleted through
// the "User Creation" editor. Passwords and group choices reach the record at once; IDs, e-mail
// addresses and descriptions at the page's save.

#include "vka/vka_user_page.h"

#include <string>
#include <vector>

constexpr UINT IDD_VKA_USER_CREATION = 172;
constexpr UINT IDD_VKA_USER_ADD = 265;

class zuRSetupVKAUserUserAddDlg : public CDialog {
public:
    static constexpr int IDC_ID = 1036;
    static constexpr int IDC_PASSWORD = 226;
    static constexpr int IDC_RETYPE = 227;
    static constexpr int IDC_EMAIL = 383;
    static constexpr int IDC_GROUP = 385;
    static constexpr int IDC_DESCRIPTION = 220;

    zuRSetupVKAUserUserAddDlg() : CDialog(IDD_VKA_USER_ADD) {}

    // The record whose user chain (duplicate IDs) and group chain (the group list) the editor reads.
    void setRecord(setup::record_view record) { m_record = record; }
    // Add mode, or edit mode on these stored texts, the group's list position (-1: none of the
    // chain) and whether the user is the first one (ID and group locked). `slot`: the user edited,
    // left out of the duplicate test.
    void setEdit(const CString& id, const CString& password, const CString& email, const CString& description,
                 int group, bool firstUser, int slot);

    CString m_id, m_password, m_email, m_description;
    // The chosen list position (the k-th group of the chain); whether the operator changed it.
    int m_group = 0;
    bool m_groupChanged = false;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;

private:
    void onChange(int id);
    void enableOk();
    bool duplicate(const CString& id) const;
    void warn(int text, UINT icon);

    setup::record_view m_record;
    bool m_edit = false;
    bool m_firstUser = false;
    int m_slot = -1;
    int m_storedGroup = -1;
    CString m_storedId, m_storedPassword;
    bool m_filling = false;
};

class zuRSetupVKAUserCreationDlg : public vka_user_page {
public:
    static constexpr int IDC_GRID = 1002;

    zuRSetupVKAUserCreationDlg();

    CDialog* editor() const { return m_editor; }

    void LoadVal() override;
    void SaveVal() override;

protected:
    BOOL OnInitDialog() override;
    void OnAdd() override;
    void OnEdit() override;
    void OnBnClickedBtnDelete() override;

private:
    int userRows();
    void setRow(int row, const std::u16string& id, const std::u16string& group, const std::u16string& email,
                const std::u16string& desc);

    std::vector<std::u16string> m_ids, m_emails, m_descriptions;
    CDialog* m_editor = nullptr;

};
