/*
 * Camera page with a motion sensitivity list and an area button for each channel. The sensitivity
 * goes through a conversion table between record and grid, and is written by SaveVal. The area
 * takes another path: the button opens a modal editor, and on OK its result goes directly into the
 * record, which is then marked as edited.
 */
#include "qx/zuRSetupQXSystemCameraMotionSensorDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/value_tables.h"

#include <algorithm>

namespace {

using page = zuRSetupQXSystemCameraMotionSensorDlg;
constexpr setup::layout_block sensitivity = qx::block("motion.sensitivity");
constexpr setup::layout_block area = qx::block("motion.area");
constexpr int COL_SENSITIVITY = 1;
constexpr int KIND_SENSITIVITY = 16;
constexpr int LEVELS = 10;

ui::dialog_template motion_template() {
    ui::dialog_template t =
        qx::CameraPageTemplate(IDD_QX_CAMERA_MOTION, page::IDC_GROUP, u"Motion Detection Event");
    t.items.push_back(qx::GridItem(page::IDC_GRID, 104, 18, 282, 242,
                                   u"67=2;68=16;22=1;102=-1;10001=4;22=2;102=-1;10001=3"));
    return t;
}
const ui::dialog_template_registration registration{motion_template()};

} // namespace

BOOL zuRSetupQXSystemCameraMotionSensorDlg::OnInitDialog() {
    qx_grid_page::OnInitDialog();
    const int n = channels();
    // The texts run from 1 to 10 but the indices from 0 to 9, so index 0 reads "1".
    std::vector<std::u16string> levels;
    for (int k = 1; k <= LEVELS; ++k)
        levels.push_back(qx::decimal(k));
    for (int row = 1; row <= n; ++row)
        fillCellList(COL_SENSITIVITY, row, levels);
    m_grid.setMaxRows(n);
    m_grid.setRedraw(1);
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(IDC_GROUP, app.GetText(20444));
    setHeader(COL_SENSITIVITY, app.GetText(10018));
    setHeader(COL_BUTTON, CString(u" "));
    const CString caption = app.GetText(10019);
    for (int row = 1; row <= n; ++row) {
        m_grid.setCol(COL_BUTTON);
        m_grid.setRow(row);
        m_grid.SetButtonText(caption.str());
    }
    load();
    setCameraSubMenu(true);
    return TRUE;
}

// The table call takes the stored number and returns the list index; SaveVal goes back through the
// letter conversion with the same kind.
void zuRSetupQXSystemCameraMotionSensorDlg::LoadVal() {
    CWaitCursor wait;
    for (int c = 0; c < channels(); ++c)
        showValue(COL_SENSITIVITY, c + 1,
                  ComboIndexToValueQX(KIND_SENSITIVITY,
                                      m_record.s32(m_record.at(sensitivity, static_cast<std::size_t>(c)))));
}

void zuRSetupQXSystemCameraMotionSensorDlg::SaveVal() {
    for (int c = 0; c < channels(); ++c) {
        int index = 0;
        // The cast to unsigned char keeps a letter above 127 from turning negative where char is
        // signed. Zero stands for nothing to write, whether the cell is unchanged or its index has
        // no letter.
        const int value = changedValue(COL_SENSITIVITY, c + 1, index)
                              ? static_cast<unsigned char>(RecordValueToLetterQX(KIND_SENSITIVITY, index))
                              : 0;
        // An index without a value (none chosen) keeps the stored sensitivity.
        if (value != 0)
            m_record.set_le32(m_record.at(sensitivity, static_cast<std::size_t>(c)),
                              static_cast<std::uint32_t>(value));
    }
}

// Row 0 is the heading and rows map to channels by row - 1. The modal editor runs its own message
// loop, so another click can arrive while it is open; m_areaEditor being set turns that click
// away.
void zuRSetupQXSystemCameraMotionSensorDlg::OnGridButton(int col, int row) {
    if (col != COL_BUTTON || row < 1 || row > channels() || m_areaEditor != nullptr)
        return;
    // This is a view into the record itself, so writing to it changes the record without SaveVal.
    const std::span<std::uint8_t> field =
        m_record.bytes(m_record.at(area, static_cast<std::size_t>(row - 1)), area.size);
    // A field that does not fit whole in the record comes back with another size, and the editor
    // is then not opened.
    if (field.size() != area.size)
        return;
    // The buffers live until the editor closes; a missing source or a failed capture gives zeros.
    const motion_picture picture = CaptureMotionPicture(m_pictureSource, row - 1);
    zuRSetupMotionAreaQXDlg editor;
    editor.setOption(m_model);
    m_areaEditor = &editor;
    editor.setPicture(picture.pixels.data(), picture.header());
    editor.setArea(field.data());
    if (editor.DoModal() == IDOK) {
        // Cleared first, so that bits of the old area cannot remain where getArea writes nothing.
        std::fill(field.begin(), field.end(), std::uint8_t{0});
        editor.getArea(field.data());
        mark_edited();
    }
    // The editor is a local object, so the pointer must be cleared before the method returns; it
    // also lets the button work again.
    m_areaEditor = nullptr;
}
