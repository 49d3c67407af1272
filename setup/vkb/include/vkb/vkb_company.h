#pragma once
// The company codes whose VKB recorders switch record modes, shared by the main dialog and its pages.

#include <algorithm>
#include <array>

constexpr std::array<int, 7> VKB_RECORD_MODE_COMPANIES{33, 133, 233, 1000, 1031, 1048, 1056};

inline bool IsRecordModeCompany(int company) {
    return std::find(VKB_RECORD_MODE_COMPANIES.begin(), VKB_RECORD_MODE_COMPANIES.end(), company) !=
           VKB_RECORD_MODE_COMPANIES.end();
}
