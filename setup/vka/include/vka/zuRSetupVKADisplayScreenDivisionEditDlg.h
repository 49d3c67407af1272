#pragma once
// The "Camera Arrangement" editors of the VKA screen templates, one per split type: the template's
// name and the camera of every cell of its picture. They work on their own copies; the screen
// template page takes the results back into its controls.

#include "grid/zuSpread.h"
#include "ui/afx.h"

#include <string>
#include <vector>

constexpr UINT IDD_VKA_DIVISION1_EDIT = 300;
constexpr UINT IDD_VKA_DIVISION4_EDIT = 301;
constexpr UINT IDD_VKA_DIVISION9_EDIT = 302;
constexpr UINT IDD_VKA_DIVISION8_EDIT = 303;
constexpr UINT IDD_VKA_DIVISION16_EDIT = 304;

class vka_arrangement_editor : public CDialog {
public:
    static constexpr int IDC_GRID = 297;
    static constexpr int IDC_NAME_LABEL = 64;
    static constexpr int IDC_NAME = 219;
    static constexpr int NAME_LIMIT = 4; // typing limit of the name box
    static constexpr int NAME_LONGEST = 31;
    static constexpr int CAMERAS = 16;

    // A picture of side x side cells.
    vka_arrangement_editor(UINT templateId, int side);
    ~vka_arrangement_editor() override;

    // Camera number (from 1) of cell (column, row), both from 1; a cell outside the picture is ignored.
    void setCell(int col, int row, int camera);
    int getCell(int col, int row) const;
    void setName(const std::u16string& name) { m_name = name; }
    const std::u16string& getName() const { return m_name; }
    int side() const { return m_side; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnNameChange();

    zuSpread m_grid;

private:
    int index(int col, int row) const;

    int m_side;
    std::vector<int> m_cells; // 0-based camera index per cell, row by row
    std::u16string m_name;

    DECLARE_MESSAGE_MAP()
};

// The 1-split editor: its one camera is fixed, only the name changes.
class zuRSetupVKADisplayScreenDivision1EditDlg : public vka_arrangement_editor {
public:
    zuRSetupVKADisplayScreenDivision1EditDlg() : vka_arrangement_editor(IDD_VKA_DIVISION1_EDIT, 1) {}

protected:
    BOOL OnInitDialog() override;
};

class zuRSetupVKADisplayScreenDivision4EditDlg : public vka_arrangement_editor {
public:
    zuRSetupVKADisplayScreenDivision4EditDlg() : vka_arrangement_editor(IDD_VKA_DIVISION4_EDIT, 2) {}
};

class zuRSetupVKADisplayScreenDivision9EditDlg : public vka_arrangement_editor {
public:
    zuRSetupVKADisplayScreenDivision9EditDlg() : vka_arrangement_editor(IDD_VKA_DIVISION9_EDIT, 3) {}
};

// Edits all 16 cells of its 4 x 4 picture; the page keeps the eight pane cells.
class zuRSetupVKADisplayScreenDivision8EditDlg : public vka_arrangement_editor {
public:
    zuRSetupVKADisplayScreenDivision8EditDlg() : vka_arrangement_editor(IDD_VKA_DIVISION8_EDIT, 4) {}
};

class zuRSetupVKADisplayScreenDivision16EditDlg : public vka_arrangement_editor {
public:
    zuRSetupVKADisplayScreenDivision16EditDlg() : vka_arrangement_editor(IDD_VKA_DIVISION16_EDIT, 4) {}
};
