#pragma once
// The VKD camera page: the shared camera page over the VKD record, with its model and company rules,
// the title and colour checks while the operator types, and the 11 x 8 motion-area editor.

#include "setup/camera_page.h"
#include "vkd/vkd_record.h"

constexpr UINT IDD_VKD_CAMERA = 340;
constexpr camera_fields VKD_CAMERA = make_camera_fields(VKD_LAYOUT, VKD_RECORD_SIZE);

class zuRSetupVKDCameraDlg : public grouped_camera_page {
public:
    zuRSetupVKDCameraDlg();

    void setRecord(BYTE* record) { m_record = record; }
    void takeValues(const page_values& values) override;
    // The motion-area editor while it runs, else null.
    CDialog* openMotionEditor() const { return m_openMotionEditor; }

protected:
    setup::record_view record() const override { return setup::record_view(m_record, VKD_RECORD_SIZE); }
    baud_list bauds() const override;
    void adjustControls() override;
    void editArea(int channel) override;
    void editPtz(int channel, const CString& protocol) override;

    afx_msg void OnTitleChange(UINT id);
    afx_msg void OnColourChange(UINT id);

private:
    BYTE* m_record = nullptr;
    CDialog* m_openMotionEditor = nullptr;

    DECLARE_MESSAGE_MAP()
};
