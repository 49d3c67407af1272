// The main dialog's archive and firmware-upgrade commands and what the archiving dialogs call back.
#include "maindlg/zumain_dlg.h"

#include "dialogs/avi_dialogs.h"
#include "dialogs/firmware_dialogs.h"
#include "lang/text_format.h"
#include "settings/module_settings.h"
#include "win/strconv.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace maindlg {

namespace {

using pelsar::dvr_result;

// An archive needs this much room free where it is written.
constexpr std::uintmax_t archive_free_bytes = 11534336;
constexpr WPARAM backup_kind_first = 2;
constexpr WPARAM backup_kind_last = 5;

// Whether the save folder can take an archive: a name the request can carry, on a disk with room.
bool save_folder_usable(const client_settings& settings) {
    std::string folder;
    if (!archive_folder_bytes(settings, folder) || folder.empty())
        return false;
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    return !error && space.available >= archive_free_bytes;
}

} // namespace

// --- Firmware upgrade -----------------------------------------------------------------------------

dvr_result zumain_dlg::show_firmware_upgrade() {
    // The recorder of the remote-setup launch; without one, the first connected recorder.
    int slot = connected_agent(setup_dvr_) ? setup_dvr_ : first_connected();
    if (slot < 0 || !connected_agent(slot))
        return dvr_result(4100);
    zuDVRAgent& a = agents_[static_cast<std::size_t>(slot)];
    const _DVR_INFO& entry = a.dvrInfo();
    CEthDownloaderDlg dlg(&connections_[static_cast<std::size_t>(slot)], this);
    dlg.setAddress(win::u16_to_utf8(entry.host));
    dlg.setPort(static_cast<std::uint16_t>(entry.port + 2));
    const INT_PTR result = dlg.DoModal();
    if (dlg.upgradeModeEntered()) {
        MessageBox(CString(viewer::language_text(result == IDOK ? 30094 : 30111)),
                   CString(viewer::language_text(10058)), MB_OK | MB_ICONWARNING);
        a.reboot();
    }
    return dvr_result(4096);
}

// --- Archive --------------------------------------------------------------------------------------

dvr_result zumain_dlg::show_archive() {
    if (connected_count() == 0)
        return dvr_result(4100);
    if (play_mode_ != 1)
        return dvr_result(4104);
    if (auto_sequence_ || !save_folder_usable(settings_)) {
        message(30062);
        return std::nullopt;
    }
    if (!connected_agent(selected_dvr_))
        return dvr_result(4100);
    zuDVRAgent& a = agents_[static_cast<std::size_t>(selected_dvr_)];
    if (a.isH264() && !a.canBackup()) {
        message(20131);
        return std::nullopt;
    }
    zuarchving_dlg archive(&connections_[static_cast<std::size_t>(selected_dvr_)], nullptr);
    archive.setRecorderIndex(selected_dvr_);
    archive.setModelCode(a.getModel());
    archive.setCompanyCode(module_.company_code);
    if (archive.DoModal() != IDOK)
        return dvr_result(4097);

    if (search_active_)
        search_stop();
    if (control_)
        control_->fire_dvrOnSearchStop();
    {
        CWaitCursor wait;
        sleep_ms(1000);
    }
    if (!archive_progress_)
        archive_progress_ = std::make_unique<zuArchivingProgressDlg>();
    archive_progress_->setMainDialog(this);
    archive_progress_->setArchiveDialog(&archive);
    archive_progress_->setCompanyCode(module_.company_code);
    archive_progress_->setAnimationFile(module_.module_folder + "download.avi");
    archive_progress_->DoModal();
    set_backup_receiver(nullptr);
    return dvr_result(4096);
}

bool zumain_dlg::ask_archive_file_names(_sZRV_SEARCHBACKUP& request) {
    if (module_.company_code != 32)
        return true;
    zuAviFileNameDlg names;
    const CString recorder = connected_agent(selected_dvr_)
                                 ? CString(agents_[static_cast<std::size_t>(selected_dvr_)].dvrInfo().name)
                                 : CString();
    int rows = 0;
    for (int ch = 0; ch < 16; ++ch)
        if (request.channel[ch].video_on)
            names.addEntry(rows++, recorder,
                           CString(lang::format_text(viewer::language_text(20103), {ch + 1})));
    if (names.DoModal() != IDOK)
        return false;
    int row = 0;
    for (int ch = 0; ch < 16; ++ch) {
        if (!request.channel[ch].video_on)
            continue;
        archive_name_ = names.getFileName(row++).str();
        const std::string name = win::u16_to_utf8(archive_name_);
        std::snprintf(request.channel[ch].file_name, sizeof request.channel[ch].file_name, "%s",
                      name.c_str());
    }
    return true;
}

bool zumain_dlg::start_archive_download(_sZRV_SEARCHBACKUP& request) {
    if (!connected_agent(selected_dvr_))
        return false;
    const int code = agents_[static_cast<std::size_t>(selected_dvr_)].startSearchBackup(&request);
    if (code == 0) {
        backup_dvr_ = selected_dvr_;
        return true;
    }
    struct known {
        int code;
        UINT text;
    };
    static const known texts[] = {{1014, 20131}, {1018, 30035}, {1034, 30120}, {1035, 30128},
                                  {1036, 30129}, {1037, 30126}, {1038, 30127}};
    for (const known& k : texts)
        if (k.code == code)
            message(k.text);
    return false;
}

bool zumain_dlg::stop_search_backup(int) {
    if (!connected_agent(selected_dvr_))
        return false;
    CWaitCursor wait;
    return agents_[static_cast<std::size_t>(selected_dvr_)].stopSearchBackup() == 0;
}

void zumain_dlg::set_backup_receiver(HWND window) {
    backup_receiver_ = window;
    if (!window)
        backup_dvr_ = -1;
}

bool zumain_dlg::forward_backup_notify(WPARAM kind, LPARAM lparam) {
    if (!backup_receiver_ || !::IsWindow(backup_receiver_))
        return false;
    const bool h264 = backup_dvr_ >= 0 && agents_[static_cast<std::size_t>(backup_dvr_)].isH264();
    const bool backup_kind =
        h264 ? kind == backup_kind_first : kind >= backup_kind_first && kind <= backup_kind_last;
    if (!backup_kind)
        return false;
    ::PostMessage(backup_receiver_, WM_ARCHIVE_NOTIFY, kind, lparam);
    return true;
}

} // namespace maindlg
