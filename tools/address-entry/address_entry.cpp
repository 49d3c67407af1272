#include "address_entry.h"

#include "viewer_settings/address_book.h"
#include "viewer_settings/client_settings.h"
#include "viewer_settings/module_settings.h"
#include "viewer_settings/password_protect.h"
#include "viewer_settings/setup_file.h"
#include "win/strconv.h"
#include "win/user_folder.h"

#include <cerrno>
#include <cstring>

namespace container {

namespace {

bool at_address(const _DVR_INFO& d, const recorder_entry& e) {
    return d.host == e.host && d.port == e.port && d.stream_kind == e.stream_kind;
}

// What Local Setup's ADD gives a new recorder besides its address: every event kind told, the alarm
// output and the audio out on.
void take_local_setup_defaults(_DVR_INFO& recorder) {
    recorder.event_system = recorder.event_alarm = recorder.event_video = recorder.event_record = 1;
    recorder.alarm_out = recorder.audio_out = 1;
}

// A wall position no recorder of the group shows.
bool free_position(const camera_slot& slot) {
    return slot.dvr < 0 || slot.camera <= 0;
}

// Gives the group one recorder more, its cameras on the next free wall positions. The recorder is made
// as the address book makes one, so its defaults are the book's.
bool append_recorder(_GROUP_INFO& group, const recorder_entry& entry) {
    if (group.dvrs.size() >= max_group_dvrs)
        return false;
    std::vector<_GROUP_INFO> made;
    const int result =
        address_book::instance(&made).add(entry.name, entry.host, entry.port, entry.user, entry.password, 0);
    address_book::release();
    if (result != 1 || made.size() != 1)
        return false;
    _DVR_INFO recorder = made.front().dvrs.front();
    recorder.stream_kind = entry.stream_kind;
    take_local_setup_defaults(recorder);
    const auto index = static_cast<SHORT>(group.dvrs.size());
    int camera = 1;
    for (int p = 0; p < wall_positions && camera <= entry.cameras; ++p) {
        if (!free_position(group.camera_map[static_cast<std::size_t>(p)]))
            continue;
        recorder.cameras[static_cast<std::size_t>(p)] = static_cast<BYTE>(camera);
        group.camera_map[static_cast<std::size_t>(p)] = camera_slot{index, static_cast<SHORT>(camera)};
        ++camera;
    }
    group.dvrs.push_back(std::move(recorder));
    return true;
}

// The file the entry starts from, the file it goes into, and the folder whose config.ini names the
// edition of a new file's defaults (none: the default edition).
struct entry_files {
    std::string read;
    std::string write;
    std::string edition_folder;
    bool own;
};

entry_files files_of(const recorder_entry& entry) {
    if (!entry.module_folder.empty()) {
        const std::string path = viewer::setup_file_path(entry.module_folder);
        return {path, path, entry.module_folder, false};
    }
    const std::string own = viewer::user_setup_file_path();
    if (entry.programs_folder.empty())
        return {own, own, {}, true};
    return {viewer::setup_file_to_read(entry.programs_folder), own, entry.programs_folder, true};
}

} // namespace

entry_outcome ensure_recorder_entry(const recorder_entry& entry, std::string& error) {
    const entry_files files = files_of(entry);
    const std::string& path = files.write;
    client_settings settings{};
    std::vector<_GROUP_INFO> groups;
    const viewer::setup_read read = viewer::load_setup_file(files.read, settings, &groups);
    const int read_error = errno;
    switch (read) {
        case viewer::setup_read::missing:
            settings = client_settings{};
            viewer::set_client_defaults(
                settings, files.edition_folder.empty()
                              ? viewer::module_settings{}.company_code
                              : viewer::read_module_settings(files.edition_folder).company_code);
            // A file for every user: the default save folder lies in the home of whoever runs this, so
            // none is stored and each user's viewer takes its own.
            if (!files.own)
                viewer::store_text(settings.save_folder, viewer::save_folder_units, u"");
            groups.clear();
            break;
        case viewer::setup_read::whole:
            break;
        case viewer::setup_read::not_a_file:
        case viewer::setup_read::too_large:
        case viewer::setup_read::unreadable:
        case viewer::setup_read::other_version:
        case viewer::setup_read::cut_short:
            // Written back, a damaged book would lose what could not be read, and the person the reason.
            error = win::u16_to_utf8(viewer::unread_setup_text(files.read, read, read_error, u" "));
            return entry_outcome::failed;
    }
    const bool folder_given =
        !entry.save_folder.empty() &&
        win::file_name_to_bytes(viewer::field_text(settings.save_folder, viewer::save_folder_units + 1)) !=
            entry.save_folder;
    if (folder_given)
        viewer::store_text(settings.save_folder, viewer::save_folder_units,
                           win::file_name_to_u16(entry.save_folder));
    // A recorder the book holds keeps its place; the password given is the one this user connects
    // with (an administrator's entry holds one only the administrator can read).
    _DVR_INFO* held = nullptr;
    for (_GROUP_INFO& g : groups)
        for (_DVR_INFO& d : g.dvrs)
            if (!held && at_address(d, entry))
                held = &d;
    const bool same_password =
        held &&
        (entry.password.empty() || (held->password == entry.password && held->unopened_password.empty()));
    if (same_password && !folder_given)
        return entry_outcome::present;
    if (held && !viewer::recorder_password_fits(entry.password)) {
        error = "the password is too long for the recorders";
        return entry_outcome::failed;
    }

    // Without a group the recorder has a group of its own, named after it.
    const std::u16string& group_name = entry.group.empty() ? entry.name : entry.group;
    _GROUP_INFO* own = nullptr;
    _DVR_INFO* earlier = nullptr;
    for (_GROUP_INFO& g : groups) {
        if (g.name != group_name)
            continue;
        if (entry.group.empty()) {
            if (g.dvrs.size() == 1)
                earlier = &g.dvrs.front();
            continue;
        }
        own = &g;
        for (_DVR_INFO& d : g.dvrs)
            if (d.name == entry.name)
                earlier = &d;
    }
    entry_outcome outcome = entry_outcome::added;
    if (held && same_password) {
        outcome = entry_outcome::present; // the save folder alone changes
    } else if (held) {
        held->password = entry.password;
        held->unopened_password.clear();
        outcome = entry_outcome::password_set;
    } else if (earlier) {
        // The recorder of an earlier run: its ports were the system's choice then.
        earlier->host = entry.host;
        earlier->port = entry.port;
        earlier->user_id = entry.user;
        earlier->password = entry.password;
        earlier->unopened_password.clear();
        earlier->stream_kind = entry.stream_kind;
        outcome = entry_outcome::updated;
    } else if (own) {
        if (!append_recorder(*own, entry)) {
            error = "the group holds eight recorders already, or the address book refused the entry";
            return entry_outcome::failed;
        }
    } else {
        const int made = address_book::instance(&groups).add(group_name, entry.host, entry.port, entry.user,
                                                             entry.password, entry.cameras);
        address_book::release();
        if (made != 1 || groups.empty()) {
            error = "the address book refused the entry (host, user or password missing or too long)";
            return entry_outcome::failed;
        }
        if (!entry.group.empty())
            groups.back().dvrs.front().name = entry.name;
        groups.back().dvrs.front().stream_kind = entry.stream_kind;
        take_local_setup_defaults(groups.back().dvrs.front());
        // The book's own entry leaves the positions after the recorder's cameras naming its recorder 0
        // with camera 0, which Local Setup takes as that recorder's: they are stored empty, so a
        // person can give them to a recorder added to the group.
        for (camera_slot& slot : groups.back().camera_map)
            if (slot.camera <= 0)
                slot = camera_slot{-1, -1};
    }
    const viewer::setup_saved saved = files.own ? viewer::save_user_setup_file(settings, &groups)
                                                : viewer::save_setup_file(path, settings, &groups, 0644);
    if (saved.result == viewer::setup_saved::outcome::no_key) {
        error = "no key to protect the password with in " + win::user_config_folder();
        return entry_outcome::failed;
    }
    if (!saved) {
        error = "cannot write " + path + ": " + std::strerror(saved.error);
        return entry_outcome::failed;
    }
    return outcome;
}

} // namespace container
