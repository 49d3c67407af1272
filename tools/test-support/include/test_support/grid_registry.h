#pragma once
// A private class registry holding the build's grid stand-in, for tests whose pages place the grid
// through their templates: no grid registered elsewhere on the machine is loaded.

#include "test_support/temp_folder.h"

namespace test_support {

class grid_registry {
public:
    // `module`: the grid stand-in's file; loaded and registered into the private registry.
    explicit grid_registry(const char* module);
    ~grid_registry();
    grid_registry(const grid_registry&) = delete;
    grid_registry& operator=(const grid_registry&) = delete;

    bool registered() const { return registered_; }

private:
    temp_folder folder_{"morvex_grid_registry"};
    void* module_ = nullptr;
    bool registered_ = false;
};

} // namespace test_support
