#pragma once
// The VKB simple record page: one size, rate and quality for every channel, hour and schedule set,
// and one day's continuous, motion and alarm hours written into all eight sets; four channels at a
// time. Models 7 and 8 edit the 8-channel record, model 9 the 16-channel one; others edit nothing.

#include "setup/family_page.h"
#include "setup/record_tables.h"
#include "setup/record_view.h"
#include "vkb/vkb_record.h"

constexpr UINT IDD_VKB_SIMPLE_RECORD = 317;

class zuRSetupVKBSimpleRecordDlg : public family_page_dialog {
public:
    static constexpr int ID_ALARM_GRID = 9992;
    static constexpr int ID_CONTINUOUS_GRID = 9994;
    static constexpr int ID_MOTION_GRID = 9995;

    zuRSetupVKBSimpleRecordDlg();

    void setOwner(CWnd* owner) { m_owner = owner; }
    // Each keeps the other pointer: the model chooses the record.
    void setRecord16(BYTE* record) { m_record16 = record; }
    void setRecord8(BYTE* record) { m_record8 = record; }
    void takeValues(const page_values& values) override;
    void saveToRecord() override;
    void loadFromRecord() override;

    static int firstChannelOfGroup(int group);
    int cameraGroup() const { return m_group; }
    zuRSetupRecordTableVKB& alarmGrid() { return m_alarmGrid; }
    zuRSetupRecordTableVKB& continuousGrid() { return m_continuousGrid; }
    zuRSetupRecordTableVKB& motionGrid() { return m_motionGrid; }

protected:
    BOOL OnInitDialog() override;

    afx_msg void OnCameraGroupClicked(UINT id);
    afx_msg void OnSizeChange();
    afx_msg void OnRecModeChange();
    afx_msg LRESULT OnGridChanged(WPARAM wParam, LPARAM lParam);

private:
    // The record the model edits, null for the models that edit none.
    BYTE* data() const;
    const vkb_layout& layout() const { return data() == m_record16 ? VKB16 : VKB8; }
    setup::record_view record() const { return setup::record_view(data(), layout().size); }
    int channels() const { return static_cast<int>(layout().channels); }
    bool pal() const;
    void fillRates(int sizeIndex);
    void showGroup(int first);
    void saveGroup(int first);
    void onCameraGroup(int group);

    CWnd* m_owner = nullptr;
    BYTE* m_record16 = nullptr;
    BYTE* m_record8 = nullptr;
    int m_group = 0;
    zuRSetupRecordTableVKB m_alarmGrid;
    zuRSetupRecordTableVKB m_continuousGrid;
    zuRSetupRecordTableVKB m_motionGrid;

    DECLARE_MESSAGE_MAP()
};
