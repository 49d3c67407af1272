#include "address_entry.h"

#include "viewer_settings/address_book.h"
#include "viewer_settings/client_settings.h"
#include "viewer_settings/module_settings.h"
#include "viewer_settings/setup_file.h"

namespace container {

namespace {

bool at_address(const _DVR_INFO& d, const recorder_entry& e) {
    return d.host == e.host && d.port == e.port && d.stream_kind == e.stream_kind;
}

} // namespace

entry_outcome ensure_recorder_entry(const recorder_entry& entry, std::string& error) {
    const std::string path = viewer::setup_file_path(entry.module_folder);
    client_settings settings{};
    std::vector<_GROUP_INFO> groups;
    switch (viewer::load_setup_file(path, settings, &groups)) {
        case viewer::setup_read::missing:
            settings = client_settings{};
            viewer::set_client_defaults(settings,
                                        viewer::read_module_settings(entry.module_folder).company_code);
            groups.clear();
            break;
        case viewer::setup_read::other_version:
            error = path + " is not a setup file of this version; it is left as it is";
            return entry_outcome::failed;
        case viewer::setup_read::cut_short:
        case viewer::setup_read::whole:
            break;
    }
    for (const _GROUP_INFO& g : groups)
        for (const _DVR_INFO& d : g.dvrs)
            if (at_address(d, entry))
                return entry_outcome::present;

    entry_outcome outcome = entry_outcome::added;
    _GROUP_INFO* own = nullptr;
    for (_GROUP_INFO& g : groups)
        if (g.name == entry.name && g.dvrs.size() == 1)
            own = &g;
    if (own) {
        // The recorder of an earlier run: its ports were the system's choice then.
        _DVR_INFO& d = own->dvrs.front();
        d.host = entry.host;
        d.port = entry.port;
        d.user_id = entry.user;
        d.password = entry.password;
        d.stream_kind = entry.stream_kind;
        outcome = entry_outcome::updated;
    } else {
        const int made = address_book::instance(&groups).add(entry.name, entry.host, entry.port, entry.user,
                                                             entry.password, entry.cameras);
        address_book::release();
        if (made != 1 || groups.empty()) {
            error = "the address book refused the entry (host, user or password missing or too long)";
            return entry_outcome::failed;
        }
        groups.back().dvrs.front().stream_kind = entry.stream_kind;
    }
    if (!viewer::save_setup_file(path, settings, &groups)) {
        error = "cannot write " + path + " (or no key to protect the password with)";
        return entry_outcome::failed;
    }
    return outcome;
}

} // namespace container
