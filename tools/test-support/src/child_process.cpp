/*
 * Starts programs for tests, either as a child_process that runs beside the test or through
 * run_program, which waits and returns what the program printed. Both build an exec_plan, fork and
 * let become turn the child into the program, while the parent keeps the pid and its end of the
 * input or output. A child_process collects its exit status once, in running or stop, and answers
 * from status_ afterwards. Its destructor stops a running child before closing the input.
 */
#include "test_support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace test_support {

namespace {

// Everything the child needs, made before the fork: after it only async-signal-safe calls are made.
struct exec_plan {
    std::vector<std::string> args, env;
    // These point into the strings of args and env, so they are filled only once those vectors are
    // complete, and the plan must stay in place until the exec.
    std::vector<char*> argv, envp;

    exec_plan(const std::vector<std::string>& argv_in, const child_options& o) : args(argv_in) {
        // "PATH=/bin" gives "PATH"; an entry without '=' is its own name.
        const auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e, name = name_of(entry);
            const bool replaced = std::any_of(o.set_env.begin(), o.set_env.end(),
                                              [&](const std::string& s) { return name_of(s) == name; });
            const bool removed = std::find(o.unset_env.begin(), o.unset_env.end(), name) != o.unset_env.end();
            if (!replaced && !removed)
                env.push_back(entry);
        }
        env.insert(env.end(), o.set_env.begin(), o.set_env.end());
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
    }
};

// In the child: dies with the parent, takes its files and folder, becomes the program.
[[noreturn]] void become(const exec_plan& plan, const child_options& o, pid_t parent, int in_fd, int out_fd) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127); // the parent went before the line above took effect
    // A negative descriptor means the caller made no channel: output then goes to out_file and
    // input comes from /dev/null.
    if (out_fd < 0)
        out_fd = ::open(o.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(o.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in_fd < 0)
        in_fd = ::open("/dev/null", O_RDONLY);
    // The copies made by dup2 survive the exec, while the pipe and socket ends, made
    // close-on-exec, do not.
    if (out_fd < 0 || err_fd < 0 || in_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 ||
        ::dup2(err_fd, 2) < 0)
        ::_exit(127);
    // Comes after the opens, so relative out_file and err_file paths are taken from the parent's
    // folder.
    if (!o.folder.empty() && ::chdir(o.folder.c_str()) != 0)
        ::_exit(127);
    // A signal mask survives an exec; emptied, it lets SIGTERM from stop reach the program even if
    // the test had blocked it.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execvpe(plan.argv[0], plan.argv.data(), plan.envp.data());
    ::_exit(127);
}

// An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
int status_code(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

child_process::child_process(std::vector<std::string> argv, child_options options) {
    if (argv.empty())
        return;
    // A socket rather than a pipe: a write to a child that ended fails instead of raising SIGPIPE.
    int in[2] = {-1, -1};
    if (options.piped_input && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)
        return;
    const exec_plan plan(argv, options);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0)
        become(plan, options, parent, in[0], -1);
    // Only the child may hold its end, or a send after its exit would not fail.
    if (in[0] >= 0)
        ::close(in[0]);
    input_ = in[1];
}

child_process::~child_process() {
    stop();
    if (input_ >= 0)
        ::close(input_);
}

bool child_process::write_input(const std::string& text) {
    for (std::size_t done = 0; input_ >= 0 && done < text.size();) {
        const ssize_t n = ::send(input_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return input_ >= 0;
}

void child_process::reap(int status) {
    status_ = status_code(status);
}

bool child_process::running() {
    // Once status_ is set the system may give the pid to another process, so it is not waited for
    // again.
    if (pid_ <= 0 || status_)
        return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reap(status);
        return false;
    }
    return true;
}

std::optional<int> child_process::wait_for_exit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (running()) {
        // Looked at after running, so an exit that already happened is reported even with a limit
        // of 0.
        if (std::chrono::steady_clock::now() > end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

int child_process::stop(std::chrono::milliseconds grace) {
    if (running()) {
        ::kill(pid_, SIGTERM);
        if (!wait_for_exit(grace)) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            if (::waitpid(pid_, &status, 0) == pid_)
                reap(status);
        }
    }
    // -1 stands for a child that never started; a later call returns the stored status again.
    return status_.value_or(-1);
}

std::string run_program(const std::vector<std::string>& argv, const child_options& options, int* status,
                        std::chrono::milliseconds limit) {
    if (status)
        *status = -1;
    int out[2], in[2];
    if (argv.empty() || ::pipe2(out, O_CLOEXEC) != 0)
        return {};
    if (::pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {};
    }
    const exec_plan plan(argv, options);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        become(plan, options, parent, in[0], out[1]);
    ::close(out[1]);
    // The input is a line or two: the pipe holds it whole, so the write never waits for the reader; the
    // reading end stays open here meanwhile, so a child that ended already raises no SIGPIPE.
    if (!options.input.empty()) {
        [[maybe_unused]] const ssize_t written = ::write(in[1], options.input.data(), options.input.size());
    }
    ::close(in[0]);
    ::close(in[1]);
    std::string said;
    bool killed = false;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        // Waits a second at most, which keeps the cast in range; a timeout or interrupted poll
        // goes back to work out the time left.
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000))) <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        // Zero means every holder of the writing end has closed it, including processes the
        // program started.
        if (n <= 0)
            break;
        said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int raw = 0;
    // A child killed at the limit is still collected, but *status stays -1, so a timeout does not
    // read as 137.
    if (pid > 0 && ::waitpid(pid, &raw, 0) == pid && status && !killed)
        *status = status_code(raw);
    return said;
}

} // namespace test_support
