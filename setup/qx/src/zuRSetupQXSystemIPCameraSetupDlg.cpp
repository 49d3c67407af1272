/*
 * Lists the IP camera entries in a grid and opens a property dialog for the one double-clicked.
 * Entry i sits in grid row i + 1. The grid shows one URL per entry, taken from the HTTP or the
 * RTSP field as the entry's method says. SaveVal writes back changed cells only, while the
 * property dialog works directly on the record's bytes and the grid is reloaded after OK.
 */
#include "qx/zuRSetupQXSystemIPCameraSetupDlg.h"

#include "qx/zuRSetupQXSystemIPCameraSetupPropertyDlg.h"
#include "setup/CzuRemoteSetupApp.h"

namespace {

using page = zuRSetupQXSystemIPCameraSetupDlg;
constexpr setup::layout_block ip_block = qx::block("ip_cameras");
constexpr setup::layout_block name = qx::block("ip_entries.name");
constexpr setup::layout_block method = qx::block("ip_entries.method");
constexpr setup::layout_block http_url = qx::block("ip_entries.http_url");
constexpr setup::layout_block rtsp_url = qx::block("ip_entries.rtsp_url");
constexpr setup::layout_block choice1 = qx::block("ip_entries.choice1");
constexpr setup::layout_block choice2 = qx::block("ip_entries.choice2");
constexpr int COL_NAME = 1, COL_URL = 2, COL_CHOICE1 = 3, COL_CHOICE2 = 4;

ui::dialog_template ip_template() {
    ui::dialog_template t = qx::CameraPageTemplate(IDD_QX_IP_CAMERA, page::IDC_GROUP, u"IP Camera Setup");
    t.items.push_back(qx::GridItem(page::IDC_GRID, 104, 18, 282, 100,
                                   u"67=4;68=4;22=3;102=-1;10001=4;22=4;102=-1;10001=4"));
    return t;
}
const ui::dialog_template_registration registration{ip_template()};

} // namespace

BOOL zuRSetupQXSystemIPCameraSetupDlg::OnInitDialog() {
    qx_grid_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(IDC_GROUP, app.GetText(20202));
    for (int row = 0; row < channels(); ++row) {
        // setCol and setRow choose the cell that the next setter acts on, so they come first.
        m_grid.setCol(COL_NAME);
        m_grid.setRow(row);
        m_grid.setCellShort275(8);
    }
    setHeader(COL_NAME, app.GetText(10011));
    setHeader(COL_URL, app.GetText(10214));
    setHeader(COL_CHOICE1, app.GetText(10010));
    setHeader(COL_CHOICE2, app.GetText(10007));
    const std::vector<std::u16string> choices{app.GetText(10040).str(), app.GetText(10041).str()};
    for (int row = 1; row <= ENTRIES; ++row) {
        fillCellList(COL_CHOICE1, row, choices);
        fillCellList(COL_CHOICE2, row, choices);
        m_grid.setCol(COL_NAME);
        m_grid.setRow(row);
        m_grid.setCellShort275(8);
    }
    m_grid.setMaxRows(ENTRIES);
    m_grid.setRedraw(1);
    // Follows the cell lists and the row limit, so the values arrive in a grid already set up.
    load();
    m_grid.setRedraw(1);
    // The only camera page that shows its own sub-button.
    setCameraSubMenu(false);
    return TRUE;
}

void zuRSetupQXSystemIPCameraSetupDlg::LoadVal() {
    if (m_record.null())
        return;
    CWaitCursor wait;
    for (int i = 0; i < ENTRIES; ++i) {
        const auto e = static_cast<std::size_t>(i);
        // An exact match is needed: any other stored method, an empty one included, shows the RTSP
        // URL.
        const bool http = m_record.text_bytes(m_record.at(method, e), method.size) == "HTTP";
        const setup::layout_block& url = http ? http_url : rtsp_url;
        showText(COL_NAME, i + 1, m_record.text(m_record.at(name, e), name.size));
        showText(COL_URL, i + 1, m_record.text(m_record.at(url, e), url.size));
        showValue(COL_CHOICE1, i + 1, m_record.s32(m_record.at(choice1, e)));
        showValue(COL_CHOICE2, i + 1, m_record.s32(m_record.at(choice2, e)));
    }
}

void zuRSetupQXSystemIPCameraSetupDlg::SaveVal() {
    if (m_record.null())
        return;
    CWaitCursor wait;
    for (int i = 0; i < ENTRIES; ++i) {
        const auto e = static_cast<std::size_t>(i);
        CString text;
        // Cells left alone are not written, so their stored bytes stay as they were.
        if (changedText(COL_NAME, i + 1, text))
            m_record.set_text(m_record.at(name, e), name.size, text);
        if (changedText(COL_URL, i + 1, text)) {
            // The same test as in LoadVal, so an edited URL returns to the field it was shown
            // from.
            const bool http = m_record.text_bytes(m_record.at(method, e), method.size) == "HTTP";
            const setup::layout_block& url = http ? http_url : rtsp_url;
            m_record.set_text(m_record.at(url, e), url.size, text);
        }
        int value = 0;
        if (changedValue(COL_CHOICE1, i + 1, value))
            m_record.set_le32(m_record.at(choice1, e), static_cast<std::uint32_t>(value));
        if (changedValue(COL_CHOICE2, i + 1, value))
            m_record.set_le32(m_record.at(choice2, e), static_cast<std::uint32_t>(value));
    }
}

void zuRSetupQXSystemIPCameraSetupDlg::OnGridDoubleClick(int col, int row) {
    // Ignores clicks outside the entry cells, and m_dialog blocks a second dialog while one is
    // open.
    if (col < 1 || row < 1 || row > ENTRIES || m_dialog != nullptr)
        return;
    const std::span<std::uint8_t> block = m_record.bytes(ip_block.offset, ip_block.size);
    // The dialog addresses fields across the whole block, so a shorter span is refused.
    if (block.size() != ip_block.size)
        return;
    zuRSetupQXSystemIPCameraSetupPropertyDlg dialog;
    m_dialog = &dialog;
    // Row 1 is entry 0. The dialog gets a pointer into the record, so what it saves needs no
    // copying back.
    dialog.setEntries(block.data(), row - 1);
    const INT_PTR result = dialog.DoModal();
    // The dialog lives on this stack frame, so the pointer must be cleared before returning.
    m_dialog = nullptr;
    // The entry's new name and URL show.
    if (result == IDOK)
        load();
}
