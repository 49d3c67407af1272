/*
 * Turns a described frame into a byte stream for the inhouse codec. events_for prepares the input,
 * changing coefficient positions and levels into run, level and last events. encode writes eight
 * whole header bytes, then sends each macroblock through the same bit_writer as table codes
 * followed by block events. The header must go first, while no bits are pending, and finish must
 * come last, because it pads and flushes the final word.
 */
#include "test_support/inhouse_encoder.h"

#include "inhouse_codec.h"
#include "inhouse_tables.h"

#include <cstdlib>
#include <stdexcept>

namespace inhouse_test {

namespace {

// Packs bits most significant first into 32-bit words stored little-endian.
class bit_writer {
public:
    void put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            current_ = (current_ << 1) | ((value >> i) & 1);
            if (++count_ == 32)
                flush_word();
        }
    }

    std::vector<std::uint8_t> finish() {
        if (count_ > 0) {
            // Moves the pending bits to the top of the word: 5 bits shift by 27 and zeros fill the
            // rest. The count check also keeps out a shift by 32, which is undefined.
            current_ <<= (32 - count_);
            flush_word();
        }
        return bytes_;
    }

    void raw(const std::uint8_t* data, std::size_t n) { bytes_.insert(bytes_.end(), data, data + n); }

private:
    void flush_word() {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<std::uint8_t>(current_ >> (8 * i)));
        current_ = 0;
        count_ = 0;
    }

    std::vector<std::uint8_t> bytes_;
    std::uint32_t current_ = 0;
    int count_ = 0;
};

void put_code(bit_writer& w, const codecs::vlc_code& c) {
    w.put(c.code, c.length);
}

void put_event(bit_writer& w, const coef_event& e) {
    // Level 0 and events without a table entry end up in the escape form too.
    if (!e.escape && e.level != 0) {
        for (const auto& c : codecs::tcoef_codes) {
            if (c.last == e.last && c.run == e.run && c.level == std::abs(e.level)) {
                w.put(c.code, c.length);
                w.put(e.level < 0 ? 1u : 0u, 1);
                return;
            }
        }
    }
    put_code(w, codecs::tcoef_escape);
    w.put(e.last ? 1u : 0u, 1);
    w.put(static_cast<std::uint32_t>(e.run), 6);
    // Two's complement in one byte: -3 goes out as 0xFD, and a level outside -128 to 127 loses its
    // high bits.
    w.put(static_cast<std::uint8_t>(static_cast<std::int8_t>(e.level)), 8);
}

// Block 0 owns bit 5 and block 5 owns bit 0. With just those two filled the result is 33, which
// encode splits into cbpy 8 and cbpc 1.
int cbp_of(const macroblock& mb) {
    int cbp = 0;
    for (int i = 0; i < 6; ++i)
        if (!mb.blocks[static_cast<std::size_t>(i)].empty())
            cbp |= 1 << (5 - i);
    return cbp;
}

void put_blocks(bit_writer& w, const macroblock& mb, bool intra) {
    for (std::size_t i = 0; i < 6; ++i) {
        if (intra)
            w.put(static_cast<std::uint32_t>(mb.dc[i]), 8);
        for (const auto& e : mb.blocks[i])
            put_event(w, e);
    }
}

} // namespace

block_events events_for(const std::vector<std::pair<int, int>>& coefficients, int first) {
    block_events events;
    // Starting one below first gives run 0 to a coefficient at first itself: with first 1,
    // positions 1 and 4 give runs 0 and 2.
    int previous = first - 1;
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        coef_event e;
        e.run = coefficients[i].first - previous - 1;
        e.level = coefficients[i].second;
        e.last = i + 1 == coefficients.size();
        // Also catches a repeated position and one below first.
        if (e.run < 0)
            throw std::invalid_argument("positions must ascend");
        previous = coefficients[i].first;
        events.push_back(e);
    }
    return events;
}

std::vector<std::uint8_t> encode(const frame& f) {
    bit_writer w;
    w.raw(f.key ? inhouse_key_magic : inhouse_delta_magic, 4);
    const std::uint8_t header[4] = {
        static_cast<std::uint8_t>(f.quant_value), static_cast<std::uint8_t>(f.quant_value >> 8),
        static_cast<std::uint8_t>(f.quant_mode), static_cast<std::uint8_t>(f.quant_mode >> 8)};
    w.raw(header, 4);
    for (const auto& mb : f.macroblocks) {
        const int cbp = cbp_of(mb);
        const int cbpc = cbp & 3;
        const int cbpy = cbp >> 2;
        if (f.key) {
            const int type = mb.type < 0 ? 3 : mb.type;
            put_code(w, codecs::mcbpc_key_codes[static_cast<std::size_t>((type - 3) * 4 + cbpc)]);
            w.put(mb.flag ? 1u : 0u, 1);
            put_code(w, codecs::cbpy_codes[static_cast<std::size_t>(cbpy)]);
            put_blocks(w, mb, true);
            continue;
        }
        if (mb.kind == mb_kind::skip) {
            w.put(1, 1);
            continue;
        }
        w.put(0, 1);
        const int type = mb.type >= 0 ? mb.type : (mb.kind == mb_kind::intra ? 3 : 0);
        put_code(w, codecs::mcbpc_delta_codes[static_cast<std::size_t>(type * 4 + cbpc)]);
        if (type == 3)
            w.put(mb.flag ? 1u : 0u, 1);
        // Types other than 3 index the table with the inverted pattern, so all four bits set picks
        // entry 0.
        put_code(w, codecs::cbpy_codes[static_cast<std::size_t>(type == 3 ? cbpy : 15 - cbpy)]);
        if (type != 0) {
            put_blocks(w, mb, true);
        } else {
            w.put(mb.flag ? 1u : 0u, 1);
            w.put(0, 1);
            put_blocks(w, mb, false);
        }
    }
    return w.finish();
}

} // namespace inhouse_test
