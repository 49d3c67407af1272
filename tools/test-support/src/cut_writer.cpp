/*
 * Runs a piece of work in a forked child under ptrace and kills it just before its n-th change to
 * a file, so a test can look at what an interrupted writer leaves behind. The parent moves the
 * child from one system call stop to the next, starts counting when the work calls begin, and asks
 * changes_a_file about each call entered. The result holds the changes counted, whether the cut
 * took place and, in failure, what went wrong.
 */
#include "test_support/cut_writer.h"

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {
namespace {

// What the work's begin() raises; the tracer takes it and never delivers it.
constexpr int begin_signal = SIGUSR2;

// Whether the file descriptor `fd` of thread `tid` is a regular file (a write to a pipe or a terminal
// changes no file).
bool regular_file(pid_t tid, std::uint64_t fd) {
    struct stat st {};
    // Looks into the traced thread's descriptor table, since the same number means another file in
    // the tracer.
    const std::string link = "/proc/" + std::to_string(tid) + "/fd/" + std::to_string(fd);
    return ::stat(link.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool changes_a_file(pid_t tid, const __ptrace_syscall_info& call) {
    const auto nr = static_cast<long>(call.entry.nr);
    const std::uint64_t* args = call.entry.args;
    switch (nr) {
        case SYS_write:
        case SYS_pwrite64:
        case SYS_writev:
        case SYS_pwritev:
        case SYS_pwritev2:
        case SYS_ftruncate:
        case SYS_fallocate:
        case SYS_fsync:
        case SYS_fdatasync:
        case SYS_sync_file_range:
            // Each call of this group has the descriptor as its first argument. The sync calls
            // count as well, so a cut can fall just before one.
            return regular_file(tid, args[0]);
        case SYS_truncate:
        case SYS_renameat:
        case SYS_renameat2:
        case SYS_unlinkat:
        case SYS_linkat:
#ifdef SYS_rename
        // Some architectures have only the newer forms of these calls.
        case SYS_rename:
        case SYS_unlink:
        case SYS_link:
        case SYS_creat:
#endif
            return true;
        case SYS_openat:
            // Counts an open that may create or empty the file, even if O_CREAT then finds it
            // there already.
            return (args[2] & (O_CREAT | O_TRUNC)) != 0;
#ifdef SYS_open
        case SYS_open:
            return (args[1] & (O_CREAT | O_TRUNC)) != 0;
#endif
        default:
            return false;
    }
}

} // namespace

cut_writer cut_before_change(std::size_t n,
                             const std::function<void(const std::function<void()>& begin)>& work) {
    cut_writer result;
    const pid_t child = ::fork();
    if (child < 0) {
        result.failure = "no child process could be made";
        return result;
    }
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(120);
        ::raise(SIGSTOP); // the tracer sets its options here
        try {
            work([] { ::raise(begin_signal); });
        } catch (...) {
            ::_exit(121);
        }
        ::_exit(0);
    }
    int status = 0;
    // The child waits in its SIGSTOP, so the options are in force before any of the work runs.
    if (::waitpid(child, &status, __WALL) != child || !WIFSTOPPED(status) ||
        ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
                 reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL)) !=
            0) {
        result.failure = "the child could not be traced";
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, __WALL);
        return result;
    }
    ::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    bool counting = false;
    for (;;) {
        // Every thread of the child is the tracer's to wait for.
        const pid_t tid = ::waitpid(-1, &status, __WALL);
        if (tid < 0) {
            if (errno == EINTR)
                continue;
            result.failure = "the child was lost";
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (tid != child)
                continue;
            // The SIGKILL of a cut is no failure. The number is the raw wait status: exit code 121
            // shows as 121 * 256 = 30976.
            if (!result.cut && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
                result.failure = "the work failed in the child (status " + std::to_string(status) + ")";
            break;
        }
        if (!WIFSTOPPED(status))
            continue;
        const int signal = WSTOPSIG(status);
        long deliver = 0;
        // PTRACE_O_TRACESYSGOOD adds 0x80 to system call stops, which tells them from a real
        // SIGTRAP.
        if (signal == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info call{};
            // A call stops on entry and again on return, and only the entry counts. ++changes
            // stands last, so it runs only for a real change: with n = 3 two changes are carried
            // out and the third is not. With n = 0 nothing is cut and changes ends as the total.
            if (counting && !result.cut &&
                ::ptrace(PTRACE_GET_SYSCALL_INFO, tid, reinterpret_cast<void*>(sizeof call), &call) > 0 &&
                call.op == PTRACE_SYSCALL_INFO_ENTRY && changes_a_file(tid, call) && ++result.changes == n) {
                // Stopped on the way into the call: it never runs.
                result.cut = true;
                ::kill(child, SIGKILL);
            }
        } else if (signal == begin_signal) {
            // deliver stays 0, which drops the signal; delivered, SIGUSR2 would by default end the
            // child.
            counting = true;
        } else if (signal != SIGSTOP && !(signal == SIGTRAP && (status >> 16) != 0)) {
            deliver = signal; // not a new thread's first stop nor a clone event: the child's own
        }
        ::ptrace(PTRACE_SYSCALL, tid, nullptr, reinterpret_cast<void*>(deliver));
    }
    return result;
}

} // namespace test_support
