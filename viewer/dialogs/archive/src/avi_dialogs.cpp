/*
 * Builds three dialog boxes for saving video as AVI: one takes a file name for each channel, one
 * stays up while live saving runs, and one shows a text of results. Blank captions in the
 * templates are filled from the language table when a box opens. For names, the caller adds its
 * entries first, the grid shows one row per entry, edits are checked as they arrive, and OK checks
 * the whole set before getFileName has anything to return. The live-save box works from a table of
 * channels still being saved; end messages clear its cells, and the last one closes the box.
 */
#include "dialogs_archive/avi_dialogs.h"

#include "com/server.h"
#include "grid/grid_ids.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/window.h"
#include "viewer_settings/module_settings.h"

#include <algorithm>

namespace {

enum : int {
    IDC_GRID = 1002,
    IDC_SAVING = 111,
    IDC_SAVING_NOTE = 112,
    IDC_SAVING_STALLED = 113,
    IDC_RESULT_BOX = 114,
    IDC_RESULT = 219,
};

// The grid column the operator types in. The change handler and OnOK both use it, so it must stay
// in step with the third header set in OnInitDialog.
constexpr LONG name_column = 3;
constexpr DISPID event_other = 24; // received and ignored

constexpr DWORD dialog_style = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD tab = WS_VISIBLE | WS_TABSTOP;

const ui::dialog_template_registration file_name_template{
    {IDD_AVI_FILE_NAME,
     dialog_style,
     0,
     0,
     0,
     280,
     170,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_GRID, u"{71146838-020D-4D16-80FD-6ACE384B66DF}", tab, 0, u"67=3;68=0", 7, 7, 266, 134},
         {IDOK, WC_BUTTON, tab | BS_DEFPUSHBUTTON, 0, u"", 169, 149, 50, 14},
         {IDCANCEL, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 223, 149, 50, 14},
     }}};

// No close box: only Stop, or the last channel's end, ends it.
const ui::dialog_template_registration save_template{
    {IDD_SAVE_AVI,
     DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION,
     0,
     0,
     0,
     220,
     88,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_SAVING, WC_STATIC, WS_VISIBLE | SS_CENTER | SS_NOTIFY, 0, u"", 7, 8, 206, 10},
         {IDC_SAVING_NOTE, WC_STATIC, SS_CENTER, 0, u"Do not turn the PC off while saving.", 7, 20, 206, 10},
         {IDC_SAVING_STALLED, WC_STATIC, WS_VISIBLE | SS_CENTER, 0, u"", 7, 32, 206, 28},
         {IDOK, WC_BUTTON, tab | BS_DEFPUSHBUTTON, 0, u"", 85, 66, 50, 14},
     }}};

// The edit box has no WS_TABSTOP, so Tab does not stop in it. With ES_AUTOHSCROLL long lines do
// not wrap; they are read with the horizontal scroll bar.
const ui::dialog_template_registration result_template{
    {IDD_AVI_RESULT,
     dialog_style,
     0,
     0,
     0,
     300,
     150,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_RESULT_BOX, WC_BUTTON, WS_VISIBLE | BS_GROUPBOX, 0, u"", 7, 4, 286, 118},
         {IDC_RESULT, WC_EDIT,
          WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
          WS_EX_CLIENTEDGE, u"", 14, 16, 272, 100},
         {IDOK, WC_BUTTON, tab | BS_DEFPUSHBUTTON, 0, u"", 125, 129, 50, 14},
     }}};

// Whether to stop the live saving.
constexpr lang::text_id text_stop_saving = 30222;

CString text_of(lang::text_id id) {
    return CString(viewer::language_text(id));
}

// Accepts ASCII only: a space, a dot or an accented letter fails. An empty string passes, so
// callers that need a name must test for empty themselves.
bool letters_and_digits(const std::u16string& s) {
    for (char16_t c : s)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

} // namespace

// --- Grid rows ----------------------------------------------------------------------------------------

void zuSpreadEx::addRow(LONG row, const std::u16string& text1, const std::u16string& text2) {
    // At m_row_limit the row is dropped without notice. Otherwise the grid is made one row longer
    // first, so that the new row exists by the time its texts are written.
    const LONG rows = rowCount();
    if (rows >= m_row_limit)
        return;
    setMaxRows(rows + 1);
    rowAdded(row, 1);
    setRowTexts(row, text1, text2);
}

void zuSpreadEx::setRowTexts(LONG row, const std::u16string& text1, const std::u16string& text2) {
    // setRow and setCol choose the current cell, and setText and getText act on that cell. Each
    // helper here therefore moves the grid's current cell and leaves it moved.
    setRow(row);
    const LONG c = getFirstTextCol();
    setCol(c);
    setText(text1);
    setCol(c + 1);
    setText(text2);
}

std::u16string zuSpreadEx::cellText(LONG row, LONG column) {
    setRow(row);
    setCol(column);
    return getText();
}

void zuSpreadEx::setCellText(LONG row, LONG column, const std::u16string& text) {
    setRow(row);
    setCol(column);
    setText(text);
}

// --- File names ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuAviFileNameDlg, CDialog)
END_MESSAGE_MAP()

zuAviFileNameDlg::zuAviFileNameDlg(CWnd* pParent) : CDialog(IDD_AVI_FILE_NAME, pParent) {}

zuAviFileNameDlg::~zuAviFileNameDlg() {
    m_grid.Detach();
}

// The index chooses the place, but m_count counts the calls, and the rows shown are entries 0 to
// m_count - 1. Callers therefore pass 0, 1, 2 and so on, each once, and do so before the dialog
// opens, because OnInitDialog reads the entries just once.
void zuAviFileNameDlg::addEntry(int index, const CString& recorder, const CString& channel) {
    if (index < 0 || index >= max_entries)
        return;
    m_recorders[static_cast<std::size_t>(index)] = recorder;
    m_channels[static_cast<std::size_t>(index)] = channel;
    m_count = std::min(m_count + 1, max_entries);
}

// Empty for an index out of range, and also until OnOK has accepted the names.
CString zuAviFileNameDlg::getFileName(int index) const {
    if (index < 0 || index >= max_entries)
        return {};
    return m_names[static_cast<std::size_t>(index)];
}

BOOL zuAviFileNameDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(text_of(20485));
    SetDlgItemText(IDOK, text_of(10002));
    SetDlgItemText(IDCANCEL, text_of(10003));
    // Must come before the first use of m_grid, which has no window until then.
    m_grid.Attach(::GetDlgItem(m_hWnd, IDC_GRID));
    const lang::text_id headers[] = {10035, 10011, 20485};
    for (LONG c = 1; c <= 3; ++c)
        m_grid.setCellText(0, c, viewer::language_text(headers[c - 1]));
    // Row 0 holds the headers, so entry i sits in row i + 1; OnOK turns this back with r - 1.
    for (int i = 0; i < m_count; ++i)
        m_grid.addRow(i + 1, m_recorders[static_cast<std::size_t>(i)].str(),
                      m_channels[static_cast<std::size_t>(i)].str());
    // The event passes the column first and the row second. Count and types are tested before lVal
    // is read, as a VARIANT of another type holds something else there.
    m_sinks.add(IDC_GRID, grid::event_change, [this](const std::vector<VARIANT>& args) {
        if (args.size() >= 2 && args[0].vt == VT_I4 && args[1].vt == VT_I4)
            check_cell(args[0].lVal, args[1].lVal);
    });
    m_sinks.add(IDC_GRID, event_other, [](const std::vector<VARIANT>&) {});
    // Connected after the headers and rows are filled, so check_cell sees only later changes. The
    // map is kept by address, and OnOK disconnects it before the dialog ends.
    com::set_event_sink_map(m_hWnd, &m_sinks);
    return TRUE;
}

// One bad character clears the whole cell: "cam 1" is emptied for its space, while "cam1" stays. A
// name that is only too long is cut instead. Should writing the cell raise another change event,
// the second pass finds an empty or fitting text and writes nothing.
void zuAviFileNameDlg::check_cell(LONG column, LONG row) {
    if (column != name_column || row <= 0)
        return;
    const std::u16string text = m_grid.cellText(row, column);
    // A name holds letters and digits only, and leaves room for ".avi" in the recorder's field.
    if (!text.empty() && !letters_and_digits(text))
        m_grid.setCellText(row, column, u"");
    else if (text.size() > static_cast<std::size_t>(max_name_chars))
        m_grid.setCellText(row, column, text.substr(0, max_name_chars));
}

// Nothing is stored until every row has a name and no two are equal. After a refusal the dialog
// stays open with the typed texts still in the grid.
void zuAviFileNameDlg::OnOK() {
    std::array<std::u16string, max_entries> typed;
    for (int r = 1; r <= m_count; ++r) {
        typed[static_cast<std::size_t>(r - 1)] = m_grid.cellText(r, name_column);
        if (typed[static_cast<std::size_t>(r - 1)].empty()) {
            MessageBox(text_of(20530), text_of(10058), MB_ICONWARNING);
            return;
        }
    }
    for (int a = 0; a < m_count; ++a)
        for (int b = a + 1; b < m_count; ++b)
            if (typed[static_cast<std::size_t>(a)] == typed[static_cast<std::size_t>(b)]) {
                MessageBox(text_of(20529), text_of(10058), MB_ICONWARNING);
                return;
            }
    // The extension is added here, so "gate1" in row 1 becomes "gate1.avi" for entry 0.
    for (int i = 0; i < m_count; ++i)
        m_names[static_cast<std::size_t>(i)] = CString(typed[static_cast<std::size_t>(i)] + u".avi");
    com::set_event_sink_map(m_hWnd, nullptr);
    EndDialog(IDOK);
}

// --- Live-save box ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuSaveAviDlg, CDialog)
ON_BN_CLICKED(IDC_SAVING, &zuSaveAviDlg::OnIgnore)
ON_MESSAGE(WM_AVI_SAVE_ENDED, &zuSaveAviDlg::OnSaveEnded)
END_MESSAGE_MAP()

zuSaveAviDlg::zuSaveAviDlg(CWnd* pParent) : CDialog(IDD_SAVE_AVI, pParent) {}

// Copies the cells, since OnSaveEnded clears them one by one. A nonzero cell means that channel's
// saving has not ended.
void zuSaveAviDlg::setTable(const BYTE (&table)[slots][channels]) {
    for (int s = 0; s < slots; ++s)
        for (int c = 0; c < channels; ++c)
            m_table[s][c] = table[s][c];
}

BOOL zuSaveAviDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(text_of(30114));
    SetDlgItemText(IDC_SAVING, text_of(30103));
    SetDlgItemText(IDOK, text_of(10116));
    // The program's Exit comes here as the close box does.
    ui::take_leave_requests(m_hWnd);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_SAVING_NOTE), m_company_code == 71 ? SW_SHOW : SW_HIDE);
    return TRUE;
}

void zuSaveAviDlg::setSavingText(const CString& text) {
    if (m_hWnd)
        SetDlgItemText(IDC_SAVING, text);
}

void zuSaveAviDlg::setStalledText(const CString& text) {
    if (!m_hWnd)
        return;
    SetDlgItemText(IDC_SAVING_STALLED, text);
    // Each recorder that stopped takes a line or two: the box grows until all of them show.
    const HWND line = ::GetDlgItem(m_hWnd, IDC_SAVING_STALLED);
    RECT room{};
    ::GetClientRect(line, &room);
    // DT_CALCRECT with DT_WORDBREAK keeps this width and changes the height, so the measured text
    // wraps as it will in the control.
    RECT needed = room;
    const HDC dc = ::GetDC(line);
    // A fresh DC carries the default font; measuring without the control's own font would give the
    // wrong height.
    const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessage(line, WM_GETFONT, 0, 0)));
    ::DrawText(dc, text, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::ReleaseDC(line, dc);
    // It never grows past the screen.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfo(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    RECT box{};
    ::GetWindowRect(m_hWnd, &box);
    // With 75 pixels needed and 45 there, 30 are missing; if the work area is only 20 taller than
    // the box, it grows by 20. A shorter text gives zero or less, so the box never shrinks back.
    const int grow = std::min((needed.bottom - needed.top) - (room.bottom - room.top),
                              static_cast<int>((area.bottom - area.top) - (box.bottom - box.top)));
    if (grow <= 0)
        return;
    // GetWindowRect answers in screen coordinates, but MoveWindow wants a child's place relative
    // to its parent. The WS_CHILD test matters because GetParent can return the owner of a popup,
    // whose place must stay in screen coordinates.
    const auto move = [&](HWND window, int down, int taller) {
        RECT r{};
        ::GetWindowRect(window, &r);
        POINT at{r.left, r.top};
        if (const HWND parent = ::GetParent(window);
            parent && (::GetWindowLong(window, GWL_STYLE) & WS_CHILD))
            ::ScreenToClient(parent, &at);
        ::MoveWindow(window, at.x, at.y + down, r.right - r.left, r.bottom - r.top + taller, TRUE);
    };
    move(line, 0, grow);
    move(::GetDlgItem(m_hWnd, IDOK), grow, 0);
    move(m_hWnd, 0, grow);
    // Its place keeps it, and its Stop, on the screen.
    ::GetWindowRect(m_hWnd, &box);
    // The box grew downwards. If its bottom is at 1060, the area ends at 1040 and the box is 300
    // high, its top moves to 740, but never above the top of the area.
    if (box.bottom > area.bottom)
        ::SetWindowPos(
            m_hWnd, nullptr, box.left,
            std::max(static_cast<int>(area.top), static_cast<int>(area.bottom - (box.bottom - box.top))), 0,
            0, SWP_NOSIZE | SWP_NOZORDER);
}

// Messages still arrive while the question is open, so OnSaveEnded may end the box meanwhile; that
// is why m_hWnd is tested after the answer.
void zuSaveAviDlg::OnCancel() {
    // Escape, the close box and the program's Exit ask first: the saving goes on unless the person
    // says to stop it, which then ends as at Stop, its files completed.
    if (MessageBox(text_of(text_stop_saving), text_of(10144), MB_ICONQUESTION | MB_YESNO) == IDYES &&
        m_hWnd) {
        OnOK(); // as Stop: an owner that stops the saving at Stop does so here too
        return;
    }
    // The person stays: an Exit that asked is forgotten.
    ui::drop_leave();
}

// With only cells [0][1] and [2][5] set, the message for 0, 1 leaves the box open and the one for
// 2, 5 closes it. A repeated message clears a cell already zero, and indices outside the table are
// ignored.
LRESULT zuSaveAviDlg::OnSaveEnded(WPARAM slot, LPARAM channel) {
    if (slot >= static_cast<WPARAM>(slots) || channel < 0 || channel >= channels)
        return 0;
    m_table[slot][channel] = 0;
    for (const auto& row : m_table)
        for (BYTE b : row)
            if (b)
                return 0;
    EndDialog(IDOK);
    return 0;
}

// --- Result ---------------------------------------------------------------------------------------------

zuAVIResultDlg::zuAVIResultDlg(CWnd* pParent) : CDialog(IDD_AVI_RESULT, pParent) {}

BOOL zuAVIResultDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(text_of(20484));
    SetDlgItemText(IDC_RESULT_BOX, text_of(20435));
    SetDlgItemText(IDOK, text_of(10002));
    // m_text is read only here, so it has to be set before the dialog opens.
    SetDlgItemText(IDC_RESULT, m_text);
    return TRUE;
}
