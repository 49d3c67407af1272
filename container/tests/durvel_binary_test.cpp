// The program itself, offscreen, as a person starts it: on a first start with an empty configuration
// folder it registers the controls beside it and draws its window; one instance per user, ended by a
// signal exactly as by the control's quit; a control that cannot be loaded is named.
#include "test_support/temp_folder.h"
#include "test_support/wait.h"
#include "test_support/build_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class durvel_program : public ::testing::Test {
protected:
    void TearDown() override {
        for (pid_t pid : started_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // The configuration folder (with the registry) and the single-instance lock of this test only.
    std::vector<std::string> environment() const {
        return {"XDG_CONFIG_HOME=" + folder_ / "config", "XDG_RUNTIME_DIR=" + folder_.path(),
                "QT_QPA_PLATFORM=offscreen", "DURVEL_TRACE=1"};
    }
    std::string registry() const { return folder_ / "config" + "/durvel/registry"; }
    pid_t start(std::vector<std::string> argv, std::vector<std::string> extra_env,
                const std::string& err_file) {
        std::vector<std::string> env = environment();
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::unsetenv("DURVEL_REGISTRY");
            for (const auto& e : env)
                ::putenv(const_cast<char*>(e.c_str()));
            if (!err_file.empty())
                std::freopen(err_file.c_str(), "w", stderr);
            std::freopen("/dev/null", "w", stdout);
            std::vector<char*> args;
            for (auto& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        started_.push_back(pid);
        return pid;
    }
    int wait_for(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::erase(started_, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    int run_and_wait(std::vector<std::string> argv, std::vector<std::string> extra_env = {},
                     const std::string& err_file = "") {
        return wait_for(start(std::move(argv), std::move(extra_env), err_file));
    }
    std::string read(const std::string& file) const {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    test_support::temp_folder folder_{"durvel_run"};
    std::vector<pid_t> started_;
};

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(durvel_program, FirstStartRegistersItsControlsRunsOncePerUserEndsOnSigtermAndShowsItsWindow) {
    ASSERT_FALSE(std::filesystem::exists(folder_ / "config")) << "an empty configuration folder";
    const std::string picture = folder_ / "durvel.png";
    const pid_t first = start({DURVEL}, {"DURVEL_SCREENSHOT=" + picture}, folder_ / "first.err");
    // A started program loads both controls, the skin and the viewer before its window shows: on a
    // busy two-core machine under the sanitizers that took 41 s, so the bound leaves room for it.
    ASSERT_TRUE(
        test_support::wait_until([&] { return std::filesystem::exists(picture); }, std::chrono::minutes(3)))
        << read(folder_ / "first.err");
    // It registered the controls beside it, saying so once, in the user's own registry file.
    EXPECT_EQ(count_of(read(folder_ / "first.err"), "Durvel: registered the controls beside it"), 1u)
        << read(folder_ / "first.err");
    const std::string entries = read(registry());
    for (const std::string module : {"libsarnex.so", "libpelsar.so", "libspread_grid.so"})
        EXPECT_NE(entries.find(std::filesystem::path(SARNEX_MODULE).parent_path() / module), std::string::npos)
            << module;

    const std::string second_picture = folder_ / "second.png";
    EXPECT_EQ(run_and_wait({DURVEL}, {"DURVEL_SCREENSHOT=" + second_picture}, folder_ / "second.err"), 0);
    EXPECT_FALSE(std::filesystem::exists(second_picture)) << "a second start shows no window";
    EXPECT_EQ(read(folder_ / "second.err").find("registered"), std::string::npos) << "nothing to register";

    // It stays up until it is told to end.
    EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0);
    ASSERT_EQ(::kill(first, SIGTERM), 0);
    EXPECT_EQ(wait_for(first), 0);
    const std::string trace = read(folder_ / "first.err");
    EXPECT_NE(trace.find("[BEGIN] dvrStop"), std::string::npos) << trace;
    EXPECT_NE(trace.find("[END] dvrStop"), std::string::npos) << trace;

    std::filesystem::create_directories(SCREENSHOT_DIR);
    std::filesystem::copy_file(picture, std::string(SCREENSHOT_DIR) + "/Durvel.png",
                               std::filesystem::copy_options::overwrite_existing);
}

TEST_F(durvel_program, AControlThatCannotBeLoadedIsNamedAndTheProgramFails) {
    // The registry names, as the application control's server, a file that exists but is no module.
    ASSERT_EQ(run_and_wait({REGSVR, "--suite"}), 0);
    const std::string broken = folder_ / "libsarnex.so";
    std::ofstream(broken) << "no module";
    std::string entries = read(registry());
    const std::string real = std::filesystem::path(SARNEX_MODULE).lexically_normal().string();
    ASSERT_NE(entries.find(real), std::string::npos);
    for (std::size_t at = entries.find(real); at != std::string::npos; at = entries.find(real, at))
        entries.replace(at, real.size(), broken);
    std::ofstream(registry(), std::ios::trunc) << entries;
    const std::string err = folder_ / "missing.err";
    EXPECT_NE(run_and_wait({DURVEL}, {}, err), 0);
    EXPECT_NE(read(err).find("cannot be made"), std::string::npos) << read(err);
}

} // namespace
