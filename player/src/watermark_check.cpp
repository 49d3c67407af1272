/*
 * Recomputes a file's keyed digest and compares it with the one stored in its trailer, with a
 * modal dialog that keeps the window responsive meanwhile. The dialog starts a worker, which
 * stores its answer and posts a message; the handler joins the worker and closes the dialog with
 * IDOK. The Stop button sets the flag the digest is given, joins the worker and closes with
 * IDCANCEL.
 */
#include "watermark_check.h"

#include "avi_backup/avi_writer.h"
#include "md5/file_signature.h"
#include "ostrel_settings.h"
#include "ui/dialog.h"
#include "win/strconv.h"

#include <array>
#include <cstdio>
#include <memory>

namespace {

constexpr int IDC_WATERMARK_TEXT = 1034;

const ui::dialog_template_registration watermark_template{
    {IDD_WATERMARK_CHECK,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
     0,
     0,
     0,
     186,
     62,
     u"Water Mark",
     u"MS Shell Dlg",
     8,
     {
         {IDC_WATERMARK_TEXT, u"STATIC", WS_VISIBLE | SS_CENTER, 0, u"Checking...", 7, 10, 172, 20},
         {IDOK, u"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"Stop", 68, 38, 50, 16},
     }}};

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

int verify_watermark_digest(const char* path, int company_code, const std::atomic<int>* stop) {
    std::unique_ptr<std::FILE, file_closer> f(std::fopen(path, "rb"));
    if (!f)
        return -1;
    std::array<std::uint8_t, 2048> head{};
    const std::size_t got = std::fread(head.data(), 1, head.size(), f.get());
    // A file its writer never finished has no signature of its writer: it is not "unchanged".
    const avi_backup::file_state state = avi_backup::state_of_header(head.data(), got);
    if (state == avi_backup::file_state::writing || state == avi_backup::file_state::recovered)
        return watermark_result_incomplete;
    const std::size_t trailer = md5::trailer_size_for(company_code);
    if (std::fseek(f.get(), 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(f.get());
    if (size < static_cast<long>(trailer))
        return -1; // no trailer to compare with
    std::array<std::uint8_t, md5::trailer_size> tail{};
    if (std::fseek(f.get(), size - static_cast<long>(trailer), SEEK_SET) != 0 ||
        std::fread(tail.data(), 1, trailer, f.get()) != trailer)
        return -1;
    // The file is closed here because the digest opens it again by its path; the header bytes and
    // the trailer are already held in memory.
    f.reset();

    md5::digest_bytes digest{};
    if (!md5::file_digest(path, md5::signature_words(company_code), md5::swapped_input(head.data(), got),
                          trailer, digest, stop))
        return -1;
    // The full-size trailer carries its digest at an offset, while a trailer of another size
    // starts with the digest itself.
    const std::uint8_t* stored =
        trailer == md5::trailer_size ? tail.data() + md5::trailer_digest_offset : tail.data();
    return std::equal(digest.begin(), digest.end(), stored) ? 1 : 0;
}

BEGIN_MESSAGE_MAP(zuWatermarkCheckDlg, CDialog)
ON_MESSAGE(WM_WATERMARK_RESULT, &zuWatermarkCheckDlg::OnResult)
END_MESSAGE_MAP()

zuWatermarkCheckDlg::zuWatermarkCheckDlg(CWnd* parent, int company_code)
    : CDialog(IDD_WATERMARK_CHECK, parent), m_company_code(company_code) {}

zuWatermarkCheckDlg::~zuWatermarkCheckDlg() {
    // Escape and the close box leave the digest running: it is joined here, after its end.
    m_worker.join();
}

BOOL zuWatermarkCheckDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const ostrel_settings& program = ostrel_program();
    SetWindowText(reinterpret_cast<LPCWSTR>(program.text(20502).c_str()));
    ::SetDlgItemText(m_hWnd, IDC_WATERMARK_TEXT, reinterpret_cast<LPCWSTR>(program.text(30115).c_str()));
    ::SetDlgItemText(m_hWnd, IDOK, reinterpret_cast<LPCWSTR>(program.text(10116).c_str()));
    // The worker reads the converted path and the window handle without a lock, so both must be
    // set before it starts.
    m_path8 = win::file_name_to_bytes(m_path);
    m_window = m_hWnd;
    m_worker.start(&zuWatermarkCheckDlg::worker, this);
    return TRUE;
}

int zuWatermarkCheckDlg::worker(GThread* thread, void* data) {
    auto* self = static_cast<zuWatermarkCheckDlg*>(data);
    const int result = verify_watermark_digest(self->m_path8.c_str(), self->m_company_code, &self->m_stop);
    // After Stop the thread ends here, so the cut-short result is neither stored nor posted.
    thread->checkCancel();
    // Stored before the post, so that the answer is in place when the handler ends the dialog with
    // IDOK.
    self->m_result = result;
    ::PostMessage(self->m_window, WM_WATERMARK_RESULT, static_cast<WPARAM>(result), 0);
    return 0;
}

void zuWatermarkCheckDlg::stop_worker() {
    m_stop = 1;
    m_worker.stop();
}

LRESULT zuWatermarkCheckDlg::OnResult(WPARAM, LPARAM) {
    // The digest is already finished when this message arrives, so the join is short.
    stop_worker();
    EndDialog(IDOK);
    return 0;
}

void zuWatermarkCheckDlg::OnOK() {
    // Setting the flag before joining lets the digest end early; otherwise the join would last
    // until the whole file had been read.
    stop_worker();
    EndDialog(IDCANCEL);
}

void zuWatermarkCheckDlg::OnCancel() {
    EndDialog(IDCANCEL);
}
