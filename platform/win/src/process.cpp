#include "win/process.h"

#include "kernel_internal.h"
#include "win/error.h"
#include "win/sync.h"
#include "win/thread.h"
#include "win/trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <unistd.h>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace win {
namespace {

class process_object : public kernel_object {
public:
    bool waitable() const override { return true; }
    bool signaled(DWORD) const override { return finished; }
    pid_t pid = 0;
    // Guarded by wait_lock().
    bool finished = false;
    DWORD exit_code = STILL_ACTIVE;
};

// Reaps the child on a thread of its own, so the handle becomes signalled when the child ends
// even when nobody waits; the thread keeps the object alive and ends with the child.
void reap(std::shared_ptr<process_object> process) {
    int status = 0;
    pid_t r;
    do {
        r = waitpid(process->pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    DWORD code = ERROR_GEN_FAILURE;
    if (r == process->pid) {
        if (WIFEXITED(status))
            code = static_cast<DWORD>(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            code = 128u + static_cast<DWORD>(WTERMSIG(status));
    }
    std::lock_guard lock(wait_lock());
    process->exit_code = code;
    process->finished = true;
    process->notify_waiters();
}

struct opener_setting {
    std::mutex lock; // guards program
    std::string program = "xdg-open";
};
opener_setting& opener() {
    return immortal<opener_setting>();
}

// A program named without a folder is looked up as the desktop's own launchers look it up: in the
// folders of PATH, in order, absolute ones only (so the current folder never supplies it); without a
// PATH in the standard program folders. Not found: nothing (a bare name would be started from the
// current folder).
std::string find_on_path(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t at = 0;
    while (at <= folders.size()) {
        const std::size_t colon = std::min(folders.find(':', at), folders.size());
        const std::string folder = folders.substr(at, colon - at);
        at = colon + 1;
        if (folder.empty() || folder.front() != '/')
            continue;
        const std::string candidate = folder + "/" + program;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

} // namespace

HANDLE create_process(const std::string& program, const std::vector<std::string>& args,
                      const std::string& directory, DWORD* process_id) {
    if (program.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::string> strings;
    strings.reserve(args.size() + 1);
    strings.push_back(program);
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    // The child starts with default signal handling and nothing blocked, whatever this thread set.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    int err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        SetLastError(error_from_errno(err));
        return nullptr;
    }
    auto process = std::make_shared<process_object>();
    process->pid = pid;
    try {
        std::thread(reap, process).detach();
    } catch (const std::system_error&) {
        // Without a reaper the handle could never be signalled; wait here instead.
        reap(process);
    }
    if (process_id)
        *process_id = static_cast<DWORD>(pid);
    return add_handle(process);
}

bool shell_open(const std::string& target) {
    if (target.empty() || target.front() == '-' ||
        std::any_of(target.begin(), target.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string program;
    {
        auto& o = opener();
        std::lock_guard guard(o.lock);
        program = o.program;
    }
    const std::string path = find_on_path(program);
    if (path.empty())
        SetLastError(ERROR_FILE_NOT_FOUND);
    HANDLE h = path.empty() ? nullptr : create_process(path, {target});
    if (!h) {
        trace("cannot start the opener %s", program.c_str());
        return false;
    }
    CloseHandle(h);
    return true;
}

void set_shell_opener(const std::string& program) {
    auto& o = opener();
    std::lock_guard guard(o.lock);
    o.program = program.empty() ? "xdg-open" : program;
}

} // namespace win

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code) {
    auto object = win::find_object_as<win::process_object>(process);
    if (!object)
        return FALSE;
    if (!exit_code) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(win::wait_lock());
    *exit_code = object->exit_code;
    return TRUE;
}
