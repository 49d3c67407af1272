#pragma once
// Message and notification sequences as tables: what a window, a parent or an event sink received
// is turned into steps (an id: a message, a notification code or a DISPID, with its arguments) and
// compared with the expected table in one call, which lists both sequences when they differ.
//
//   EXPECT_TRUE(test_support::same_steps(test_support::message_steps(window.received),
//                                        {{WM_DVR_NOTIFY, {progress, 0}}, {WM_DVR_NOTIFY}}));
//
// A step written with its id alone matches whatever arguments came.

#include "win/message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

struct step {
    std::int64_t id = 0;
    std::optional<std::vector<std::int64_t>> args;  // not compared when absent
    std::optional<std::vector<std::int64_t>> kinds; // argument types (VARTYPE), not compared when absent

    step(std::int64_t id_) : id(id_) {}
    step(std::int64_t id_, std::initializer_list<std::int64_t> args_) : id(id_), args(args_) {}
    step(std::int64_t id_, std::initializer_list<std::int64_t> args_,
         std::initializer_list<std::int64_t> kinds_)
        : id(id_), args(args_), kinds(kinds_) {}
    step(std::int64_t id_, std::vector<std::int64_t> args_, std::vector<std::int64_t> kinds_)
        : id(id_), args(std::move(args_)), kinds(std::move(kinds_)) {}
};

namespace detail {
inline void put_list(std::ostream& out, const std::vector<std::int64_t>& v) {
    out << '(';
    for (std::size_t i = 0; i < v.size(); ++i)
        out << (i ? ", " : "") << v[i];
    out << ')';
}
inline std::string describe(const std::vector<step>& steps) {
    std::ostringstream out;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        out << "\n  " << i << ": " << steps[i].id;
        if (steps[i].args)
            put_list(out, *steps[i].args);
        if (steps[i].kinds) {
            out << " of types ";
            put_list(out, *steps[i].kinds);
        }
    }
    return steps.empty() ? std::string("\n  (none)") : out.str();
}
inline bool matches(const step& got, const step& want) {
    return got.id == want.id && (!want.args || got.args == want.args) &&
           (!want.kinds || got.kinds == want.kinds);
}
} // namespace detail

// The received steps equal the expected ones, in order and number.
inline ::testing::AssertionResult same_steps(const std::vector<step>& got,
                                             const std::vector<step>& expected) {
    bool same = got.size() == expected.size();
    for (std::size_t i = 0; same && i < got.size(); ++i)
        same = detail::matches(got[i], expected[i]);
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected:" << detail::describe(expected) << "\nreceived:" << detail::describe(got);
}

// Messages as steps: the message with its wParam and lParam.
inline std::vector<step> message_steps(const std::vector<MSG>& messages) {
    std::vector<step> out;
    for (const MSG& m : messages)
        out.push_back(
            step(m.message, {static_cast<std::int64_t>(m.wParam), static_cast<std::int64_t>(m.lParam)}));
    return out;
}

// Any record with an id, its argument values and their types (an event sink's calls): as steps.
template <class Call> std::vector<step> call_steps(const std::vector<Call>& calls) {
    std::vector<step> out;
    for (const Call& c : calls)
        out.push_back(step(c.id, std::vector<std::int64_t>(c.values.begin(), c.values.end()),
                           std::vector<std::int64_t>(c.types.begin(), c.types.end())));
    return out;
}

} // namespace test_support
