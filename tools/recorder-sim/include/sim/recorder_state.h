#pragma once
// The scripted state of a simulated recorder that its HTTP queries answer from: clock and zone,
// system and camera setup, live status and the groups' rights, recordings (the time line) and the
// event log.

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

// What the accounts of a group may do. The recorder reports the rights of both groups to every login
// (archman and archusr, ...); an administrator may do everything whatever they say.
struct group_rights {
    bool live = true;   // watch live pictures (the remote right)
    bool search = true; // search and play the recordings
    bool backup = true; // download recordings (the archive right)
    bool setup = true;  // the recorder's setup page
    bool ptz = true;    // camera control
};

// Rights named in a comma-separated list of live, search, backup, setup and ptz, or "none"; nothing
// for an unknown word.
std::optional<group_rights> parse_rights(const std::string& list);

// A login of the recorder.
struct account {
    std::string user;
    std::string password;
    std::string group = "USER"; // ADMIN, MANAGER or USER: the login_group the recorder reports
};

// The live status the recorder reports to every login beside the login's own user and rights.
struct live_state {
    // One character per channel, "1" active; empty means "0" on every channel of the time line.
    std::string alarm, motion, vloss, alarm_out;
    std::string recording; // sent as it stands; empty means "R" on every channel
    std::map<std::string, std::string> values = {
        {"record_fps", "30"}, {"net_client", "1"}, {"disk_used", "120"}, {"disk_total", "500"},
        {"disk_full", "0"},   {"disk_smart", "0"}, {"fs_online", "1"},   {"dvr_status", "0"}};
};

struct recorder_state {
    // Date-time setup; the clock follows the real one, clock_offset seconds ahead (behind when
    // negative), unless it is set to stand.
    int timezone = 13;
    int dst = 0;
    int time_format = 0;
    int date_format = 0;
    std::optional<std::int64_t> clock;
    std::int64_t clock_offset = 0;

    // System setup.
    std::string hwver = "HW1.0";
    std::string swver = "NVR17199.1.0.3";
    std::string vstype = "NTSC";
    int channels = 4; // channels that have a time line

    std::vector<camera_entry> cameras = std::vector<camera_entry>(16);

    live_state live;
    // The rights of the manager group and of the user group.
    group_rights manager_rights;
    group_rights user_rights{true, false, false, false, false};
    std::vector<recorded_span> recordings;
    // The rate code the H.264 recorder recorded its cameras at: its playbacks (and so its backups)
    // send the pictures a second the code gives (sim/media.h), each frame header carrying the code.
    std::uint8_t record_rate_code = 1;
    // Its playbacks go this many times faster than the speed they ask for: a recorder that sends a
    // backup as fast as it reads its disk (the client's backup path takes any pace). 1: the asked speed.
    int playback_pace = 1;
    std::vector<log_entry> logs;
};

// The recorder's clock now (GMT seconds).
std::int64_t clock_now(const recorder_state& state);

// Carries out a command API that changes the state: the alarm outputs a login switches, which the
// live status reports from then on. False for any other API and for a command whose values make no
// sense (the recorder answers it return_code=1).
bool apply_command(recorder_state& state, const std::string& api,
                   const std::map<std::string, std::string>& form);

// Fills the reply values of a query API from the state, for the account logged in (the live status
// and the user's authority need one); false for an API it does not answer.
bool answer_query(const recorder_state& state, const std::string& api,
                  const std::map<std::string, std::string>& form, std::map<std::string, std::string>& values,
                  const account* login = nullptr);

} // namespace sim
