/*
 * Runs the Local Setup dialog on copies: the frame copies the caller's groups and settings into
 * its two pages, the connection page edits its own group list, and only an accepted OK copies both
 * back. On the connection page the tree selection drives everything: selecting an item sets the
 * current group and recorder, fills the form and enables the buttons, and the handlers then act on
 * those indexes. Tree items hold positions in the vectors, so removing an element has to be
 * followed by filling the tree again. Backup and Restore work on files and bypass the edited
 * copies.
 */
#include "localsetup/localsetup.h"

#include "tree_icons.h"

#include "win/atomic_file.h"
#include "win/user_folder.h"

#include "com/server.h"
#include "config/company.h"
#include "dialogs_input/input_dialogs.h"
#include "grid/grid_ids.h"
#include "ui/commdlg.h"
#include "ui/menu.h"
#include "viewer_settings/module_settings.h"
#include "viewer_settings/password_protect.h"
#include "viewer_settings/setup_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr UINT IDD_CONNECTION = 178, IDD_CONFIG = IDD_SETUP_CONFIG, IDD_MAIN = 176;
constexpr int IDC_TREE = 215, IDC_DVR_GRID = 237, IDC_CLIENT_GRID = 228;
// CheckRadioButton treats these two as the ends of an id range, so they must stay adjacent.
constexpr int IDC_MPEG4 = 256, IDC_H264 = 257;
constexpr int IDC_NAME = 219, IDC_HOST = 233, IDC_PORT = 282, IDC_USER = 235, IDC_PASSWORD = 290;
constexpr int IDC_SYSTEM = 230, IDC_ALARM = 227, IDC_VIDEO = 239, IDC_RECORD = 240;
constexpr int IDC_AUDIO_OUT = 241, IDC_ALARM_OUT = 242, IDC_MONITOR_AUDIO = 244, IDC_RETRIES = 243;
constexpr int IDC_ADD = 203, IDC_MODIFY = 204, IDC_DELETE = 205;
constexpr int IDC_TAB = 285, IDC_RESTORE = 562, IDC_BACKUP = 563;
constexpr UINT ID_ADD_GROUP = 32768, ID_DELETE_GROUP = 32769;
// Lengths in UTF-16 units, used twice: as typing limits on the edits and again to cut the text
// when store_dvr keeps it.
constexpr int name_units = 32, account_units = 31;

// Wall position p lies at column p % 8 + 1 and row p / 8 + 1, both counted from 1. Position 10 is
// column 3, row 2, and OnCellChange goes back with (2 - 1) * 8 + (3 - 1) = 10.
constexpr int grid_size = 8;

const WCHAR* const grid_clsid = u"{71146838-020D-4D16-80FD-6ACE384B66DF}";
const WCHAR* const grid_layout = u"67=8;68=8";
// The Client grid only shows which camera each wall position gets, so it takes no typing: every
// column locked (row -1) and the grid protecting its locked cells.
const WCHAR* const client_grid_layout = u"67=8;68=8;102=-1;22=1;97=1;22=2;97=1;22=3;97=1;22=4;97=1;"
                                        u"22=5;97=1;22=6;97=1;22=7;97=1;22=8;97=1;10004=1";

using ui::dialog_item;
const DWORD vis = WS_VISIBLE, tab = WS_VISIBLE | WS_TABSTOP;

// The page is a child without WS_VISIBLE, so it appears only when the frame shows it. WS_GROUP on
// the first stream button starts the radio group that DDX_Radio numbers from 0. Most captions here
// are replaced from the language table in OnInitDialog, and the list entries of the two combo
// boxes matter by position, because recorders are stored from the selected index.
const ui::dialog_template_registration connection_template{
    {IDD_CONNECTION,
     DS_CONTROL | WS_CHILD,
     0,
     0,
     0,
     470,
     250,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {102, WC_BUTTON, vis | BS_GROUPBOX, 0, u"Group", 4, 2, 110, 244},
         {IDC_TREE, WC_TREEVIEW, tab | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0,
          u"", 8, 12, 102, 230},
         {422, WC_BUTTON, vis | BS_GROUPBOX, 0, u"DVR Information", 118, 2, 348, 80},
         {IDC_MPEG4, WC_BUTTON, tab | BS_AUTORADIOBUTTON | WS_GROUP, 0, u"MPEG4", 124, 12, 50, 10},
         {IDC_H264, WC_BUTTON, tab | BS_AUTORADIOBUTTON, 0, u"H.264", 180, 12, 50, 10},
         {64, WC_STATIC, vis, 0, u"Name : ", 124, 26, 60, 10},
         {IDC_NAME, WC_EDIT, tab | WS_BORDER | ES_AUTOHSCROLL, 0, u"", 186, 24, 90, 12},
         {381, WC_STATIC, vis, 0, u"IP / Domain Name : ", 124, 42, 60, 10},
         {IDC_HOST, WC_EDIT, tab | WS_BORDER | ES_AUTOHSCROLL, 0, u"", 186, 40, 90, 12},
         {403, WC_STATIC, vis, 0, u"Port : ", 124, 58, 60, 10},
         {IDC_PORT, WC_EDIT, tab | WS_BORDER | ES_NUMBER, 0, u"", 186, 56, 40, 12},
         {29, WC_STATIC, vis, 0, u"User ID : ", 290, 26, 60, 10},
         {IDC_USER, WC_EDIT, tab | WS_BORDER | ES_AUTOHSCROLL, 0, u"", 352, 24, 90, 12},
         {221, WC_STATIC, vis, 0, u"Password : ", 290, 42, 60, 10},
         {IDC_PASSWORD, WC_EDIT, tab | WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL, 0, u"", 352, 40, 90, 12},
         {236, WC_BUTTON, vis | BS_GROUPBOX, 0, u"Camera Assignment", 118, 84, 348, 100},
         {424, WC_STATIC, vis, 0, u"Client", 124, 94, 80, 10},
         {IDC_CLIENT_GRID, grid_clsid, vis, 0, client_grid_layout, 124, 104, 165, 76},
         {425, WC_STATIC, vis, 0, u"DVR", 296, 94, 80, 10},
         {IDC_DVR_GRID, grid_clsid, tab, 0, grid_layout, 296, 104, 165, 76},
         {408, WC_BUTTON, vis | BS_GROUPBOX, 0, u"Event", 118, 186, 170, 40},
         {IDC_SYSTEM, WC_BUTTON, tab | BS_AUTOCHECKBOX, 0, u"System", 124, 196, 50, 10},
         {IDC_ALARM, WC_BUTTON, tab | BS_AUTOCHECKBOX, 0, u"Alarm", 180, 196, 50, 10},
         {IDC_VIDEO, WC_BUTTON, tab | BS_AUTOCHECKBOX, 0, u"Video", 124, 210, 50, 10},
         {IDC_RECORD, WC_BUTTON, tab | BS_AUTOCHECKBOX, 0, u"Record", 180, 210, 50, 10},
         {426, WC_BUTTON, vis | BS_GROUPBOX, 0, u"In/Out", 292, 186, 174, 40},
         {IDC_AUDIO_OUT, WC_BUTTON, tab | BS_AUTOCHECKBOX, 0, u"Audio out", 298, 196, 60, 10},
         {IDC_ALARM_OUT, WC_BUTTON, tab | BS_AUTOCHECKBOX, 0, u"Alarm out", 298, 210, 60, 10},
         {72, WC_STATIC, vis, 0, u"Monitoring audio :", 362, 196, 62, 10},
         {IDC_MONITOR_AUDIO,
          WC_COMBOBOX,
          tab | CBS_DROPDOWNLIST | WS_VSCROLL,
          0,
          u"",
          426,
          194,
          36,
          60,
          {u"1", u"2", u"3", u"4"}},
         {428, WC_STATIC, vis, 0, u"Connection retries :", 362, 210, 62, 10},
         {IDC_RETRIES,
          WC_COMBOBOX,
          tab | CBS_DROPDOWNLIST | WS_VSCROLL,
          0,
          u"",
          426,
          208,
          36,
          60,
          {u"1", u"2", u"3", u"4", u"5"}},
         {IDC_ADD, WC_BUTTON, tab, 0, u"ADD", 300, 230, 50, 14},
         {IDC_MODIFY, WC_BUTTON, tab, 0, u"MODIFY", 356, 230, 50, 14},
         {IDC_DELETE, WC_BUTTON, tab, 0, u"DELETE", 412, 230, 50, 14},
     }}};

const ui::dialog_template_registration main_template{
    {IDD_MAIN,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
     0,
     0,
     0,
     484,
     290,
     u"Local Setup",
     u"MS Shell Dlg",
     8,
     {
         {IDC_TAB, WC_TABCONTROL, tab, 0, u"", 4, 4, 476, 264},
         {IDC_BACKUP, WC_BUTTON, tab, 0, u"Backup", 4, 272, 50, 14},
         {IDC_RESTORE, WC_BUTTON, tab, 0, u"Restore", 58, 272, 50, 14},
         {IDOK, WC_BUTTON, tab | BS_DEFPUSHBUTTON, 0, u"OK", 374, 272, 50, 14},
         {IDCANCEL, WC_BUTTON, tab, 0, u"Cancel", 430, 272, 50, 14},
     }}};

// Returns a string by value, so a c_str() taken from it is valid only to the end of the same
// expression. Where a pointer is needed for longer, the text is first kept in a local.
std::u16string text_of(lang::text_id id) {
    return viewer::language_text(id);
}

void set_text(CWnd* wnd, int id, lang::text_id text) {
    wnd->SetDlgItemText(id, text_of(text).c_str());
}

std::u16string item_text(const CWnd* wnd, int id) {
    CString s;
    wnd->GetDlgItemText(id, s);
    return s.str();
}

int box(HWND owner, lang::text_id text, lang::text_id caption, UINT type) {
    return MessageBox(owner, text_of(text).c_str(), text_of(caption).c_str(), type);
}

// Writes `bytes` beside `path` and renames it over `path`, so a failure leaves the old file whole.
bool write_in_one_step(const std::string& path, const std::string& bytes) {
    // Mode 0600 leaves the file readable and writable by its owner alone, as it holds recorder
    // accounts.
    return win::replace_file_contents(path, bytes, 0600);
}

// Reduces the reader's outcomes to yes or no: anything but a whole read counts as failure, and the
// reason is lost to the caller.
bool read_whole(const std::string& path, std::string& bytes) {
    return viewer::read_setup_bytes(path, bytes) == viewer::setup_read::whole;
}

std::u16string number_text(LONG v) {
    // Digits and the minus sign are ASCII, so widening each char gives the right UTF-16 text.
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

std::string to_utf8(const std::u16string& s) {
    return CString(s).utf8();
}

} // namespace

namespace viewer {

// Every check comes before the write, so a refused file leaves `target` untouched. An unreadable
// choice, a bad structure and a failed write all give 30108, and only a version mismatch is told
// apart.
int restore_setup_file(const std::string& chosen, const std::string& target) {
    std::string bytes;
    if (!read_whole(chosen, bytes))
        return 30108;
    // Parsed only to test the bytes; both results are dropped, and what gets written is the chosen
    // file's own content, not a new encoding of it.
    client_settings settings{};
    std::vector<_GROUP_INFO> groups;
    switch (parse_setup(bytes, settings, &groups)) {
        case setup_read::other_version:
            return 30107;
        case setup_read::whole:
            break;
        default:
            return 30108;
    }
    return write_in_one_step(target, bytes) ? 0 : 30108;
}

bool backup_setup_file(const std::string& source, const std::string& destination) {
    std::string bytes;
    // The content is copied without being parsed. A failed read ends the expression early, so an
    // existing destination is not replaced.
    return read_whole(source, bytes) && write_in_one_step(destination, bytes);
}

} // namespace viewer

// ---- zusetup_connection

BEGIN_MESSAGE_MAP(zusetup_connection, CDialog)
ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, &zusetup_connection::OnTreeSelChanged)
ON_NOTIFY(NM_RCLICK, IDC_TREE, &zusetup_connection::OnTreeRClick)
ON_COMMAND(ID_ADD_GROUP, &zusetup_connection::OnAddGroup)
ON_COMMAND(ID_DELETE_GROUP, &zusetup_connection::OnDeleteGroup)
ON_BN_CLICKED(IDC_ADD, &zusetup_connection::OnAdd)
ON_BN_CLICKED(IDC_MODIFY, &zusetup_connection::OnModify)
ON_BN_CLICKED(IDC_DELETE, &zusetup_connection::OnDelete)
ON_EN_CHANGE(IDC_PASSWORD, &zusetup_connection::OnIgnore)
ON_EN_CHANGE(IDC_USER, &zusetup_connection::OnIgnore)
END_MESSAGE_MAP()

zusetup_connection::zusetup_connection() : CDialog(IDD_CONNECTION) {}

// The window may never have been created, hence the test of m_hWnd. The event map goes first
// because its handler captures this object, and the tree lets go of the image list before the list
// is destroyed, so it never draws from a freed one.
zusetup_connection::~zusetup_connection() {
    if (m_hWnd) {
        com::set_event_sink_map(m_hWnd, nullptr);
        if (::IsWindow(tree()))
            ::SendMessage(tree(), TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    }
    if (images_)
        ImageList_Destroy(images_);
    dvr_grid_.Detach();
    client_grid_.Detach();
}

// Only the account fields and the stream kind pass through here; the other controls are read and
// written directly. The three members are therefore current only just after UpdateData(TRUE),
// which store_dvr calls before using them.
void zusetup_connection::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_USER, user_id_);
    DDV_MaxChars(pDX, user_id_, account_units);
    DDX_Text(pDX, IDC_PASSWORD, password_);
    DDV_MaxChars(pDX, password_, account_units);
    DDX_Radio(pDX, IDC_MPEG4, stream_kind_);
}

int zusetup_connection::warn(lang::text_id id, UINT icon) {
    return box(m_hWnd, id, 10058, icon);
}

HWND zusetup_connection::tree() const {
    return ::GetDlgItem(m_hWnd, IDC_TREE);
}

// Needs the company code and the groups set before the window is created, since both are read
// here. The grids have to be attached before fill_tree, because selecting an item there already
// writes to them.
BOOL zusetup_connection::OnInitDialog() {
    CDialog::OnInitDialog();
    static const std::pair<int, lang::text_id> texts[] = {
        {102, 10029},        {422, 20476},           {64, 10035},
        {381, 20422},        {403, 10022},           {29, 20117},
        {221, 10053},        {236, 20477},           {424, 10176},
        {425, 10177},        {408, 10115},           {IDC_SYSTEM, 10056},
        {IDC_ALARM, 10095},  {IDC_VIDEO, 10179},     {IDC_RECORD, 10059},
        {426, 20478},        {IDC_AUDIO_OUT, 20479}, {IDC_ALARM_OUT, 20027},
        {72, 20480},         {428, 20481},           {IDC_ADD, 10055},
        {IDC_MODIFY, 10063}, {IDC_DELETE, 10033},
    };
    for (auto [id, text] : texts)
        set_text(this, id, text);
    // The company captions must follow the loop above, which would otherwise overwrite them with
    // the general ones.
    if (m_company_code == config::company_65)
        set_text(this, 102, 41019);
    if (m_company_code == config::company_71)
        set_text(this, IDC_MODIFY, 10202);
    if (m_company_code == config::company_28) {
        SetDlgItemText(422, (u"QRV4 " + text_of(10152)).c_str());
        SetDlgItemText(425, u"QRV4");
    }
    // Hidden controls keep working: show_defaults still checks these boxes and store_dvr still
    // reads them, so a recorder added while they are hidden is stored with those flags on.
    auto hide = [&](std::initializer_list<int> ids) {
        for (int id : ids)
            ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    };
    if (m_company_code == config::company_65)
        hide({408, IDC_SYSTEM, IDC_ALARM, IDC_VIDEO, IDC_RECORD});
    if (m_company_code == config::company_71)
        hide({IDC_AUDIO_OUT, IDC_ALARM_OUT, 426, 408, IDC_SYSTEM, IDC_ALARM, IDC_VIDEO, IDC_RECORD});

    dvr_grid_.Attach(::GetDlgItem(m_hWnd, IDC_DVR_GRID));
    client_grid_.Attach(::GetDlgItem(m_hWnd, IDC_CLIENT_GRID));
    // Only a change of a cell's value counts, not an edit that leaves it as it was.
    sinks_.add(IDC_DVR_GRID, grid::event_cell_change, [this](const std::vector<VARIANT>& args) {
        // The event brings column then row as variants. The count and types are tested first,
        // since lVal means something only for VT_I4.
        if (args.size() >= 2 && args[0].vt == VT_I4 && args[1].vt == VT_I4)
            OnCellChange(args[0].lVal, args[1].lVal);
    });
    // The window is given the map's address, so sinks_ has to stay alive until the destructor
    // takes it away again.
    com::set_event_sink_map(m_hWnd, &sinks_);
    // Host and account edits hold no more than setup.bin keeps.
    SendDlgItemMessage(IDC_HOST, EM_LIMITTEXT, viewer::setup_text_units);
    SendDlgItemMessage(IDC_USER, EM_LIMITTEXT, account_units);
    SendDlgItemMessage(IDC_PASSWORD, EM_LIMITTEXT, account_units);
    // Five digits cover the largest port, 65535, but also let 99999 through, so validate checks
    // the range as well.
    SendDlgItemMessage(IDC_PORT, EM_LIMITTEXT, 5);

    if (!images_)
        images_ = localsetup::make_tree_images();
    ::SendMessage(tree(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_));
    // Selecting an item in here leads to OnTreeSelChanged, which gives the form its first content
    // and sets the button states. An empty address book ends up with the root selected and the
    // details disabled.
    fill_tree();
    client_grid_.ShowWindow(SW_SHOW);
    ready_ = true;
    for (LONG r = 1; r <= grid_size; ++r)
        for (LONG c = 1; c <= grid_size; ++c) {
            // Column and row choose the cell that the setters after them act on, so they are set
            // anew for each cell.
            dvr_grid_.setCol(c);
            dvr_grid_.setRow(r);
            dvr_grid_.setTypeInteger(2);
            dvr_grid_.setLock(true);
        }
    SendDlgItemMessage(IDC_NAME, EM_LIMITTEXT, name_units);
    return TRUE;
}

// `data` is the item's index in m_groups, or in its group's dvrs, not a pointer. Adding at the end
// with TVI_LAST keeps the tree in vector order. Both image fields get the same picture, so an item
// does not change its look when selected.
HTREEITEM zusetup_connection::insert_item(HTREEITEM parent, const std::u16string& text, int image,
                                          LPARAM data) {
    // pszText is not const, so the message gets a copy that lives until it returns.
    std::u16string copy = text;
    TVINSERTSTRUCT ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    ins.item.pszText = copy.data();
    ins.item.iImage = image;
    ins.item.iSelectedImage = image;
    ins.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(
        ::SendMessage(tree(), TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
}

void zusetup_connection::select_item(HTREEITEM item) {
    ::SendMessage(tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

// Rebuilds all items from m_groups, which renews the indexes they hold; callers change the vectors
// first. The arguments default to -1, which matches no loop index, so nothing is then asked for.
void zusetup_connection::fill_tree(int group, int dvr) {
    HWND t = tree();
    ::SendMessage(t, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    root_item_ = insert_item(TVI_ROOT, text_of(10142), 0, 0);
    // The old handles belonged to the deleted items, so they and the selection are cleared until a
    // new item is selected below.
    group_item_ = dvr_item_ = nullptr;
    sel_group_ = sel_dvr_ = -1;
    sel_level_ = 0;
    HTREEITEM last = nullptr;
    HTREEITEM asked = nullptr;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        HTREEITEM gi = insert_item(root_item_, m_groups[g].name, 1, static_cast<LPARAM>(g));
        // Cleared for each group, so after the loop this is the last recorder of the last group.
        // With two recorders in group 0 and none in group 1 it is null, and the root gets
        // selected.
        last = nullptr;
        for (std::size_t d = 0; d < m_groups[g].dvrs.size(); ++d) {
            last = insert_item(gi, m_groups[g].dvrs[d].name, 2, static_cast<LPARAM>(d));
            if (static_cast<int>(g) == group && static_cast<int>(d) == dvr)
                asked = last;
        }
        ::SendMessage(t, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(gi));
    }
    ::SendMessage(t, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root_item_));
    // One of the three is always selected, and the notification that follows sets the selection
    // fields again and refreshes the form.
    if (asked)
        select_item(asked);
    else if (last)
        select_item(last);
    else
        select_item(root_item_);
    ::SetFocus(t);
}

static LPARAM item_data(HWND tree, HTREEITEM item) {
    TVITEM it{};
    it.mask = TVIF_PARAM | TVIF_HANDLE;
    it.hItem = item;
    ::SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    return it.lParam;
}

// The one place that turns a tree item into the selection fields the other handlers rely on. The
// level comes from the item's parent: the root or no item is level 0, a child of the root is a
// group, and anything deeper is a recorder.
void zusetup_connection::OnTreeSelChanged(NMHDR* nm, LRESULT* result) {
    *result = 0;
    HTREEITEM item = reinterpret_cast<NMTREEVIEW*>(nm)->itemNew.hItem;
    HWND t = tree();
    auto enable = [&](int id, bool on) { ::EnableWindow(::GetDlgItem(m_hWnd, id), on); };
    HTREEITEM parent = item ? reinterpret_cast<HTREEITEM>(::SendMessage(t, TVM_GETNEXTITEM, TVGN_PARENT,
                                                                        reinterpret_cast<LPARAM>(item)))
                            : nullptr;
    if (!item || item == root_item_) {
        sel_level_ = 0;
        // Cleared before show_defaults, which reads sel_group_ to decide whose camera map to draw;
        // with -1 the client grid shows "x" everywhere.
        sel_group_ = sel_dvr_ = -1;
        group_item_ = dvr_item_ = nullptr;
        enable(IDC_ADD, false);
        enable(IDC_MODIFY, false);
        enable(IDC_DELETE, false);
        show_defaults();
        enable_details(false);
        return;
    }
    // A group offers ADD only. The form is emptied for a new recorder, while the client grid shows
    // the positions this group has already given away.
    if (parent == root_item_) {
        sel_level_ = 1;
        sel_group_ = static_cast<int>(item_data(t, item));
        sel_dvr_ = -1;
        group_item_ = item;
        dvr_item_ = nullptr;
        enable(IDC_ADD, true);
        enable(IDC_MODIFY, false);
        enable(IDC_DELETE, false);
        enable_details(true);
        show_defaults();
        return;
    }
    // A recorder offers MODIFY and DELETE but not ADD, so adding another one means selecting the
    // group first.
    sel_level_ = 2;
    group_item_ = parent;
    dvr_item_ = item;
    sel_group_ = static_cast<int>(item_data(t, parent));
    sel_dvr_ = static_cast<int>(item_data(t, item));
    enable(IDC_ADD, false);
    enable(IDC_MODIFY, true);
    enable(IDC_DELETE, true);
    enable_details(true);
    // Indexes outside the vectors leave the form as it was instead of reading past the end.
    if (sel_group_ >= 0 && static_cast<std::size_t>(sel_group_) < m_groups.size() && sel_dvr_ >= 0 &&
        static_cast<std::size_t>(sel_dvr_) < m_groups[sel_group_].dvrs.size())
        show_dvr(m_groups[sel_group_].dvrs[sel_dvr_]);
}

void zusetup_connection::enable_details(bool on) {
    for (int id :
         {IDC_NAME, IDC_HOST, IDC_PORT, IDC_USER, IDC_PASSWORD, IDC_DVR_GRID, IDC_CLIENT_GRID, IDC_SYSTEM,
          IDC_ALARM, IDC_VIDEO, IDC_RECORD, IDC_AUDIO_OUT, IDC_ALARM_OUT, IDC_MONITOR_AUDIO, IDC_RETRIES})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
}

// Draws the selected group's camera map, which covers all its recorders together, whereas the
// recorder grid shows the cameras of one. A position no recorder holds, or any position when no
// group is selected, shows "x".
void zusetup_connection::show_client_grid() {
    const _GROUP_INFO* g = (sel_group_ >= 0 && static_cast<std::size_t>(sel_group_) < m_groups.size())
                               ? &m_groups[sel_group_]
                               : nullptr;
    for (int p = 0; p < wall_positions; ++p) {
        client_grid_.setCol(p % grid_size + 1);
        client_grid_.setRow(p / grid_size + 1);
        if (g && g->camera_map[p].dvr != -1)
            client_grid_.setText(number_text(g->camera_map[p].camera));
        else
            client_grid_.setText(u"x");
    }
}

// Gives the form the starting values for a new recorder. The stream kind buttons are left alone,
// so the kind last shown carries over to the next recorder added.
void zusetup_connection::show_defaults() {
    for (int id : {IDC_NAME, IDC_HOST, IDC_PORT, IDC_USER, IDC_PASSWORD})
        SetDlgItemText(id, u"");
    show_client_grid();
    for (int p = 0; p < wall_positions; ++p)
        dvr_grid_.setCellValue(p % grid_size + 1, p / grid_size + 1, 0);
    for (int id : {IDC_SYSTEM, IDC_ALARM, IDC_VIDEO, IDC_RECORD, IDC_AUDIO_OUT, IDC_ALARM_OUT})
        CheckDlgButton(id, BST_CHECKED);
    SendDlgItemMessage(IDC_MONITOR_AUDIO, CB_SETCURSEL, 0);
    // The list starts at "1", so index 2 is three retries, which store_dvr reads back as 2 + 1.
    SendDlgItemMessage(IDC_RETRIES, CB_SETCURSEL, 2);
    // For these two companies a group without recorders starts with cameras 1 to 4 in the first
    // four positions. This only prefills the grids; the camera map changes when the recorder is
    // added.
    if ((m_company_code == config::company_33 || m_company_code == config::company_233) && sel_group_ >= 0 &&
        static_cast<std::size_t>(sel_group_) < m_groups.size() && m_groups[sel_group_].dvrs.empty())
        for (LONG c = 1; c <= 4; ++c) {
            dvr_grid_.setCellValue(c, 1, c);
            client_grid_.setCellValue(c, 1, c);
        }
}

void zusetup_connection::show_dvr(const _DVR_INFO& d) {
    // Any stored kind other than 1 is shown as the first button, and a later MODIFY then stores it
    // as 0.
    stream_kind_ = d.stream_kind == 1 ? 1 : 0;
    CheckRadioButton(IDC_MPEG4, IDC_H264, stream_kind_ ? IDC_H264 : IDC_MPEG4);
    SetDlgItemText(IDC_NAME, d.name.c_str());
    SetDlgItemText(IDC_HOST, d.host.c_str());
    SetDlgItemInt(IDC_PORT, static_cast<UINT>(d.port), TRUE);
    SetDlgItemText(IDC_USER, d.user_id.c_str());
    SetDlgItemText(IDC_PASSWORD, d.password.c_str());
    show_client_grid();
    // These are the recorder's own cameras. They can differ from the client grid, where a position
    // may belong to another recorder of the group.
    for (int p = 0; p < wall_positions; ++p)
        dvr_grid_.setCellValue(p % grid_size + 1, p / grid_size + 1, d.cameras[p]);
    CheckDlgButton(IDC_SYSTEM, d.event_system ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_ALARM, d.event_alarm ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_VIDEO, d.event_video ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_RECORD, d.event_record ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_ALARM_OUT, d.alarm_out ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_AUDIO_OUT, d.audio_out ? BST_CHECKED : BST_UNCHECKED);
    // The monitor audio value is the list index itself, so 0 shows "1". The retry count below is
    // the number shown, so 3 becomes index 2.
    SendDlgItemMessage(IDC_MONITOR_AUDIO, CB_SETCURSEL, static_cast<WPARAM>(d.monitor_audio));
    SendDlgItemMessage(IDC_RETRIES, CB_SETCURSEL, static_cast<WPARAM>(d.retry_count - 1));
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_NAME));
}

// Looks in the selected group only and compares the host text exactly, so a difference in case
// makes another address. `skip` leaves out the recorder being modified; -1 skips none. The caller
// must have checked sel_group_, which indexes m_groups without a test here.
bool zusetup_connection::duplicate_address(int skip) const {
    const std::u16string host = item_text(this, IDC_HOST);
    const LONG port = static_cast<LONG>(GetDlgItemInt(IDC_PORT, nullptr, FALSE));
    const auto& dvrs = m_groups[sel_group_].dvrs;
    for (std::size_t i = 0; i < dvrs.size(); ++i)
        if (static_cast<int>(i) != skip && dvrs[i].host == host && dvrs[i].port == port)
            return true;
    return false;
}

// The one warning covers every cause, so the operator is not told which field failed. `ok` becomes
// false when the port is empty or not a number, and 0 and 65536 fall to the range test.
bool zusetup_connection::validate() {
    BOOL ok = FALSE;
    const UINT port = GetDlgItemInt(IDC_PORT, &ok, FALSE);
    // A password the recorders cannot take (31 characters may be more bytes) is refused here.
    if (item_text(this, IDC_NAME).empty() || item_text(this, IDC_HOST).empty() ||
        item_text(this, IDC_USER).empty() || !ok || port < 1 || port > 65535 ||
        !viewer::recorder_password_fits(item_text(this, IDC_PASSWORD))) {
        warn(30069);
        return false;
    }
    return true;
}

// Gives its own warning and moves the focus to the grid, so callers simply return on false. One
// cell above 0 is enough.
bool zusetup_connection::recorder_grid_has_camera() {
    for (int p = 0; p < wall_positions; ++p)
        if (dvr_grid_.cellValue(p % grid_size + 1, p / grid_size + 1) > 0)
            return true;
    warn(30071);
    ::SetFocus(dvr_grid_.m_hWnd);
    return false;
}

// Copies the form into recorder `e` of the selected group and claims its wall positions. Both
// indexes must be valid and the input already checked, because nothing is refused here.
void zusetup_connection::store_dvr(int e) {
    _GROUP_INFO& g = m_groups[sel_group_];
    _DVR_INFO& d = g.dvrs[e];
    // Fills user_id_, password_ and stream_kind_ from the controls; without it the values of an
    // earlier exchange would be stored.
    UpdateData(TRUE);
    d.stream_kind = stream_kind_;
    d.name = item_text(this, IDC_NAME).substr(0, name_units);
    d.host = item_text(this, IDC_HOST).substr(0, viewer::setup_text_units);
    d.port = static_cast<LONG>(GetDlgItemInt(IDC_PORT, nullptr, FALSE));
    d.user_id = user_id_.str().substr(0, account_units);
    d.password = password_.str().substr(0, account_units);
    for (int p = 0; p < wall_positions; ++p) {
        const LONG v = dvr_grid_.cellValue(p % grid_size + 1, p / grid_size + 1);
        d.cameras[p] = static_cast<BYTE>(v & 0xFF);
        camera_slot& slot = g.camera_map[p];
        // A position is another recorder's only if its index differs from `e` and still exists; an
        // index past the end counts as free. Storing recorder 2 with camera 5 turns {-1, -1} into
        // {2, 5} but leaves {0, 3} alone, though the recorder's own cameras[p] still becomes 5.
        const bool other =
            slot.dvr >= 0 && slot.dvr != e && static_cast<std::size_t>(slot.dvr) < g.dvrs.size();
        if (other)
            continue;
        // An emptied cell releases a position this recorder held, so others in the group can take
        // it.
        if (v == 0)
            slot = {-1, -1};
        else
            slot = {static_cast<SHORT>(e), static_cast<SHORT>(v)};
    }
    d.event_system = IsDlgButtonChecked(IDC_SYSTEM) == BST_CHECKED;
    d.event_alarm = IsDlgButtonChecked(IDC_ALARM) == BST_CHECKED;
    d.event_video = IsDlgButtonChecked(IDC_VIDEO) == BST_CHECKED;
    d.event_record = IsDlgButtonChecked(IDC_RECORD) == BST_CHECKED;
    d.alarm_out = IsDlgButtonChecked(IDC_ALARM_OUT) == BST_CHECKED;
    d.audio_out = IsDlgButtonChecked(IDC_AUDIO_OUT) == BST_CHECKED;
    d.monitor_audio = static_cast<LONG>(SendDlgItemMessage(IDC_MONITOR_AUDIO, CB_GETCURSEL));
    // With nothing selected CB_GETCURSEL returns -1, which makes the count 0.
    d.retry_count = static_cast<LONG>(SendDlgItemMessage(IDC_RETRIES, CB_GETCURSEL)) + 1;
}

// All refusals come before the new element is made, so a rejected ADD leaves no half-filled
// recorder behind. Company 71 looks for a duplicate address first, before the fields are
// validated.
void zusetup_connection::OnAdd() {
    if (sel_group_ < 0 || static_cast<std::size_t>(sel_group_) >= m_groups.size())
        return;
    if (m_company_code == config::company_71 && duplicate_address(-1)) {
        box(m_hWnd, 30131, 10058, MB_OK);
        return;
    }
    if (!validate())
        return;
    if (m_groups[sel_group_].dvrs.size() >= max_group_dvrs) {
        warn(30070);
        return;
    }
    if (!recorder_grid_has_camera())
        return;
    // store_dvr writes into an existing element, so an empty one is appended first. Its index is
    // also the one the camera map will hold.
    m_groups[sel_group_].dvrs.emplace_back();
    const int e = static_cast<int>(m_groups[sel_group_].dvrs.size()) - 1;
    store_dvr(e);
    // Appending moves no other index, so one new item is enough and the tree need not be filled
    // again. The group stays selected, ready for the next ADD.
    insert_item(group_item_, m_groups[sel_group_].dvrs[e].name, 2, e);
    ::SendMessage(tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(group_item_));
    // Also redraws the client grid, which now includes the positions just claimed.
    show_defaults();
}

void zusetup_connection::OnModify() {
    if (sel_level_ != 2 || sel_group_ < 0 || static_cast<std::size_t>(sel_group_) >= m_groups.size() ||
        sel_dvr_ < 0 || static_cast<std::size_t>(sel_dvr_) >= m_groups[sel_group_].dvrs.size())
        return;
    // The recorder's own index is skipped, since an unchanged address would otherwise match
    // itself.
    if (m_company_code == config::company_71 && duplicate_address(sel_dvr_)) {
        box(m_hWnd, 30131, 10058, MB_OK);
        return;
    }
    if (!validate() || !recorder_grid_has_camera())
        return;
    // Reached only after both checks pass, so a refused change leaves the stored recorder as it
    // was.
    store_dvr(sel_dvr_);
    // The recorder just changed stays the one chosen, so the next MODIFY changes it again.
    fill_tree(sel_group_, sel_dvr_);
}

void zusetup_connection::OnDelete() {
    if (sel_level_ != 2 || sel_group_ < 0 || static_cast<std::size_t>(sel_group_) >= m_groups.size() ||
        sel_dvr_ < 0 || static_cast<std::size_t>(sel_dvr_) >= m_groups[sel_group_].dvrs.size())
        return;
    if (box(m_hWnd, 30072, 10144, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    _GROUP_INFO& g = m_groups[sel_group_];
    g.dvrs.erase(g.dvrs.begin() + sel_dvr_);
    // Erasing moves the later recorders down by one, and the map has to follow. After deleting
    // recorder 1 of three, positions held by 1 become free, those held by 2 now say 1, and 0 and
    // -1 stay.
    for (camera_slot& slot : g.camera_map) {
        if (slot.dvr == sel_dvr_)
            slot = {-1, -1};
        else if (slot.dvr > sel_dvr_)
            --slot.dvr;
    }
    // Comes last because it resets sel_dvr_, which the loop above still needs, and because the old
    // items hold indexes from before the erase.
    fill_tree();
}

// Checks a value just entered in the recorder grid and previews it in the client grid. It does not
// touch the camera map; that waits for ADD or MODIFY through store_dvr.
void zusetup_connection::OnCellChange(LONG c, LONG r) {
    if (sel_group_ < 0 || static_cast<std::size_t>(sel_group_) >= m_groups.size() || c < 1 || c > grid_size ||
        r < 1 || r > grid_size)
        return;
    const LONG v = dvr_grid_.cellValue(c, r);
    // A camera may stand in one cell only, while 0 means no camera and may repeat. If 5 is already
    // at column 1, row 1, entering 5 at column 2 warns and sets the new cell to 0; the older one
    // stays.
    if (v != 0)
        for (LONG rr = 1; rr <= grid_size; ++rr)
            for (LONG cc = 1; cc <= grid_size; ++cc)
                if ((cc != c || rr != r) && dvr_grid_.cellValue(cc, rr) == v) {
                    warn(20303);
                    dvr_grid_.setCellValue(c, r, 0);
                    return;
                }
    const int p = (r - 1) * grid_size + (c - 1);
    const camera_slot slot = m_groups[sel_group_].camera_map[p];
    // Clearing a cell is checked too: the position stays with the recorder that holds it.
    if (slot.dvr >= 0 && slot.dvr != sel_dvr_) {
        warn(20304);
        dvr_grid_.setCellValue(c, r, 0);
        return;
    }
    client_grid_.setCol(c);
    client_grid_.setRow(r);
    client_grid_.setText(v == 0 ? std::u16string(u"x") : number_text(v));
}

void zusetup_connection::OnAddGroup() {
    // Owned by the frame the page lies on, not by whichever window happens to be active.
    zuinput_groupname_dlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    // The text the dialog returns through getPassword becomes the group's name.
    _GROUP_INFO g;
    // setup.bin keeps at most this much of a name.
    g.name = dlg.getPassword().str().substr(0, viewer::setup_text_units);
    // Index 0 would name the first recorder, so free positions need -1.
    g.camera_map.fill({-1, -1});
    m_groups.push_back(std::move(g));
    // Reads the name from the stored group, because `g` has been moved from. The new index is the
    // last one, so the existing items stay right without a refill.
    insert_item(root_item_, m_groups.back().name, 1, static_cast<LPARAM>(m_groups.size() - 1));
    ::SendMessage(tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root_item_));
}

void zusetup_connection::OnDeleteGroup() {
    if (sel_level_ != 1 || sel_group_ < 0 || static_cast<std::size_t>(sel_group_) >= m_groups.size())
        return;
    if (box(m_hWnd, 30068, 10144, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    m_groups.erase(m_groups.begin() + sel_group_);
    // Keeps the followed index on the same group after the erase: when group 1 is deleted, a
    // followed 3 becomes 2, a followed 0 stays, and a followed 1 becomes -1. This must precede
    // fill_tree, which resets sel_group_.
    if (m_followed_group == sel_group_)
        m_followed_group = -1;
    else if (m_followed_group > sel_group_)
        --m_followed_group;
    fill_tree();
}

void zusetup_connection::OnTreeRClick(NMHDR*, LRESULT* result) {
    *result = 0;
    // The notification carries no position, so the cursor is read and converted to the tree's
    // client coordinates for the hit test. The screen position is kept for the menu.
    POINT screen{};
    ::GetCursorPos(&screen);
    TVHITTESTINFO hit{};
    hit.pt = screen;
    ::ScreenToClient(tree(), &hit.pt);
    ::SendMessage(tree(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (!hit.hItem)
        return;
    // A right click does not select by itself. Selecting here updates sel_level_ through
    // OnTreeSelChanged, and both the menu below and the chosen command depend on it.
    select_item(hit.hItem);
    HMENU menu = CreatePopupMenu();
    const std::u16string add = text_of(20503), del = text_of(20504);
    // The root offers adding a group and a group offers its deletion; on a recorder the menu stays
    // empty.
    if (sel_level_ == 0)
        AppendMenu(menu, MF_STRING, ID_ADD_GROUP, add.c_str());
    else if (sel_level_ == 1)
        AppendMenu(menu, MF_STRING, ID_DELETE_GROUP, del.c_str());
    // The chosen command comes back to the page as WM_COMMAND.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
}

// ---- zusetup_main_dlg

BEGIN_MESSAGE_MAP(zusetup_main_dlg, CDialog)
ON_BN_CLICKED(IDC_RESTORE, &zusetup_main_dlg::OnRestore)
ON_BN_CLICKED(IDC_BACKUP, &zusetup_main_dlg::OnBackup)
ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, &zusetup_main_dlg::OnTabChange)
END_MESSAGE_MAP()

zusetup_main_dlg::zusetup_main_dlg(CWnd* parent)
    : CDialog(IDD_MAIN, parent), connection_(new zusetup_connection), config_(new zusetup_config) {}

// The pages exist from the constructor on, before they have windows, so setters that forward to
// them work before DoModal. They live until here so that the caller can still ask for
// followedGroup() afterwards.
zusetup_main_dlg::~zusetup_main_dlg() {
    delete connection_;
    delete config_;
}

// Only the pointers are kept, so both objects must outlive DoModal. Either may be null; that part
// is then neither loaded nor written back.
void zusetup_main_dlg::setAddressBook(std::vector<_GROUP_INFO>* groups, client_settings* settings) {
    groups_ = groups;
    settings_ = settings;
}

void zusetup_main_dlg::setSetupFile(std::string path, WORD company_code, std::string in_force) {
    // `path` is read here before the next line moves it away, so the two lines cannot be swapped.
    // An empty `in_force` means Backup copies the same file that Restore replaces.
    in_force_path_ = in_force.empty() ? path : std::move(in_force);
    setup_path_ = std::move(path);
    company_code_ = company_code;
}

BOOL zusetup_main_dlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(text_of(20300).c_str());
    set_text(this, IDC_BACKUP, 10000);
    set_text(this, IDC_RESTORE, 10001);
    set_text(this, IDOK, 10002);
    set_text(this, IDCANCEL, 10003);
    const int show = company_code_ == config::company_28 ? SW_SHOW : SW_HIDE;
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_BACKUP), show);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_RESTORE), show);

    // Everything a page needs is handed over before its Create call, since that runs the page's
    // own OnInitDialog, which fills the tree from these groups.
    if (groups_)
        connection_->m_groups = *groups_;
    if (settings_)
        config_->m_client_settings = *settings_;
    config_->setCompanyCode(company_code_);
    connection_->m_company_code = company_code_;
    connection_->m_web_mode = web_mode_;
    connection_->m_followed_group = followed_group_;

    HWND tabs = ::GetDlgItem(m_hWnd, IDC_TAB);
    // The order fixes the tab indexes: OnTabChange takes 0 as the connection page and anything
    // else as the display settings.
    lang::text_id tab_texts[] = {20311, 10143};
    for (int i = 0; i < 2; ++i) {
        std::u16string t = text_of(tab_texts[i]);
        TCITEM item{};
        item.mask = TCIF_TEXT;
        item.pszText = t.data();
        ::SendMessage(tabs, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    RECT rc{};
    ::GetClientRect(tabs, &rc);
    ::SendMessage(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
    CWnd* tab_wnd = CWnd::FromHandle(tabs);
    connection_->Create(IDD_CONNECTION, tab_wnd);
    connection_->MoveWindow(&rc);
    connection_->ShowWindow(SW_SHOW);
    config_->Create(IDD_CONFIG, tab_wnd);
    config_->MoveWindow(&rc);
    // Created now but kept hidden, so both pages exist when the tab changes or OK reads them.
    config_->ShowWindow(SW_HIDE);
    return TRUE;
}

void zusetup_main_dlg::OnTabChange(NMHDR*, LRESULT* result) {
    *result = 0;
    const bool first = ::SendDlgItemMessage(m_hWnd, IDC_TAB, TCM_GETCURSEL, 0, 0) == 0;
    // The pages are only shown or hidden, so entries not yet stored survive a change of tab.
    connection_->ShowWindow(first ? SW_SHOW : SW_HIDE);
    config_->ShowWindow(first ? SW_HIDE : SW_SHOW);
}

// Each check returns with the dialog still open and the caller's data untouched; the copies are
// made only after all have passed. Text typed into the form without ADD or MODIFY is not in
// m_groups and is therefore not taken over.
void zusetup_main_dlg::OnOK() {
    // A group without recorders blocks OK, while an address book with no groups at all passes.
    for (const _GROUP_INFO& g : connection_->m_groups)
        if (g.dvrs.empty()) {
            box(m_hWnd, 30074, 10058, MB_ICONWARNING);
            return;
        }
    // The passwords are saved protected after OK: without a key they would be lost.
    bool passwords = false;
    for (const _GROUP_INFO& g : connection_->m_groups)
        for (const _DVR_INFO& d : g.dvrs)
            passwords = passwords || !d.password.empty();
    // A single non-empty password in any group is enough to require the key.
    if (passwords && !viewer::password_key_available()) {
        box(m_hWnd, 30132, 10058, MB_ICONWARNING);
        return;
    }
    if (groups_)
        *groups_ = connection_->m_groups;
    if (settings_)
        *settings_ = config_->m_client_settings;
    EndDialog(IDOK);
}

// Returns the chosen path, or an empty string when the operator cancels or the file dialog fails;
// callers treat both as nothing to do. The starting folder comes from the caller's settings, not
// from changes made on the display page.
std::u16string zusetup_main_dlg::ask_file(bool save) {
    WCHAR file[MAX_PATH] = u"setup.bin";
    std::u16string folder =
        settings_ ? viewer::field_text(settings_->save_folder, viewer::save_folder_units + 1) : u"";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = m_hWnd;
    // Filter entries are pairs of label and pattern, each ended by a null, with an extra null
    // closing the list.
    ofn.lpstrFilter = u"setup file(*.bin)\0*.bin\0\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrDefExt = u"bin";
    ofn.Flags = OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : 0);
    if (!(save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn)))
        return {};
    return file;
}

// Copies the file on disk, so edits still open in the dialog are not part of the backup. Success
// gives no message.
void zusetup_main_dlg::OnBackup() {
    std::u16string chosen = ask_file(true);
    if (chosen.empty())
        return;
    if (!viewer::backup_setup_file(in_force_path_, to_utf8(chosen)))
        box(m_hWnd, 30108, 10058, MB_ICONERROR);
}

void zusetup_main_dlg::OnRestore() {
    std::u16string chosen = ask_file(false);
    if (chosen.empty())
        return;
    // The file replaced is this user's own, whose folder a new user may not have yet.
    win::make_user_config_folder();
    // Anything but 0 leaves both the old file and the open dialog as they were, so another file
    // can be chosen.
    const int outcome = viewer::restore_setup_file(to_utf8(chosen), setup_path_);
    if (outcome == 30107) {
        box(m_hWnd, 30107, 10058, MB_ICONWARNING);
    } else if (outcome != 0) {
        box(m_hWnd, 30108, 10058, MB_ICONERROR);
    } else {
        box(m_hWnd, 30109, 10058, MB_ICONWARNING);
        // The restored file takes effect when the viewer reads it again; nothing is copied back.
        EndDialog(IDCANCEL);
    }
}
