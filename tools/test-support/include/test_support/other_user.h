#pragma once
// A person who did not install the programs. When the tests run as root, that person is the
// unprivileged account "nobody", reached through setpriv: it owns nothing of an installation and
// cannot write where root put the programs. Otherwise it is the user running the tests, who can be
// kept out of a folder by its mode. Header part for tests that link GoogleTest.

#include "test_support/child_process.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct other_user {
    uid_t uid = 0;
    gid_t gid = 0;
    // True when it is another account than the test's own (the test runs as root).
    bool switched = false;
};

// The user of the steps; nothing with `why` said when the tests run as root and there is no
// unprivileged account or no setpriv to become it.
std::optional<other_user> find_other_user(std::string& why);

// `argv` run as the user: through setpriv when that is another account.
std::vector<std::string> as_user(const other_user& user, std::vector<std::string> argv);

// Makes `folder` the user's, as an account's home is its own; false when it cannot be.
bool give_folder(const other_user& user, const std::string& folder);

// The name of the environment variable a rerun of a test as the other user carries.
inline constexpr const char* other_user_run_variable = "DURVEL_TEST_AS_OTHER_USER";

// Whether this process is the current test run again as the other user.
inline bool inside_other_user_run() {
    const char* set = std::getenv(other_user_run_variable);
    return set != nullptr && *set == '1';
}

// Runs the test named by `filter` (a GoogleTest filter) of this program again as `user`, with `env`
// set; its exit status (0 when it passed) and what it printed (standard output and error) in `said`.
int rerun_test_as(const other_user& user, const std::string& filter, std::vector<std::string> env,
                  std::string& said);

// The same for the current test.
inline int rerun_current_test_as(const other_user& user, std::vector<std::string> env, std::string& said) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return rerun_test_as(user, std::string(test->test_suite_name()) + "." + test->name(), std::move(env),
                         said);
}

} // namespace test_support
