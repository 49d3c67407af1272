/*
 * Assigns an ID, a protocol and a baud rate to each camera channel through three drop-down
 * columns, and keeps the IDs of different channels apart. LoadVal fills the lists from the record
 * and keeps two copies: m_shown, the items first shown, which SaveVal compares against, and
 * lastPtzIds, the IDs last accepted, which OnIdChanged uses to detect a duplicate and undo it. All
 * three settings are stored as list positions, one byte each, so the order of the lists is part of
 * the stored format.
 */
#include "vka/zuRSetupVKACameraPtzDlg.h"

#include "setup/CzuRemoteSetupApp.h"

#include <string>

namespace {

constexpr setup::layout_block ptz = setup::block_named(vka::record_layout, "ptz");
constexpr setup::layout_block protocols = setup::block_named(vka::record_layout, "ptz_protocols");
constexpr setup::layout_block protocol_names = setup::block_named(vka::record_layout, "ptz_protocols.name");
// One item for each value of a byte, so a stored ID always has an item and its position equals its
// number.
constexpr int IDS = 256;
// Set in this order, each ahead of the one before: the list reads 1200 up to 115200.
constexpr const char16_t* BAUD_TEXTS_SET[] = {u"115200", u"19200", u"9600", u"4800", u"2400", u"1200"};
constexpr int BAUDS = static_cast<int>(std::size(BAUD_TEXTS_SET));

const ui::dialog_template_registration ptz_template{CameraPageTemplate(
    IDD_VKA_CAMERA_PTZ, vka_camera_page::IDC_SUB_MENU, zuRSetupVKACameraPtzDlg::IDC_CONTENT, u"PTZ", 393,
    zuRSetupVKACameraPtzDlg::IDC_GRID, {83, 32, 357, 168},
    u"67=3;68=16;22=1;102=-1;10001=4;22=2;102=-1;10001=4;22=3;102=-1;10001=4")};

} // namespace

zuRSetupVKACameraPtzDlg::zuRSetupVKACameraPtzDlg() : vka_camera_page(IDD_VKA_CAMERA_PTZ, IDC_GRID, 3) {
    // No byte can be -1, so the entries match no stored ID until LoadVal fills them.
    lastPtzIds.fill(-1);
}

BOOL zuRSetupVKACameraPtzDlg::OnInitDialog() {
    vka_camera_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    setSubMenuTexts(IDC_SUB_MENU);
    SetDlgItemText(IDC_CONTENT, app.GetText(10016));
    setHeader(COL_ID, app.GetText(10017));
    setHeader(COL_PROTOCOL, app.GetText(20156));
    setHeader(COL_BAUD, app.GetText(20019));
    sizeGridForModel(true);
    Load();
    m_grid.setRedraw(1);
    return TRUE;
}

void zuRSetupVKACameraPtzDlg::LoadVal() {
    CWaitCursor wait;
    const setup::record_view r = record();
    // The protocol list holds the table's used entries only, in table order.
    std::vector<std::u16string> names;
    // An entry of -1 is unused and skipped, so the stored byte counts used entries and not table
    // places. With entries 0 and 2 used and entry 1 unused, the list has two items and entry 2 is
    // position 1.
    for (std::size_t k = 0; k < protocols.count; ++k)
        if (r.s32(r.at(protocols, k)) != -1)
            names.push_back(r.text(r.at(protocol_names, k), protocol_names.size).str());
    const int protocol_count = static_cast<int>(names.size());

    for (int ch = 0; ch < channels(); ++ch) {
        const int row = ch + 1;
        m_grid.setRow(row);
        m_grid.setCol(COL_ID);
        for (int j = 0; j < IDS; ++j) {
            m_grid.setComboIndex(static_cast<short>(j));
            m_grid.setComboString(decimal_text(j));
        }
        m_grid.setCol(COL_PROTOCOL);
        for (int k = 0; k < protocol_count; ++k) {
            m_grid.setComboIndex(static_cast<short>(k));
            m_grid.setComboString(names[static_cast<std::size_t>(k)]);
        }
        m_grid.setCol(COL_BAUD);
        // The insert index stays at 0 for all the texts, unlike the lists above, where it moves on
        // with each item. A stored 0 thus means 1200 and a stored 5 means 115200.
        m_grid.setComboIndex(0);
        for (const char16_t* text : BAUD_TEXTS_SET)
            m_grid.setComboString(text);

        const setup::record_view settings = r.element(ptz, static_cast<std::size_t>(ch));
        const int counts[3] = {IDS, protocol_count, BAUDS};
        for (int c = COL_ID; c <= COL_BAUD; ++c) {
            const int stored = settings.u8(static_cast<std::size_t>(c - 1));
            // A position beyond its list shows no item, and the byte stays unless someone chooses.
            const int shown = stored < counts[c - 1] ? stored : -1;
            m_grid.setCellValue(c, row, shown);
            m_shown[static_cast<std::size_t>(ch)][static_cast<std::size_t>(c - 1)] = shown;
        }
        lastPtzIds[static_cast<std::size_t>(ch)] = settings.u8(0);
    }
}

// Writes only cells whose item differs from the one LoadVal showed. A cell still without an item
// stays at -1 and its byte is left as it was.
void zuRSetupVKACameraPtzDlg::SaveVal() {
    setup::record_view r = record();
    for (int ch = 0; ch < channels(); ++ch) {
        setup::record_view settings = r.element(ptz, static_cast<std::size_t>(ch));
        for (int c = COL_ID; c <= COL_BAUD; ++c) {
            const int shown = m_shown[static_cast<std::size_t>(ch)][static_cast<std::size_t>(c - 1)];
            int value = shown;
            m_grid.getCellValue(c, ch + 1, &value);
            if (value >= 0 && value != shown)
                settings.set_u8(static_cast<std::size_t>(c - 1), static_cast<std::uint8_t>(value));
        }
    }
}

// Only the ID column has a rule across rows. The row is checked against the fixed channel maximum
// here and against the model's channel count in OnIdChanged.
void zuRSetupVKACameraPtzDlg::OnGridValueChanged(LONG col, LONG row) {
    if (col == COL_ID && row >= 1 && row <= static_cast<LONG>(vka::CHANNELS))
        OnIdChanged(row);
}

// Refuses an ID that another channel already holds. If rows 1 and 2 have IDs 5 and 7 and 5 is
// chosen in row 2, row 1 matches, so row 2 goes back to 7 and a warning appears.
void zuRSetupVKACameraPtzDlg::OnIdChanged(LONG row) {
    const int n = channels();
    if (row > n)
        return;
    int value = -1;
    m_grid.getCellValue(COL_ID, row, &value);
    // The row's own ID is no duplicate: choosing it again is no change.
    int matches = 0;
    for (int p = 0; p < n; ++p)
        if (p != row - 1 && value == lastPtzIds[static_cast<std::size_t>(p)])
            ++matches;
    if (matches > 0)
        m_grid.setCellValue(COL_ID, row, lastPtzIds[static_cast<std::size_t>(row - 1)]);
    // Read after the undo above, so a refused ID never enters the accepted list, while an accepted
    // one is there for the next comparison.
    for (int j = 0; j < n; ++j)
        m_grid.getCellValue(COL_ID, j + 1, &lastPtzIds[static_cast<std::size_t>(j)]);
    // The warning comes last because a message box lets other messages run; by then the grid and
    // the accepted IDs agree again.
    if (matches > 0) {
        CzuRemoteSetupApp& app = theSetupApp();
        MessageBox(app.GetText(30089), app.GetText(10058), MB_ICONWARNING);
    }
}
