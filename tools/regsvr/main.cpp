// Registers or unregisters the COM classes of the suite's modules in the user's registry file
// (DURVEL_REGISTRY, else $XDG_CONFIG_HOME/durvel/registry):
//     durvel-regsvr [-u] MODULE.so
//     durvel-regsvr [-u] --suite [FOLDER]
// --suite takes every control module the suite hosts, from FOLDER (by default this program's own
// folder, where the build and the installation put them).
#include "registration/suite_registration.h"

#include "com/registry.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: durvel-regsvr [-u] MODULE.so\n       durvel-regsvr [-u] --suite [FOLDER]\n");
    return 2;
}

int report(const registration::module_outcome& outcome, bool unregister) {
    if (!outcome.ok) {
        std::fprintf(stderr, "durvel-regsvr: %s\n", outcome.error.c_str());
        return 1;
    }
    std::printf("%s: %s in %s\n", std::filesystem::path(outcome.module).filename().c_str(),
                unregister ? "unregistered" : "registered", com::registry_path().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    bool suite = false;
    const char* name = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0)
            unregister = true;
        else if (std::strcmp(argv[i], "--suite") == 0)
            suite = true;
        else if (!name)
            name = argv[i];
        else
            return usage();
    }
    if (suite) {
        std::string folder;
        if (name) {
            folder = name;
        } else {
            std::error_code error;
            folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
            if (error) {
                std::fprintf(stderr, "durvel-regsvr: cannot find this program's folder\n");
                return 1;
            }
        }
        int result = 0;
        for (const auto& outcome : registration::register_suite(folder, unregister))
            result |= report(outcome, unregister);
        return result;
    }
    if (!name)
        return usage();
    return report(registration::register_module(name, unregister), unregister);
}
