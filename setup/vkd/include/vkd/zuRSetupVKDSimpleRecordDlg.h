/*
 * Declares a page that works on a record it is handed and does not own: the pointer comes in from
 * outside, and the family's save and load calls go to the handlers for the shown and the first
 * group. Hour flags are held here for every channel, one table per kind, while the manual texts
 * exist only for the four channels on show. The grids are members, so they live as long as the
 * dialog object.
 */
#pragma once
// The VKD simple record page: one quality, size and frame rate for the recorder, one hour schedule
// per channel (each hour off, continuous, motion or alarm), and, under company 71, the event times
// and the manual record properties of the shown four channels with their Set.

#include "setup/family_page.h"
#include "setup/record_tables.h"
#include "setup/record_view.h"
#include "vkd/vkd_record.h"
#include "vkd/vkd_record_settings.h"

#include <cstdint>

constexpr UINT IDD_VKD_SIMPLE_RECORD = 335;

class zuRSetupVKDSimpleRecordDlg : public family_page_dialog {
public:
    static constexpr int ID_ALARM_GRID = 9992;
    static constexpr int ID_CONTINUOUS_GRID = 9994;
    static constexpr int ID_MOTION_GRID = 9995;
    static constexpr int ID_SELECT_LEGEND = 9996;
    static constexpr int ID_CANCEL_LEGEND = 9997;

    zuRSetupVKDSimpleRecordDlg();

    void setOwner(CWnd* owner) { m_owner = owner; }
    void setRecord(BYTE* record) { m_record = record; }
    void takeValues(const page_values& values) override;
    void saveToRecord() override { saveShownGroup(); }
    void loadFromRecord() override { reloadFirstGroup(); }

    void saveShownGroup();
    void reloadFirstGroup();
    static int groupFirstChannel(int group);
    int shownGroup() const { return m_shownGroup; }
    // The mask folds any row number into 0 .. 3, so row 5 gives the texts of row 1 and the array
    // is not overrun.
    const vkd_row_texts& manualRow(int row) const { return m_manual[row & 3]; }

    zuRSetupRecordTableVKD& alarmGrid() { return m_alarmGrid; }
    zuRSetupRecordTableVKD& continuousGrid() { return m_continuousGrid; }
    zuRSetupRecordTableVKD& motionGrid() { return m_motionGrid; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnGroupClicked(UINT id);
    afx_msg void OnSizeChanged();
    afx_msg void OnRecordModeSelected();
    afx_msg void OnManualSet();
    afx_msg LRESULT OnGridChanged(WPARAM wParam, LPARAM lParam);

private:
    // These values are the first index of m_flags, so their order and count must stay in step with
    // its three tables.
    enum flag_kind { alarm_flag, continuous_flag, motion_flag };
    // The view is built anew on each call, so it follows a later setRecord.
    setup::record_view record() const { return setup::record_view(m_record, VKD_RECORD_SIZE); }
    int videoSystem() const;
    void setTexts();
    void fillRates(int sizeIndex);
    void takeListsFromRecord();
    void loadGroup(int first);
    void saveGroup(int first);
    void selectGroup(int group);
    void labelManualRows(int group);

    CWnd* m_owner = nullptr;
    BYTE* m_record = nullptr;
    int m_shownGroup = 0;
    std::uint8_t m_flags[3][VKD_CHANNELS][24] = {}; // by flag_kind
    vkd_row_texts m_manual[4];

    zuRSetupRecordTableVKD m_alarmGrid;
    zuRSetupRecordTableVKD m_continuousGrid;
    zuRSetupRecordTableVKD m_motionGrid;
    zuRSetupRecordIcon m_selectLegend;
    zuRSetupRecordIcon m_cancelLegend;

    DECLARE_MESSAGE_MAP()
};
