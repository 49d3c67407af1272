/*
 * Checks the registry tree in memory, its trip through a file, the refusal of malformed files and
 * updates from several threads. The first two tests load and save com::registry objects directly,
 * while the last goes through update_registry, which hands a callback the tree kept at a path
 * shared by the whole process. Each test works in its own temporary folder, and the shared path is
 * set before the threads start and reset at the end.
 */
#include "com/registry.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

class temp_folder : public test_support::temp_folder {
public:
    temp_folder() : test_support::temp_folder("com_reg") {}
    std::string file(const char* name) const { return *this / name; }
};

TEST(Registry, KeysAreCaseInsensitiveAndSurviveTheFile) {
    temp_folder dir;
    com::registry r;
    // The empty name is the key's default value, which value() reads when no name is given. The
    // quotes and the space check that the file format escapes text properly.
    r.set_value("HKEY_CLASSES_ROOT\\CLSID\\{A}\\InprocServer32", "", "/opt/lib \"x\".so");
    r.set_value("HKEY_CLASSES_ROOT\\CLSID\\{A}\\InprocServer32", "ThreadingModel", "apartment");
    r.create_key("HKEY_CLASSES_ROOT\\CLSID\\{A}\\Control");
    ASSERT_TRUE(r.save(dir.file("reg")));

    // A fresh object, so whatever it answers came from the file.
    com::registry back;
    ASSERT_TRUE(back.load(dir.file("reg")));
    EXPECT_EQ(back.value("hkey_classes_root\\clsid\\{a}\\inprocserver32").value(), "/opt/lib \"x\".so");
    EXPECT_EQ(back.value("HKEY_CLASSES_ROOT\\CLSID\\{A}\\InprocServer32", "threadingmodel").value(),
              "apartment");
    EXPECT_TRUE(back.has_key("HKEY_CLASSES_ROOT\\CLSID\\{A}\\Control"));
    EXPECT_TRUE(back.has_key("HKEY_CLASSES_ROOT\\CLSID")) << "parents exist with their children";
    // The two are InprocServer32 and Control; values are not counted as subkeys.
    EXPECT_EQ(back.subkeys("HKEY_CLASSES_ROOT\\CLSID\\{A}").size(), 2u);

    back.delete_tree("HKEY_CLASSES_ROOT\\CLSID\\{a}");
    EXPECT_FALSE(back.has_key("HKEY_CLASSES_ROOT\\CLSID\\{A}\\Control"));
    EXPECT_TRUE(back.has_key("HKEY_CLASSES_ROOT\\CLSID"));
}

TEST(Registry, RefusesFilesThatAreNotOurs) {
    temp_folder dir;
    com::registry r;
    EXPECT_TRUE(r.load(dir.file("missing"))) << "a missing file is an empty tree";
    // In order: a wrong header, a value before any key, an unclosed quote, an empty key name and a
    // value without an equals sign.
    for (const char* text :
         {"something else\n", "durvel registry 1\n@=\"x\"\n", "durvel registry 1\n[k]\n\"a\"=\"b\n",
          "durvel registry 1\n[]\n", "durvel registry 1\n[k]\n\"a\"\"b\"\n"}) {
        std::ofstream(dir.file("bad")) << text;
        EXPECT_FALSE(r.load(dir.file("bad"))) << text;
        // The third and fifth texts open [k] before the bad line, so this shows that a refused
        // file leaves none of its keys behind.
        EXPECT_FALSE(r.has_key("k"));
    }
}

TEST(Registry, ConcurrentUpdatesLoseNothing) {
    temp_folder dir;
    com::set_registry_path(dir.file("reg"));
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while the threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 10; ++i)
                com::update_registry([&](com::registry& r) {
                    // Every thread and step has its own key name, so 4 threads with 10 updates
                    // must leave 40 keys; an update that overwrote another's work would lower the
                    // count.
                    r.set_value("k\\" + std::to_string(t) + "_" + std::to_string(i), "", "v");
                    return true;
                });
        });
    for (auto& th : threads)
        th.join();
    com::registry r;
    ASSERT_TRUE(r.load(dir.file("reg")));
    EXPECT_EQ(r.subkeys("k").size(), 40u);
    EXPECT_FALSE(com::update_registry([](com::registry&) { return false; }));
    // The path outlives this test, so it is put back for the tests that follow.
    com::set_registry_path({});
}

} // namespace
