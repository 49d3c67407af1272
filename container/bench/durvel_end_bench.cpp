// The time from SIGTERM to the end of the process while it saves live video, with the program's
// bounded end (shutdown_watchdog) and the live recorder as Durvel runs them. A child process saves 8
// channels of `megabytes` in all, then waits for the signal, which arms the bound and begins the stop as
// the window's quit does. Its UI thread is then held (`held` 1: a module waiting on a recorder that
// stopped answering holds it), so the bound ends the process once the files are complete; or it waits
// for the stop and ends by itself (`held` 0), unless the bound comes first.
//  - end_after_sigterm/MB/limit_ms/held: real time from the signal to the process's end as its parent
//    sees it; counters `status` (the exit status: 3 when the bound ended it) and `complete` (files
//    whose header says complete).
#include "shutdown_watchdog.h"

#include "avi_backup/avi_writer.h"
#include "livesave/live_avi_recorder.h"
#include "test_support/live_frames.h"
#include "test_support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int g_signalled[2] = {-1, -1};

void on_sigterm(int) {
    shutdown_watchdog::arm();
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalled[1], &byte, 1);
}

// The child: saves, says it is ready on `ready`, and ends as the program does after SIGTERM.
int saving_program(const std::string& folder, int megabytes, int limit_ms, bool held, int ready) {
    live_avi_recorder recorder;
    recorder.start(1, live_frames::request(folder, {0, 1, 2, 3, 4, 5, 6, 7}).item);
    live_frames::write_large_saving(recorder, 8, megabytes);
    shutdown_watchdog::watch bound{std::chrono::milliseconds(limit_ms)};
    if (::pipe(g_signalled) != 0)
        return 1;
    struct sigaction action {};
    action.sa_handler = on_sigterm;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    const char byte = 1;
    if (::write(ready, &byte, 1) != 1)
        return 1;
    char got = 0;
    while (::read(g_signalled[0], &got, 1) != 1) {
    }
    recorder.begin_stop();
    while (held)
        ::pause();
    return recorder.request_stop() == 0 ? 0 : 1;
}

void end_after_sigterm(benchmark::State& state) {
    const int megabytes = static_cast<int>(state.range(0));
    const int limit_ms = static_cast<int>(state.range(1));
    const bool held = state.range(2) != 0;
    int status = -1, complete = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test_support::temp_folder dir("durvel_end_bench");
        int ready[2];
        if (::pipe(ready) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            ::_exit(saving_program(dir.path(), megabytes, limit_ms, held, ready[1]));
        }
        ::close(ready[1]);
        char got = 0;
        const bool saved = ::read(ready[0], &got, 1) == 1;
        ::close(ready[0]);
        if (child < 0 || !saved) {
            state.SkipWithError("the saving process did not start");
            break;
        }
        state.ResumeTiming();
        ::kill(child, SIGTERM);
        int wait_status = 0;
        ::waitpid(child, &wait_status, 0);
        state.PauseTiming();
        status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
        complete = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            complete += avi_backup::read_state(entry.path().c_str()) == avi_backup::file_state::complete;
        state.ResumeTiming();
    }
    state.counters["status"] = status;
    state.counters["complete"] = complete;
}
BENCHMARK(end_after_sigterm)
    ->Args({977, 4000, 1})
    ->Args({977, 4000, 0})
    ->Args({977, 1, 1})
    ->Args({244, 4000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
