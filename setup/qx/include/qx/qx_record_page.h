#pragma once
// What the pages of the QX record frame share: the values the frame hands them before creation (model
// code, the record block, the camera block and the record) and its window after it, the record views
// they read and write through, and the texts their channel lists show for one set of values.

#include "qx/qx_record_block.h"
#include "setup/record_view.h"
#include "setup/setup_page.h"
#include "ui/afx/common_controls.h"

#include <cstdint>

// Messages of the record operation page to its frame: wParam the schedule mode's list index.
constexpr UINT WM_SETUP_QX_SCHEDULE_MODE = 11034;
constexpr UINT WM_SETUP_QX_IP_SCHEDULE_MODE = 11037;

namespace qx {

// The lists' and the record-set dialog's texts of a value's list index; empty for an index without one.
CString SizeText(int index, bool pal);
CString RateText(int index, bool pal);
CString QualityText(int index);
CString AudioText(int index);
constexpr int SIZE_ITEMS = 3;
constexpr int RATE_ITEMS = 6; // the record-set dialog's list; the pages also show index 6 ("0")
constexpr int QUALITY_ITEMS = 4;
constexpr int AUDIO_ITEMS = 2;
// The list index of an audio digit: '0' 0, '1' 1, anything else -2.
int AudioIndex(std::uint8_t digit);

// The channel lists of the schedule and panic pages: five columns, full-row select and grid lines.
void SetRecordListColumns(CListCtrl& list);
// Row `row` with "%d" of row + 1 and the texts of the four stored values.
void FillRecordListRow(CListCtrl& list, int row, std::uint8_t size, std::uint8_t rate, std::uint8_t quality,
                       std::uint8_t audio, bool pal);

} // namespace qx

class qx_record_page : public setup_page {
public:
    explicit qx_record_page(UINT nIDTemplate) : setup_page(nIDTemplate) {}

    void setModel(int model) { m_model = model; }
    // The record block (record + 33,256), the camera block (record + 5,336) and the whole record.
    void setBlocks(BYTE* recordBlock, BYTE* cameraBlock, BYTE* record);
    void setOwner(HWND owner) { m_owner = owner; }

    int model() const { return m_model; }
    HWND owner() const { return m_owner; }
    // The record-set dialog the page holds open, null otherwise (the frame closes it first).
    CDialog* openRecordSetDialog() const { return m_openRecordSet; }

protected:
    // Channels of the model (8 or 16).
    int channels() const;
    // The record's video system is PAL.
    bool pal() const;
    BYTE* blockAt(std::size_t offset) const;

    setup::record_view m_block;
    BYTE* m_recordBlock = nullptr;
    BYTE* m_cameraBlock = nullptr;
    BYTE* m_record = nullptr;
    HWND m_owner = nullptr;
    int m_model = 0;
    CDialog* m_openRecordSet = nullptr;
};
