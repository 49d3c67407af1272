#pragma once
// The VKB camera page: the shared camera page over the 16- or the 8-channel record, titles stored as
// typed, five baud rates, and the 16 x 16 motion-area editor.

#include "setup/camera_page.h"
#include "vkb/vkb_record.h"

constexpr UINT IDD_VKB_CAMERA = 246;
constexpr camera_fields VKB16_CAMERA = make_camera_fields(VKB16_LAYOUT, VKB16_RECORD_SIZE);
constexpr camera_fields VKB8_CAMERA = make_camera_fields(VKB8_LAYOUT, VKB8_RECORD_SIZE);

class zuRSetupVKBCameraDlg : public grouped_camera_page {
public:
    zuRSetupVKBCameraDlg();

    void setRecord16(BYTE* record);
    void setRecord8(BYTE* record);
    void takeValues(const page_values& values) override;

protected:
    setup::record_view record() const override;
    baud_list bauds() const override;
    void setFamilyTexts() override;
    void fillLists() override;
    void adjustControls() override;
    void editArea(int channel) override;
    void editPtz(int channel, const CString& protocol) override;
    bool presetsOpen() const override { return m_record16 != nullptr; }

private:
    const camera_fields& fields() const { return m_record16 != nullptr ? VKB16_CAMERA : VKB8_CAMERA; }

    BYTE* m_record16 = nullptr;
    BYTE* m_record8 = nullptr;
};
