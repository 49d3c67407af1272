#pragma once
// The ZEL camera page: the four cameras' rows on the family's page base, titles cleaned to ASCII
// letters, digits and spaces in upper case, at most three covert cameras (four for company 65), the
// 12 x 12 motion-area editor, and every operator change told to the main dialog.

#include "setup/camera_rows.h"
#include "zel_orb/zel_record.h"
#include "zel_orb/zuRSetupZELBaseDlg.h"

constexpr UINT IDD_ZEL_CAMERA = 219;
constexpr camera_fields ZEL_CAMERA = make_camera_fields(ZEL_LAYOUT, ZEL_RECORD_SIZE);

class zuRSetupZELCameraDlg : public zuRSetupZELBaseDlg {
public:
    zuRSetupZELCameraDlg();

    void setPictureSource(INT_PTR source) { m_pictureSource = reinterpret_cast<zuDrawInterface*>(source); }
    void takeValues(const page_values& values) override;

    void fillLists() override;
    void loadFromRecord() override;
    void saveToRecord() override;
    BOOL applyPage();

    const camera_rows& rows() const { return m_rows; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnButton(UINT id);
    afx_msg void OnCovertChange(UINT id);
    afx_msg void OnFieldChange(UINT id);
    afx_msg void OnFieldKillFocus(UINT id);

private:
    setup::record_view record() const { return setup::record_view(m_record, ZEL_RECORD_SIZE); }
    void limitCovert();
    void showPtzGroup(bool shown);
    void changed();

    zuDrawInterface* m_pictureSource = nullptr;
    camera_rows m_rows;
    bool m_covertOn[camera_rows::ROWS] = {};
    bool m_selfChange = false;

    DECLARE_MESSAGE_MAP()
};
