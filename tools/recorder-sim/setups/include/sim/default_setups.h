#pragma once
// The setup records the simulated MPEG-4 recorder holds by default: for each family it emulates, a
// record a recorder of that model could hold after its installer set it up (camera titles, an
// administrator and two more users, mail and PTZ settings, recording on every channel around the
// clock), every text plain ASCII, every list's value one of the list's values, every number in its
// field's range. Built field by field from the families' layout tables in setup/, so no offset is
// written twice.

#include "sim/mpeg4_recorder.h"

#include <map>
#include <string>
#include <vector>

namespace sim {

// The record of a family (fenrix_wire's setup families), the SDK's head included, as the recorder
// hands it out; `titles` name the cameras in order. Empty for a family it does not know.
std::string default_setup_record(int family, const std::vector<std::string>& titles);

// Every family's, keyed by family.
std::map<int, std::string> default_setup_records(const std::vector<std::string>& titles);

// Where a recorder of this model keeps its cameras' titles: the title fields of its family's record.
camera_title_source camera_titles_of(int model);

} // namespace sim
