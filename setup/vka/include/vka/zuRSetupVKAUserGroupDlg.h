#pragma once
// The user group page: the groups of the record's group chain in one grid, the rights of the chosen
// group in another (stored at each change), and Add, Edit and Delete through the "Add Group" editor.

#include "vka/slot_chain.h"
#include "vka/vka_user_page.h"

#include <array>
#include <string>
#include <vector>

constexpr UINT IDD_VKA_USER_GROUP = 170;
constexpr UINT IDD_VKA_USER_GROUP_ADD = 292;

// The group and user chains of the record (both pages and the action pages walk them).
vka::slot_chain VkaGroupChain(setup::record_view record);
vka::slot_chain VkaUserChain(setup::record_view record);

class zuRSetupVKAUserGroupAddDlg : public CDialog {
public:
    static constexpr int IDC_NAME = 219;
    static constexpr int IDC_DESCRIPTION = 220;

    zuRSetupVKAUserGroupAddDlg() : CDialog(IDD_VKA_USER_GROUP_ADD) {}

    // 1 add, 0 modify (the name cannot be changed).
    void setMode(int mode) { m_mode = mode; }
    // The record whose group chain the duplicate test of add mode walks.
    void setNameList(setup::record_view record) { m_names = record; }
    CString m_name;
    CString m_description;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnOK() override;

private:
    void onNameChange();
    void onDescriptionChange();
    void enableOk();

    int m_mode = 1;
    setup::record_view m_names;
    bool m_filling = false;
};

class zuRSetupVKAUserGroupDlg : public vka_user_page {
public:
    static constexpr int IDC_GROUPS = 1002;
    static constexpr int IDC_AUTHORITY = 1016;
    static constexpr int RIGHTS = 10;

    zuRSetupVKAUserGroupDlg();

    // The editor while it runs (the frame closes it first).
    CDialog* editor() const { return m_editor; }
    int selectedPosition() const { return m_selected; }

    void LoadVal() override;
    void SaveVal() override;

protected:
    BOOL OnInitDialog() override;
    void OnGridClick(int grid, LONG col, LONG row) override;
    void OnGridValueChanged(int grid, LONG col, LONG row) override;
    void OnGridButton(int grid, LONG col, LONG row, LONG state) override;
    void OnAdd() override;
    void OnEdit() override;
    void OnBnClickedBtnDelete() override;

private:
    void ClickSpread1(int row);
    void ChangeSpread2();
    void ButtonClickedAuthority(LONG col, LONG row, LONG state);
    // Selects row `row` of the group grid and shows its rights.
    void selectGroup(int row);
    int groupRows();

    // What the last load showed per row, so a save writes only what changed.
    std::vector<std::u16string> m_names;
    std::vector<std::u16string> m_descriptions;
    std::array<int, RIGHTS> m_shownRights{};
    int m_selected = -1;
    CDialog* m_editor = nullptr;

};
