#pragma once
// The firmware upgrade of an MPEG-4 recorder: the upgrade dialog chooses and checks an image, puts
// the recorder into upgrade mode and runs two transfers (the version word, then the image), each in
// a modal progress dialog whose worker thread does the network work. What may take long besides
// (reading and hashing the image, looking up the recorder's address, asking the recorder to prepare)
// runs on a worker while the window goes on.

#include "dialogs_records/viewer_links.h"
#include "firmware/fw_transfer.h"
#include "gthread/GThread.h"
#include "ui/afx.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

constexpr UINT IDD_ETH_DOWNLOADER = 173;
constexpr UINT IDD_DW_PROGRESS = 174;

class CDwProgressDlg : public CDialog {
public:
    CDwProgressDlg(std::uint32_t command, const char* address, std::uint16_t port,
                   const std::uint8_t* payload, std::uint32_t length, CWnd* pParent = nullptr);
    ~CDwProgressDlg() override;

    void setSettings(const fw_transfer_settings& settings) { m_job->settings = settings; }
    // Tells whether the recorder's own connection is lost: a job whose recorder is lost meanwhile ends
    // as not confirmed, in words of its own. It is asked every second, and whenever the dialog is told
    // that the connection may have gone (CEthDownloaderDlg::checkRecorder).
    void setLostCheck(std::function<bool()> lost) { m_lost = std::move(lost); }
    // The recorder's name and address, as the words of a loss name it.
    void setRecorder(std::u16string name, std::u16string address) {
        m_recorder_name = std::move(name);
        m_recorder_address = std::move(address);
    }
    // Whether the recorder confirmed the job: the only end that counts as done, whatever ended the dialog.
    bool confirmed() const { return m_confirmed; }
    // For tests: whether the allowance ran out before the recorder confirmed.
    bool outOfTime() const { return m_out_of_time; }
    // For tests: the texts and the bar as they stand.
    const CString& stateText() const { return m_state_text; }
    const CString& remainingText() const { return m_remaining_text; }
    const CString& adviceText() const { return m_advice_text; }

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg LRESULT OnError(WPARAM code, LPARAM);
    afx_msg LRESULT OnState(WPARAM state, LPARAM);
    afx_msg LRESULT OnSending(WPARAM, LPARAM) { return 0; }
    afx_msg LRESULT OnProgress(WPARAM, LPARAM) { return 0; }
    afx_msg LRESULT OnCheckRecorder(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void show_texts();
    int position() const;
    void set_position(int value);
    // The recorder did not confirm within the allowance, or was lost meanwhile: told with `why`, and the
    // job ends.
    void not_confirmed(std::int32_t why); // a text id
    // A text that names the recorder as "the DVR <name> (<address>)".
    CString recorder_text(std::int32_t id) const;
    // Cancels the worker and waits for it; a worker that outlives the wait is reported.
    void end_worker();

    std::shared_ptr<fw_upgrade_job> m_job;
    GThread m_worker;
    bool m_worker_started = false;
    bool m_finished = false; // an error or the end has been handled
    bool m_writing = false;  // the recorder writes its flash: the close box no longer ends the job
    bool m_out_of_time = false;
    bool m_confirmed = false; // the recorder's last acknowledgement came
    std::function<bool()> m_lost;
    std::u16string m_recorder_name;
    std::u16string m_recorder_address;
    int m_range = 600;   // the bar: one step a second of the allowance
    int m_fill_from = 0; // where the bar's last run started, and when
    DWORD m_fill_start = 0;
    CString m_state_text;
    CString m_remaining_text;
    CString m_advice_text;
};

// Runs `work` on a worker while the window's loop goes on, saying `what` is awaited once that takes
// more than a moment; the window takes no input meanwhile. A wait given up (its box's button, Exit)
// sets `stop`, which the work checks as it goes, before it waits for the worker. True once the work
// ran to its end; false when it could not start or the wait was given up.
using fw_wait = std::function<bool(const std::u16string& what, const std::function<void()>& work,
                                   std::atomic<bool>& stop)>;

class CEthDownloaderDlg : public CDialog {
public:
    CEthDownloaderDlg(dvr_connection* agent, CWnd* pParent = nullptr);

    void setAddress(const std::string& host) { m_address = host; }
    // The recorder's name, with the address its boxes name it by.
    void setRecorderName(std::u16string name) { m_recorder_name = std::move(name); }
    // The upgrade port (fw_upgrade_port); a dialog given none refuses before the recorder is touched.
    void setPort(std::uint16_t port) { m_port = port; }
    void setSettings(const fw_transfer_settings& settings) { m_settings = settings; }
    // How the dialog waits for what it does off the window's thread: the opener's wait box. Without
    // one it waits on a worker of its own, without a box.
    void setWait(fw_wait wait) { m_wait = std::move(wait); }
    // Tells whether the recorder's own connection is lost (see CDwProgressDlg::setLostCheck).
    void setLostCheck(std::function<bool()> lost) { m_lost = std::move(lost); }
    // The opener's word that the recorder's connection may have gone: a transfer that runs asks the
    // lost check at once.
    void checkRecorder();
    // Whether the recorder confirmed the image: the only end that counts as a done upgrade.
    bool upgradeConfirmed() const { return m_confirmed; }
    // Set once the recorder accepted the upgrade preparation; it then needs a reboot.
    bool upgradeModeEntered() const { return m_upgrade_mode; }
    // The recorder is in upgrade mode and the upgrade has not ended: its image is sent or written.
    bool upgradeRunning() const { return m_running && m_upgrade_mode; }

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;
    afx_msg void OnBrowse();
    afx_msg void OnUpgrade();
    DECLARE_MESSAGE_MAP()

private:
    struct image_file;
    void upgrade();
    bool wait(const std::u16string& what, const std::function<void()>& work, std::atomic<bool>& stop);
    // One transfer in its progress dialog, owned by this one; true when the recorder confirmed it.
    bool run_job(std::uint32_t command, const char* address, const std::uint8_t* payload,
                 std::uint32_t length);

    dvr_connection* m_agent;
    CString m_path;
    std::string m_address;
    std::u16string m_recorder_name;
    std::optional<std::uint16_t> m_port;
    fw_transfer_settings m_settings;
    fw_wait m_wait;
    std::function<bool()> m_lost;
    bool m_upgrade_mode = false;
    bool m_confirmed = false;
    bool m_running = false; // an upgrade runs (its boxes or transfers are open): nothing starts another
    CDwProgressDlg* m_progress = nullptr; // the transfer that runs
};

// The image's version as announced to the recorder: version-3 images announce minor 5.
std::int32_t fw_announced_version(std::int32_t version);

// The recorder takes its firmware two ports above its address-book port; a port whose upgrade port
// would leave the TCP range (or that is not a port at all) has none.
std::optional<std::uint16_t> fw_upgrade_port(int recorder_port);
