#pragma once
// The QX user rights page: five rights for each of two user levels, as check cells of a grid.

#include "grid/zuSpread.h"
#include "qx/qx_system_page.h"

#include <set>
#include <utility>

constexpr UINT IDD_QX_SYSTEM_USER_AUTHORITY = 696;

class zuRSetupQXSystemUserAuthorityDlg : public qx_system_page {
public:
    zuRSetupQXSystemUserAuthorityDlg() : qx_system_page(IDD_QX_SYSTEM_USER_AUTHORITY) {}
    ~zuRSetupQXSystemUserAuthorityDlg() override;

    static constexpr int IDC_RIGHTS = 1002;
    zuSpread& grid() { return m_grid; }

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;

private:
    void cellChanged(const std::vector<VARIANT>& args);

    zuSpread m_grid;
    std::set<std::pair<int, int>> m_touched; // (column, row) cells the operator changed
};
