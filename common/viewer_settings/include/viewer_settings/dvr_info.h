#pragma once
// The address book's records: one recorder and a named group of recorders with its wall layout.

#include "win/windef.h"

#include <array>
#include <string>
#include <vector>

constexpr int wall_positions = 64;

// One wall position of a group: which recorder of the group and which of its cameras (1-based;
// -1 marks an empty position).
struct camera_slot {
    SHORT dvr;
    SHORT camera;
};
static_assert(sizeof(camera_slot) == 4);

struct _DVR_INFO {
    std::u16string host;
    LONG port = 0;
    std::u16string name;
    std::u16string user_id;
    // Kept in plain text in memory; setup.bin holds it protected.
    std::u16string password;
    // The stored form of a password this user cannot open (protected with another account's key, or
    // a key that is gone), while `password` stays empty: it is never sent, and it is written back as
    // it was until the person gives the password.
    std::string unopened_password;
    std::array<BYTE, wall_positions> cameras{};
    LONG spare = 0;
    LONG event_system = 0;
    LONG event_alarm = 0;
    LONG event_video = 0;
    LONG event_record = 0;
    LONG alarm_out = 0;
    LONG audio_out = 0;
    LONG monitor_audio = 0;
    LONG retry_count = 0;
    // 0: MPEG-4 recorder, 1: H.264 recorder.
    LONG stream_kind = 0;

    bool operator==(const _DVR_INFO&) const = default;
};

struct _GROUP_INFO {
    std::u16string name;
    std::array<camera_slot, wall_positions> camera_map{};
    std::vector<_DVR_INFO> dvrs;

    bool operator==(const _GROUP_INFO& o) const {
        for (int i = 0; i < wall_positions; ++i)
            if (camera_map[i].dvr != o.camera_map[i].dvr || camera_map[i].camera != o.camera_map[i].camera)
                return false;
        return name == o.name && dvrs == o.dvrs;
    }
};

// A group holds at most one recorder per recorder agent of the main dialog.
constexpr std::size_t max_group_dvrs = 8;
