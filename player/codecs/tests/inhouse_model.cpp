/*
 * Rebuilds the picture a frame should produce, one macroblock at a time in raster order.
 * expected_picture chooses a single quantiser for the frame, expands the run/level events of each
 * coded block into 64 coefficients, transforms them in place and hands them to picture_view, which
 * writes them alone or on top of the reference. Blocks without coefficients to add copy the
 * reference instead. The flag that controls doubling carries over between macroblocks, so they
 * must be visited in order, and `ref` must be as large as the output because both are indexed with
 * the same offset.
 */
#include "inhouse_model.h"

#include "inhouse_codec.h"

#include <algorithm>
#include <array>

namespace inhouse_test {

quant_rule quant_rule_for(bool key, int value, int mode) {
    if (mode == 0) {
        static const int key_steps[3] = {24, 18, 12};
        static const int delta_steps[3] = {30, 20, 15};
        // Values up to 2 index the tables and must not be negative; above that the step is linear,
        // so value 3 gives 12 on a key frame and 15 otherwise, the same as value 2.
        const int step = value <= 2 ? (key ? key_steps[value] : delta_steps[value]) : (key ? 4 : 5) * value;
        return {step & 0xFFFF, 0, false};
    }
    // The offset is the largest odd number not above a positive value: 5 gives step 10 and offset
    // 5, 6 gives step 12 and offset 5.
    return {(2 * value) & 0xFFFF, value % 2 == 1 ? value : value - 1, mode == 2};
}

std::int16_t dequantise(const quant_rule& q, int level) {
    // The offset follows the level's sign, so with step 12 and offset 5 the levels 1 and -1 give
    // 17 and -17.
    const long long v = static_cast<long long>(q.step) * level + (level < 0 ? -q.offset : q.offset);
    // Keeps the low 16 bits, so large products wrap instead of saturating: 37231 becomes -28305.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

namespace {

using block = std::array<std::int16_t, 64>;

void apply_events(block& b, const block_events& events, int first, const quant_rule& q) {
    // Starts one before `first` so that a run of 0 lands on it; with first 1, a run of 2 fills
    // index 3 and leaves 1 and 2 zero.
    int position = first - 1;
    for (const auto& e : events) {
        position += e.run + 1;
        if (position > 63)
            return;
        b[static_cast<std::size_t>(position)] = dequantise(q, e.level);
        if (e.last)
            return;
    }
}

std::int16_t doubled(std::int16_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v * 2));
}

struct picture_view {
    std::vector<std::uint8_t>& out;
    const std::vector<std::uint8_t>& ref;
    int width;
    int height;

    // Offset, width and height of the plane of block i and the block's corner in it.
    void place(int mx, int my, int i, std::size_t& base, int& pw, int& ph, int& x0, int& y0) const {
        const std::size_t luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        if (i < 4) {
            base = 0;
            pw = width;
            ph = height;
            x0 = mx * 16 + (i % 2) * 8;
            y0 = my * 16 + (i / 2) * 8;
        } else {
            // The two chroma planes follow luma, each a quarter of its size: at 352x240 they start
            // at 84480 and 105600.
            base = i == 4 ? luma : luma + luma / 4;
            pw = width / 2;
            ph = height / 2;
            x0 = mx * 8;
            y0 = my * 8;
        }
    }

    void put(int mx, int my, int i, const block* pixels, bool add_reference) {
        std::size_t base;
        int pw, ph, x0, y0;
        place(mx, my, i, base, pw, ph, x0, y0);
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                // Macroblocks may overhang the right and bottom edges when the size is no multiple
                // of 16; those samples are dropped, not wrapped into the next row.
                if (x0 + c >= pw || y0 + r >= ph)
                    continue;
                const std::size_t at = base + static_cast<std::size_t>((y0 + r) * pw + x0 + c);
                const int residual = pixels ? (*pixels)[static_cast<std::size_t>(r * 8 + c)] : 0;
                // Null pixels read the reference whatever add_reference says.
                const int value = (add_reference || !pixels ? ref[at] : 0) + residual;
                out[at] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
            }
        }
    }
};

} // namespace

std::vector<std::uint8_t> expected_picture(const frame& f, const std::vector<std::uint8_t>& ref, int width,
                                           int height) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3 / 2,
                                  0);
    picture_view view{out, ref, width, height};
    const quant_rule q = quant_rule_for(f.key, f.quant_value, f.quant_mode);
    const int cols = (width + 15) / 16;
    bool last_flag = false;
    for (std::size_t n = 0; n < f.macroblocks.size(); ++n) {
        const auto& mb = f.macroblocks[n];
        const int mx = static_cast<int>(n) % cols;
        const int my = static_cast<int>(n) / cols;
        const int type = mb.type >= 0 ? mb.type : (mb.kind == mb_kind::inter ? 0 : 3);
        // Other types keep the flag of an earlier macroblock, which the doubling below then uses.
        if (f.key || type == 3 || type == 0)
            last_flag = mb.flag;
        if (!f.key && mb.kind == mb_kind::skip) {
            for (int i = 0; i < 6; ++i)
                view.put(mx, my, i, nullptr, true);
            continue;
        }
        const bool intra = f.key || type != 0;
        for (int i = 0; i < 6; ++i) {
            const auto& events = mb.blocks[static_cast<std::size_t>(i)];
            block b{};
            if (intra) {
                const int dc = mb.dc[static_cast<std::size_t>(i)];
                // A dc of 255 stands for 128, giving 1024 rather than 2040. Index 0 is now taken,
                // so the events start at 1.
                b[0] = static_cast<std::int16_t>(8 * (dc == 255 ? 128 : dc));
                apply_events(b, events, 1, q);
                if (q.doubling && last_flag && i < 4)
                    for (int k : {1, 8, 16})
                        b[static_cast<std::size_t>(k)] = doubled(b[static_cast<std::size_t>(k)]);
            } else {
                if (events.empty()) {
                    view.put(mx, my, i, nullptr, true);
                    continue;
                }
                apply_events(b, events, 0, q);
                // Unlike the intra case this doubles index 0 too, since here it came from the
                // events.
                if (q.doubling && last_flag && i < 4)
                    for (int k : {0, 1, 8, 16})
                        b[static_cast<std::size_t>(k)] = doubled(b[static_cast<std::size_t>(k)]);
            }
            inhouse_idct(b.data());
            view.put(mx, my, i, &b, !intra);
        }
    }
    return out;
}

} // namespace inhouse_test
