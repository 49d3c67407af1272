/*
 * Runs a writer in a forked child and kills it with SIGKILL once it has reported enough steps.
 * Each call of told sends one byte through a pipe, so the parent counts steps by counting bytes.
 */
#include "test_support/killed_writer.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

killed_writer write_until_killed(std::size_t before_kill,
                                 const std::function<void(const std::function<void()>& told)>& write) {
    killed_writer result;
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        return result;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        return result;
    }
    if (child == 0) {
        ::close(pipe_ends[0]);
        const int out = pipe_ends[1];
        try {
            write([out] {
                const char one = 1;
                if (::write(out, &one, 1) != 1)
                    ::_exit(2);
            });
        } catch (...) {
            ::_exit(3);
        }
        for (;;)
            ::pause(); // still at work when it is killed
    }
    ::close(pipe_ends[1]);
    char got[64];
    while (result.told < before_kill) {
        const ssize_t n = ::read(pipe_ends[0], got, sizeof got);
        if (n <= 0)
            break; // the writer ended before it told enough
        result.told += static_cast<std::size_t>(n);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Stays false when the child ended by itself first, as with exit code 2 or 3.
    result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    // Steps told between the last counted read and the kill are still in the pipe; the read
    // returns 0 once no write end is open.
    for (ssize_t n; (n = ::read(pipe_ends[0], got, sizeof got)) > 0;)
        result.told += static_cast<std::size_t>(n);
    ::close(pipe_ends[0]);
    return result;
}

} // namespace test_support
