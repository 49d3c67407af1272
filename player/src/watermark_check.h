#pragma once
// The watermark check of a backup file: the keyed digest recomputed over the file and compared with
// the trailer, and the small dialog that runs it on a worker thread with a Stop button. It tells
// whether the file still matches what its writer signed; it is an integrity check, not a proof
// against deliberate change.
#include "gthread/GThread.h"
#include "ui/afx.h"

#include <atomic>
#include <string>

// The answers of the check.
constexpr int watermark_result_intact = 1;
constexpr int watermark_result_altered = 0;
constexpr int watermark_result_unreadable = -1; // cannot be read, or shorter than its trailer
// Its writer never finished it (killed, crashed, power lost): it was completed afterwards from what
// reached the disk, or is still being written, so no signature of its writer vouches for it.
constexpr int watermark_result_incomplete = -3;

// One of the answers above. `stop`, when given and set, ends the digest early (the answer is then
// unreadable).
int verify_watermark_digest(const char* path, int company_code, const std::atomic<int>* stop = nullptr);

constexpr UINT IDD_WATERMARK_CHECK = 135;
constexpr UINT WM_WATERMARK_RESULT = 1124;

class zuWatermarkCheckDlg : public CDialog {
public:
    explicit zuWatermarkCheckDlg(CWnd* parent, int company_code);
    ~zuWatermarkCheckDlg() override;

    void setFilePath(const std::u16string& path) { m_path = path; }
    // Valid after DoModal returned IDOK: one of the answers above.
    int result() const { return m_result; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;     // Stop
    void OnCancel() override; // Escape and the close box
    afx_msg LRESULT OnResult(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    static int worker(GThread* thread, void* self);
    void stop_worker();

    GThread m_worker;
    std::atomic<int> m_stop{0};
    std::u16string m_path;
    std::string m_path8;
    int m_company_code;
    HWND m_window = nullptr; // the dialog, for the worker's post
    std::atomic<int> m_result{0};
};
