/*
 * Event page that sets the operation, type and name of each alarm input, with one row per channel.
 * The two lists are stored as their indices and the name as text of fixed size. OnInitDialog fills
 * the lists before it loads the record, and SaveVal writes back the changed cells alone. Names are
 * checked as they are edited, so SaveVal does not check them again.
 */
#include "qx/zuRSetupQXSystemEventSensorAlarmInputDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"

namespace {

using page = zuRSetupQXSystemEventSensorAlarmInputDlg;
constexpr setup::layout_block operation = qx::block("alarm_inputs.operation");
constexpr setup::layout_block type = qx::block("alarm_inputs.type");
constexpr setup::layout_block name = qx::block("alarm_inputs.name");
constexpr int COL_OPERATION = 1, COL_TYPE = 2, COL_NAME = 3;

ui::dialog_template input_template() {
    // 6268 is the id of the group box; OnInitDialog uses the same number to set its caption, so
    // the two must agree.
    ui::dialog_template t = qx::EventPageTemplate(IDD_QX_EVENT_ALARM_INPUT, 6268, u"Alarm Input");
    t.items.push_back(qx::GridItem(page::IDC_GRID, 108, 18, 278, 244,
                                   u"67=3;68=16;22=1;102=-1;10001=4;22=2;102=-1;10001=4"));
    return t;
}
const ui::dialog_template_registration registration{input_template()};

} // namespace

BOOL zuRSetupQXSystemEventSensorAlarmInputDlg::OnInitDialog() {
    qx_grid_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(6268, app.GetText(20002));
    setHeader(COL_OPERATION, app.GetText(10099));
    setHeader(COL_TYPE, app.GetText(10100));
    setHeader(COL_NAME, app.GetText(10211));
    // The order is what the record means by 0 and 1: a stored 1 shows the second text.
    const std::vector<std::u16string> operations{app.GetText(10195).str(), app.GetText(10196).str()};
    const std::vector<std::u16string> types{app.GetText(20060).str(), app.GetText(20061).str()};
    const int n = channels();
    // Starts at 1 because row 0 holds the headings, so row 1 belongs to channel 0.
    for (int row = 1; row <= n; ++row) {
        fillCellList(COL_OPERATION, row, operations);
        fillCellList(COL_TYPE, row, types);
        m_grid.setCol(COL_NAME);
        m_grid.setRow(row);
        m_grid.setInt157(18);
    }
    m_grid.setMaxRows(n);
    m_grid.setRedraw(1);
    // Must follow the filling of the lists, since showing a stored index needs its item.
    load();
    setEventSubMenu();
    return TRUE;
}

// Reads the three fields of each input at the same offsets that SaveVal writes; without a record
// the cells stay as they are.
void zuRSetupQXSystemEventSensorAlarmInputDlg::LoadVal() {
    if (m_record.null())
        return;
    for (int c = 0; c < channels(); ++c) {
        const auto ch = static_cast<std::size_t>(c);
        showValue(COL_OPERATION, c + 1, m_record.s32(m_record.at(operation, ch)));
        showValue(COL_TYPE, c + 1, m_record.s32(m_record.at(type, ch)));
        showText(COL_NAME, c + 1, m_record.text(m_record.at(name, ch), name.size));
    }
}

// Works cell by cell, so a stored index with no list item stays in the record as long as its cell
// is not changed.
void zuRSetupQXSystemEventSensorAlarmInputDlg::SaveVal() {
    for (int c = 0; c < channels(); ++c) {
        const auto ch = static_cast<std::size_t>(c);
        int value = 0;
        if (changedValue(COL_OPERATION, c + 1, value))
            m_record.set_le32(m_record.at(operation, ch), static_cast<std::uint32_t>(value));
        if (changedValue(COL_TYPE, c + 1, value))
            m_record.set_le32(m_record.at(type, ch), static_cast<std::uint32_t>(value));
        CString text;
        // The text is cut to the field by name.size, the length LoadVal reads with.
        if (changedText(COL_NAME, c + 1, text))
            m_record.set_text(m_record.at(name, ch), name.size, text);
    }
}

// Moves the grid's current cell to the edited one, because getText and setText act on the current
// cell.
void zuRSetupQXSystemEventSensorAlarmInputDlg::OnGridEdited(int col, int row) {
    if (col < 1 && row < 1)
        return;
    m_grid.setCol(col);
    m_grid.setRow(row);
    // A name that fails the check is replaced by an empty one, which the next save can then store;
    // the list columns need no check.
    if (col == COL_NAME && !IsValidHostText(m_grid.getText()))
        m_grid.setText(u"");
}
