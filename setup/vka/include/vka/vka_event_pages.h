#pragma once
// The Alarm/Event section's source pages: sensor inputs, video loss, motion (with the motion-area
// editor over the camera's picture) and the storage events, each a grid over one block of the record,
// with the sub-menu the section's pages share.

#include "vka/vka_grid_page.h"

#include <array>
#include <map>
#include <string>
#include <vector>

class zuDrawInterface;

constexpr UINT IDD_VKA_EVENT_SENSOR = 143;
constexpr UINT IDD_VKA_EVENT_VLOSS = 145;
constexpr UINT IDD_VKA_EVENT_MOTION = 146;
constexpr UINT IDD_VKA_EVENT_STORAGE = 149;

// The sub-menu of the section's pages: sensor, video loss, motion, storage, user-defined, actions.
class vka_event_page : public vka_grid_page {
public:
    static constexpr std::array<int, 6> SUB_MENU = {1045, 1046, 1047, 1020, 1021, 1022};

    explicit vka_event_page(UINT templateId, int subMenuGroupId);

protected:
    BOOL OnInitDialog() override;
    // The 8-channel model's grid: `cols` columns and 8 rows.
    void sizeGridForModel(int gridId, int cols);
    void setHeader(int gridId, int col, int text);
    // A check cell from a record byte, and back only when the operator changed the cell.
    void loadCheckCell(int gridId, int col, int row, std::size_t offset);
    void saveCheckCell(int gridId, int col, int row, std::size_t offset);

private:
    int m_subMenuGroupId;
};

// Builds the template of an event page: the sub-menu, then the page's own controls.
ui::dialog_template EventPageTemplate(UINT id, int subMenuGroupId, std::vector<ui::dialog_item> controls);

class zuRSetupVKAEventSensorDlg : public vka_event_page {
public:
    static constexpr int IDC_GRID = 1002;
    static constexpr int COL_ACTIVE = 1, COL_OPERATION = 2, COL_DESCRIPTION = 3;
    zuRSetupVKAEventSensorDlg();
    void LoadVal() override;
    void SaveVal() override;

protected:
    BOOL OnInitDialog() override;
    void OnGridEdited(int grid, LONG col, LONG row) override;

private:
    std::vector<std::u16string> m_descriptions;
};

class zuRSetupVKAEventVlossDlg : public vka_event_page {
public:
    static constexpr int IDC_GRID = 1002;
    zuRSetupVKAEventVlossDlg();
    void LoadVal() override;
    void SaveVal() override;

protected:
    BOOL OnInitDialog() override;
};

class zuRSetupVKAEventMotionDlg : public vka_event_page {
public:
    static constexpr int IDC_GRID = 1002;
    static constexpr int COL_ACTIVE = 1, COL_SENSITIVITY = 2, COL_AREA = 3;
    static constexpr int SENSITIVITIES = 10;
    zuRSetupVKAEventMotionDlg();
    void setPictureSource(zuDrawInterface* source) { m_source = source; }
    CDialog* editor() const { return m_editor; }
    void LoadVal() override;
    void SaveVal() override;

protected:
    BOOL OnInitDialog() override;
    void OnGridButton(int grid, LONG col, LONG row, LONG state) override;

private:
    void ButtonClickedSpread1(LONG col, LONG row);
    zuDrawInterface* m_source = nullptr;
    CDialog* m_editor = nullptr;
};

class zuRSetupVKAEventStorageDlg : public vka_event_page {
public:
    static constexpr int IDC_FILESYSTEM = 1002;
    static constexpr int IDC_SMART = 1003;
    static constexpr int PERIODS = 24;
    zuRSetupVKAEventStorageDlg();
    void LoadVal() override;
    void SaveVal() override;

protected:
    BOOL OnInitDialog() override;
};
