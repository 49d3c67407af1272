#include "dialogs_firmware/firmware_dialogs.h"

#include "dialogs_firmware/fw_image.h"
#include "firmware/fw_protocol.h"
#include "gthread/mapped_file.h"
#include "lang/text_format.h"
#include "ui/commctrl.h"
#include "ui/commdlg.h"
#include "ui/dialog.h"
#include "viewer_settings/module_settings.h"
#include "win/sync.h"
#include "win/winsock.h"

#include <openssl/evp.h>

#include <algorithm>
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
constexpr UINT_PTR countdown_timer = 1000;
constexpr UINT_PTR fill_timer = 1001;
// The bar covers the ten minutes a recorder may take, one step a second.
constexpr int progress_range = 600;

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
         {IDC_UPGRADE, WC_BUTTON, tab | BS_DEFPUSHBUTTON, 0, u"", 149, 41, 50, 14},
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

bool start_gthread(GThread& thread, gthread_callback body, void* data) {
    return thread.start(body, data);
}

std::string sha256_hex(const std::uint8_t* data, std::size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(data, size, digest, &n, EVP_sha256(), nullptr) != 1)
        return {};
    std::string hex;
    char two[3];
    for (unsigned i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// The image file, mapped while the upgrade dialog works with it.
class mapped_image {
public:
    bool open(const std::string& path) {
        bytes_ = static_cast<const std::uint8_t*>(file_.open(path.c_str(), 0, 0, true, nullptr));
        size_ = bytes_ ? file_.size() : 0;
        return bytes_ != nullptr;
    }
    ~mapped_image() { file_.close(); }
    const std::uint8_t* bytes() const { return bytes_; }
    std::uint64_t size() const { return size_; }

private:
    mapped_file file_;
    const std::uint8_t* bytes_ = nullptr;
    std::uint64_t size_ = 0;
};

} // namespace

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
    SendDlgItemMessage(IDC_PROGRESS, PBM_SETRANGE32, 0, progress_range);
    show_texts();
    m_job->dialog = m_hWnd;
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
        const int pos = std::min(position() + 1, progress_range);
        set_position(pos);
        m_remaining_text.Format(u"[ %02d:%02d ]", (progress_range - pos) / 60, (progress_range - pos) % 60);
        SetDlgItemText(IDC_REMAINING, m_remaining_text);
    } else if (id == fill_timer) {
        // One step per fill_step_ms however late the timer comes, so the run's length is the
        // designed one; a zero step fills the bar at once.
        const DWORD step = m_job->settings.fill_step_ms;
        const DWORD elapsed = gthread_tick() - m_fill_start;
        const int target =
            step == 0 ? progress_range
                      : m_fill_from + static_cast<int>(std::min<DWORD>(elapsed / step, progress_range));
        if (target >= progress_range - 1) {
            set_position(progress_range - 1);
            KillTimer(fill_timer);
            EndDialog(IDOK);
            return;
        }
        set_position(target);
    }
}

LRESULT CDwProgressDlg::OnError(WPARAM code, LPARAM) {
    if (m_finished)
        return 0;
    m_finished = true;
    KillTimer(countdown_timer);
    const lang::text_id id = error_text(code);
    MessageBox(id ? text_of(id) : CString(), nullptr, MB_OK);
    EndDialog(IDCANCEL);
    return 0;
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

bool CEthDownloaderDlg::run_job(std::uint32_t command, const char* address, const std::uint8_t* payload,
                                std::uint32_t length) {
    CDwProgressDlg progress(command, address, m_port.value_or(0), payload, length, nullptr);
    progress.setSettings(m_settings);
    return progress.DoModal() == IDOK;
}

void CEthDownloaderDlg::OnUpgrade() {
    GetDlgItemText(IDC_PATH, m_path);
    const std::u16string& path16 = m_path.str();
    const std::u16string_view tail =
        path16.size() >= 3 ? std::u16string_view(path16).substr(path16.size() - 3) : std::u16string_view();
    if (tail != u"img" && tail != u"xbn") {
        MessageBox(text_of(30116), text_of(10144), MB_ICONWARNING);
        return;
    }

    // The image is checked before the recorder is touched.
    const std::string path = m_path.utf8();
    mapped_image image;
    if (!image.open(path) || image.size() > 0xFFFFFFFFu) {
        MessageBox(text_of(30088), nullptr, MB_OK);
        return;
    }
    const std::int32_t read =
        fw_read_image_version({image.bytes(), static_cast<std::size_t>(image.size())}, 1);
    if (read == fw_unreadable || read == fw_no_memory) {
        MessageBox(text_of(read == fw_unreadable ? 30089 : 30088), nullptr, MB_OK);
        return;
    }
    if (read == fw_invalid) {
        MessageBox(text_of(30102), nullptr, MB_OK);
        return;
    }
    const std::uint32_t version = static_cast<std::uint32_t>(fw_announced_version(read));

    // The recorder's address as IPv4 and its upgrade port: without both it is never connected.
    const std::vector<std::uint32_t> addresses = win::resolve_ipv4(m_address);
    char dotted[INET_ADDRSTRLEN] = {};
    if (!m_port || addresses.empty() || !inet_ntop(AF_INET, &addresses.front(), dotted, sizeof dotted)) {
        MessageBox(text_of(30083), nullptr, MB_OK);
        EndDialog(IDCANCEL);
        return;
    }

    const std::u16string ask = lang::format_text(
        viewer::language_text(30092),
        {static_cast<int>(version >> 24), static_cast<int>((version >> 16) & 0xFF),
         static_cast<int>((version >> 8) & 0xFF), static_cast<std::int64_t>(image.size()),
         CString(sha256_hex(image.bytes(), static_cast<std::size_t>(image.size())).c_str()).str()});
    if (MessageBox(CString(ask), text_of(10144), MB_ICONQUESTION | MB_YESNO) != IDYES) {
        EndDialog(IDCANCEL);
        return;
    }
    if (!m_agent || m_agent->upgradeFirmware() != 0) {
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
    const bool done = run_job(fw::cmd_image, dotted, image.bytes(), static_cast<std::uint32_t>(image.size()));
    EndDialog(done ? IDOK : IDCANCEL);
}
