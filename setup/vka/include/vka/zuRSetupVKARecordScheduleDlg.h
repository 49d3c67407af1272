#pragma once
// The "Set Schedule" view of the normal and intensive record pages: an hour strip over a grid of
// channels by hours, the grid writing straight into one schedule of the record block.

#include "setup/firmware_flags.h"
#include "setup/record_strips.h"
#include "setup/record_tables.h"
#include "ui/afx.h"

constexpr UINT IDD_VKA_RECORD_SCHEDULE = 319;

class zuRSetupVKARecordScheduleDlg : public CDialog {
public:
    static constexpr int IDC_STRIP_PLACE = 358;
    static constexpr int IDC_GRID_PLACE = 364;
    static constexpr int IDC_STRIP = 9992;
    static constexpr int IDC_GRID = 9993;

    zuRSetupVKARecordScheduleDlg();

    // Before creation.
    void setModel(int model) { m_model = model; }
    void setFirmwareVersion(const char* text) { m_firmwareType = TakeFirmwareText(text, m_firmwareText).f7Level; }
    // The schedule shown, and (intensive page) the 24 hourly entries its Select reads.
    void setSchedule(BYTE* schedule) { m_schedule = schedule; }
    void setSettings(BYTE* settings) { m_settings = settings; }
    // Hands the pointers to the model's grid and repaints it.
    void refresh();
    // Called by the host before it changes the schedule shown; nothing to do here.
    void beforeSwitch() {}

    int model() const { return m_model; }
    int firmwareType() const { return m_firmwareType; }
    BYTE* schedule() const { return m_schedule; }
    BYTE* settings() const { return m_settings; }
    // The model's grid, null for a model without one.
    zuRSetupRecordTableVKA* grid();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg LRESULT OnGridChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnGridPlace();

private:
    zuRSetupRecordPropertyVKA m_unusedStrip;
    zuRSetupRecordPropertyVKA m_strip;
    zuRSetupRecordTableVKA m_grid16;
    zuRSetupRecordTableVKA8 m_grid8;
    BYTE* m_schedule = nullptr;
    BYTE* m_settings = nullptr;
    int m_model = 0;
    char m_firmwareText[FIRMWARE_TEXT_SIZE] = {};
    int m_firmwareType = 0;

    DECLARE_MESSAGE_MAP()
};
