/*
 * Loads the control module with dlopen and checks its COM server entry points against a registry
 * file in a temporary folder. Registration is tested in two ways: by calling the entry points in
 * this process, and by running the registration program as a child process that gets the same file
 * through its environment. The checks load that file anew after each step, so they see what either
 * way has written. Other tests cover the working folder after loading and when the module may be
 * unloaded.
 */
#include "sarnex/ids.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include "com/registry.h"
#include "com/server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Ends in a backslash, so key paths are appended without one.
const std::string root = "HKEY_CLASSES_ROOT\\";
const std::string clsid = "{B31D37BE-4CF9-4F28-9BD2-D2BBF8C5A33D}";
const std::string app_id = "{53FA4190-1FF3-436C-8C79-AC4D0BFF592E}";

class registration : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the module is loaded, so the temporary file is already in use when load-time
        // code runs. RTLD_NOW makes an unresolved symbol fail here, where dlerror can explain it.
        com::set_registry_path(folder_ + "/registry");
        module_ = ::dlopen(SARNEX_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << ::dlerror();
    }
    void TearDown() override { com::set_registry_path({}); }
    // dlsym gives null for a name the module does not export, so the tests assert the result
    // before calling it.
    template <class F> F entry(const char* name) { return reinterpret_cast<F>(::dlsym(module_, name)); }
    com::registry read() const {
        com::registry r;
        EXPECT_TRUE(r.load(folder_ + "/registry"));
        return r;
    }
    // Every key of the tree, one per line.
    static std::string keys(const com::registry& r) {
        std::string all;
        // A std::function, because the lambda calls itself. A key's line comes before those of its
        // subkeys, and values are not listed.
        std::function<void(const std::string&)> walk = [&](const std::string& key) {
            for (const std::string& sub : r.subkeys(key)) {
                const std::string path = key + "\\" + sub;
                all += path + "\n";
                walk(path);
            }
        };
        walk("HKEY_CLASSES_ROOT");
        return all;
    }
    test_support::temp_folder temp_{"sarnex_reg"};
    // Built from temp_, so it must stay declared after it.
    const std::string folder_ = temp_.path();
    void* module_ = nullptr; // stays loaded: the toolkit libraries it pulls in are not unloaded cleanly
};

TEST_F(registration, LoadingTheModuleEntersItsFolder) {
    char here[4096] = {};
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    // getcwd gives an absolute path with links resolved, so SARNEX_MODULE has to have that form
    // for the two to match.
    EXPECT_EQ(std::filesystem::path(here), std::filesystem::path(SARNEX_MODULE).parent_path());
}

TEST_F(registration, RegisteringTwiceLeavesOneSetOfKeysAndUnregisteringOnlyTheAppIdRoot) {
    auto register_server = entry<DllRegisterServer_fn>("DllRegisterServer");
    auto unregister_server = entry<DllUnregisterServer_fn>("DllUnregisterServer");
    ASSERT_NE(register_server, nullptr);
    ASSERT_NE(unregister_server, nullptr);
    ASSERT_EQ(register_server(), S_OK);
    // Taken between the two registrations: the second must leave the same text, and the rows below
    // are checked against this copy.
    const com::registry once = read();
    ASSERT_EQ(register_server(), S_OK);
    EXPECT_EQ(read().to_text(), once.to_text());

    const std::string key = root + "CLSID\\" + clsid;
    // An empty name means the key's default value.
    struct value_row {
        std::string key, name, value;
    };
    const std::string path = SARNEX_MODULE;
    const value_row rows[] = {
        {root + "AppID\\" + app_id, "", "sarnex"},
        {root + "AppID\\sarnex.DLL", "AppID", app_id},
        {root + "sarnex64.sarnex64.1", "", "sarnex Object"},
        {root + "sarnex64.sarnex64.1\\CLSID", "", clsid},
        {root + "sarnex64.sarnex64", "", "sarnex Object"},
        {root + "sarnex64.sarnex64\\CLSID", "", clsid},
        {root + "sarnex64.sarnex64\\CurVer", "", "sarnex64.sarnex64.1"},
        {key, "", "sarnex Object"},
        {key + "\\ProgID", "", "sarnex64.sarnex64.1"},
        {key + "\\VersionIndependentProgID", "", "sarnex64.sarnex64"},
        {key + "\\InprocServer32", "", path},
        {key + "\\InprocServer32", "ThreadingModel", "apartment"},
        {key + "\\ToolboxBitmap32", "", path + ", 1"},
        {key + "\\MiscStatus", "", "0"},
        {key + "\\MiscStatus\\1", "", "131473"},
        {key, "AppID", app_id},
        {key + "\\TypeLib", "", "{956C99C3-5A88-4A56-B2EE-3BCEB5BC63DB}"},
        {key + "\\Version", "", "1.0"},
    };
    for (const value_row& r : rows) {
        SCOPED_TRACE(r.key + " " + r.name);
        // An absent value becomes "(none)", which matches no row and so cannot pass for an empty
        // one.
        EXPECT_EQ(once.value(r.key, r.name).value_or("(none)"), r.value);
    }
    EXPECT_TRUE(once.has_key(key + "\\Control"));

    ASSERT_EQ(unregister_server(), S_OK);
    // The whole tree has to come down to one line, so any other key left behind fails this.
    EXPECT_EQ(keys(read()), root + "AppID\n");
}

TEST_F(registration, TheModuleUnloadsOnlyWithoutLiveObjects) {
    auto can_unload = entry<DllCanUnloadNow_fn>("DllCanUnloadNow");
    auto get_class = entry<DllGetClassObject_fn>("DllGetClassObject");
    ASSERT_NE(can_unload, nullptr);
    ASSERT_NE(get_class, nullptr);
    EXPECT_EQ(can_unload(), S_OK);
    IClassFactory* factory = nullptr;
    const CLSID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(get_class(other, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(get_class(app::CLSID_sarnex, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IDispatch* control = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&control)), S_OK);
    EXPECT_EQ(can_unload(), S_FALSE);
    // The lock is taken before the control is released, so the next S_FALSE is due to the lock
    // alone. The last S_OK comes while the factory is still held, so holding a factory does not
    // count as a live object.
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    control->Release();
    EXPECT_EQ(can_unload(), S_FALSE) << "a server lock keeps it";
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(can_unload(), S_OK);
    factory->Release();
}

// The registration program, run as a person runs it.
int run(const std::string& command) {
    // system gives a wait status, not an exit code. A child ended by a signal becomes -1, which no
    // test here expects.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(registration, TheRegistrationProgramWritesAndRemovesTheKeys) {
    // A child process does not share the path set in this one, so it gets it from the environment.
    // The quotes keep paths with spaces whole.
    const std::string env = "DURVEL_REGISTRY='" + folder_ + "/registry' ";
    EXPECT_EQ(run(env + "'" + REGSVR + "' '" + SARNEX_MODULE + "' >/dev/null"), 0);
    EXPECT_EQ(read().value(root + "CLSID\\" + clsid + "\\InprocServer32").value_or(""), SARNEX_MODULE);
    EXPECT_EQ(run(env + "'" + REGSVR + "' -u '" + SARNEX_MODULE + "' >/dev/null"), 0);
    EXPECT_FALSE(read().has_key(root + "CLSID\\" + clsid));
    // The program's exit codes tell a module that does not exist, 1, from a call that names none,
    // 2.
    EXPECT_EQ(run(env + "'" + REGSVR + "' '" + folder_ + "/missing.so' 2>/dev/null"), 1);
    EXPECT_EQ(run(env + "'" + REGSVR + "' 2>/dev/null"), 2);
}

// The installation's step: every control module the suite hosts, the setup grid's under both its
// classes, registered from the program's folder, and all of them removed again.
TEST_F(registration, TheRegistrationProgramRegistersEveryControlTheSuiteHosts) {
    const std::string env = "DURVEL_REGISTRY='" + folder_ + "/registry' ";
    const std::string bin = std::filesystem::path(SARNEX_MODULE).parent_path().string();
    const struct {
        const char* clsid;
        const char* module;
    } controls[] = {
        {"{B31D37BE-4CF9-4F28-9BD2-D2BBF8C5A33D}", "libsarnex.so"},
        {"{D6780A99-DAD7-4960-9259-61933A67E6AD}", "libpelsar.so"},
        {"{71146838-020D-4D16-80FD-6ACE384B66DF}", "libspread_grid.so"},
        {"{23DAA619-A6C3-4136-8E77-45ED49B2A252}", "libspread_grid.so"},
    };
    EXPECT_EQ(run(env + "'" + REGSVR + "' --suite >/dev/null"), 0);
    const com::registry r = read();
    for (const auto& c : controls) {
        SCOPED_TRACE(c.clsid);
        EXPECT_EQ(r.value(root + "CLSID\\" + c.clsid + "\\InprocServer32").value_or(""),
                  bin + "/" + c.module);
    }
    EXPECT_EQ(run(env + "'" + REGSVR + "' -u --suite >/dev/null"), 0);
    const com::registry after = read();
    for (const auto& c : controls)
        EXPECT_FALSE(after.has_key(root + "CLSID\\" + c.clsid)) << c.clsid;
    // A folder named relative to where the program starts, as scripts/run names it.
    const std::filesystem::path bin_path(bin);
    // The cd happens in the shell that system starts, so this process stays where it is. The keys
    // were removed above, so those read next come from this run, and they must hold the absolute
    // folder although a relative one was given.
    EXPECT_EQ(run("cd '" + bin_path.parent_path().string() + "' && " + env + "'" + REGSVR + "' --suite '" +
                  bin_path.filename().string() + "' >/dev/null"),
              0);
    const com::registry relative = read();
    for (const auto& c : controls) {
        SCOPED_TRACE(c.clsid);
        EXPECT_EQ(relative.value(root + "CLSID\\" + c.clsid + "\\InprocServer32").value_or(""),
                  bin + "/" + c.module);
    }
    EXPECT_EQ(run(env + "'" + REGSVR + "' --suite '" + folder_ + "' >/dev/null 2>&1"), 1)
        << "a folder without them";
}

} // namespace
