#pragma once
// Runs the work of an export so that no exception leaves the library: a throw answers `failure`.

template <class R, class F> R guarded(R failure, F&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return failure;
    }
}
