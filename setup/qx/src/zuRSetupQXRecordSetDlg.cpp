/*
 * Modal dialog that sets picture size, rate, quality and audio for each channel, in two grids of
 * ROWS channels. The caller's buffers are used in place: load turns the stored letters into list
 * indices, and save turns them back when OK is pressed. The buffer has one of two layouts, a
 * single set per channel for panic recording or a set per channel and hour for the others. Each
 * change of a cell runs recordCalc, which works out the frames left in each group and disables OK
 * while a group in use is over its budget.
 */
#include "qx/zuRSetupQXRecordSetDlg.h"

#include "fenrix.h"
#include "qx/qx_record_layout.h"
#include "qx/qx_record_page.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/record_view.h"
#include "setup/value_tables.h"
#include "ui/commctrl.h"
#include "win/strconv.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using dialog = zuRSetupQXRecordSetDlg;

constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
// Kinds passed to the letter conversions; load and save must use the same kind for a column. Audio
// has none, as it is stored as a plain digit.
constexpr int SIZE_KIND = 1, RATE_KIND = 2, QUALITY_KIND = 4;
// Start of the panic arrays, each with one byte per channel, so channel c is found by adding c.
constexpr std::size_t PANIC_SIZE = qx::record_block("panic.size").offset;
constexpr std::size_t PANIC_RATE = qx::record_block("panic.rate").offset;
constexpr std::size_t PANIC_QUALITY = qx::record_block("panic.quality").offset;
constexpr std::size_t PANIC_AUDIO = qx::record_block("panic.audio").offset;
// The hourly buffer holds four planes one after the other: size, rate, quality and audio, each
// PLANE bytes long and indexed alike.
constexpr std::size_t PLANE = qx::PLANE_SIZE;

// Frames per second of the rate list's items, and the size list's frame factors.
constexpr float FPS_NTSC[] = {30.0f, 15.0f, 7.5f, 3.75f, 1.88f, 0.94f};
// Must stay in the order of the rate list and of FPS_NTSC, since the chosen index is used directly
// as the subscript.
constexpr float FPS_PAL[] = {25.0f, 12.5f, 6.25f, 3.13f, 1.57f, 0.79f};
// Indexed by the size list's item: a channel at item 2 costs four times the frames of one at item
// 0.
constexpr float SIZE_FACTOR[] = {1.0f, 2.0f, 4.0f};
// Frames per second that one group may use; groups A and B are each measured against the full
// figure.
constexpr float CAPACITY_NTSC = 246.0f;
constexpr float CAPACITY_PAL = 206.0f;

// Column 1 a text, columns 2 to 5 drop-down cells.
constexpr const char16_t* GRID_INIT =
    u"67=5;68=8;22=2;102=-1;10001=4;22=3;102=-1;10001=4;22=4;102=-1;10001=4;22=5;102=-1;10001=4";

const ui::dialog_template_registration record_set_template{
    {IDD_QX_RECORD_SET,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     423,
     274,
     u"Set Record Paramater",
     u"MS Shell Dlg",
     8,
     {{dialog::IDC_GROUP_A, u"{71146838-020D-4D16-80FD-6ACE384B66DF}", visible | WS_TABSTOP, 0, GRID_INIT, 7, 7,
       409, 112},
      {dialog::IDC_BUDGET_A, WC_STATIC, visible | SS_LEFT, 0, u"Group A :", 9, 122, 200, 9},
      {dialog::IDC_GROUP_B, u"{71146838-020D-4D16-80FD-6ACE384B66DF}", visible | WS_TABSTOP, 0, GRID_INIT, 7, 134,
       409, 112},
      {dialog::IDC_BUDGET_B, WC_STATIC, visible | SS_LEFT, 0, u"Group B :", 9, 249, 200, 9},
      {IDOK, WC_BUTTON, visible | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 302, 253, 55, 14},
      {IDCANCEL, WC_BUTTON, visible | WS_TABSTOP, 0, u"Cancel", 361, 253, 55, 14}}}};

// The stored bytes of one channel: size, rate, quality letters and audio digit.
struct channel_bytes {
    // Offsets into the buffer, not the byte values, so one piece of code can read either layout.
    std::size_t size, rate, quality, audio;
};

// A cell's list index as the grid reports it; `valid` when it names one of the list's items.
struct cell_choice {
    int index = -1;
    bool valid = false;
};

// An index outside 0 to items - 1 is reported as not valid, and so is a cell that cannot be read,
// because its index then gives no usable item. Save relies on this to leave such bytes alone.
cell_choice choice(zuSpread& grid, int col, int row, int items) {
    cell_choice c;
    if (grid.getCellValue(col, row, &c.index))
        c.valid = c.index >= 0 && c.index < items;
    return c;
}

} // namespace

zuRSetupQXRecordSetDlg::zuRSetupQXRecordSetDlg() : CDialog(IDD_QX_RECORD_SET) {}

// Lets go of the window handles before the members are destroyed, as the control windows belong to
// the dialog and not to the grid objects.
zuRSetupQXRecordSetDlg::~zuRSetupQXRecordSetDlg() {
    m_gridA.Detach();
    m_gridB.Detach();
}

// Keeps the pointers without copying, so the blocks must outlive the dialog, and must be set
// before it opens because OnInitDialog reads titles and the video system through them.
void zuRSetupQXRecordSetDlg::setBlocks(BYTE* recordBlock, BYTE* cameraBlock, BYTE* record) {
    m_recordBlock = recordBlock;
    m_cameraBlock = cameraBlock;
    m_record = record;
}

// The first buffer set wins, in the order schedule, alarm, panic. The result is null when none is
// set, which load and save both check.
BYTE* zuRSetupQXRecordSetDlg::buffer() const {
    if (m_schedule != nullptr)
        return m_schedule;
    return m_alarm != nullptr ? m_alarm : m_panic;
}

// A record that was not set gives a view of size 0 rather than one over a null pointer with a real
// length.
bool zuRSetupQXRecordSetDlg::pal() const {
    const setup::record_view record(m_record, m_record ? qx::RECORD_SIZE : 0);
    return record.s32(qx::block("video_system").offset) != 0;
}

int zuRSetupQXRecordSetDlg::channels() const {
    return std::clamp(dvrToChannel(m_model), 0, qx::RECORD_CHANNELS);
}

// Attaches each grid on the first exchange, which CDialog::OnInitDialog starts, so the grids can
// be used right after that call. UpdateData comes here again later, hence the test for a handle
// already attached.
void zuRSetupQXRecordSetDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    if (m_gridA.m_hWnd == nullptr)
        m_gridA.Attach(::GetDlgItem(m_hWnd, IDC_GROUP_A));
    if (m_gridB.m_hWnd == nullptr)
        m_gridB.Attach(::GetDlgItem(m_hWnd, IDC_GROUP_B));
}

BOOL zuRSetupQXRecordSetDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetWindowText(app.GetText(20142));
    SetDlgItemText(IDOK, app.GetText(10002));
    SetDlgItemText(IDCANCEL, app.GetText(10003));
    UpdateData(FALSE);
    const std::pair<int, int> headers[] = {{0, 10004},          {COL_TITLE, 10011}, {COL_SIZE, 20138},
                                           {COL_RATE, 20139},   {COL_QUALITY, 10006}, {COL_AUDIO, 10007}};
    for (zuSpread* grid : {&m_gridA, &m_gridB}) {
        // Row 0 is the heading row and stays the current row while the columns are stepped
        // through.
        grid->setRow(0);
        for (auto [col, text] : headers) {
            grid->setCol(col);
            grid->setText(app.GetText(text).str());
        }
    }
    fillLists(m_gridA);
    // Group B's rows are numbered on from group A's, so its row 1 reads ROWS + 1.
    for (int row = 1; row <= ROWS; ++row) {
        m_gridB.setCol(0);
        m_gridB.setRow(row);
        m_gridB.setText(win::utf8_to_u16(std::to_string(row + ROWS)));
    }
    fillLists(m_gridB);

    load(m_gridA, 0);
    load(m_gridB, ROWS);
    m_gridA.setRedraw(1);
    m_gridB.setRedraw(1);
    if (!groupBInUse()) {
        m_gridB.ShowWindow(SW_HIDE);
        GetDlgItem(IDC_BUDGET_B)->ShowWindow(SW_HIDE);
    }
    // The handlers are connected after both grids are loaded, so filling them starts no
    // calculation; the direct call to recordCalc below gives the first budgets.
    for (int id : {IDC_GROUP_A, IDC_GROUP_B})
        m_sinks.add(id, grid::event_cell_change, [this](const std::vector<VARIANT>&) { recordCalc(); });
    com::set_event_sink_map(m_hWnd, &m_sinks);
    recordCalc();
    return TRUE;
}

// The sink map is a member whose handlers hold this, so the window gives it up before the base
// class handles its destruction.
LRESULT zuRSetupQXRecordSetDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY)
        com::set_event_sink_map(m_hWnd, nullptr);
    return CDialog::WindowProc(msg, wp, lp);
}

void zuRSetupQXRecordSetDlg::fillLists(zuSpread& grid) {
    const bool p = pal();
    for (int row = 1; row <= ROWS; ++row) {
        grid.setRow(row);
        // Works on the current row, so setRow must come first. Item k is set at index k, which
        // makes the list index the same number the conversions use.
        const auto add = [&grid](int col, int count, auto text) {
            grid.setCol(col);
            for (int k = 0; k < count; ++k) {
                grid.setComboIndex(static_cast<short>(k));
                grid.setComboString(text(k).str());
            }
        };
        add(COL_SIZE, qx::SIZE_ITEMS, [p](int k) { return qx::SizeText(k, p); });
        add(COL_RATE, qx::RATE_ITEMS, [p](int k) { return qx::RateText(k, p); });
        add(COL_QUALITY, qx::QUALITY_ITEMS, [](int k) { return qx::QualityText(k); });
        add(COL_AUDIO, qx::AUDIO_ITEMS, [](int k) { return qx::AudioText(k); });
    }
}

// Fills ROWS rows starting at firstChannel. The titles are shown even without a buffer, while the
// other cells then stay unset.
void zuRSetupQXRecordSetDlg::load(zuSpread& grid, int firstChannel) {
    const BYTE* b = buffer();
    const setup::record_view cameras(m_cameraBlock, m_cameraBlock ? qx::CAMERA_BLOCK_USED : 0);
    for (int row = 1; row <= ROWS; ++row) {
        const int c = firstChannel + row - 1;
        grid.setCol(COL_TITLE);
        grid.setRow(row);
        grid.setText(
            cameras.text(qx::CAMERA_TITLE_AT + qx::CAMERA_ENTRY * static_cast<std::size_t>(c), qx::CAMERA_TITLE_SIZE)
                .str());
        if (b == nullptr)
            continue;
        channel_bytes at{};
        if (m_panic != nullptr && b == m_panic) {
            const auto i = static_cast<std::size_t>(c);
            at = {PANIC_SIZE + i, PANIC_RATE + i, PANIC_QUALITY + i, PANIC_AUDIO + i};
        } else {
            // A range of hours is shown by the values of m_firstHour alone; other hours in the
            // range may hold different ones.
            const int hour = std::clamp(m_firstHour, 0, qx::HOURS - 1);
            // Hours of one channel lie side by side: channel 2 at hour 5 is byte 2 * HOURS + 5 in
            // each plane.
            const std::size_t cell = static_cast<std::size_t>(c) * qx::HOURS + static_cast<std::size_t>(hour);
            at = {cell, PLANE + cell, 2 * PLANE + cell, 3 * PLANE + cell};
        }
        // A letter no item shows gives a value the cell refuses: it stays without a choice.
        grid.setCellValue(COL_SIZE, row, LetterToRecordValueQX(SIZE_KIND, static_cast<char>(b[at.size])));
        grid.setCellValue(COL_RATE, row, LetterToRecordValueQX(RATE_KIND, static_cast<char>(b[at.rate])));
        grid.setCellValue(COL_QUALITY, row, LetterToRecordValueQX(QUALITY_KIND, static_cast<char>(b[at.quality])));
        // Stored as a character, so '1' becomes index 1; save adds '0' again.
        grid.setCellValue(COL_AUDIO, row, b[at.audio] - '0');
    }
}

// The grids are read before the base class ends the dialog. Cancel does not come here, so the
// buffers then keep their contents.
void zuRSetupQXRecordSetDlg::OnOK() {
    save(m_gridA, 0);
    // Channels an 8-channel recorder lacks keep their bytes.
    if (groupBInUse())
        save(m_gridB, ROWS);
    CDialog::OnOK();
}

// Writes the rows of one grid straight into the caller's buffer, once per channel for panic and
// once per hour in the range otherwise.
void zuRSetupQXRecordSetDlg::save(zuSpread& grid, int firstChannel) {
    BYTE* b = buffer();
    if (b == nullptr)
        return;
    const bool panic = m_panic != nullptr && b == m_panic;
    // The two hours may come in either order: 3 and 1 write hours 1, 2 and 3, both ends included.
    const int first = std::clamp(std::min(m_firstHour, m_lastHour), 0, qx::HOURS - 1);
    const int last = std::clamp(std::max(m_firstHour, m_lastHour), 0, qx::HOURS - 1);
    for (int row = 1; row <= ROWS; ++row) {
        const auto c = static_cast<std::size_t>(firstChannel + row - 1);
        // A cell without a choice (its stored letter has no item) keeps every byte it stands for.
        const cell_choice size = choice(grid, COL_SIZE, row, qx::SIZE_ITEMS);
        const cell_choice rate = choice(grid, COL_RATE, row, qx::RATE_ITEMS);
        const cell_choice quality = choice(grid, COL_QUALITY, row, qx::QUALITY_ITEMS);
        const cell_choice audio = choice(grid, COL_AUDIO, row, qx::AUDIO_ITEMS);
        // The letter is worked out before this test, even for an index of -1, so the test is what
        // keeps a meaningless letter out of the buffer.
        const auto put = [b](std::size_t at, const cell_choice& v, std::uint8_t letter) {
            if (v.valid)
                b[at] = letter;
        };
        const auto letters = [&](std::size_t at_size, std::size_t at_rate, std::size_t at_quality,
                                 std::size_t at_audio) {
            put(at_size, size, static_cast<std::uint8_t>(RecordValueToLetterQX(SIZE_KIND, size.index)));
            put(at_rate, rate, static_cast<std::uint8_t>(RecordValueToLetterQX(RATE_KIND, rate.index)));
            put(at_quality, quality, static_cast<std::uint8_t>(RecordValueToLetterQX(QUALITY_KIND, quality.index)));
            put(at_audio, audio, static_cast<std::uint8_t>('0' + audio.index));
        };
        if (panic) {
            letters(PANIC_SIZE + c, PANIC_RATE + c, PANIC_QUALITY + c, PANIC_AUDIO + c);
            continue;
        }
        // Every hour in the range gets the same choices, replacing values that differed between
        // hours.
        for (int h = first; h <= last; ++h) {
            const std::size_t cell = c * qx::HOURS + static_cast<std::size_t>(h);
            letters(cell, PLANE + cell, 2 * PLANE + cell, 3 * PLANE + cell);
        }
    }
}

// Adds rate times size factor over the rows. In NTSC, rate item 1 with size item 1 adds 15 * 2 =
// 30 frames. A row without a valid rate adds nothing, and one without a valid size counts with
// factor 1.
float zuRSetupQXRecordSetDlg::FramesUsed(bool pal, std::span<const budget_row> rows) {
    float used = 0.0f;
    for (const budget_row& r : rows) {
        if (r.rate < 0 || r.rate >= qx::RATE_ITEMS)
            continue;
        const float factor = r.size >= 0 && r.size < qx::SIZE_ITEMS ? SIZE_FACTOR[r.size] : 1.0f;
        used += (pal ? FPS_PAL : FPS_NTSC)[r.rate] * factor;
    }
    return used;
}

// Rounds the used frames up before subtracting: 11.25 in NTSC gives trunc(12.2499) = 12 and leaves
// 234, while an exact 30 stays 30 and leaves 216. The result is negative when the group is over
// its budget.
int zuRSetupQXRecordSetDlg::Remaining(bool pal, float used) {
    const float capacity = pal ? CAPACITY_PAL : CAPACITY_NTSC;
    return static_cast<int>(capacity - std::trunc(used + 0.9999f));
}

// Reads the current state of the cells, not the buffer, so the budget follows edits that are not
// yet saved.
float zuRSetupQXRecordSetDlg::getUsingFrame(bool pal, zuSpread& grid) {
    std::array<budget_row, ROWS> rows{};
    for (int row = 1; row <= ROWS; ++row) {
        grid.setRow(row);
        grid.setCol(COL_RATE);
        rows[static_cast<std::size_t>(row - 1)].rate = grid.GetCellState();
        grid.setCol(COL_SIZE);
        rows[static_cast<std::size_t>(row - 1)].size = grid.GetCellState();
    }
    return FramesUsed(pal, rows);
}

// Both budgets are shown as they stand, including negative ones. A remainder of exactly 0 still
// allows OK.
int zuRSetupQXRecordSetDlg::recordCalc() {
    const bool p = pal();
    const int a = Remaining(p, getUsingFrame(p, m_gridA));
    const int b = Remaining(p, getUsingFrame(p, m_gridB));
    const CString group = theSetupApp().GetText(10029);
    SetDlgItemText(IDC_BUDGET_A, group + CString((" A : " + std::to_string(a)).c_str()));
    SetDlgItemText(IDC_BUDGET_B, group + CString((" B : " + std::to_string(b)).c_str()));
    // Group B counts only where the recorder has its channels.
    GetDlgItem(IDOK)->EnableWindow(a >= 0 && (!groupBInUse() || b >= 0));
    return 1;
}
