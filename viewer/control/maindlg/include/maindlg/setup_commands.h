#pragma once
// The main dialog's setup commands: remote setup of a recorder (its setup records edited in the
// setup library's family dialogs, or its own setup page), the firmware upgrade, live saving, Local
// Setup with the viewer password and the refresh after the address book changed, and the
// password-expiry warning of the edition that has it.
//
// Threads: the user-interface thread alone. The dialogs these commands run are modal on it; the
// questions they ask the recorders run on the dialog's worker (ask_recorders) while this thread goes on
// answering, and so does the closing of live-saved files, on the recorders' own threads. Nothing here
// is read elsewhere.

#include "pelsar/zumain_dialog.h"

#include <string>
#include <vector>

class CEthDownloaderDlg;

namespace maindlg {

class zumain_dlg;
struct setup_family;

class setup_commands {
public:
    explicit setup_commands(zumain_dlg& dialog) : d_(dialog) {}
    setup_commands(const setup_commands&) = delete;
    setup_commands& operator=(const setup_commands&) = delete;

    // Remote setup and firmware (remote_setup.cpp).
    pelsar::dvr_result show_remote_setup();
    pelsar::dvr_result show_firmware_upgrade();
    // The setup library's firmware button: the upgrade of the recorder last set up.
    void firmware_request();

    // Live saving, Local Setup and the password expiry (saving_local_setup.cpp).
    pelsar::dvr_result show_live_backup();
    // Stops live saving: every saving recorder's files are completed, signed and named (by their
    // pictures' times) before it returns, within seconds whatever the recorders do, and the window goes
    // on answering meanwhile. The saved names are then the agents'. Harmless when nothing is saved.
    void stop_live_saving();
    bool login();
    pelsar::dvr_result show_local_setup();
    // Makes the on-screen text switches of the settings the ones the agents draw by.
    void apply_display_settings();
    // After the address book changed: saved, and the connected recorders' entries refreshed.
    void after_address_book_change();
    // Saves the address book and the settings in this user's own setup.bin; a failure is told in a
    // message box (what was entered stays in force until the viewer ends). False when not saved.
    bool save_settings();
    int check_password_expiry(int agent);
    // The recorder whose setup dialog is open went: the dialog was closed, and the operator is told
    // once it is gone that nothing typed there was stored.
    void note_setup_lost() { setup_lost_ = true; }
    // A firmware upgrade sends its image or its recorder writes it: no box may come over its progress
    // box meanwhile, so every recorder's loss is held until the upgrade ended. Each is told to the
    // upgrade at once: its own recorder's ends it.
    bool upgrade_running() const;
    void tell_upgrade_of_loss();

private:
    // An H.264 recorder's answer whether the login may set it up: its clock first, which tells
    // whether it answers at all; a recorder that does not is told and handled as lost, a refusal told.
    enum class right { granted, refused, unanswered };
    right setup_right(int agent);
    void open_remote_setup(int agent);
    void remote_setup_family(int agent, const setup_family& family);
    bool ask_setup_password(int agent, std::string& password);
    // The family's record fetched with the password; the refusal explained. The SDK's result.
    int fetch_setup_record(int agent, const setup_family& family, const std::string& password,
                           std::vector<BYTE>& record);
    // The firmware upgrade asks for the same authority as remote setup.
    bool firmware_authority(int agent);
    void firmware_upgrade(int agent);
    // The viewer password loop of the editions that have it: false when the operator cancelled.
    bool ask_viewer_password();

    zumain_dlg& d_;
    bool closing_live_ = false; // a Stop's files are being closed: no new saving starts meanwhile
    bool setup_lost_ = false;   // the recorder of the open setup dialog went
    // The firmware upgrade dialog while it is open.
    CEthDownloaderDlg* upgrade_ = nullptr;
};

} // namespace maindlg
