// The main dialog's archive command and what the archiving dialogs call back.
#include "maindlg/zumain_dlg.h"

#include "command_support.h"

#include "dialogs_archive/avi_dialogs.h"
#include "lang/text_format.h"
#include "viewer_settings/module_settings.h"
#include "win/strconv.h"

#include <cstring>

namespace maindlg {

namespace {

using pelsar::dvr_result;

// An archive needs this much room free where it is written.
constexpr std::uintmax_t archive_free_bytes = 11534336;
constexpr WPARAM backup_kind_first = 2;
constexpr WPARAM backup_kind_last = 5;
constexpr UINT text_waiting_archive = 30211;
constexpr UINT text_save_folder_unusable = 30062;

// Why the save folder cannot take an archive, in words naming it and the reason (gone, too little free
// space); "" otherwise. A name the request cannot carry, or none, is refused as unusable.
std::u16string save_folder_refusal(const client_settings& settings) {
    std::string folder;
    if (!archive_folder_bytes(settings, folder) || folder.empty())
        return viewer::language_text(text_save_folder_unusable);
    return archive_refusal(folder, archive_free_bytes);
}

} // namespace

// --- Archive --------------------------------------------------------------------------------------

dvr_result zumain_dlg::show_archive() {
    if (connected_count() == 0)
        return dvr_result(pelsar::dvrERROR_NOT_CONNECTED);
    if (modes_.play_mode != 1)
        return dvr_result(pelsar::dvrERROR_NOT_SEARCH_MODE);
    if (auto_sequence_) {
        message(text_save_folder_unusable);
        return std::nullopt;
    }
    if (const std::u16string refusal = save_folder_refusal(settings_); !refusal.empty()) {
        message_text(refusal);
        return std::nullopt;
    }
    if (!connected_agent(selected_dvr_))
        return dvr_result(pelsar::dvrERROR_NOT_CONNECTED);
    zuDVRAgent& a = pool_.agent(selected_dvr_);
    if (silent(selected_dvr_))
        return dvr_result(pelsar::dvrERROR_NOT_CONNECTED);
    bool granted = false;
    if (!ask_recorders(waiting_text(text_waiting_archive, selected_dvr_), selected_dvr_,
                       [&] { granted = a.granted(agent_right::backup); }))
        return dvr_result(pelsar::dvrERROR_CANCEL);
    if (!granted) {
        message(20131);
        return std::nullopt;
    }
    zuarchving_dlg archive(&pool_.connection(selected_dvr_), nullptr);
    archive.setRecorderIndex(selected_dvr_);
    archive.setModelCode(a.getModel());
    archive.setCompanyCode(module_.company_code);
    if (archive.DoModal() != IDOK)
        return dvr_result(pelsar::dvrERROR_CANCEL);
    {
        // The playback's stop and the recorder's moment before the backup's start are one action: a
        // loss that comes meanwhile waits until it is done, and the backup starts only with the
        // recorder still there.
        const action_scope action(*this);
        if (modes_.search_active)
            do_stop_search(false);
        if (control_)
            control_->fire_dvrOnSearchStop();
        // The window goes on meanwhile.
        if (!pause_pumping(1000) || !connected_agent(selected_dvr_) || silent(selected_dvr_))
            return dvr_result(pelsar::dvrERROR_CANCEL);
    }
    if (!archive_progress_)
        archive_progress_ = std::make_unique<zuArchivingProgressDlg>();
    archive_progress_->setMainDialog(this);
    archive_progress_->setArchiveDialog(&archive);
    archive_progress_->setCompanyCode(module_.company_code);
    archive_progress_->setAnimationFile(module_.module_folder + "download.avi");
    archive_progress_->DoModal();
    set_backup_receiver(nullptr);
    // A backup a fault ended without the recorder's failure notice (its link lost, a full disk) keeps
    // what it got, and the user is told which files hold less than was asked for.
    if (!archive_progress_->incompleteFilesTold()) {
        const archive_outcome kept = archive_progress_->keptFiles();
        if (kept.cut)
            message_text(viewer::language_text(30079) + kept.lines);
    }
    return dvr_result(pelsar::dvrERROR_NO);
}

bool zumain_dlg::ask_archive_file_names(_sZRV_SEARCHBACKUP& request) {
    if (module_.company_code != 32)
        return true;
    const CString recorder =
        connected_agent(selected_dvr_) ? CString(pool_.agent(selected_dvr_).dvrInfo().name) : CString();
    for (;;) {
        zuAviFileNameDlg names;
        int rows = 0;
        for (int ch = 0; ch < 16; ++ch)
            if (request.channel[ch].video_on)
                names.addEntry(rows++, recorder,
                               CString(lang::format_text(viewer::language_text(20103), {ch + 1})));
        if (names.DoModal() != IDOK)
            return false;
        // A name is never cut to fit: the operator chooses another.
        bool usable = true;
        for (int row = 0; row < rows; ++row)
            usable = usable && archive_file_name_usable(names.getFileName(row).str());
        if (!usable) {
            message(30150);
            continue;
        }
        int row = 0;
        for (int ch = 0; ch < 16; ++ch) {
            if (!request.channel[ch].video_on)
                continue;
            archive_name_ = names.getFileName(row++).str();
            const std::string name = win::u16_to_utf8(archive_name_);
            std::memset(request.channel[ch].file_name, 0, sizeof request.channel[ch].file_name);
            std::memcpy(request.channel[ch].file_name, name.data(), name.size());
        }
        return true;
    }
}

bool zumain_dlg::start_archive_download(_sZRV_SEARCHBACKUP& request) {
    if (!connected_agent(selected_dvr_))
        return false;
    int code = zuDVRAgent::ERR_LINK;
    zuDVRAgent& a = pool_.agent(selected_dvr_);
    if (!ask_recorders(waiting_text(text_waiting_archive, selected_dvr_), selected_dvr_,
                       [&] { code = a.startSearchBackup(&request); }))
        return false;
    if (code == 0) {
        backup_dvr_ = selected_dvr_;
        return true;
    }
    if (const UINT text = recorder_error_text(code))
        message_text(edition_text(text, module_.company_code));
    return false;
}

bool zumain_dlg::stop_search_backup(int) {
    if (!connected_agent(selected_dvr_))
        return false;
    int code = zuDVRAgent::ERR_LINK;
    zuDVRAgent& a = pool_.agent(selected_dvr_);
    ask_recorders(waiting_text(text_waiting_archive, selected_dvr_), selected_dvr_,
                  [&] { code = a.stopSearchBackup(); });
    return code == 0;
}

void zumain_dlg::set_backup_receiver(HWND window) {
    backup_receiver_ = window;
    if (!window)
        backup_dvr_ = -1;
}

bool zumain_dlg::forward_backup_notify(WPARAM kind, LPARAM lparam) {
    if (!backup_receiver_ || !::IsWindow(backup_receiver_))
        return false;
    const bool backup_kind = backup_dvr_ >= 0 ? pool_.agent(backup_dvr_).isBackupKind(kind)
                                              : kind >= backup_kind_first && kind <= backup_kind_last;
    if (!backup_kind)
        return false;
    ::PostMessage(backup_receiver_, WM_ARCHIVE_NOTIFY, kind, lparam);
    return true;
}

} // namespace maindlg
