/*
 * Lists recorder events, newest on top, and moves the viewer's time line to the selected one. When
 * the window opens, the records waiting in the shared ring are copied under its mutex and passed
 * to addEvent, which also takes single events later. Each row carries its recorder key and time in
 * its item data, and OnCancel unpacks these for the time line. The main dialog link must be set
 * before the window is created, because addEvent drops events without it.
 */
#include "dialogs_logs/zuevent_viewer_dlg.h"

#include "lang/text_format.h"
#include "ui/commctrl.h"
#include "viewer_settings/module_settings.h"
#include "win/sync.h"

#include <cstring>
#include <vector>

namespace {

constexpr int IDC_EVENT_LIST = 1018;
// Carrying the cancel id, the button arrives in OnCancel, which leaves the window open.
constexpr int IDC_GO_TO_TIMELANE = IDCANCEL;

const ui::dialog_template_registration event_viewer_template{
    {IDD_EVENT_VIEWER,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
     0,
     0,
     0,
     340,
     180,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_EVENT_LIST, WC_LISTVIEW,
          WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, u"", 7, 7,
          326, 146},
         {IDC_GO_TO_TIMELANE, WC_BUTTON, WS_TABSTOP | BS_PUSHBUTTON, 0, u"", 229, 159, 50, 14},
         {IDOK, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"", 283, 159, 50, 14},
     }}};

constexpr int column_widths[] = {38, 48, 38, 150};

// Row data: the recorder key and the record's GMT seconds, so going to the time line never reads
// back the shown texts.
LPARAM pack_row(std::uint32_t key, std::int32_t seconds) {
    // The key fills the upper 32 bits and the seconds the lower: key 3 with 16 seconds gives
    // 0x0000000300000010. Passing the seconds through an unsigned type keeps a negative value from
    // spreading its sign bits over the key. LPARAM has to be 64 bits wide for this.
    return static_cast<LPARAM>((static_cast<std::uint64_t>(key) << 32) | static_cast<std::uint32_t>(seconds));
}
std::uint32_t row_key(LPARAM data) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(data) >> 32);
}
std::int32_t row_seconds(LPARAM data) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(data)));
}

std::u16string text_of(lang::text_id id) {
    return viewer::language_text(id);
}

// Holds the ring's mutex for one copy.
class ring_lock {
public:
    explicit ring_lock(mutex_holder& h) : h_(h) { WaitForSingleObject(h_.mutex, INFINITE); }
    ~ring_lock() { ReleaseMutex(h_.mutex); }
    ring_lock(const ring_lock&) = delete;
    ring_lock& operator=(const ring_lock&) = delete;

private:
    mutex_holder& h_;
};

// Every item the ring holds, oldest first, without removing them.
std::vector<dvr_event_record> copy_ring(mutex_holder* holder) {
    std::vector<dvr_event_record> items;
    if (!holder)
        return items;
    ring_lock lock(*holder);
    ring_buffer* ring = holder->ring;
    // The copy below reads whole dvr_event_record items, so a ring with another record size counts
    // as empty.
    if (!ring || ring->record_size != sizeof(dvr_event_record))
        return items;
    const DWORD count = ring_buffer_count(ring);
    // A local position leaves the ring's own read mark alone, so the records stay there for other
    // readers.
    DWORD pos = ring->read;
    for (DWORD i = 0; i < count; ++i) {
        // The wrap is tested before each read. With records of 100 bytes, begin 0, end 300, read
        // 200 and three items, the positions are 200, 0 and 100.
        if (pos >= ring->end)
            pos = ring->begin;
        dvr_event_record item;
        std::memcpy(&item, ring->at(pos), sizeof item);
        items.push_back(item);
        pos += ring->record_size;
    }
    return items;
}

} // namespace

BEGIN_MESSAGE_MAP(zuevent_viewer_dlg, resizable_list_dialog)
ON_WM_CLOSE()
END_MESSAGE_MAP()

zuevent_viewer_dlg::zuevent_viewer_dlg(CWnd* pParent, mutex_holder* ring)
    : resizable_list_dialog(IDD_EVENT_VIEWER, pParent), m_ring(ring) {
    m_listId = IDC_EVENT_LIST;
    m_followers = {IDC_GO_TO_TIMELANE, IDOK};
    m_minTrack = {537, 260};
    m_lastColumn = 4;
}

BOOL zuevent_viewer_dlg::OnInitDialog() {
    // Forgets the size of an earlier window of the same object, so the first WM_SIZE sets a new
    // baseline.
    m_sized = false;
    CDialog::OnInitDialog();
    SetWindowText(text_of(20488).c_str());
    SetDlgItemText(IDOK, text_of(10002).c_str());
    SetDlgItemText(IDC_GO_TO_TIMELANE, text_of(20437).c_str());

    HWND list = ::GetDlgItem(m_hWnd, IDC_EVENT_LIST);
    ::SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // Summed again for each window, because fit_fixed_column changes the total; description_width
    // needs it before the last column is added.
    m_fixedColumnsWidth = column_widths[0] + column_widths[1] + column_widths[2] + column_widths[3];
    const std::u16string recorder = m_companyCode == 65 ? text_of(41020) : std::u16string(u"DVR");
    list_view::add_column(list, 0, text_of(10194), column_widths[0]);
    list_view::add_column(list, 1, recorder, column_widths[1]);
    list_view::add_column(list, 2, text_of(10103), column_widths[2]);
    list_view::add_column(list, 3, text_of(10171), column_widths[3]);
    list_view::add_column(list, 4, text_of(20155), description_width());
    CenterWindow(m_pParentWnd);
    remember_size();

    // The ring's mutex is already released here, as copy_ring returned a copy. Going from oldest
    // to newest leaves the newest event on top.
    for (const auto& item : copy_ring(m_ring))
        addEvent(item.record, item.key);
    return TRUE;
}

void zuevent_viewer_dlg::addEvent(const dvr_log_record& record, std::uint32_t key, const CString&) {
    if (!m_hWnd || !m_main)
        return;
    dvr_connection* agent = m_main->find_agent(key);
    if (!agent)
        return;
    HWND list = ::GetDlgItem(m_hWnd, IDC_EVENT_LIST);
    int rows = list_view::count(list);
    // The bottom row is the oldest, so it makes room for the new one.
    if (rows >= max_rows)
        ::SendMessage(list, LVM_DELETEITEM, static_cast<WPARAM>(rows - 1), 0);
    rows = list_view::count(list);
    // The new event takes number 1, so the row at index 0 becomes 2, index 1 becomes 3, and so on.
    for (int i = 0; i < rows; ++i)
        list_view::set_text(list, i, 0, lang::format_text(u"%d", {i + 2}));

    const log_text_context ctx{viewer::module_language_table(), m_companyCode};
    // The model comes from the record itself, not from the recorder, and decides whether its
    // fields are read as a system log or as an event.
    const int model = record.detail3;
    std::u16string description, channel;
    if (dvrCompareModel(model, 4) || dvrCompareModel(model, 3) || dvrCompareModel(model, 2)) {
        description = system_log_description(ctx, record);
        channel = system_log_channel_column(record.value);
    } else {
        description = event_log_description(ctx, record, model);
        channel = event_channel_column(static_cast<std::uint8_t>(record.category),
                                       static_cast<std::uint8_t>(record.sub_category));
    }
    _sDVR_DTIME t = record.time;
    const std::int32_t seconds = agent->time().toTime(t, 0);
    const int row = list_view::insert_row(list, 0, u"1", pack_row(key, seconds));
    list_view::set_text(list, row, 1, lang::format_text(u"%s-%u", {agent->dvrInfo().name, key}));
    // A recorder name and a long key would not fit the column's first width.
    fit_fixed_column(1, column_widths[1]);
    list_view::set_text(list, row, 2, channel);
    list_view::set_text(list, row, 3, date_time_column(record.time, m_dateLayout));
    list_view::set_text(list, row, 4, description);
}

// A modeless dialog has to be destroyed; the base OnOK would only end a modal one.
void zuevent_viewer_dlg::OnOK() {
    DestroyWindow();
}

void zuevent_viewer_dlg::OnClose() {
    DestroyWindow();
}

void zuevent_viewer_dlg::OnCancel() {
    HWND list = ::GetDlgItem(m_hWnd, IDC_EVENT_LIST);
    const int row = list_view::first_selected(list);
    if (row < 0 || !m_main)
        return;
    const LPARAM data = list_view::data(list, row);
    // The recorder may have gone since the row was added; then the time line stays where it is.
    if (!m_main->find_agent(row_key(data)))
        return;
    m_main->fire_move_tl_cursor(row_seconds(data), 1);
}
