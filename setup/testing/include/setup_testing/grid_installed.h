#pragma once
// The outside grid control installed as the product's installer leaves it: its module registered,
// here in a class registry of the test run's own. Add it as a global test environment.

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace setup_testing {

class grid_installed : public ::testing::Environment {
public:
    // `module`: the grid stand-in's shared library.
    explicit grid_installed(std::string module);
    ~grid_installed() override;
    void SetUp() override;

private:
    struct state;
    std::string module_;
    std::unique_ptr<state> state_;
};

} // namespace setup_testing
