/*
 * Shows the panic record settings of each channel in a list and lets the user change them in a
 * modal dialog. The strip control stands between the record block and the list: LoadVal fills it,
 * OnSet and OnStripChanged react to changes, and SaveVal writes its panic part back. The list is
 * rebuilt from a temporary copy of a whole block, so it follows the strip and not the record
 * itself.
 */
#include "qx/qx_panic_pages.h"

#include "qx/zuRSetupQXRecordSetDlg.h"
#include "setup/CzuRemoteSetupApp.h"
#include "ui/commctrl.h"

#include <cstring>
#include <vector>

namespace {

using page = qx_panic_page;

constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD report = visible | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER;
constexpr setup::layout_block PANIC = qx::record_block("panic");
// Each of these offsets starts a run of bytes, one per channel, so channel c has its rate at
// PANIC_RATE + c.
constexpr std::size_t PANIC_SIZE = qx::record_block("panic.size").offset;
constexpr std::size_t PANIC_RATE = qx::record_block("panic.rate").offset;
constexpr std::size_t PANIC_QUALITY = qx::record_block("panic.quality").offset;
constexpr std::size_t PANIC_AUDIO = qx::record_block("panic.audio").offset;

const ui::dialog_template_registration panic_template{
    {IDD_QX_RECORD_PANIC,
     WS_CHILD | DS_CONTROL,
     0,
     0,
     0,
     422,
     265,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {page::IDC_GROUP, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Panic Record Properties", 4, 2, 414, 260},
         {page::IDC_LIST, WC_LISTVIEW, report, 0, u"", 12, 16, 298, 222},
         {page::IDC_SET, WC_BUTTON, visible | WS_TABSTOP | BS_PUSHBUTTON, 0, u"Set Parameter", 230, 243, 80, 14},
     }}};

} // namespace

BEGIN_MESSAGE_MAP(qx_panic_page, qx_record_page)
ON_BN_CLICKED(qx_panic_page::IDC_SET, &qx_panic_page::OnSet)
ON_MESSAGE(WM_SETUP_STRIP_CHANGED, &qx_panic_page::OnStripChanged)
END_MESSAGE_MAP()

void qx_panic_page::DoDataExchange(CDataExchange* pDX) {
    qx_record_page::DoDataExchange(pDX);
    // Every UpdateData call comes through here, so the list is attached on the first one only.
    if (m_list.m_hWnd == nullptr)
        DDX_Control(pDX, IDC_LIST, m_list);
}

BOOL qx_panic_page::OnInitDialog() {
    qx_record_page::OnInitDialog();
    load_guard guard(*this);
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(IDC_SET, app.GetText(20509));
    SetDlgItemText(IDC_GROUP, app.GetText(20010));
    UpdateData(FALSE);
    qx::SetRecordListColumns(m_list);
    // The strip only holds the working copy: it is never shown.
    m_strip.Create(nullptr, u"", WS_CHILD, CRect(0, 0, 242, 18), this, IDC_STRIP);
    LoadVal();
    UpdateData(FALSE);
    return TRUE;
}

BOOL qx_panic_page::PreTranslateMessage(MSG* msg) {
    if (m_swallowKeys && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return qx_record_page::PreTranslateMessage(msg);
}

// Takes a whole record block, since the PANIC offsets count from its start.
void qx_panic_page::rebuildList(const BYTE* b) {
    m_list.DeleteAllItems();
    const bool p = m_palTexts && pal();
    for (int c = 0; c < channels(); ++c) {
        const auto i = static_cast<std::size_t>(c);
        qx::FillRecordListRow(m_list, c, b[PANIC_SIZE + i], b[PANIC_RATE + i], b[PANIC_QUALITY + i],
                              b[PANIC_AUDIO + i], p);
    }
}

void qx_panic_page::LoadVal() {
    CWaitCursor wait;
    // Without a record block the strip keeps what it has, and the list is still rebuilt from that.
    if (m_recordBlock != nullptr)
        m_strip.setBlock(m_recordBlock);
    std::vector<BYTE> copy(qx::RECORD_BLOCK_SIZE);
    m_strip.getBlock(copy.data());
    rebuildList(copy.data());
    m_strip.Invalidate(TRUE);
}

void qx_panic_page::SaveVal() {
    UpdateData(TRUE);
    if (m_recordBlock != nullptr) {
        std::vector<BYTE> copy(qx::RECORD_BLOCK_SIZE);
        m_strip.copyBlock(copy.data());
        // Other pages write their own parts of the same block, so copying more than the panic
        // range would put older values over theirs.
        std::memcpy(m_recordBlock + PANIC.offset, copy.data() + PANIC.offset, PANIC.size);
    }
    UpdateData(FALSE);
}

void qx_panic_page::OnSet() {
    std::vector<BYTE> edit(qx::RECORD_BLOCK_SIZE);
    m_strip.copyBlock(edit.data());
    zuRSetupQXRecordSetDlg dialog;
    // The frame closes this dialog through the pointer, which must be cleared before the local
    // object goes away.
    m_openRecordSet = &dialog;
    dialog.setModel(m_model);
    dialog.setBlocks(m_recordBlock, m_cameraBlock, m_record);
    dialog.setPanicBuffer(edit.data());
    // Cancel leaves the strip untouched, so the SaveVal below writes back the values it already
    // held.
    if (dialog.DoModal() == IDOK) {
        m_strip.putBlock(edit.data());
        m_strip.Invalidate(TRUE);
        rebuildList(edit.data());
        UpdateData(FALSE);
    }
    m_openRecordSet = nullptr;
    // The edited values reach the record now.
    SaveVal();
    UpdateData(TRUE);
    if (m_recordBlock != nullptr)
        m_strip.setBlock(m_recordBlock);
    m_strip.Invalidate(TRUE);
}

LRESULT qx_panic_page::OnStripChanged(WPARAM, LPARAM lParam) {
    // The message carries its sender's address, which is only compared here.
    if (reinterpret_cast<zuRSetupRecordPropertyQX*>(lParam) == &m_strip) {
        std::vector<BYTE> copy(qx::RECORD_BLOCK_SIZE);
        m_strip.getBlock(copy.data());
        rebuildList(copy.data());
        UpdateData(FALSE);
    }
    SaveVal();
    return 0;
}
