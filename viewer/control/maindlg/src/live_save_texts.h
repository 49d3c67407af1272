#pragma once
// The words a person reads about a live saving's files: why a saving did not start, and what became of
// a camera's file while it was saved or when it stopped, naming the recorder, the camera, what failed
// and what is kept.

#include "agent/zuDVRAgent.h"

#include <string>
#include <vector>

namespace maindlg {

// Why the agent's last start of live saving refused, in the folder `folder` (as the settings keep it).
std::u16string live_refusal_text(const zuDVRAgent& agent, const std::u16string& folder);

// What became of a channel's file of the agent's saving; empty while nothing did. `at_stop`: the saving
// has stopped, and what is kept is where its stop named it.
std::u16string live_report_text(const zuDVRAgent& agent, int channel, const std::u16string& folder,
                                bool at_stop);

// That the agent's live saving could not start again after a reconnect (the recorder library refused it, or
// no file could be made), naming the recorder and when; empty when it did.
std::u16string live_resume_refused_text(const zuDVRAgent& agent);

// Texts joined a line each, every text once.
std::u16string joined_lines(const std::vector<std::u16string>& texts);

} // namespace maindlg
