/*
 * Camera page with four colour values per channel, each chosen from a list of 0 to 100.
 * OnInitDialog fills the lists and then loads the record, and SaveVal writes back just the cells
 * that changed. A list index equals the stored value, so no conversion is needed in either
 * direction.
 */
#include "qx/zuRSetupQXSystemCameraColorDlg.h"

#include "setup/CzuRemoteSetupApp.h"

namespace {

using page = zuRSetupQXSystemCameraColorDlg;
constexpr setup::layout_block colour = qx::block("cameras.colour");
constexpr int COLUMNS = 4;
// Counts 0 to 100 inclusive, which is why the filling loop starts at LEVELS - 1.
constexpr int LEVELS = 101;

ui::dialog_template colour_template() {
    ui::dialog_template t = qx::CameraPageTemplate(IDD_QX_CAMERA_COLOR, page::IDC_GROUP, u"Color Setup");
    t.items.push_back(qx::GridItem(page::IDC_GRID, 104, 18, 282, 242,
                                   u"67=4;68=16;22=1;102=-1;10001=4;22=2;102=-1;10001=4;22=3;102=-1;10001=4;"
                                   u"22=4;102=-1;10001=4"));
    return t;
}
const ui::dialog_template_registration registration{colour_template()};

// A channel's four values are consecutive 32-bit numbers and grid columns start at 1, so column 3
// lies 8 bytes into the channel's entry.
std::size_t value_offset(const setup::record_view& r, int channel, int col) {
    return r.at(colour, static_cast<std::size_t>(channel)) + 4 * static_cast<std::size_t>(col - 1);
}

} // namespace

BOOL zuRSetupQXSystemCameraColorDlg::OnInitDialog() {
    qx_grid_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(IDC_GROUP, app.GetText(20531));
    const int headers[COLUMNS] = {10184, 10014, 10015, 10012};
    for (int col = 1; col <= COLUMNS; ++col)
        setHeader(col, app.GetText(headers[col - 1]));
    // Texts set without a position stand ahead of the earlier ones: "100" down to "0" reads "0" to
    // "100", so an item's index is its value.
    const int n = channels();
    for (int row = 1; row <= n; ++row)
        for (int col = 1; col <= COLUMNS; ++col) {
            m_grid.setCol(col);
            m_grid.setRow(row);
            for (int v = LEVELS - 1; v >= 0; --v)
                m_grid.setComboString(qx::decimal(v));
        }
    m_grid.setMaxRows(n);
    m_grid.setRedraw(1);
    // Comes after the lists are filled, since a value is shown by choosing the item at that index.
    load();
    setCameraSubMenu(true);
    return TRUE;
}

void zuRSetupQXSystemCameraColorDlg::LoadVal() {
    CWaitCursor wait;
    for (int c = 0; c < channels(); ++c)
        for (int col = 1; col <= COLUMNS; ++col)
            showValue(col, c + 1, m_record.s32(value_offset(m_record, c, col)));
}

// A cell that did not change is not written, so a stored value that the list cannot show survives
// a save.
void zuRSetupQXSystemCameraColorDlg::SaveVal() {
    for (int c = 0; c < channels(); ++c)
        for (int col = 1; col <= COLUMNS; ++col) {
            int value = 0;
            if (changedValue(col, c + 1, value))
                m_record.set_le32(value_offset(m_record, c, col), static_cast<std::uint32_t>(value));
        }
}
