#pragma once
// A temporary folder per test and helpers that build record-file sets and frames in it.

#include "record_set.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

class record_dir : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp.path().empty());
        master = (dir / "store.dat").string();
    }

    template <class T> T read_master(std::int64_t offset) const {
        T value{};
        std::ifstream f(master, std::ios::binary);
        f.seekg(offset);
        f.read(reinterpret_cast<char*>(&value), sizeof(value));
        return value;
    }
    template <class T> void write_master(std::int64_t offset, const T& value) const {
        std::fstream f(master, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(offset);
        f.write(reinterpret_cast<const char*>(&value), sizeof(value));
    }

    // A frame as the frame hook gets it: information, then a payload of `size` bytes of `fill`.
    static std::vector<BYTE> frame(int channel, int kind, std::uint32_t size, int second, BYTE fill = 0x5a) {
        _sZRV_FRAME_INFO info{};
        info.channel = static_cast<BYTE>(channel);
        info.frame_kind = static_cast<BYTE>(kind);
        info.rate = 30;
        info.width = 352;
        info.height = 240;
        info.payload_size = size;
        info.time.year = 2026;
        info.time.month = 5;
        info.time.day = 4;
        info.time.hour = 10;
        info.time.minute = static_cast<std::uint8_t>(second / 60);
        info.time.second = static_cast<std::uint8_t>(second % 60);
        // The same instant: zone 0 lies twelve hours behind GMT.
        info.gmt_time = 1777932000 + static_cast<std::uint32_t>(second);
        std::vector<BYTE> out(sizeof(info) + size, fill);
        std::memcpy(out.data(), &info, sizeof(info));
        return out;
    }

    test_support::temp_folder temp{"recset"};
    const fs::path dir = temp.fs_path();
    std::string master;
};
