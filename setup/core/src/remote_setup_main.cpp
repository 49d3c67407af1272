/*
 * Runs the setup dialog of a recorder: a tab control whose pages edit a record in memory, with
 * backup of that record to a file and restore from it. Pages receive pointers to the record when
 * they are placed, and savePages has them write their values back for OK, Apply or a backup. A
 * restore checks the file's head and length before it overwrites the record and calls for a
 * reload. The dialog templates are built here too, and their texts are replaced when the dialog
 * opens.
 */
#include "setup/remote_setup_main.h"

#include "morvex.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/record_view.h"
#include "ui/commctrl.h"
#include "ui/commdlg.h"
#include "win/atomic_file.h"
#include "win/strconv.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr int TEXT_CAPTION = 20004;
constexpr int TEXT_BACKUP = 10000;
constexpr int TEXT_RESTORE = 10001;
constexpr int TEXT_APPLY = 10057;
constexpr int TEXT_OK = 10002;
constexpr int TEXT_CANCEL = 10003;
constexpr int TEXT_NOT_THIS_RECORDER = 20466;
// Length of a backup file's head: model in byte 0, version in byte 1, two zero bytes, then the
// whole file's length in four little-endian bytes.
constexpr std::uint32_t HEAD = 8;
constexpr int PAGE_LEFT = 1;
constexpr int PAGE_TOP = 21;
// The backup holds the recorder's passwords: readable by the operator alone.
constexpr int BACKUP_FILE_MODE = 0600;

// The process's current directory, set back on every way out (the file dialog may change it).
class current_directory_kept {
public:
    current_directory_kept() { saved_ = std::filesystem::current_path(error_); }
    ~current_directory_kept() {
        // If the directory could not be read at the start, there is nothing to set back.
        if (!error_) {
            std::error_code ignored;
            std::filesystem::current_path(saved_, ignored);
        }
    }
    current_directory_kept(const current_directory_kept&) = delete;
    current_directory_kept& operator=(const current_directory_kept&) = delete;

private:
    std::error_code error_;
    std::filesystem::path saved_;
};

// Needs four bytes from `at`; CheckBackupFile tests the size before it calls. The step through
// unsigned char stops a byte such as 0xF0 from being sign-extended over the higher bytes.
std::uint32_t le32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

} // namespace

// `length` counts the head too: for 1008 the head ends in F0 03 00 00 and 1000 bytes of the record
// follow, so the record must hold that many. With a null record or a length of 8 or less, only the
// head comes back.
std::string BackupFileBytes(int model, int version, const BYTE* record, std::uint32_t length) {
    std::string out(HEAD, '\0');
    out[0] = static_cast<char>(model & 0xFF);
    out[1] = static_cast<char>(version & 0xFF);
    for (std::size_t i = 0; i < 4; ++i)
        out[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    if (length > HEAD && record != nullptr)
        out.append(reinterpret_cast<const char*>(record), length - HEAD);
    return out;
}

backup_fit CheckBackupFile(const std::string& file, int model, int version, const backup_format& format) {
    if (file.size() < HEAD)
        return backup_fit::damaged;
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(file[i]));
    };
    // Tested before the length, so that a backup of another model gets its own answer even when
    // its length would not be accepted either.
    if (byte(0) != static_cast<unsigned>(model) || byte(1) != static_cast<unsigned>(version))
        return backup_fit::other_recorder;
    const std::uint32_t length = le32_at(file, 4);
    const bool accepted =
        std::find(format.accepted.begin(), format.accepted.end(), length) != format.accepted.end();
    // The stored length must equal the real one, which catches a cut or extended file, and must be
    // one the format accepts.
    return byte(2) == 0 && byte(3) == 0 && length == file.size() && accepted ? backup_fit::fits
                                                                             : backup_fit::damaged;
}

// Overwrites the record but leaves the blocks in format.kept as they were. Those blocks must lie
// inside the record, as their bounds are not tested here. A file shorter than the record leaves
// the record's tail unchanged.
void RestoreBackupFile(const std::string& file, BYTE* record, std::size_t recordSize,
                       const backup_format& format) {
    if (record == nullptr || file.size() < HEAD)
        return;
    // Copies, not pointers, because the memcpy below overwrites the blocks.
    std::vector<std::string> kept;
    for (const setup::layout_block& b : format.kept)
        kept.emplace_back(reinterpret_cast<const char*>(record) + b.offset, b.end() - b.offset);
    std::memcpy(record, file.data() + HEAD, std::min(file.size() - HEAD, recordSize));
    for (std::size_t i = 0; i < kept.size(); ++i)
        std::memcpy(record + format.kept[i].offset, kept[i].data(), kept[i].size());
}

BEGIN_MESSAGE_MAP(family_page_dialog, CDialog)
ON_WM_CLOSE()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(remote_setup_main, CDialog)
ON_NOTIFY(TCN_SELCHANGE, 1048, &remote_setup_main::OnTabChange)
ON_NOTIFY(TCN_SELCHANGE, 283, &remote_setup_main::OnTabChange)
ON_BN_CLICKED(remote_setup_main::IDC_APPLY, &remote_setup_main::OnApply)
ON_BN_CLICKED(remote_setup_main::IDC_BACKUP, &remote_setup_main::OnBackup)
ON_BN_CLICKED(remote_setup_main::IDC_RESTORE, &remote_setup_main::OnRestore)
ON_WM_CLOSE()
ON_MESSAGE(WM_SETUP_FW_UPGRADE, &remote_setup_main::OnFwUpgrade)
END_MESSAGE_MAP()

remote_setup_main::remote_setup_main(UINT templateId, int tabId, UINT relayMessage, CWnd* parent)
    : CDialog(templateId, parent), m_tabId(tabId), m_relayMessage(relayMessage) {}

void remote_setup_main::setFirmwareText(const char* text) {
    m_flags = TakeFirmwareText(text, m_firmwareText);
}

// CDialog::OnInitDialog gets here through UpdateData, so m_tabs is attached before our
// OnInitDialog adds the tabs.
void remote_setup_main::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, m_tabId, m_tabs);
}

BOOL remote_setup_main::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetWindowText(app.GetText(TEXT_CAPTION));
    SetDlgItemText(IDC_BACKUP, app.GetText(TEXT_BACKUP));
    SetDlgItemText(IDC_RESTORE, app.GetText(TEXT_RESTORE));
    SetDlgItemText(IDOK, app.GetText(TEXT_OK));
    SetDlgItemText(IDCANCEL, app.GetText(TEXT_CANCEL));
    if (CWnd* apply = GetDlgItem(IDC_APPLY)) {
        // Hidden as in the template; enabled so that its handler could run.
        apply->SetWindowText(app.GetText(TEXT_APPLY));
        apply->EnableWindow(TRUE);
        GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
    }
    const std::vector<int> tabs = tabTextIds();
    for (std::size_t i = 0; i < tabs.size(); ++i)
        m_tabs.InsertItem(static_cast<int>(i), app.GetText(tabs[i]));
    // SetCurSel sends no TCN_SELCHANGE, so the first page has to be shown by showFirstPage below.
    m_tabs.SetCurSel(0);
    createPages();
    // A family without backup buttons has none in its template.
    const int shown = backupButtonsShown() ? SW_SHOW : SW_HIDE;
    for (int id : {IDC_RESTORE, IDC_BACKUP})
        if (CWnd* button = GetDlgItem(id))
            button->ShowWindow(shown);
    showFirstPage();
    return TRUE;
}

void remote_setup_main::placePage(family_page& page, const page_values& values, UINT templateId) {
    CRect client;
    m_tabs.GetClientRect(&client);
    // The values go in before the window exists, so the page has them while it is being created.
    page.takeValues(values);
    page.createPage(templateId, &m_tabs);
    CDialog& w = page.window();
    // A client area of 400 by 300 gives a page of 396 by 276, below the tab labels and with 3
    // pixels free at the right and bottom.
    w.MoveWindow(PAGE_LEFT, PAGE_TOP, client.Width() - 4, client.Height() - 24);
    w.ShowWindow(SW_HIDE);
}

// Accepts a null page or one without a window, so showTab can pass on what pageOfTab returns
// without a test.
void remote_setup_main::show(family_page* page, bool visible) {
    if (page != nullptr && ::IsWindow(page->window().m_hWnd))
        page->window().ShowWindow(visible ? SW_SHOW : SW_HIDE);
}

// The record pointers are passed on without copying the data, so that memory must outlast the
// pages' use of it.
page_values remote_setup_main::valuesFor(bool getsMainDialog, bool getsPictureSource, BYTE* record,
                                         BYTE* record8) {
    page_values v;
    v.mainDialog = getsMainDialog ? this : nullptr;
    v.model = m_model;
    v.version = m_version;
    v.firmwareText = m_firmwareText;
    v.record = record;
    v.record8 = record8;
    v.pictureSource = getsPictureSource ? m_pictureSource : 0;
    return v;
}

void remote_setup_main::reloadPage(family_page& page, bool shownWhileLoading, bool shownAfter) {
    if (shownWhileLoading)
        show(&page, true);
    page.loadFromRecord();
    // Moves the values just loaded into the controls; called before loadFromRecord, it would show
    // the old ones.
    page.window().UpdateData(FALSE);
    show(&page, shownAfter);
}

// 0 changes to the simple page and 1 to the full one; other values change nothing. The simple page
// is loaded before it is shown, the full page after.
void remote_setup_main::switchRecordPage(WPARAM wParam, family_page& full, family_page& simple) {
    if (wParam == 0) {
        show(&full, false);
        simple.loadFromRecord();
        show(&simple, true);
    } else if (wParam == 1) {
        show(&full, true);
        full.loadFromRecord();
        show(&simple, false);
    }
}

void remote_setup_main::showTab(int tab) {
    for (family_page* p : allPages())
        show(p, false);
    show(pageOfTab(tab), true);
}

void remote_setup_main::OnTabChange(NMHDR*, LRESULT* result) {
    showTab(m_tabs.GetCurSel());
    *result = 0;
}

bool remote_setup_main::savePages() {
    const std::vector<family_page*> pages = pagesToSave();
    // The controls of all pages to save are read before the first page writes to the record, so
    // input refused on one page stops the others from being saved too.
    for (family_page* p : pages) {
        if (p->window().UpdateData(TRUE))
            continue;
        // Brings the refused page to the front. SetCurSel sends no notification, so showTab is
        // called directly.
        for (int tab = 0; tab < m_tabs.GetItemCount(); ++tab)
            if (pageOfTab(tab) == p) {
                m_tabs.SetCurSel(tab);
                showTab(tab);
                break;
            }
        return false;
    }
    for (family_page* p : pages)
        p->saveToRecord();
    return true;
}

INT_PTR remote_setup_main::DoModal() {
    const INT_PTR result = CDialog::DoModal();
    // Runs once the modal loop has ended, whichever button or message closed the dialog.
    releasePages();
    return result;
}

void remote_setup_main::OnOK() {
    // Refused input keeps the dialog open, with its page in front.
    if (!savePages())
        return;
    CDialog::OnOK();
}

// The result needs no test: the dialog stays open either way, and savePages has already brought a
// refused page forward.
void remote_setup_main::OnApply() {
    savePages();
}

void remote_setup_main::OnClose() {
    // An editor or message box a page holds open ends first, innermost first.
    EndModalsAbove(this);
    OnCancel();
}

// Passes the message on and closes without saving the pages. It is posted, not sent, so this
// handler does not wait for the receiver.
LRESULT remote_setup_main::OnFwUpgrade(WPARAM wParam, LPARAM lParam) {
    ::PostMessage(m_notifyWnd, m_relayMessage, wParam, lParam);
    OnCancel();
    return 0;
}

int remote_setup_main::warn(int textId) {
    CzuRemoteSetupApp& app = theSetupApp();
    return MessageBox(app.GetText(textId), app.GetText(lang::warning_caption_id), MB_OK | MB_ICONWARNING);
}

// Returns an empty path when the user cancels or the file dialog fails.
std::u16string remote_setup_main::askFile(bool save, const WCHAR* defaultName) {
    WCHAR file[MAX_PATH] = {};
    const std::u16string name = defaultName != nullptr ? defaultName : u"";
    // The last place is left out of the copy, so the zero-filled buffer still ends the name.
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), MAX_PATH - 1), file);
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof(ofn);
    // A label and its pattern, each ended by a zero, with one more zero to end the list.
    ofn.lpstrFilter = u"setup file(*.dat)\0*.dat\0\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = u"dat";
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    if (!(save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn)))
        return {};
    return file;
}

void remote_setup_main::OnBackup() {
    BYTE* record = backupRecord();
    if (record == nullptr)
        return;
    current_directory_kept cwd;
    const backup_format format = backupFormat();
    const std::u16string path = askFile(true, format.defaultName);
    // The path is asked for first, so cancelling leaves the record alone. savePages then brings
    // the record up to date before its bytes are copied; those edits stay in it even if the file
    // cannot be written.
    if (path.empty() || !savePages())
        return;
    const std::string bytes = BackupFileBytes(m_model, m_version, record, format.length);
    if (!win::replace_file_contents(win::u16_to_utf8(path), bytes, BACKUP_FILE_MODE))
        warn(TEXT_BACKUP_NOT_WRITTEN);
}

void remote_setup_main::OnRestore() {
    BYTE* record = backupRecord();
    if (record == nullptr)
        return;
    current_directory_kept cwd;
    const backup_format format = backupFormat();
    const std::u16string path = askFile(false, format.defaultName);
    if (path.empty())
        return;
    // Only a regular file that a backup's size allows is read: a FIFO would block the dialog, and a
    // large file would be read whole for nothing.
    std::string file;
    switch (win::read_regular_file(win::u16_to_utf8(path), HEAD + backupRecordSize(), file)) {
        case win::file_read::ok:
            break;
        case win::file_read::not_regular:
        case win::file_read::too_large:
            warn(TEXT_NOT_A_BACKUP);
            return;
        case win::file_read::cannot_open:
        case win::file_read::failed:
            return;
    }
    // The record is not touched until this check has passed.
    switch (CheckBackupFile(file, m_model, m_version, format)) {
        case backup_fit::fits:
            break;
        case backup_fit::other_recorder:
            warn(TEXT_NOT_THIS_RECORDER);
            return;
        case backup_fit::damaged:
            warn(TEXT_NOT_A_BACKUP);
            return;
    }
    RestoreBackupFile(file, record, backupRecordSize(), format);
    reloadAfterRestore();
}

// The position stays at zero because placePage moves the page inside the tab control. DS_CONTROL
// lets the Tab key move between the page's controls and those of the main dialog.
ui::dialog_template PageTemplate(UINT id, short cx, short cy, std::vector<ui::dialog_item> items) {
    return {id, WS_CHILD | DS_CONTROL, 0, 0, 0, cx, cy, u"", u"Microsoft Sans Serif", 8, std::move(items)};
}

// The right-hand buttons are placed from the right edge: with cx 400, Apply starts at 205, OK at
// 269 and Cancel at 333, each 60 wide, with gaps of 4 and a margin of 7.
ui::dialog_template RemoteSetupTemplate(UINT id, short cx, short cy, int tabId, short tabCx, short tabCy,
                                        bool withApply) {
    constexpr DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    const short y = static_cast<short>(cy - 21);
    ui::dialog_template t{
        id,
        DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
        0,
        0,
        0,
        cx,
        cy,
        u"Remote Setup",
        u"Microsoft Sans Serif",
        8,
        {
            {tabId, WC_TABCONTROL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, u"", 7, 7, tabCx, tabCy},
            {remote_setup_main::IDC_RESTORE, WC_BUTTON, button, 0, u"Restoration setup", 7, y, 80, 14},
            {remote_setup_main::IDC_BACKUP, WC_BUTTON, button, 0, u"Backup setup", 91, y, 80, 14},
            {IDOK, WC_BUTTON, button | BS_DEFPUSHBUTTON, 0, u"OK", static_cast<short>(cx - 131), y, 60, 14},
            {IDCANCEL, WC_BUTTON, button, 0, u"Cancel", static_cast<short>(cx - 67), y, 60, 14},
        }};
    // Without WS_VISIBLE the button starts hidden; OnInitDialog enables it but does not show it.
    if (withApply)
        t.items.push_back({remote_setup_main::IDC_APPLY, WC_BUTTON,
                           WS_CHILD | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 0, u"Apply",
                           static_cast<short>(cx - 195), y, 60, 14});
    return t;
}
