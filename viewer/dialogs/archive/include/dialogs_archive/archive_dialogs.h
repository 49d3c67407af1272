#pragma once
// Archiving recorded video to AVI files, one per channel: the choice of span and channels, and the
// progress dialog that builds the search-backup request, starts it through the main dialog and
// follows the recorder SDK's notifications.

#include "TIRVANLIB.h"
#include "dialogs_records/viewer_links.h"
#include "ui/afx.h"
#include "viewer_settings/client_settings.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr UINT IDD_ARCHIVING = 216;
constexpr UINT IDD_ARCHIVING_PROGRESS = 226;
// The recorder SDKs' notification, re-posted to the progress dialog by the main dialog.
constexpr UINT WM_ARCHIVE_NOTIFY = 2024;
constexpr WPARAM archive_notify_failed = 4;
// A failure notice's lParam carries the camera (channel 0-15) in its high word, or this for every
// camera of the archive (its recorder lost); wParam's high word the system's error number, 0 when the
// recorder's library gives none.
constexpr LPARAM archive_every_camera = static_cast<LPARAM>(0xFFFF) << 16;

// One channel to archive.
struct archive_job {
    std::int32_t recorder = 0; // the main dialog's slot, 0-7
    std::int32_t channel = 0;  // 0-15
    std::int32_t start = 0;    // GMT seconds
    std::int32_t end = 0;
    std::int32_t audio = 0; // low byte 1: with sound
};

// What the archiving dialogs need of the main viewer dialog.
class archive_main_link {
public:
    virtual ~archive_main_link() = default;
    virtual dvr_connection& agent(int slot) = 0;
    virtual void get_settings(client_settings& out) const = 0;
    // Edition 32 asks for one file name per channel and writes them into the request; false when
    // the operator cancels.
    virtual bool ask_archive_file_names(_sZRV_SEARCHBACKUP& request) = 0;
    // Starts the recorder's search backup; false (the reason shown) when it refused.
    virtual bool start_archive_download(_sZRV_SEARCHBACKUP& request) = 0;
    virtual bool stop_search_backup(int reserved) = 0;
    // The window the backup notifications go to while the progress dialog runs; null clears it.
    virtual void set_backup_receiver(HWND window) = 0;
};

// The save folder as the request's folder field takes it: UTF-8 of at most 255 bytes. False when it
// is longer or not valid text.
bool archive_folder_bytes(const client_settings& settings, std::string& folder);

// The file name of a job: "NB_D%02d_C%02d_%s_%s_(%s).avi" with the recorder and channel numbers,
// the local start and end (seconds added for edition 65) and the recorder's zone text, whose path
// separators and control characters become '_'. At most 255 bytes.
std::string archive_file_name(const archive_job& job, zuXTime& clock, WORD company_code);

// The request of a job list: entry [channel] of each job filled, the rest zero. The names are taken
// from the jobs (edition 32 leaves them for the operator).
void build_search_backup_request(const std::vector<archive_job>& jobs, archive_main_link& main,
                                 const std::string& folder, WORD company_code, _sZRV_SEARCHBACKUP& request);

// What the files of a search backup hold once it ended, by its end, a fault or a stop.
struct archive_outcome {
    bool cut = false;            // a file holds less than was asked for (its header says so)
    bool missing = false;        // a chosen channel has no file
    std::uint32_t not_whole = 0; // a bit for each channel whose file is cut or missing
    // One line for each chosen channel, each behind "\r\n": the span its file holds, for a cut one
    // the span asked for too, or that no file was written.
    std::u16string lines;
};

// Reads the files of `request` in `folder`: each file whose header says it holds less than was asked
// for (stopped, a lost recorder, a full disk) is renamed so its name says it is incomplete, never
// over another file. Times are told in the recorder's local time by `clock`.
archive_outcome keep_incomplete_archives(const _sZRV_SEARCHBACKUP& request, const std::string& folder,
                                         zuXTime& clock);

// Why `folder` cannot take files now, as a system error number: ENOENT (gone, or no folder), EROFS (its
// disk is read-only), EACCES (this user may not write there), ENOSPC (less than `room` bytes free); 0
// when it can.
int save_folder_fault(const std::string& folder, std::uint64_t room);

// Why the save folder cannot take an archive that needs `room` bytes free there, in words that name the
// folder and the reason (gone, too little free space); "" otherwise.
std::u16string archive_refusal(const std::string& folder, std::uint64_t room);

// Why a camera of an archive was not saved, as one line naming the recorder and the camera (1-16):
// from the system's error number the recorder's library gave, else (0) from the save folder as it is
// now: gone, not writable, its disk full, or else the recorder stopped sending.
std::u16string archive_failure_line(int error, const std::string& folder, const std::u16string& recorder,
                                    int camera);

class zuarchving_dlg : public CDialog {
public:
    zuarchving_dlg(dvr_connection* agent, CWnd* pParent = nullptr);

    void setRecorderIndex(int index) { m_recorder = index; }
    void setModelCode(int model) { m_model = model; }
    void setCompanyCode(WORD code) { m_company_code = code; }
    const std::vector<archive_job>& jobs() const { return m_jobs; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSelectAll();
    afx_msg void OnDeselectAll();
    afx_msg void OnChannel(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    void update_ok();
    void set_channels(int from, int to, bool on);

    dvr_connection* m_agent;
    int m_recorder = 0;
    int m_model = 0;
    WORD m_company_code = 0;
    std::vector<archive_job> m_jobs;
};

class zuArchivingProgressDlg : public CDialog {
public:
    explicit zuArchivingProgressDlg(CWnd* pParent = nullptr);

    void setMainDialog(archive_main_link* main) { m_main = main; }
    void setArchiveDialog(const zuarchving_dlg* archive) { m_archive = archive; }
    void setCompanyCode(WORD code) { m_company_code = code; }
    // The animation played while the files are written (the module folder's download.avi).
    void setAnimationFile(const std::string& path) { m_animation = path; }
    const _sZRV_SEARCHBACKUP& request() const { return m_request; }
    const std::string& folder() const { return m_folder; }
    int jobIndex() const { return m_job; }
    // A box has told what the files hold: after a failure, or a stop before the backup's end.
    bool incompleteFilesTold() const { return m_told; }
    // What the files of the backup hold, read once it ended (see keep_incomplete_archives).
    archive_outcome keptFiles();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override {}
    afx_msg void OnClose();
    afx_msg LRESULT OnNotify2024(WPARAM kind, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void show_status();
    void finish(int result);
    // Stops the backup and tells what its files hold when it ended before its end.
    void stop_backup();
    // The backup failed (`channel` 0-15, or any other value for every camera): it is stopped, and the
    // person told why and what each file holds.
    void fail(int error, int channel);
    // A warning box: the heading, then what each file holds.
    void tell_kept_files(std::int32_t heading);
    void tell_kept_files(std::int32_t heading, const archive_outcome& kept);

    archive_main_link* m_main = nullptr;
    const zuarchving_dlg* m_archive = nullptr;
    WORD m_company_code = 0;
    std::string m_animation = "download.avi";
    std::vector<archive_job> m_jobs;
    int m_job = 0;
    std::string m_folder;
    _sZRV_SEARCHBACKUP m_request{};
    bool m_told = false;
    bool m_ended = false; // stopped, failed or done: later notices change nothing
};
