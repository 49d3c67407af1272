/*
 * Camera page that sets the PTZ address, protocol and baud rate of each channel, with a button for
 * further settings. The protocol names come from the record itself, so the lists are built at run
 * time before the values are loaded. Address and protocol are stored as list indices, while the
 * baud rate is converted. The button's dialog works on the channel's whole PTZ entry in the record
 * and bypasses SaveVal.
 */
#include "qx/zuRSetupQXSystemCameraPtzDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/value_tables.h"

#include <algorithm>

namespace {

using page = zuRSetupQXSystemCameraPtzDlg;
constexpr setup::layout_block ptz = qx::block("ptz");
constexpr setup::layout_block address = qx::block("ptz.address");
constexpr setup::layout_block protocol = qx::block("ptz.protocol");
constexpr setup::layout_block baud = qx::block("ptz.baud");
constexpr setup::layout_block protocols = qx::block("ptz_protocols");
constexpr int COL_ADDRESS = 1, COL_PROTOCOL = 2, COL_BAUD = 3;
// Addresses 0 to 255, so the list index is the address.
constexpr int ADDRESSES = 256;
// Each goes in at index 0 ahead of the one before: the list reads 2400 up to 115200.
constexpr const char16_t* BAUD_TEXTS_SET[] = {u"115200", u"57600", u"38400", u"19200",
                                              u"9600",   u"4800",  u"2400"};

ui::dialog_template ptz_template() {
    ui::dialog_template t = qx::CameraPageTemplate(IDD_QX_CAMERA_PTZ, page::IDC_GROUP, u"PTZ");
    t.items.push_back(qx::GridItem(page::IDC_GRID, 104, 18, 282, 242,
                                   u"67=4;68=16;22=1;102=-1;10001=4;22=2;102=-1;10001=4;22=3;102=-1;10001=4;"
                                   u"22=4;102=-1;10001=3"));
    return t;
}
const ui::dialog_template_registration registration{ptz_template()};

} // namespace

BOOL zuRSetupQXSystemCameraPtzDlg::OnInitDialog() {
    qx_grid_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(IDC_GROUP, app.GetText(20538));
    setHeader(COL_ADDRESS, app.GetText(10017));
    setHeader(COL_PROTOCOL, app.GetText(20156));
    setHeader(COL_BAUD, app.GetText(20019));
    const int n = channels();
    const CString caption = app.GetText(10113);
    for (int row = 1; row <= n; ++row) {
        m_grid.setCol(COL_BUTTON);
        m_grid.setRow(row);
        m_grid.SetButtonText(caption.str());
    }
    m_grid.setMaxRows(n);
    m_grid.setRedraw(1);

    // The lists: addresses, the record's protocol names up to the first empty slot, the baud rates.
    std::vector<std::u16string> addresses;
    for (int j = 0; j < ADDRESSES; ++j)
        addresses.push_back(qx::decimal(j));
    std::vector<std::u16string> names;
    // The first byte of a slot is enough to tell that it is empty. Stopping there, and not
    // skipping it, keeps each list index equal to its slot number, which is what the record
    // stores.
    for (std::size_t k = 0; k < protocols.count && m_record.u8(m_record.at(protocols, k)) != 0; ++k)
        names.push_back(m_record.text(m_record.at(protocols, k), protocols.size).str());
    for (int row = 1; row <= n; ++row) {
        fillCellList(COL_ADDRESS, row, addresses);
        fillCellList(COL_PROTOCOL, row, names);
        m_grid.setCol(COL_BAUD);
        m_grid.setRow(row);
        // The index stays at 0 for all the texts, which puts each new one at the top.
        m_grid.setComboIndex(0);
        for (const char16_t* text : BAUD_TEXTS_SET)
            m_grid.setComboString(text);
    }
    load();
    setCameraSubMenu(true);
    return TRUE;
}

void zuRSetupQXSystemCameraPtzDlg::LoadVal() {
    CWaitCursor wait;
    for (int c = 0; c < channels(); ++c) {
        const auto ch = static_cast<std::size_t>(c);
        showValue(COL_ADDRESS, c + 1, m_record.s32(m_record.at(address, ch)));
        showValue(COL_PROTOCOL, c + 1, m_record.s32(m_record.at(protocol, ch)));
        // Turns the stored number into a list index, so the KIND_BAUD table must follow the list's
        // final order, where index 0 is 2400.
        showValue(COL_BAUD, c + 1, ValueToComboIndexQX(KIND_BAUD, m_record.s32(m_record.at(baud, ch))));
    }
}

void zuRSetupQXSystemCameraPtzDlg::SaveVal() {
    for (int c = 0; c < channels(); ++c) {
        const auto ch = static_cast<std::size_t>(c);
        int value = 0;
        if (changedValue(COL_ADDRESS, c + 1, value))
            m_record.set_le32(m_record.at(address, ch), static_cast<std::uint32_t>(value));
        if (changedValue(COL_PROTOCOL, c + 1, value))
            m_record.set_le32(m_record.at(protocol, ch), static_cast<std::uint32_t>(value));
        // A negative result means that the index has no baud rate, and the stored one is then
        // kept.
        if (changedValue(COL_BAUD, c + 1, value) && ComboIndexToValueQX(KIND_BAUD, value) >= 0)
            m_record.set_le32(m_record.at(baud, ch),
                              static_cast<std::uint32_t>(ComboIndexToValueQX(KIND_BAUD, value)));
    }
}

// Opens the settings of the clicked row's channel. Clicks outside the button column, outside the
// channel rows or while a dialog is already open are ignored.
void zuRSetupQXSystemCameraPtzDlg::OnGridButton(int col, int row) {
    if (col != COL_BUTTON || row < 1 || row > channels() || m_ptzDialog != nullptr)
        return;
    const std::span<std::uint8_t> entry =
        m_record.bytes(m_record.at(ptz, static_cast<std::size_t>(row - 1)), ptz.size);
    // The dialog gets only a pointer without a length, so the entry must have exactly the size it
    // works with.
    if (entry.size() != PTZ_BLOCK_QX)
        return;
    // Stays 0, the first protocol, if the cell gives no value.
    int protocolIndex = 0;
    m_grid.getCellValue(COL_PROTOCOL, row, &protocolIndex);
    m_grid.setCol(COL_PROTOCOL);
    m_grid.setRow(row);
    // The protocol is taken from the grid, so a choice not yet saved already counts. The string is
    // declared before the dialog and so outlives the pointer passed to it.
    const std::u16string protocolText = m_grid.getText();

    zuRSetupPtzDlg dialog;
    // Set while the dialog runs its message loop, so that a second click on a button is refused.
    m_ptzDialog = &dialog;
    dialog.setSettingsQX(entry.data(), protocolText.c_str(), row - 1, protocolIndex);
    if (dialog.DoModal() == IDOK) {
        // Writes into the record at once, and only on OK; mark_edited is needed because no grid
        // cell has changed.
        dialog.getSettingsQX(entry.data(), protocolText.c_str());
        mark_edited();
    }
    // The dialog object ends with this method, so the pointer must not be left set.
    m_ptzDialog = nullptr;
}
