/*
 * Shows and stores four numbers from 1 to 100 for each camera channel, in a grid with one row per
 * channel and one column per number. LoadVal fills each cell's drop-down list and selects the item
 * that stands for the stored byte; SaveVal reads the items back into the same bytes. Both sides
 * rely on one mapping: the item position is the byte less 1. SaveVal keeps no copy of what was
 * shown but works it out again from the record, so a byte is written only where the choice
 * differs.
 */
#include "vka/zuRSetupVKACameraColorDlg.h"

#include "setup/CzuRemoteSetupApp.h"

#include <string>

namespace {

constexpr setup::layout_block colors = setup::block_named(vka::record_layout, "colors");
constexpr int VALUES = 4;
constexpr int HIGHEST = 100;

const ui::dialog_template_registration color_template{CameraPageTemplate(
    IDD_VKA_CAMERA_COLOR, vka_camera_page::IDC_SUB_MENU, zuRSetupVKACameraColorDlg::IDC_CONTENT, u"Color", 393,
    zuRSetupVKACameraColorDlg::IDC_GRID, {80, 24, 292, 168},
    u"67=4;68=16;22=1;102=-1;10001=4;22=2;102=-1;10001=4;22=3;102=-1;10001=4;22=4;102=-1;10001=4")};

} // namespace

zuRSetupVKACameraColorDlg::zuRSetupVKACameraColorDlg()
    : vka_camera_page(IDD_VKA_CAMERA_COLOR, IDC_GRID, VALUES) {}

BOOL zuRSetupVKACameraColorDlg::OnInitDialog() {
    vka_camera_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    const bool company32 = app.companyCode == 32;
    setSubMenuTexts(IDC_SUB_MENU);
    SetDlgItemText(IDC_CONTENT, app.GetText(10012));
    setHeader(1, app.GetText(10184));
    setHeader(2, app.GetText(10014));
    setHeader(3, app.GetText(company32 ? 10185 : 10015));
    setHeader(4, app.GetText(company32 ? 10186 : 10012));
    sizeGridForModel(true);
    Load();
    return TRUE;
}

void zuRSetupVKACameraColorDlg::LoadVal() {
    CWaitCursor wait;
    const setup::record_view r = record();
    for (int ch = 0; ch < channels(); ++ch) {
        const setup::record_view values = r.element(colors, static_cast<std::size_t>(ch));
        for (int k = 1; k <= VALUES; ++k) {
            // The list texts go to the current cell, so column and row must be set before the
            // first setComboString.
            m_grid.setCol(k);
            m_grid.setRow(ch + 1);
            // Each text goes ahead of the ones before: the list reads "1" to "100".
            for (int v = HIGHEST; v >= 1; --v)
                m_grid.setComboString(decimal_text(v));
            // The item of the number stored; a byte above 100 shows no item and keeps its value.
            m_grid.setCellValue(k, ch + 1, values.u8(static_cast<std::size_t>(k - 1)) - 1);
        }
    }
}

void zuRSetupVKACameraColorDlg::SaveVal() {
    setup::record_view r = record();
    for (int ch = 0; ch < channels(); ++ch) {
        setup::record_view values = r.element(colors, static_cast<std::size_t>(ch));
        for (int k = 1; k <= VALUES; ++k) {
            const auto at = static_cast<std::size_t>(k - 1);
            const int stored = values.u8(at);
            // Same mapping as in LoadVal: a stored 1 is item 0 and a stored 100 is item 99, while
            // 0 or 150 counts as no item.
            const int shown = stored >= 1 && stored <= HIGHEST ? stored - 1 : -1;
            int item = shown;
            // The range check below also covers a cell that returns the out-of-list position
            // LoadVal gave it, such as 149 for a stored 150.
            m_grid.getCellValue(k, ch + 1, &item);
            // No item chosen: the byte stays (0 for a stored 0, or a value beyond the list).
            if (item != shown && item >= 0 && item < HIGHEST)
                values.set_u8(at, static_cast<std::uint8_t>(item + 1));
        }
    }
}
