#pragma once
// A playback engine on generated backup files, a manual clock that only the playback thread moves
// (and only while the output ring is empty) or the system's clock with the engine's readings of it
// kept, no sound device, and the output ring read by the test.

#include "backup_gen/backup_gen.h"
#include "manual_clock.h"
#include "media/sound_device.h"
#include "playback_engine.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"
#include "win/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The system's clock, keeping the readings the playback thread takes of it, each with the number of
// pictures the engine had put out by then: the engine sets `put` with every picture it puts out, and
// the next reading on its thread counts it.
class reading_clock final : public player_clock {
public:
    struct reading {
        int pictures;
        DWORD tick;
    };
    reading_clock() : m_put(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {}
    ~reading_clock() override { CloseHandle(m_put); }
    DWORD tick() override {
        const DWORD now = system_player_clock().tick();
        if (recorded && recorded()) {
            if (WaitForSingleObject(m_put, 0) == WAIT_OBJECT_0)
                ++m_pictures;
            std::lock_guard lock(m_mutex);
            m_readings.push_back({m_pictures, now});
        }
        return now;
    }
    void sleep(DWORD milliseconds) override { system_player_clock().sleep(milliseconds); }
    HANDLE put() const { return m_put; }
    std::vector<reading> readings() {
        std::lock_guard lock(m_mutex);
        return m_readings;
    }

    // Set before any thread uses the clock: whether the calling thread's readings are kept.
    std::function<bool()> recorded;

private:
    HANDLE m_put;
    int m_pictures = 0; // the recorded thread's only
    std::mutex m_mutex;
    std::vector<reading> m_readings;
};

struct taken_picture {
    frame_descriptor d;
    std::vector<BYTE> picture;
    DWORD at;                                    // the clock when the picture was put in the ring
    std::chrono::steady_clock::time_point taken; // the wall-clock time it was taken out
    // Media milliseconds: the picture's time in the recording.
    std::int64_t media_ms() const { return std::int64_t{d.gmt_seconds} * 1000 + d.subsecond * 5; }
};

class engine_rig {
public:
    // On the manual clock, or with `real_clock` on the system's (its readings kept in `readings`).
    explicit engine_rig(bool real_clock = false)
        : device(std::make_shared<media::scripted_sound_device>()),
          previous(media::use_sound_device(device)) {
        device->refuse_opens(true); // the audio ring keeps what the engine puts there
        output.allocate(static_cast<DWORD>(playback_engine::output_item_bytes), 1, true);
        engine = std::make_unique<playback_engine>(real_clock ? static_cast<player_clock&>(readings)
                                                              : static_cast<player_clock&>(clock));
        engine->set_output_ring(&output, real_clock ? readings.put() : nullptr);
        readings.recorded = [this] { return GetCurrentThreadId() == engine->playback_thread_id(); };
        engine->set_callbacks(nullptr, nullptr, &on_stopped, this);
        clock.now = 1000000;
        clock.drives = [this] { return GetCurrentThreadId() == engine->playback_thread_id(); };
        clock.hold = [this] { return queued() > 0; };
    }
    ~engine_rig() {
        engine->stop();
        engine.reset();
        media::use_sound_device(previous);
    }

    // Writes the samples into a file and opens it.
    void load(const backup_gen::options& o, const std::vector<backup_gen::sample>& samples) {
        const std::string path = dir / ("f" + std::to_string(files++) + ".avi");
        std::string error;
        ASSERT_TRUE(backup_gen::write(path, o, samples, error)) << error;
        const std::u16string w(path.begin(), path.end());
        ASSERT_TRUE(engine->open(reinterpret_cast<LPCWSTR>(w.c_str())));
    }
    std::vector<backup_gen::sample> load(const backup_gen::options& o) {
        auto samples = backup_gen::plan(o);
        load(o, samples);
        return samples;
    }

    DWORD queued() {
        ring_lock lock(output);
        return ring_buffer_count(output.ring);
    }

    // Takes pictures out of the ring until the playback thread reaches the end or `limit` came.
    std::vector<taken_picture> take(std::size_t limit = 100000) {
        std::vector<taken_picture> out;
        while (out.size() < limit) {
            if (!test_support::wait_until([&] { return queued() > 0 || ended_by_thread > ends_seen; }))
                ADD_FAILURE() << "no picture and no end";
            ring_lock lock(output);
            ring_buffer* r = output.ring;
            if (ring_buffer_count(r) == 0) {
                ends_seen = ended_by_thread;
                break;
            }
            taken_picture t;
            std::memcpy(&t.d, r->at(r->read), sizeof t.d);
            const BYTE* p = r->at(r->read) + sizeof t.d;
            t.picture.assign(p, p + t.d.picture_bytes);
            t.at = clock.now; // still: the playback thread waits for the ring to empty
            t.taken = std::chrono::steady_clock::now();
            ring_buffer::read_advance(r, 1);
            engine->picture_taken(); // as the display side tells it
            out.push_back(std::move(t));
        }
        return out;
    }

    static void on_stopped(void* user, bool from_thread) {
        auto* self = static_cast<engine_rig*>(user);
        ++(from_thread ? self->ended_by_thread : self->stopped_by_call);
    }

    test_support::temp_folder dir{"engine"};
    std::shared_ptr<media::scripted_sound_device> device;
    std::shared_ptr<media::sound_device> previous;
    manual_clock clock;
    reading_clock readings;
    mutex_holder output;
    std::unique_ptr<playback_engine> engine;
    std::atomic<int> ended_by_thread{0};
    std::atomic<int> stopped_by_call{0};
    int files = 0;
    int ends_seen = 0; // ends of the file that take() has returned at
};
