/*
 * Finds the user's configuration folder and creates it on request. An absolute XDG_CONFIG_HOME
 * wins, then HOME, then the password database.
 */
#include "win/user_folder.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

std::string config_home() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && *xdg == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    std::string h = home != nullptr ? home : "";
    if (h.empty())
        if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
            h = pw->pw_dir;
    return h + "/.config";
}

bool make_folder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    struct stat st {};
    if (errno == EEXIST) {
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return true;
        // Something other than a folder has the name, and EEXIST would not tell the caller that.
        errno = ENOTDIR;
    }
    return false;
}

} // namespace

std::string user_config_folder() {
    return config_home() + "/durvel";
}

bool make_user_config_folder() {
    // mkdir makes one level only, so the parent comes first.
    return make_folder(config_home()) && make_folder(user_config_folder());
}

} // namespace win
