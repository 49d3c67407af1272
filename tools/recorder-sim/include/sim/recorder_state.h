#pragma once
// The scripted state of a simulated recorder that its HTTP queries answer from: clock and zone,
// system and camera setup, recordings (the time line) and the event log.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// A stretch of recording on one channel, [from, to) in GMT seconds.
struct recorded_span {
    int channel = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
    int type = 1; // 1..6 as the recorder reports it
};

// Which search flag of the event-log request selects an entry.
enum class log_category { system = 0, smart, alarm, vloss, record, motion, setup };

struct log_entry {
    std::int64_t gmt = 0;
    int msec = 0;
    int type = 0;
    int value = 0;
    int sub_value = 0;
    std::string text;
    log_category category = log_category::system;
};

struct camera_entry {
    std::string title;
    std::string covert = "0";
};

struct recorder_state {
    // Date-time setup; the clock follows the real one unless set.
    int timezone = 13;
    int dst = 0;
    int time_format = 0;
    int date_format = 0;
    std::optional<std::int64_t> clock;

    // System setup.
    std::string hwver = "HW1.0";
    std::string swver = "NVR17199.1.0.3";
    std::string vstype = "NTSC";
    int channels = 4; // channels that have a time line

    std::vector<camera_entry> cameras = std::vector<camera_entry>(16);
    std::vector<recorded_span> recordings;
    std::vector<log_entry> logs;
};

// Fills the reply values of a query API from the state; false for an API it does not answer.
bool answer_query(const recorder_state& state, const std::string& api,
                  const std::map<std::string, std::string>& form, std::map<std::string, std::string>& values);

} // namespace sim
