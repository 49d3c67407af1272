// Jumps while the engine plays, made as the main window makes them (the busy flag over the seek, the
// output ring emptied): from the next picture on, the pictures go at their own times again, one
// frame distance of the clock apart, never all at once on the way back to where play was.
#include "engine_rig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Ten pictures a second without sound, in a video type whose rate is 29.97.
backup_gen::options ten_a_second() {
    backup_gen::options o;
    o.video_type = 1;
    o.fps = 10;
    o.seconds = 30;
    o.audio = false;
    return o;
}

TEST(EngineJumps, theClockStartsAgainAtEveryJump) {
    struct row {
        const char* name;
        int direction;
        int from; // seconds into the recording
        std::function<void(playback_engine&, const backup_gen::options&)> jump;
        int to; // the second the next pictures come from
    };
    const auto seek = [](int second) {
        return [second](playback_engine& e, const backup_gen::options& o) {
            ASSERT_TRUE(e.seek_seconds(static_cast<std::int32_t>(o.start) + second));
        };
    };
    const row rows[] = {
        {"backward, the slider later in the file", 0, 12, seek(25), 25},
        {"backward, the slider earlier in the file", 0, 25, seek(5), 5},
        {"forward, a time earlier in the file", 1, 20, seek(4), 4},
        {"forward, a time later in the file", 1, 4, seek(20), 20},
        {"backward, the last picture", 0, 12,
         [](playback_engine& e, const backup_gen::options&) { e.go_to_end(true); }, 29},
        {"forward, the first picture", 1, 20,
         [](playback_engine& e, const backup_gen::options&) { e.go_to_end(false); }, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        engine_rig rig;
        const backup_gen::options o = ten_a_second();
        rig.load(o);
        ASSERT_TRUE(rig.engine->start_from_time(static_cast<std::int32_t>(o.start) + r.from, r.direction, 1));
        ASSERT_EQ(rig.take(5).size(), 5u);

        rig.engine->busy = 1;
        r.jump(*rig.engine, o);
        rig.engine->flush();
        rig.engine->busy = 0;

        // A picture read before the jump may still come; then those of the new place.
        const std::int64_t target_ms = (std::int64_t{o.start} + r.to) * 1000;
        std::vector<taken_picture> after;
        for (int n = 0; n < 40 && after.size() < 12; ++n) {
            auto p = rig.take(1);
            ASSERT_EQ(p.size(), 1u);
            if (after.empty() && std::llabs(p[0].media_ms() - target_ms) > 1000)
                continue;
            after.push_back(std::move(p[0]));
        }
        ASSERT_EQ(after.size(), 12u) << "no pictures from the place jumped to";
        // A picture is put out when the one before it is due: the clock between two puts is the
        // wait of the picture before.
        for (std::size_t i = 2; i < after.size(); ++i) {
            SCOPED_TRACE(i);
            const std::int64_t distance = std::llabs(after[i - 1].media_ms() - after[i - 2].media_ms());
            EXPECT_EQ(distance, 100);
            EXPECT_NEAR(static_cast<double>(after[i].at - after[i - 1].at), static_cast<double>(distance),
                        1.0)
                << "released " << after[i].at - after[i - 1].at << " ms after the picture before";
        }
    }
}

} // namespace
