/*
 * Implements archive_main_link with plain public fields, so a test fills in the settings and
 * answers first, runs a dialog against it and then reads the recorded calls in the order they
 * came.
 */
#pragma once
// A scripted main dialog for the archiving dialogs' tests: its answers are set by the test and its
// calls recorded.

#include "dialogs_archive/archive_dialogs.h"
#include "dialogs_testing/scripted_links.h"

#include <vector>

class scripted_archive_main : public archive_main_link {
public:
    std::array<dialogs_testing::scripted_connection, 8> agents;
    client_settings settings{};
    bool ask_answer = true;
    bool start_answer = true;
    int asks = 0;
    std::vector<_sZRV_SEARCHBACKUP> started;
    std::vector<int> stops;
    std::vector<HWND> receivers;

    // at() throws for a slot outside 0 to 7; a negative slot becomes a huge index in the cast and
    // throws too.
    dvr_connection& agent(int slot) override { return agents.at(static_cast<std::size_t>(slot)); }
    void get_settings(client_settings& out) const override { out = settings; }
    bool ask_archive_file_names(_sZRV_SEARCHBACKUP&) override {
        ++asks;
        return ask_answer;
    }
    bool start_archive_download(_sZRV_SEARCHBACKUP& request) override {
        // Recorded as a copy before the answer is given, so a refused start is listed as well.
        started.push_back(request);
        return start_answer;
    }
    bool stop_search_backup(int reserved) override {
        stops.push_back(reserved);
        return true;
    }
    void set_backup_receiver(HWND window) override { receivers.push_back(window); }
};
