#include "desktop_machine.h"

#include "test_support/recorder_process.h"
#include "test_support/wait.h"
#include "test_support/build_paths.h"
#include "test_support/file_contents.h"
#include "test_support/machine_pace.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace desktop_test {

namespace {

using namespace std::chrono_literals;

const std::string bin = DURVEL_BIN_DIR;

// How each kind of recorder is served and entered: the simulated recorder's arguments, the line of its
// output that tells the port the address book takes, and the kind the address book records.
struct kind_entry {
    recorder_kind kind;
    std::vector<std::string> sim_arguments;
    const char* port_key;
    const char* book_kind;
};
const kind_entry kinds[] = {
    // Three hours recorded on cameras 1 to 4 before the start; the model the recorder's entry gives.
    {recorder_kind::mpeg4, {"--recorded-hours", "3"}, "mpeg4_port=", "mpeg4"},
    // Model 3: its setup's system page has FW Upgrade; its firmware listener is on its port + 2.
    {recorder_kind::mpeg4_upgradable, {"--model", "3", "--recorded-hours", "3"}, "mpeg4_port=", "mpeg4"},
    // Four H.264 channels looping their clip, three hours recorded; reached on its web port.
    {recorder_kind::h264, {"--h264-loop", "4", "--recorded-hours", "3"}, "http_port=", "h264"},
};

const kind_entry& entry_of(recorder_kind kind) {
    for (const kind_entry& k : kinds)
        if (k.kind == kind)
            return k;
    return kinds[0];
}

// A copy of the build's program folder, as an installation has it: programs, modules and the files
// beside them, without what other tests leave there for a while. Hard links where the file system
// allows them (the build replaces a file it remakes, so a link keeps this run's copy).
bool install_programs(const fs::path& to) {
    std::error_code error;
    fs::create_directories(to, error);
    for (const fs::directory_entry& e : fs::directory_iterator(bin, error)) {
        const std::string name = e.path().filename().string();
        if (name == "setup.bin" || name == "covert.jpg" || name.ends_with(".lock"))
            continue;
        const fs::path target = to / name;
        if (e.is_directory()) {
            fs::copy(e.path(), target, fs::copy_options::recursive, error);
        } else {
            fs::create_hard_link(e.path(), target, error);
            if (error)
                fs::copy_file(e.path(), target, error);
        }
        if (error)
            return false;
    }
    return true;
}

// The installed bound on the program's own end ([EXIT] STOP_LIMIT_MS, 4 s), at this machine's pace: an
// idle machine keeps it; on a busy one every process waits its turn, and the end of a sanitizer build at a
// load of 30 on eight cores outlasted 4 s and was forced. Never beyond what is still an end a person
// waits for. A copy replaces the link to the build's file.
testing::AssertionResult pace_the_stop_limit(const fs::path& programs) {
    const std::optional<std::chrono::milliseconds> installed = test_support::stop_limit(programs.string());
    if (!installed)
        return testing::AssertionFailure() << programs << "/config.ini names no stop limit";
    const std::chrono::milliseconds paced = test_support::paced(*installed, std::chrono::milliseconds(12000));
    if (paced != *installed && !test_support::set_stop_limit(programs.string(), paced))
        return testing::AssertionFailure() << "cannot write " << programs << "/config.ini";
    return testing::AssertionSuccess();
}

} // namespace

std::string port_in(const std::string& said, const std::string& key) {
    const auto at = said.find(key);
    if (at == std::string::npos)
        return {};
    return said.substr(at + key.size(), said.find(' ', at) - at - key.size());
}

std::string told_port(const fs::path& out, const std::string& key) {
    std::string port;
    // The H.264 recorder encodes its clip before it tells its ports: long on a loaded machine.
    test_support::wait_until([&] { return !(port = port_in(read_file(out), key)).empty(); }, 120s,
                             [] { std::this_thread::sleep_for(50ms); });
    return port;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string tail_of(const fs::path& path, std::size_t bytes) {
    const std::string all = read_file(path);
    return all.size() > bytes ? all.substr(all.size() - bytes) : all;
}

std::string program::ended() {
    if (process_->running())
        return {};
    const std::optional<int> status = process_->wait_for_exit(0ms);
    return name_ + " ended (status " + (status ? std::to_string(*status) : std::string("?")) + ")\n" +
           err_tail();
}

std::string program::err_tail() const {
    return tail_of(err_);
}

desktop_machine::desktop_machine(bool window_manager, std::string mode)
    : window_manager_(window_manager), mode_(!mode.empty()    ? std::move(mode)
                                             : window_manager ? "openbox"
                                                              : "bare"),
      programs_(root_.fs_path() / "Durvel") {}

desktop_machine::~desktop_machine() {
    // Every process the machine started ends before the display it showed on.
    recorders_.clear();
    person_.reset();
    x_.reset();
}

std::vector<std::string> desktop_machine::user_environment() const {
    std::vector<std::string> env{"HOME=" + home().string(),
                                 "XDG_CONFIG_HOME=" + (home() / ".config").string(),
                                 "XDG_RUNTIME_DIR=" + runtime().string()};
    if (!path_first_.empty()) {
        const char* path = std::getenv("PATH");
        env.push_back("PATH=" + path_first_.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
    }
    return env;
}

int desktop_machine::port_of(const std::string& recorder) const {
    for (const auto& [name, port] : ports_)
        if (name == recorder)
            return port;
    return 0;
}

testing::AssertionResult desktop_machine::start(const std::string& group,
                                                const std::vector<recorder_spec>& recorders) {
    fs::create_directories(SCREENSHOT_DIR);
    // The user's home with its configuration folder, and the session's private runtime folder.
    fs::create_directories(home() / ".config");
    fs::create_directories(runtime());
    fs::permissions(runtime(), fs::perms::owner_all);
    if (cmake_install_) {
        if (testing::AssertionResult installed = install_by_cmake(); !installed)
            return installed;
    } else if (!install_programs(programs_)) {
        return testing::AssertionFailure() << "cannot install the programs into " << programs_;
    }
    if (testing::AssertionResult paced = pace_the_stop_limit(programs_); !paced)
        return paced;
    x_ = std::make_unique<desktop::x_desktop>(window_manager_, root_.path());
    if (!x_->failure.empty())
        return testing::AssertionFailure()
               << x_->failure << "\n"
               << tail_of(root_.fs_path() / "xvfb.log") << tail_of(root_.fs_path() / "openbox.log");
    person_ = std::make_unique<desktop::desk>(*x_, SCREENSHOT_DIR, mode_);
    // The recorders' own clock stands at two in the afternoon of their day (their zone is GMT) when they
    // start, whatever time the test runs: a day's three recorded hours never cross midnight, so today's
    // time line always holds them whole, and a walk has hours before the day ends.
    const std::time_t now = std::time(nullptr);
    recorder_clock_offset_ = 14 * 3600 - now % 86400;
    recorders_started_ = now + recorder_clock_offset_;
    for (std::size_t r = 0; r < recorders.size(); ++r)
        if (testing::AssertionResult started = start_recorder(recorders[r], group, static_cast<int>(r));
            !started)
            return started;
    return testing::AssertionSuccess();
}

testing::AssertionResult desktop_machine::start_recorder(const recorder_spec& r, const std::string& group,
                                                         int number) {
    const kind_entry& kind = entry_of(r.kind);
    test_support::child_options o;
    o.out_file = root_ / ("recorder" + std::to_string(number) + ".out");
    o.err_file = root_ / ("recorder" + std::to_string(number) + ".err");
    std::vector<std::string> argv{(programs_ / "recorder-sim").string()};
    argv.insert(argv.end(), kind.sim_arguments.begin(), kind.sim_arguments.end());
    if (r.kind == recorder_kind::mpeg4)
        argv.insert(argv.end(), {"--model", std::to_string(r.mpeg4_model)});
    argv.insert(argv.end(), r.sim_arguments.begin(), r.sim_arguments.end());
    argv.insert(argv.end(), {"--ddns-port", "0", "--clock-offset", std::to_string(recorder_clock_offset_)});
    recorders_.push_back(std::make_unique<test_support::child_process>(argv, o));
    recorder_starts_.push_back({argv, o});
    const std::string port = told_port(o.out_file, kind.port_key);
    if (port.empty())
        return testing::AssertionFailure() << "recorder " << r.name << " tells no port\n"
                                           << tail_of(o.err_file);
    ports_.emplace_back(r.name, std::atoi(port.c_str()));
    if (!r.in_book)
        return testing::AssertionSuccess();
    // The group as an installer or the user makes it with the suite's tool; the password on its standard
    // input.
    test_support::child_options entry;
    entry.set_env = user_environment();
    if (cmake_install_) {
        // The administrator's own configuration folder, not the person's.
        fs::create_directories(root_.fs_path() / "admin");
        for (std::string& e : entry.set_env)
            if (e.starts_with("XDG_CONFIG_HOME="))
                e = "XDG_CONFIG_HOME=" + (root_.fs_path() / "admin").string();
    }
    entry.input = "1234\n";
    entry.err_file = root_ / "address-entry.err";
    int status = -1;
    std::vector<std::string> book{(programs_ / "durvel-address-entry").string(),
                                  "--folder",
                                  programs_.string() + "/",
                                  "--name",
                                  r.name,
                                  "--group",
                                  group,
                                  "--host",
                                  "127.0.0.1",
                                  "--port",
                                  port,
                                  "--user",
                                  "admin",
                                  "--cameras",
                                  std::to_string(r.cameras),
                                  "--kind",
                                  kind.book_kind};
    if (!shared_save_folder_.empty())
        book.insert(book.end(), {"--save-folder", shared_save_folder_.string() + "/"});
    const std::string said = test_support::run_program(book, entry, &status);
    if (status != 0)
        return testing::AssertionFailure()
               << "the address book does not take " << r.name << ": " << said << tail_of(entry.err_file);
    return testing::AssertionSuccess();
}

testing::AssertionResult desktop_machine::kill_recorder(std::size_t number) {
    test_support::child_process& r = recorder(number);
    if (::kill(r.pid(), SIGKILL) != 0 || !r.wait_for_exit(30s))
        return testing::AssertionFailure() << "recorder " << number << " does not end at SIGKILL";
    return testing::AssertionSuccess();
}

testing::AssertionResult desktop_machine::start_recorder_again(std::size_t number) {
    recorder_start& start = recorder_starts_.at(number);
    const std::string printed = read_file(start.options.out_file);
    if (recorder(number).running())
        if (testing::AssertionResult killed = kill_recorder(number); !killed)
            return killed;
    std::vector<std::string> options(start.argv.begin() + 1, start.argv.end());
    std::vector<std::string> argv{start.argv.front()};
    for (std::string& o : test_support::arguments_on_ports(options, printed))
        argv.push_back(std::move(o));
    std::error_code e;
    fs::remove(start.options.out_file, e); // the ports this run tells are its own
    recorders_.at(number) = std::make_unique<test_support::child_process>(argv, start.options);
    for (const char* key : {"mpeg4_port=", "http_port="}) {
        const std::string before = port_in(printed, key);
        if (!before.empty() && told_port(start.options.out_file, key) != before)
            return testing::AssertionFailure()
                   << "recorder " << number << " is not back on its port " << before << "\n"
                   << tail_of(start.options.err_file);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult desktop_machine::install_by_cmake() {
    const fs::path prefix = root_.fs_path() / "usr";
    test_support::child_options o;
    o.out_file = root_ / "install.out";
    o.err_file = root_ / "install.err";
    int status = -1;
    test_support::run_program({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix.string()}, o,
                              &status, std::chrono::minutes(5));
    if (status != 0)
        return testing::AssertionFailure() << "cmake --install fails: " << tail_of(o.err_file);
    programs_ = prefix / "lib" / "durvel";
    return testing::AssertionSuccess();
}

testing::AssertionResult desktop_machine::run_as(const test_support::other_user& user,
                                                 const std::string& name) {
    user_ = user;
    home_name_ = name;
    std::error_code e;
    // The machine's folder is entered by every account; what is in it stays the test's.
    fs::permissions(root_.fs_path(),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    e);
    fs::create_directories(home() / ".config", e);
    fs::create_directories(runtime(), e);
    fs::permissions(runtime(), fs::perms::owner_all, e);
    for (const fs::path& own : {home(), home() / ".config", runtime()})
        if (!test_support::give_folder(user, own.string()))
            return testing::AssertionFailure() << "cannot give " << own << " to the user";
    return testing::AssertionSuccess();
}

std::unique_ptr<program> desktop_machine::start_program(const std::string& file, const std::string& log) {
    test_support::child_options o;
    o.set_env = user_environment();
    for (const std::string& e : x_->environment())
        o.set_env.push_back(e);
    o.set_env.push_back("QT_QPA_PLATFORM=xcb");
    o.set_env.push_back(std::string("LSAN_OPTIONS=suppressions=") +
                        test_support::build_paths::durvel_desktop_lsan_suppressions);
    o.unset_env = {"DURVEL_REGISTRY", "DURVEL_TRACE", "XAUTHORITY"};
    o.out_file = root_ / (log + ".out");
    o.err_file = root_ / (log + ".err");
    o.folder = home().string();
    std::vector<std::string> argv{(programs_ / file).string()};
    if (user_)
        argv = test_support::as_user(*user_, argv);
    return std::make_unique<program>(file, std::make_unique<test_support::child_process>(argv, o),
                                     o.err_file);
}

std::string desktop_machine::log_tail(const std::string& log, std::size_t bytes) const {
    return tail_of(root_ / (log + ".err"), bytes);
}

} // namespace desktop_test
