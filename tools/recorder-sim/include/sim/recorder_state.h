#pragma once
// The scripted state of a simulated recorder that its HTTP queries answer from: clock and zone,
// system and camera setup, recordings (the time line) and the event log.

#include "sim/recordings.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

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
    std::string title; // as sent: a space goes as "%20" (camera_title makes it so)
    std::string covert = "0";
};

// A camera title as an H.264 recorder sends it.
std::string camera_title(const std::string& text);

// The titles of a recorder's 16 cameras: the names of a comma-separated list in camera order, and
// "CAM n" for camera n where the list gives none.
std::vector<std::string> camera_titles(const std::string& list = {});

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
