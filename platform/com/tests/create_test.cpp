/*
 * Creates a COM object from a real shared library, with a registry kept in a temporary folder. The
 * main test follows the whole life of a server: creation fails before registration, then the
 * module registers itself, an object is created and used, and the module reports whether it can be
 * unloaded. The second test registers a path that does not exist and checks the error.
 */
#include "com/registry.h"
#include "com/server.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>

namespace {

// Must equal the class id that the test server registers, or creation would still fail after
// registration.
constexpr CLSID clsid_counter = {
    0x3C1F2A10, 0x5B6D, 0x4E7F, {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8}};

class loader : public ::testing::Test {
protected:
    // Points the registry at the test's own folder, so entries do not carry over from one test to
    // the other.
    void SetUp() override { com::set_registry_path(folder_ + "/registry"); }
    void TearDown() override { com::set_registry_path({}); }
    // Declared before folder_, whose initialiser reads its path; members are initialised in
    // declaration order.
    test_support::temp_folder temp_{"com_create"};
    const std::string folder_ = temp_.path();
};

TEST_F(loader, CreatesARegisteredClassThroughItsModuleAndUnloadsItWhenUnused) {
    IDispatch* object = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid_counter, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);

    // The module writes its own entry, as a setup program would have it do.
    void* module = ::dlopen(COM_TEST_SERVER, RTLD_NOW | RTLD_LOCAL);
    // This handle stays open until dlclose, which keeps the function pointers taken from the
    // module valid even after CoFreeUnusedLibraries.
    ASSERT_NE(module, nullptr) << ::dlerror();
    auto register_server = reinterpret_cast<DllRegisterServer_fn>(::dlsym(module, "DllRegisterServer"));
    ASSERT_NE(register_server, nullptr);
    ASSERT_EQ(register_server(), S_OK);

    ASSERT_EQ(CoCreateInstance(clsid_counter, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    DISPID id = 0;
    ASSERT_EQ(com::id_of_name(object, u"Value", &id), S_OK);
    ASSERT_EQ(com::put_property(object, id, com::make_i4(41)), S_OK);
    com::variant value;
    ASSERT_EQ(com::get_property(object, id, &value), S_OK);
    EXPECT_EQ(value.lVal, 41);

    // A non-null outer object asks for aggregation, which this class refuses.
    IUnknown* outer = object;
    IUnknown* aggregated = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid_counter, outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&aggregated)),
              CLASS_E_NOAGGREGATION);

    auto can_unload = reinterpret_cast<DllCanUnloadNow_fn>(::dlsym(module, "DllCanUnloadNow"));
    // The module must stay loaded while the object lives. Releasing the last reference to it turns
    // the answer into S_OK.
    EXPECT_EQ(can_unload(), S_FALSE);
    object->Release();
    EXPECT_EQ(can_unload(), S_OK);
    CoFreeUnusedLibraries();

    auto unregister_server = reinterpret_cast<DllUnregisterServer_fn>(::dlsym(module, "DllUnregisterServer"));
    // Has to run before dlclose, because the function lives in the module.
    ASSERT_EQ(unregister_server(), S_OK);
    ::dlclose(module);
    EXPECT_EQ(CoCreateInstance(clsid_counter, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
}

TEST_F(loader, ReportsAMissingModule) {
    ASSERT_TRUE(com::update_registry([](com::registry& r) {
        r.set_value("HKEY_CLASSES_ROOT\\CLSID\\" + com::guid_to_string(clsid_counter) + "\\InprocServer32",
                    "", "/nonexistent/libnothing.so");
        return true;
    }));
    IDispatch* object = nullptr;
    // The class is registered but its library cannot be loaded, which is reported differently from
    // a class that is not registered.
    EXPECT_EQ(CoCreateInstance(clsid_counter, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&object)),
              CO_E_DLLNOTFOUND);
}

} // namespace
