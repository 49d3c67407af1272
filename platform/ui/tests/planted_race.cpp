// A race planted on purpose, for scripts/tsan to show that ThreadSanitizer still sees our memory
// while Qt reads it: a decoder thread keeps writing a frame while a presenting thread hands the same
// bytes to Qt, which copies them. Only the ThreadSanitizer build has it, and the test is disabled
// there too; scripts/tsan runs it on its own and fails unless the race is reported with the
// suppressions in place.
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr int frame_width = 64;
constexpr int frame_height = 48;

// A relaxed flag orders nothing for ThreadSanitizer: the presenter only learns when to start, so
// both accesses happen for certain and stay unordered.
std::atomic<bool> g_frame_written{false};

[[gnu::noinline]] void planted_decoder_writes_frame(std::vector<std::uint32_t>& frame) {
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = 0xff000000u | static_cast<std::uint32_t>(i);
    g_frame_written.store(true, std::memory_order_relaxed);
}

[[gnu::noinline]] QImage planted_presenter_hands_frame_to_qt(const std::vector<std::uint32_t>& frame) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!g_frame_written.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // The picture wraps the decoder's bytes; copy() reads them inside Qt.
    const QImage shared(reinterpret_cast<const uchar*>(frame.data()), frame_width, frame_height,
                        QImage::Format_RGB32);
    return shared.copy();
}

TEST(PlantedRace, DISABLED_DecoderWritesFrameWhileQtCopiesIt) {
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(frame_width) * frame_height);
    QImage shown;
    std::thread decoder([&] { planted_decoder_writes_frame(frame); });
    std::thread presenter([&] { shown = planted_presenter_hands_frame_to_qt(frame); });
    decoder.join();
    presenter.join();
    ASSERT_TRUE(g_frame_written.load());
    ASSERT_EQ(shown.size(), QSize(frame_width, frame_height));
    EXPECT_EQ(shown.pixel(1, 0), 0xff000001u);
}

} // namespace
