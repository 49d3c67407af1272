// Colours on the whole road of a picture: four flat quadrants of known colour, encoded by a real
// encoder, written into a backup file by the suite's writer, played by the program and read back
// from its window. Each decoder road (whole H.264 frames, MPEG-4, JPEG) must show the colours the
// encoder was given.
#include "test_support/av_fixtures.h"
#include "backup_gen/backup_gen.h"
#include "picture_colours.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int run_program(const std::string& args) {
    const std::string command = std::string(OSTREL_PROGRAM) + " " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Limited-range BT.601 colours, none of them clipped in RGB, so that a wrong range or swapped
// chroma planes show.
constexpr yuv colours[4] = {{50, 150, 120}, {200, 110, 140}, {120, 90, 170}, {160, 170, 100}};

// The same colour in the full range a JPEG picture codes it in.
yuv full_range(const yuv& c) {
    auto clamp = [](double v) { return static_cast<BYTE>(std::lround(std::min(255.0, std::max(0.0, v)))); };
    return {clamp((c.y - 16) * 255.0 / 219.0), clamp((c.u - 128) * 255.0 / 224.0 + 128),
            clamp((c.v - 128) * 255.0 / 224.0 + 128)};
}

struct road {
    const char* name;
    backup_gen::payload_kind payload;
    const char* encoder;
    const char* pix_fmt;
    int stream_type;
    const char* fourcc;
};

TEST(OstrelPictureColour, EveryDecoderRoadShowsTheEncodedColours) {
    test_support::temp_folder dir("ostrel_colour");
    const road roads[] = {
        {"h264", backup_gen::payload_kind::h264, "libx264", "yuv420p", 8, "IMM6"},
        {"mpeg4", backup_gen::payload_kind::mpeg4, "mpeg4", "yuv420p", 0, "IMM4"},
        {"jpeg", backup_gen::payload_kind::jpeg, "mjpeg", "yuvj420p", 0, "IMM4"},
    };
    for (const road& r : roads) {
        SCOPED_TRACE(r.name);
        backup_gen::options o;
        o.payload = r.payload;
        o.stream_type = r.stream_type;
        o.fourcc = r.fourcc;
        o.seconds = 2;
        std::vector<backup_gen::sample> samples = backup_gen::plan(o);
        const backup_gen::picture_size size = backup_gen::encoded_size(o.video_type);
        const bool full = std::string(r.pix_fmt) == "yuvj420p";
        yuv coded[4];
        for (int q = 0; q < 4; ++q)
            coded[q] = full ? full_range(colours[q]) : colours[q];
        const std::vector<av_test::bytes> pictures(samples.size(), quadrants(size.width, size.height, coded));
        const int gop = o.payload == backup_gen::payload_kind::jpeg ? 1 : 30;
        std::vector<av_test::bytes> payloads =
            av_test::encode_pictures(r.encoder, size.width, size.height, pictures, r.pix_fmt, gop);
        ASSERT_EQ(payloads.size(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i].payload = std::move(payloads[i]);

        const std::string file = dir / (std::string("colour_") + r.name + ".avi");
        std::string error;
        ASSERT_TRUE(backup_gen::write(file, o, samples, error)) << error;
        const std::string png = dir / (std::string("colour_") + r.name + ".png");
        ASSERT_EQ(run_program("--screenshot=" + png + " --after=500 \"" + file + "\""), 0);
        QImage shot(QString::fromStdString(png));
        ASSERT_FALSE(shot.isNull());
        // The picture is stretched over the main window's picture area: 10 pixels in from the
        // sides, from 32 below the top to 81 above the bottom.
        const int left = 10;
        const int top = 32;
        const int width = shot.width() - 20;
        const int height = shot.height() - 113;
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE(q);
            const int x = left + width / 4 + (q % 2) * width / 2;
            const int y = top + height / 4 + (q / 2) * height / 2;
            const DWORD got = shot.pixel(x, y) & 0xFFFFFFu;
            EXPECT_TRUE(near_colour(got, rgb_of(colours[q]), 8))
                << std::hex << "got " << got << " want " << rgb_of(colours[q]);
        }
    }
}

} // namespace
