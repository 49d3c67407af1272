/*
 * Lets tests that run as root repeat a test under an unprivileged account. find_other_user chooses
 * the account or says why there is none, as_user puts setpriv before a command when a switch is
 * needed, and rerun_test_as starts this same program with a filter for the one test.
 */
#include "test_support/other_user.h"

#include "test_support/temp_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace test_support {

namespace {

const char* const setpriv = "/usr/bin/setpriv";

std::string this_program() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

std::optional<other_user> find_other_user(std::string& why) {
    // Already unprivileged: the current account serves, and switched false makes as_user leave
    // commands unchanged.
    if (::geteuid() != 0)
        return other_user{::getuid(), ::getgid(), false};
    const passwd* nobody = ::getpwnam("nobody");
    // An account with uid 0 would still be root, so it is refused.
    if (nobody == nullptr || nobody->pw_uid == 0) {
        why = "the tests run as root and the system has no unprivileged account \"nobody\" to run as";
        return std::nullopt;
    }
    if (::access(setpriv, X_OK) != 0) {
        why = std::string("the tests run as root and ") + setpriv + " (util-linux) is missing";
        return std::nullopt;
    }
    // The account reaches the test programs and their libraries only through folders anyone may enter.
    for (std::filesystem::path p = std::filesystem::path(this_program()).parent_path();;
         p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
            why = "the tests run as root from " + p.string() + ", a folder other accounts may not enter";
            return std::nullopt;
        }
        // Tested after the stat, so the root folder is checked as well before the walk ends.
        if (p == p.root_path() || p.empty())
            break;
    }
    return other_user{nobody->pw_uid, nobody->pw_gid, true};
}

std::vector<std::string> as_user(const other_user& user, std::vector<std::string> argv) {
    if (!user.switched)
        return argv;
    // Root's supplementary groups are cleared, as they would otherwise stay with the new user and
    // widen its access.
    std::vector<std::string> run = {setpriv, "--reuid=" + std::to_string(user.uid),
                                    "--regid=" + std::to_string(user.gid), "--clear-groups", "--"};
    run.insert(run.end(), argv.begin(), argv.end());
    return run;
}

// Changes the owner of the folder itself, not of what it already holds.
bool give_folder(const other_user& user, const std::string& folder) {
    return ::chown(folder.c_str(), user.uid, user.gid) == 0;
}

int rerun_test_as(const other_user& user, const std::string& filter, std::vector<std::string> env,
                  std::string& said) {
    const temp_folder logs("other_user_run");
    child_options o;
    o.set_env = std::move(env);
    // Marks the child's environment, so the test can tell that it is the second run.
    o.set_env.push_back(std::string(other_user_run_variable) + "=1");
    o.err_file = logs / "err.txt";
    // The program is started from a folder the user may enter.
    o.folder = "/";
    int status = -1;
    said = run_program(as_user(user, {this_program(), "--gtest_filter=" + filter}), o, &status,
                       std::chrono::minutes(10));
    said += logs.contents("err.txt");
    // A filter that named no test passes too: the run counts only when it ran the test.
    if (status == 0 && said.find("[  PASSED  ] 1 test.") == std::string::npos)
        status = -1;
    return status;
}

} // namespace test_support
