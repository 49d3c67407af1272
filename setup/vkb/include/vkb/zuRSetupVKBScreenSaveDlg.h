#pragma once
// The VKB screen-saver tab: automatic brightness, the screen saver and its daily period, and the event
// monitor. Only models 5 and 9 (16 channels) and 7 and 8 (8 channels) keep these in their record.

#include "setup/edit_baseline.h"
#include "setup/family_page.h"
#include "ui/afx/common_controls.h"

constexpr UINT IDD_VKB_SCREEN_SAVER = 318;
constexpr int IDC_SAVER_FROM = 351;
constexpr int IDC_SAVER_TO = 352;
constexpr int IDC_SAVER_BRIGHTNESS = 353;
constexpr int IDC_SAVER_ON = 354;
constexpr int IDC_SAVER_EVENT_MONITOR = 355;
constexpr int IDC_SAVER_EVENT_LABEL = 20;

struct vkb_layout;

class zuRSetupVKBScreenSaveDlg : public family_page_dialog {
public:
    zuRSetupVKBScreenSaveDlg();

    void setRecord16(BYTE* record) { m_record16 = record; }
    void setRecord8(BYTE* record) { m_record8 = record; }

    void takeValues(const page_values& values) override;
    void saveToRecord() override;
    void loadFromRecord() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    // The record and layout the model keeps its screen saver in; null record for other models.
    BYTE* record(const vkb_layout*& layout) const;

    BYTE* m_record16 = nullptr;
    BYTE* m_record8 = nullptr;
    CDateTimeCtrl m_from;
    CDateTimeCtrl m_to;
    // What the pickers showed at the last load or save: a time the operator left as it was is not
    // written back, so a stored value a picker cannot show stays as it is.
    struct saver_times {
        SYSTEMTIME from{}, to{};
    };
    setup::edit_baseline<saver_times> m_shown;
};
