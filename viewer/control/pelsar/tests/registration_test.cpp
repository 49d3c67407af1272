/*
 * Exercises the server's entry points: registration, creation from another process, the unload
 * rule and the exported symbols. The registration fixture points the registry at a file in a
 * temporary folder, and the tests then read that file back to see what was written. The unload
 * test needs no registry, as it asks DllGetClassObject directly. The export test inspects the
 * built module from outside with a symbol lister.
 */
#include "pelsar/ids.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include "com/registry.h"
#include "com/server.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Declared by hand so that the tests can call the entry points as plain functions.
DURVEL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
DURVEL_COM_EXPORT HRESULT DllCanUnloadNow();
DURVEL_COM_EXPORT HRESULT DllRegisterServer();
DURVEL_COM_EXPORT HRESULT DllUnregisterServer();

namespace {

class registration : public ::testing::Test {
protected:
    // Runs before each test's first registration, so the keys land in the temporary folder.
    void SetUp() override { com::set_registry_path(folder_ + "/registry"); }
    void TearDown() override { com::set_registry_path({}); }
    // Loads the file anew on each call, so a test sees what reached the disk. The result is a
    // snapshot, which is why a second one is read after unregistering. EXPECT is used because
    // ASSERT cannot appear in a function that returns a value.
    com::registry read() const {
        com::registry r;
        EXPECT_TRUE(r.load(folder_ + "/registry"));
        return r;
    }
    // Must stay above folder_: members are initialised in declaration order and folder_ takes its
    // path from here.
    test_support::temp_folder temp_{"pelsar_reg"};
    const std::string folder_ = temp_.path();
};

const std::string root = "HKEY_CLASSES_ROOT\\";

TEST_F(registration, WritesTheKeysOfBothClassesAndRemovesThem) {
    ASSERT_EQ(DllRegisterServer(), S_OK);
    const com::registry r = read();
    const std::string app_id = "{55643370-AD2F-4D4A-9635-7782645D35D9}";
    // The AppID is registered in both directions: the id leads to the name, and the module's file
    // name leads back to the id.
    EXPECT_EQ(r.value(root + "AppID\\" + app_id).value_or(""), "zuremote");
    EXPECT_EQ(r.value(root + "AppID\\zuremote.DLL", "AppID").value_or(""), app_id);
    struct expected {
        const char* clsid;
        const char* prog_id;
        const char* name;
    };
    // The two programmatic ids have different prefixes, pelsar64 and zuremote, so neither can be
    // derived from the other.
    for (const expected& e :
         {expected{"{D6780A99-DAD7-4960-9259-61933A67E6AD}", "pelsar64.pelsar64", "zumain Object"},
          expected{"{1F5162BD-842A-49B3-A241-7B5C138EB6BF}", "zuremote.zuplayer", "zuplayer Object"}}) {
        // Names the class in any failure message from the loop.
        SCOPED_TRACE(e.prog_id);
        const std::string key = root + "CLSID\\" + e.clsid;
        const std::string prog = e.prog_id;
        // The versioned and the plain id must both lead to the class; CurVer ties the plain one to
        // its version 1.
        EXPECT_EQ(r.value(root + prog + ".1").value_or(""), e.name);
        EXPECT_EQ(r.value(root + prog + ".1\\CLSID").value_or(""), e.clsid);
        EXPECT_EQ(r.value(root + prog).value_or(""), e.name);
        EXPECT_EQ(r.value(root + prog + "\\CLSID").value_or(""), e.clsid);
        EXPECT_EQ(r.value(root + prog + "\\CurVer").value_or(""), prog + ".1");
        EXPECT_EQ(r.value(key).value_or(""), e.name);
        EXPECT_EQ(r.value(key, "AppID").value_or(""), app_id);
        EXPECT_EQ(r.value(key + "\\ProgID").value_or(""), prog + ".1");
        EXPECT_EQ(r.value(key + "\\VersionIndependentProgID").value_or(""), prog);
        EXPECT_EQ(r.value(key + "\\InprocServer32").value_or(""), PELSAR_MODULE);
        EXPECT_EQ(r.value(key + "\\InprocServer32", "ThreadingModel").value_or(""), "apartment");
        EXPECT_TRUE(r.has_key(key + "\\Control"));
        EXPECT_EQ(r.value(key + "\\ToolboxBitmap32").value_or(""), std::string(PELSAR_MODULE) + ", 1");
        EXPECT_EQ(r.value(key + "\\MiscStatus").value_or(""), "0");
        // Subkey 1 is the entry for the content aspect, DVASPECT_CONTENT; the parent's value
        // serves aspects without an entry.
        EXPECT_EQ(r.value(key + "\\MiscStatus\\1").value_or(""), "131473");
        EXPECT_EQ(r.value(key + "\\TypeLib").value_or(""), "{E612AF36-8BDD-435F-9B44-B05DAE4E1F5B}");
        EXPECT_EQ(r.value(key + "\\Version").value_or(""), "1.0");
    }

    // Another server's class stays when ours go.
    ASSERT_TRUE(com::update_registry([](com::registry& t) {
        t.set_value(root + "CLSID\\{00000000-0000-0000-0000-000000000001}", "", "other");
        return true;
    }));
    // Runs with the foreign class in place, so a removal that deleted the whole CLSID key would
    // show up below.
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    const com::registry after = read();
    EXPECT_FALSE(after.has_key(root + "CLSID\\{D6780A99-DAD7-4960-9259-61933A67E6AD}"));
    EXPECT_FALSE(after.has_key(root + "CLSID\\{1F5162BD-842A-49B3-A241-7B5C138EB6BF}"));
    EXPECT_FALSE(after.has_key(root + "pelsar64.pelsar64"));
    EXPECT_FALSE(after.has_key(root + "zuremote.zuplayer.1"));
    EXPECT_FALSE(after.has_key(root + "AppID\\" + app_id));
    EXPECT_FALSE(after.has_key(root + "AppID\\zuremote.DLL"));
    // The shared parent key has to survive, as the other class still lives under it.
    EXPECT_TRUE(after.has_key(root + "CLSID"));
    EXPECT_EQ(after.value(root + "CLSID\\{00000000-0000-0000-0000-000000000001}").value_or(""), "other");
}

TEST_F(registration, AnotherProcessCreatesTheControlThroughTheRegistryFile) {
    ASSERT_EQ(DllRegisterServer(), S_OK);
    // A real second process is used so that nothing held in this one's memory can help it find the
    // class.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // execl returns only on failure. _exit then ends the child at once, so it does not go on
    // running the tests as a copy of the parent.
    if (child == 0) {
        ::execl(PELSAR_PROBE, PELSAR_PROBE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status is meaningful only after a normal exit, not after a signal.
    ASSERT_TRUE(WIFEXITED(status));
    // 0 is the probe's full success; 127 would mean that it could not be started.
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Without the registration the same program cannot find the class.
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    const pid_t again = ::fork();
    ASSERT_GE(again, 0);
    if (again == 0) {
        ::execl(PELSAR_PROBE, PELSAR_PROBE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_EQ(::waitpid(again, &status, 0), again);
    ASSERT_TRUE(WIFEXITED(status));
    // 1 rather than 127 shows that the probe did run and that one of its calls failed.
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(unload_rule, FollowsLiveObjectsAndServerLocks) {
    // Holds only if nothing from earlier tests in this process is still alive.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(pelsar::CLSID_zumain, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    IUnknown* control = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&control)), S_OK);
    IUnknown* player = nullptr;
    IClassFactory* player_factory = nullptr;
    ASSERT_EQ(DllGetClassObject(pelsar::CLSID_zuplayer, IID_IClassFactory,
                                reinterpret_cast<void**>(&player_factory)),
              S_OK);
    ASSERT_EQ(player_factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&player)), S_OK);
    // Two objects of different classes are alive here; releasing one must not be enough, so both
    // classes count towards the same rule.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    control->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    player->Release();
    // Both factory pointers are still held at this point, so a factory alone does not keep the
    // module loaded. That is what LockServer is for.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    factory->Release();
    player_factory->Release();

    // Starts non-null so that the check below proves the failing call cleared it.
    void* none = reinterpret_cast<void*>(1);
    // An interface id serves as a class id that the server does not know.
    EXPECT_EQ(DllGetClassObject(IID_IDispatch, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
}

// A deliverable exports only its documented interface: the module's dynamic symbol table defines the
// four entry points of a server and nothing else (no test seam).
TEST(exports, OnlyTheServersEntryPoints) {
    // Lists the defined dynamic symbols; the quotes keep paths with spaces whole.
    FILE* listing =
        ::popen((std::string("'") + NM + "' -D --defined-only '" + PELSAR_MODULE + "'").c_str(), "r");
    ASSERT_NE(listing, nullptr);
    std::set<std::string> names;
    char line[512];
    // Each line is expected as address, kind and name; a line that does not parse into these adds
    // nothing.
    while (std::fgets(line, sizeof line, listing)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        // Lower-case kinds are local symbols the linker leaves in the table; 'u' is a unique global.
        if (fields >> address >> kind >> name && kind.size() == 1 &&
            (std::isupper(static_cast<unsigned char>(kind[0])) || kind == "u"))
            names.insert(name);
    }
    // Checked before the names, so a lister that fails is reported as such and not as missing
    // exports.
    ASSERT_EQ(::pclose(listing), 0);
    // Comparing whole sets makes an extra symbol fail just as a missing one does.
    EXPECT_EQ(names, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                            "DllUnregisterServer"}));
}

} // namespace
