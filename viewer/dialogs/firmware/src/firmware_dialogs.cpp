#include "dialogs_firmware/firmware_dialogs.h"

#include "dialogs_firmware/fw_image.h"
#include "firmware/fw_protocol.h"
#include "gthread/mapped_file.h"
#include "lang/text_format.h"
#include "ui/commctrl.h"
#include "ui/commdlg.h"
#include "ui/dialog.h"
#include "ui/quit.h"
#include "ui/window.h"
#include "viewer_settings/module_settings.h"
#include "win/name_lookup.h"
#include "win/strconv.h"
#include "win/sync.h"
#include "win/winsock.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

enum : int {
    IDC_PATH = 1000,
    IDC_UPGRADE = 1001,
    IDC_PROGRESS = 1002,
    IDC_STATE_LINE = 1003,
    IDC_REMAINING = 1004,
    IDC_ADVICE = 1005,
    IDC_BROWSE = 1007,
    IDC_PATH_LABEL = 1270,
};

constexpr UINT key_f4 = 0x73; // VK_F4
// The upgrade dialog to its progress dialog (posted): the recorder's connection may have gone.
constexpr UINT WM_FW_CHECK_RECORDER = WM_USER + 5;
constexpr UINT_PTR countdown_timer = 1000;
constexpr UINT_PTR fill_timer = 1001;

constexpr lang::text_id text_reading_image = 30230;
constexpr lang::text_id text_not_confirmed = 30090;
constexpr lang::text_id text_lost_while_writing = 30280;
constexpr lang::text_id text_lost_while_sending = 30281;
constexpr lang::text_id text_connection_lost = 30282;
constexpr lang::text_id text_image_is_folder = 30285;
constexpr lang::text_id text_image_not_regular = 30286;
constexpr lang::text_id text_image_too_large = 30287;

constexpr DWORD dialog_style = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD tab = WS_VISIBLE | WS_TABSTOP;

const ui::dialog_template_registration downloader_template{
    {IDD_ETH_DOWNLOADER,
     dialog_style,
     0,
     0,
     0,
     260,
     62,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_PATH_LABEL, WC_STATIC, WS_VISIBLE | SS_LEFT, 0, u"", 7, 9, 246, 8},
         {IDC_PATH, WC_EDIT, tab | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, u"", 7, 21, 220, 12},
         {IDC_BROWSE, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"...", 231, 20, 22, 14},
         // Not the default button: Enter starts no upgrade.
         {IDC_UPGRADE, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 149, 41, 50, 14},
         {IDCANCEL, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 203, 41, 50, 14},
     }}};

const ui::dialog_template_registration progress_template{
    {IDD_DW_PROGRESS,
     dialog_style,
     0,
     0,
     0,
     240,
     84,
     u"Upgrading ...",
     u"MS Shell Dlg",
     8,
     {
         {IDC_STATE_LINE, WC_STATIC, WS_VISIBLE | SS_LEFT, 0, u"", 7, 8, 160, 10},
         {IDC_REMAINING, WC_STATIC, WS_VISIBLE | SS_RIGHT, 0, u"", 170, 8, 63, 10},
         {IDC_PROGRESS, PROGRESS_CLASS, WS_VISIBLE | WS_BORDER, 0, u"", 7, 24, 226, 12},
         {IDC_ADVICE, WC_STATIC, WS_VISIBLE | SS_LEFT, 0, u"", 7, 44, 226, 28},
     }}};

CString text_of(lang::text_id id) {
    return CString(viewer::language_text(id));
}

// The text shown for a worker's error code.
lang::text_id error_text(WPARAM code) {
    switch (code) {
        case fw_error_socket:
            return 30082;
        case fw_error_connect:
            return 30083;
        case fw_error_handshake:
            return 30085;
        case fw_error_length:
            return 30084;
        case fw_error_unused:
            return 30086;
        case fw_error_send:
            return 30087;
        case fw_error_ack:
            return 30090;
        case fw_error_refused:
            return 30091;
        default:
            return 0;
    }
}

// Why a chosen image is not read, in the words of what it is.
std::u16string refusal_text(fw_image_file kind, const std::u16string& path, std::uint64_t size) {
    switch (kind) {
        case fw_image_file::folder:
            return lang::format_text(viewer::language_text(text_image_is_folder), {path});
        case fw_image_file::not_regular:
            return lang::format_text(viewer::language_text(text_image_not_regular), {path});
        case fw_image_file::too_large:
            return lang::format_text(viewer::language_text(text_image_too_large), {path, size});
        default:
            return viewer::language_text(30088);
    }
}

bool start_gthread(GThread& thread, gthread_callback body, void* data) {
    return thread.start(body, data);
}

// The digest of the file behind `fd` as hex text, read in slices (reading a large file is far quicker than
// touching every page of its mapping) so that a wait given up (`stop`) or a program ending meanwhile is
// not held by it; empty when it failed, the file changed its length, or it was stopped.
std::string sha256_hex(int fd, std::uint64_t size, const std::atomic<bool>& stop) {
    constexpr std::size_t slice = 4 * 1024 * 1024;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return {};
    std::vector<unsigned char> buffer(slice);
    for (std::uint64_t done = 0; done < size;) {
        if (stop.load() || ui::quit_requested())
            return {};
        const ssize_t n =
            ::pread(fd, buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(slice, size - done)),
                    static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(n)) != 1)
            return {};
        done += static_cast<std::uint64_t>(n);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &n) != 1)
        return {};
    std::string hex;
    char two[3];
    for (unsigned i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// Runs the work of a wait without a box of the opener's.
struct own_wait {
    const std::function<void()>* work;
    std::atomic<bool> done{false};
    HWND window;
};

int run_own_wait(GThread*, void* data) {
    auto* job = static_cast<own_wait*>(data);
    (*job->work)();
    job->done = true;
    // Wakes the window's loop, which waits for its next message.
    ::PostMessage(job->window, WM_NULL, 0, 0);
    return 0;
}

} // namespace

// The image file, mapped while the upgrade dialog works with it, and what was read of it.
struct CEthDownloaderDlg::image_file {
    mapped_file file;
    const std::uint8_t* bytes = nullptr;
    std::uint64_t size = 0;
    fw_image_file kind = fw_image_file::unreadable;
    bool opened = false;
    std::int32_t version = fw_unreadable;
    std::string sha256;
    std::vector<std::uint32_t> addresses; // the recorder's, looked up meanwhile

    bool usable() const {
        return opened && version != fw_unreadable && version != fw_invalid && version != fw_no_memory;
    }
    // Maps a regular file (never opening a folder, a pipe or a device), reads its version and hashes it,
    // until `stop` is set.
    void read(const std::string& path, const std::atomic<bool>& stop) {
        kind = fw_image_file_kind(path.c_str(), &size);
        if (kind != fw_image_file::regular)
            return;
        bytes = static_cast<const std::uint8_t*>(file.open(path.c_str(), 0, 0, true, nullptr));
        size = bytes ? file.size() : 0;
        // It may have grown since it was looked at.
        if (size > fw_image_size_limit)
            kind = fw_image_file::too_large;
        opened = bytes != nullptr && kind == fw_image_file::regular;
        if (!opened)
            return;
        version = fw_read_image_version({bytes, static_cast<std::size_t>(size)}, 1);
        if (!usable())
            return;
        sha256 = sha256_hex(file.fd, size, stop);
        opened = !sha256.empty(); // a digest that failed is an image that could not be read
    }
};

std::int32_t fw_announced_version(std::int32_t version) {
    const auto v = static_cast<std::uint32_t>(version);
    if ((v >> 24) == 3)
        return static_cast<std::int32_t>((v & 0xFF00FFFFu) | (5u << 16));
    return version;
}

std::optional<std::uint16_t> fw_upgrade_port(int recorder_port) {
    constexpr int offset = 2;
    if (recorder_port < 1 || recorder_port > 0xFFFF - offset)
        return std::nullopt;
    return static_cast<std::uint16_t>(recorder_port + offset);
}

// --- Progress dialog --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDwProgressDlg, CDialog)
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_MESSAGE(WM_FW_ERROR, &CDwProgressDlg::OnError)
ON_MESSAGE(WM_FW_STATE, &CDwProgressDlg::OnState)
ON_MESSAGE(WM_FW_SENDING, &CDwProgressDlg::OnSending)
ON_MESSAGE(WM_FW_PROGRESS, &CDwProgressDlg::OnProgress)
ON_MESSAGE(WM_FW_CHECK_RECORDER, &CDwProgressDlg::OnCheckRecorder)
END_MESSAGE_MAP()

CDwProgressDlg::CDwProgressDlg(std::uint32_t command, const char* address, std::uint16_t port,
                               const std::uint8_t* payload, std::uint32_t length, CWnd* pParent)
    : CDialog(IDD_DW_PROGRESS, pParent), m_job(std::make_shared<fw_upgrade_job>()) {
    m_job->command = command;
    if (address)
        std::snprintf(m_job->address, sizeof m_job->address, "%s", address);
    m_job->port = port;
    m_job->payload = payload;
    m_job->length = length;
}

CDwProgressDlg::~CDwProgressDlg() {
    end_worker();
}

BOOL CDwProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_range = static_cast<int>(std::clamp<DWORD>(m_job->settings.allowance_s, 1, 0x7FFFFFFF));
    SendDlgItemMessage(IDC_PROGRESS, PBM_SETRANGE32, 0, m_range);
    show_texts();
    m_job->dialog = m_hWnd;
    // A loss found before this box opened (while the last job's box ended) was told to no box: the
    // job ends at once in its own words, and its recorder is not asked anything.
    if (m_lost && m_lost()) {
        PostMessage(WM_FW_CHECK_RECORDER, 0, 0);
        return TRUE;
    }
    auto* data = new std::shared_ptr<fw_upgrade_job>(m_job);
    auto start = m_job->settings.start_thread ? m_job->settings.start_thread : &start_gthread;
    m_worker_started = start(m_worker, &fw_upload_thread, data);
    if (!m_worker_started) {
        delete data;
        // Nothing else could end the dialog: report it as the socket failure it amounts to.
        PostMessage(WM_FW_ERROR, fw_error_socket, 0);
    }
    return TRUE;
}

BOOL CDwProgressDlg::PreTranslateMessage(MSG* msg) {
    // No key ends the transfer: Enter, Esc, Space, F4 and Alt+F4 become a Shift.
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        const WPARAM key = msg->wParam;
        if (key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE || key == key_f4)
            msg->wParam = VK_SHIFT;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CDwProgressDlg::show_texts() {
    SetDlgItemText(IDC_STATE_LINE, m_state_text);
    SetDlgItemText(IDC_REMAINING, m_remaining_text);
    SetDlgItemText(IDC_ADVICE, m_advice_text);
}

int CDwProgressDlg::position() const {
    return static_cast<int>(::SendMessage(::GetDlgItem(m_hWnd, IDC_PROGRESS), PBM_GETPOS, 0, 0));
}

void CDwProgressDlg::set_position(int value) {
    SendDlgItemMessage(IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(value), 0);
}

LRESULT CDwProgressDlg::OnState(WPARAM state, LPARAM) {
    // A recorder already lost confirms nothing, whatever it sends.
    OnCheckRecorder(0, 0);
    if (m_finished)
        return 0;
    switch (state) {
        case fw_state_sending:
            SetWindowText(CString(u"Downloading ..."));
            m_state_text = CString(u"Downloading...");
            m_advice_text = CString(u"Don't disconnect a network for downloading.");
            set_position(0);
            SetTimer(countdown_timer, 1000);
            break;
        case fw_state_ready:
            m_state_text = CString(u"Ready for downloading...");
            break;
        case fw_state_writing:
            m_writing = true;
            SetWindowText(CString(u"Upgrading ..."));
            m_state_text = CString(u"Now, writing image.");
            m_advice_text = CString(u"Please wait until writing will have completed.");
            break;
        case fw_state_done:
            // The bar runs to its end in small steps on a timer, then the dialog ends with OK.
            m_finished = true;
            m_confirmed = true;
            KillTimer(countdown_timer);
            m_fill_from = position();
            m_fill_start = gthread_tick();
            SetTimer(fill_timer, m_job->settings.fill_step_ms);
            break;
        default:
            return 0;
    }
    show_texts();
    return 0;
}

void CDwProgressDlg::OnTimer(UINT_PTR id) {
    if (id == countdown_timer) {
        const int pos = std::min(position() + 1, m_range);
        set_position(pos);
        m_remaining_text.Format(u"[ %02d:%02d ]", (m_range - pos) / 60, (m_range - pos) % 60);
        SetDlgItemText(IDC_REMAINING, m_remaining_text);
        if (pos >= m_range) {
            m_out_of_time = true;
            not_confirmed(text_not_confirmed);
        } else {
            OnCheckRecorder(0, 0);
        }
    } else if (id == fill_timer) {
        // One step per fill_step_ms however late the timer comes, so the run's length is the
        // designed one; a zero step fills the bar at once.
        const DWORD step = m_job->settings.fill_step_ms;
        const DWORD elapsed = gthread_tick() - m_fill_start;
        const int target =
            step == 0 ? m_range : m_fill_from + static_cast<int>(std::min<DWORD>(elapsed / step, m_range));
        if (target >= m_range - 1) {
            set_position(m_range - 1);
            KillTimer(fill_timer);
            EndDialog(IDOK);
            return;
        }
        set_position(target);
    }
}

LRESULT CDwProgressDlg::OnError(WPARAM code, LPARAM) {
    // A recorder already known lost is told as lost, not by what its dead connection did last.
    OnCheckRecorder(0, 0);
    if (m_finished)
        return 0;
    m_finished = true;
    KillTimer(countdown_timer);
    const lang::text_id id = error_text(code);
    MessageBox(id ? text_of(id) : CString(), nullptr, MB_OK);
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CDwProgressDlg::OnCheckRecorder(WPARAM, LPARAM) {
    // The recorder went (its connection was lost, or given up): whatever it may still send, its
    // upgrade is not confirmed. The box says so in its lines before it tells it and ends.
    if (m_finished || !m_lost || !m_lost())
        return 0;
    const lang::text_id why = m_writing ? text_lost_while_writing : text_lost_while_sending;
    m_state_text = text_of(text_connection_lost);
    m_advice_text = recorder_text(why);
    show_texts();
    not_confirmed(why);
    return 0;
}

CString CDwProgressDlg::recorder_text(std::int32_t id) const {
    return CString(lang::format_text(viewer::language_text(static_cast<lang::text_id>(id)),
                                     {m_recorder_name, m_recorder_address}));
}

void CDwProgressDlg::not_confirmed(std::int32_t why) {
    if (m_finished)
        return;
    m_finished = true;
    KillTimer(countdown_timer);
    // Its waits end with the socket; whatever it would still post finds the job finished.
    m_job->abort();
    MessageBox(recorder_text(why), nullptr, MB_OK);
    EndDialog(IDCANCEL);
}

void CDwProgressDlg::OnClose() {
    // Closing the window ends the transfer while it is sent: the worker is cancelled and joined as
    // the dialog goes. Once the recorder writes its flash, ending here would have it rebooted mid-write.
    if (m_writing)
        return;
    m_finished = true;
    m_job->abort();
    EndDialog(IDCANCEL);
}

void CDwProgressDlg::OnDestroy() {
    KillTimer(countdown_timer);
    KillTimer(fill_timer);
    end_worker();
    Default();
}

void CDwProgressDlg::end_worker() {
    if (!m_worker_started)
        return;
    m_worker_started = false;
    m_job->abort();
    if (WaitForSingleObject(m_job->finished, m_job->settings.join_ms) != WAIT_OBJECT_0)
        AfxMessageBox(text_of(30081), MB_OK);
    m_worker.stop();
}

// --- Upgrade dialog ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CEthDownloaderDlg, CDialog)
ON_BN_CLICKED(IDC_BROWSE, &CEthDownloaderDlg::OnBrowse)
ON_BN_CLICKED(IDC_UPGRADE, &CEthDownloaderDlg::OnUpgrade)
END_MESSAGE_MAP()

CEthDownloaderDlg::CEthDownloaderDlg(dvr_connection* agent, CWnd* pParent)
    : CDialog(IDD_ETH_DOWNLOADER, pParent), m_agent(agent) {}

BOOL CEthDownloaderDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(text_of(20400));
    SetDlgItemText(IDC_PATH_LABEL, text_of(10165));
    SetDlgItemText(IDC_UPGRADE, text_of(10002));
    SetDlgItemText(IDCANCEL, text_of(10003));
    SetDlgItemText(IDC_PATH, m_path);
    return TRUE;
}

BOOL CEthDownloaderDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_ESCAPE)
            return TRUE;
        // Enter starts nothing by itself, not even with the focus left on OK after a refusal.
        if (msg->wParam == VK_RETURN && msg->hwnd == ::GetDlgItem(m_hWnd, IDC_UPGRADE))
            return TRUE;
        if (msg->wParam == VK_TAB)
            msg->wParam = VK_SHIFT;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CEthDownloaderDlg::OnOK() {
    // Enter starts nothing by itself: the upgrade needs the button.
}

void CEthDownloaderDlg::OnBrowse() {
    WCHAR file[MAX_PATH] = {};
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = u"IMG type(*.img)\0*.img\0\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = u"img";
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
    if (GetOpenFileName(&ofn))
        SetDlgItemText(IDC_PATH, CString(file));
}

bool CEthDownloaderDlg::wait(const std::u16string& what, const std::function<void()>& work,
                             std::atomic<bool>& stop) {
    if (m_wait)
        return m_wait(what, work, stop);
    own_wait job{&work, {}, m_hWnd};
    GThread worker;
    if (!worker.start(&run_own_wait, &job))
        return false;
    {
        // Exit pressed meanwhile stops the work; the press is given back once it ended.
        const ui::input_hold hold([&stop] { stop = true; });
        ui::begin_wait_cursor();
        ui::run_loop_until([&] { return job.done.load(); });
        ui::end_wait_cursor();
    }
    worker.join();
    return !stop.load();
}

bool CEthDownloaderDlg::run_job(std::uint32_t command, const char* address, const std::uint8_t* payload,
                                std::uint32_t length) {
    // Owned by this dialog, which it disables while it runs: no second upgrade starts meanwhile.
    CDwProgressDlg progress(command, address, m_port.value_or(0), payload, length, this);
    progress.setSettings(m_settings);
    progress.setLostCheck(m_lost);
    progress.setRecorder(m_recorder_name, win::utf8_to_u16(m_address));
    m_progress = &progress;
    const INT_PTR result = progress.DoModal();
    m_progress = nullptr;
    // Only the recorder's confirmation makes the job done, whatever else ends the dialog.
    return result == IDOK && progress.confirmed();
}

void CEthDownloaderDlg::checkRecorder() {
    if (m_progress && m_progress->m_hWnd)
        m_progress->PostMessage(WM_FW_CHECK_RECORDER, 0, 0);
}

void CEthDownloaderDlg::OnUpgrade() {
    // A click that reaches the dialog while an upgrade runs (a box of it open) starts nothing.
    if (m_running)
        return;
    m_running = true;
    upgrade();
    m_running = false;
}

void CEthDownloaderDlg::upgrade() {
    GetDlgItemText(IDC_PATH, m_path);
    const std::u16string& path16 = m_path.str();
    const std::u16string_view tail =
        path16.size() >= 3 ? std::u16string_view(path16).substr(path16.size() - 3) : std::u16string_view();
    if (tail != u"img" && tail != u"xbn") {
        MessageBox(text_of(30116), text_of(10144), MB_ICONWARNING);
        return;
    }

    // The image is checked before the recorder is touched. Reading and hashing it (it may be large, or
    // not a file at all) and looking up the recorder's address run off the window's thread.
    const std::string path = m_path.utf8();
    auto image = std::make_unique<image_file>();
    const std::string host = m_address;
    std::atomic<bool> stop{false};
    if (!wait(
            viewer::language_text(text_reading_image),
            [&] {
                image->read(path, stop);
                if (image->usable() && !stop.load())
                    image->addresses =
                        win::lookup_ipv4_within(host, static_cast<int>(m_settings.writable_ms), &stop);
            },
            stop))
        return;
    if (ui::quit_requested()) {
        EndDialog(IDCANCEL);
        return;
    }
    if (image->kind != fw_image_file::regular) {
        MessageBox(CString(refusal_text(image->kind, path16, image->size)), nullptr, MB_OK);
        return;
    }
    if (!image->opened || image->version == fw_unreadable || image->version == fw_no_memory) {
        MessageBox(text_of(image->opened && image->version == fw_unreadable ? 30089 : 30088), nullptr, MB_OK);
        return;
    }
    if (image->version == fw_invalid) {
        MessageBox(text_of(30102), nullptr, MB_OK);
        return;
    }
    const std::uint32_t version = static_cast<std::uint32_t>(fw_announced_version(image->version));

    // The recorder's address as IPv4 and its upgrade port: without both it is never connected.
    char dotted[INET_ADDRSTRLEN] = {};
    if (!m_port || image->addresses.empty() ||
        !inet_ntop(AF_INET, &image->addresses.front(), dotted, sizeof dotted)) {
        MessageBox(text_of(30083), nullptr, MB_OK);
        EndDialog(IDCANCEL);
        return;
    }

    const std::u16string ask =
        lang::format_text(viewer::language_text(30092),
                          {m_recorder_name, win::utf8_to_u16(m_address), static_cast<int>(version >> 24),
                           static_cast<int>((version >> 16) & 0xFF), static_cast<int>((version >> 8) & 0xFF),
                           static_cast<std::int64_t>(image->size), CString(image->sha256.c_str()).str()});
    if (MessageBox(CString(ask), text_of(10144), MB_ICONQUESTION | MB_YESNO) != IDYES) {
        EndDialog(IDCANCEL);
        return;
    }
    // The connection asks its recorder as every question of the window is asked, behind its wait box.
    const int prepared = m_agent ? m_agent->upgradeFirmware() : -1;
    if (prepared != 0) {
        MessageBox(text_of(30093), text_of(10058), MB_ICONWARNING);
        EndDialog(IDCANCEL);
        return;
    }
    m_upgrade_mode = true;

    // The version goes first, its bytes from the least significant: 0, patch, minor, major.
    const std::uint8_t word[4] = {static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(version >> 8),
                                  static_cast<std::uint8_t>(version >> 16),
                                  static_cast<std::uint8_t>(version >> 24)};
    if (!run_job(fw::cmd_version, dotted, word, sizeof word)) {
        EndDialog(IDCANCEL);
        return;
    }
    m_confirmed = run_job(fw::cmd_image, dotted, image->bytes, static_cast<std::uint32_t>(image->size));
    EndDialog(m_confirmed ? IDOK : IDCANCEL);
}
