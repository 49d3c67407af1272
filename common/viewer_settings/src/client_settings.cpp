/*
 * Fills in and reads the fixed-size viewer settings block and settles which folder recordings are
 * saved in. Texts enter the block through store_text() and leave it through field_text(), while
 * the folder is turned into file system bytes just before a system call. The company code selects
 * the default folder and the tables that turn a stored choice into seconds.
 */
#include "viewer_settings/client_settings.h"

#include "config/company.h"
#include "win/strconv.h"

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace viewer {

namespace {

std::string home_folder() {
    // An empty HOME counts as unset; the user database is asked next, and /tmp is the last resort.
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != 0)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return "/tmp";
}

} // namespace

std::u16string default_save_folder(WORD company_code) {
    std::string folder = home_folder();
    if (folder.back() != '/')
        folder += '/';
    folder += company_code == config::company_30 ? "Durvel/VKA1648/video/" : "SaveFolder/";
    return win::file_name_to_u16(folder);
}

std::string save_folder_bytes(const client_settings& settings) {
    return win::file_name_to_bytes(field_text(settings.save_folder, save_folder_units + 1));
}

void set_client_defaults(client_settings& settings, WORD company_code) {
    // Clears the whole block first, which also leaves the Local Setup password empty, meaning
    // none.
    std::memset(&settings, 0, sizeof settings);
    settings.osd_title = 1;
    settings.osd_name = 1;
    settings.osd_date = 1;
    settings.osd_time = 1;
    settings.osd_resolution = 1;
    settings.video_output = 1;
    // An index into the interval table, not seconds: 2 means 10 seconds for company_71 and 5
    // seconds otherwise.
    settings.sequence_interval = 2;
    settings.alarm_popup = 0;
    settings.quality_improve = 0;
    store_text(settings.save_folder, save_folder_units, default_save_folder(company_code));
}

void create_save_folder(const client_settings& settings) {
    std::string path = save_folder_bytes(settings);
    // Drops trailing separators but keeps a lone "/", so the root never becomes an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!path.empty())
        ::mkdir(path.c_str(), 0777);
}

save_folder_check settle_save_folder(client_settings& settings, WORD company_code) {
    const std::u16string stored = field_text(settings.save_folder, save_folder_units + 1);
    const std::u16string own = default_save_folder(company_code);
    save_folder_check found = save_folder_check::usable;
    if (stored.empty()) {
        found = save_folder_check::was_empty;
    } else if (stored != own) {
        const std::string path = win::file_name_to_bytes(stored);
        struct stat st {};
        // Creating a file in a folder needs both write and search permission, hence W_OK with
        // X_OK.
        if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            ::access(path.c_str(), W_OK | X_OK) != 0)
            found = save_folder_check::not_writable;
    }
    if (found != save_folder_check::usable) {
        store_text(settings.save_folder, save_folder_units, own);
        create_save_folder(settings);
    }
    return found;
}

void store_text(WCHAR* field, std::size_t units, std::u16string_view text) {
    // `units` leaves out the terminator, so the field must have room for units + 1 characters; the
    // last one stays zero even when the text is cut.
    std::memset(field, 0, (units + 1) * sizeof(WCHAR));
    std::size_t const n = text.size() < units ? text.size() : units;
    std::memcpy(field, text.data(), n * sizeof(WCHAR));
}

std::u16string field_text(const WCHAR* field, std::size_t capacity) {
    std::size_t n = 0;
    // The capacity bound keeps the scan inside a field that has no terminator.
    while (n < capacity && field[n] != 0)
        ++n;
    return std::u16string(field, n);
}

int sequence_interval_seconds(WORD index, WORD company_code) {
    if (company_code == config::company_71) {
        static constexpr int table[] = {5, 7, 10, 15, 20, 30, 40, 60};
        return index < std::size(table) ? table[index] : 10;
    }
    static constexpr int table[] = {2, 3, 5, 10, 30, 60, 300};
    // An index past the table falls back to a fixed choice: 3 gives 10 seconds here, 7 gives 5.
    return index < std::size(table) ? table[index] : 5;
}

int alarm_popup_seconds(WORD index, WORD company_code) {
    if (company_code == config::company_71) {
        static constexpr int table[] = {0, 5, 7, 10, 15, 20, 30, 40, 60};
        return index < std::size(table) ? table[index] : 7;
    }
    static constexpr int table[] = {0, 2, 3, 5, 10, 15, 20, 30, 60};
    return index < std::size(table) ? table[index] : 2;
}

} // namespace viewer
