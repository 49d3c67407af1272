#pragma once
// The QX user list page: the recorder's eight user accounts in a grid, added, edited and deleted
// through the user editor, which writes into the record at once.

#include "grid/zuSpread.h"
#include "qx/qx_system_page.h"
#include "qx/zuRSetupQXSystemUserAddDlg.h"

#include <array>
#include <set>
#include <utility>

constexpr UINT IDD_QX_SYSTEM_USER_MANAGEMENT = 349;

class zuRSetupQXSystemUserManagementDlg : public qx_system_page {
public:
    zuRSetupQXSystemUserManagementDlg() : qx_system_page(IDD_QX_SYSTEM_USER_MANAGEMENT) {}
    ~zuRSetupQXSystemUserManagementDlg() override;

    static constexpr int IDC_USERS = 6249;
    static constexpr int IDC_ADD = 203;
    static constexpr int IDC_EDIT = 204;
    static constexpr int IDC_DELETE = 205;

    zuSpread& grid() { return m_grid; }
    // The editor while Add or Edit runs it.
    zuRSetupQXSystemUserAddDlg* openEditor() const { return m_editor; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void LoadVal() override { loadUsers(); }
    void SaveVal() override { saveUsers(); }
    void loadUsers();
    void saveUsers();
    afx_msg void OnAdd();
    afx_msg void OnEdit();
    afx_msg void OnDelete();

private:
    void fillRow(int n);
    int selectedRow();
    void cellChanged(const std::vector<VARIANT>& args);

    zuSpread m_grid;
    zuRSetupQXSystemUserAddDlg* m_editor = nullptr;
    std::set<std::pair<int, int>> m_touched; // (column, row) cells the operator changed
};
