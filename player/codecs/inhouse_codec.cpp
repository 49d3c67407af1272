#include "inhouse_codec.h"

#include "inhouse_tables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using codecs::tcoef_codes;
using codecs::vlc_code;

// Reads the frame as 32-bit little-endian words, most significant bit first, and never past the
// payload: bits whose byte lies beyond it are unavailable. The bits ahead of the position are kept
// in a 64-bit window, refilled a word at a time, so a code is read with one shift.
class bit_reader {
public:
    bit_reader(const std::uint8_t* data, std::size_t length)
        : data_(data), full_words_(length / 4), limit_(full_words_ * 32) {}

    void seek_byte(std::size_t byte) {
        pos_ = byte * 8;
        next_word_ = pos_ / 32;
        window_ = 0;
        fill_ = 0;
        refill();
        const int offset = static_cast<int>(pos_ % 32);
        window_ <<= offset;
        fill_ -= offset;
    }

    // Bits that can be read in a row from the current position. The last word of a payload whose
    // length is not a multiple of four starts with its missing high bytes, so none of it counts.
    std::size_t available() const { return pos_ < limit_ ? limit_ - pos_ : 0; }

    // The next n bits (1..32), zero where they run past the data.
    std::uint32_t peek(int n) {
        if (fill_ < n)
            refill();
        return static_cast<std::uint32_t>(window_ >> (64 - n));
    }

    bool read(int n, std::uint32_t& value) {
        if (available() < static_cast<std::size_t>(n))
            return false;
        value = peek(n);
        drop(n);
        return true;
    }

    bool skip(int n) {
        if (available() < static_cast<std::size_t>(n))
            return false;
        if (fill_ < n)
            refill();
        drop(n);
        return true;
    }

    // Consumes n bits already in the window (after a peek of at least n).
    void drop(int n) {
        window_ <<= n;
        fill_ -= n;
        pos_ += static_cast<std::size_t>(n);
    }

private:
    void refill() {
        while (fill_ <= 32) {
            window_ |= static_cast<std::uint64_t>(load_word(next_word_++)) << (32 - fill_);
            fill_ += 32;
        }
    }

    std::uint32_t load_word(std::size_t word) const {
        if (word >= full_words_)
            return 0;
        const std::uint8_t* at = data_ + word * 4;
        return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
               static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
    }

    const std::uint8_t* data_;
    std::size_t full_words_;
    std::size_t limit_;
    std::size_t pos_ = 0;
    std::size_t next_word_ = 0;
    std::uint64_t window_ = 0; // bits from pos_ on, most significant first
    int fill_ = 0;             // bits of the window that are loaded
};

// Direct lookup of a prefix code: entry = index + 1 and code length, 0 for no code.
template <int Bits> struct vlc_lookup {
    std::array<std::uint8_t, 1u << Bits> index{};
    std::array<std::uint8_t, 1u << Bits> length{};

    void add(std::uint16_t code, int len, int entry) {
        const unsigned first = static_cast<unsigned>(code) << (Bits - len);
        const unsigned count = 1u << (Bits - len);
        for (unsigned i = 0; i < count; ++i) {
            index[first + i] = static_cast<std::uint8_t>(entry + 1);
            length[first + i] = static_cast<std::uint8_t>(len);
        }
    }
};

template <int Bits, std::size_t N> vlc_lookup<Bits> make_lookup(const std::array<vlc_code, N>& codes) {
    vlc_lookup<Bits> table;
    for (std::size_t i = 0; i < N; ++i)
        table.add(codes[i].code, codes[i].length, static_cast<int>(i));
    return table;
}

const vlc_lookup<codecs::mcbpc_max_length>& key_mcbpc_lookup() {
    static const auto table = make_lookup<codecs::mcbpc_max_length>(codecs::mcbpc_key_codes);
    return table;
}

const vlc_lookup<codecs::mcbpc_max_length>& delta_mcbpc_lookup() {
    static const auto table = make_lookup<codecs::mcbpc_max_length>(codecs::mcbpc_delta_codes);
    return table;
}

const vlc_lookup<codecs::cbpy_max_length>& cbpy_lookup() {
    static const auto table = make_lookup<codecs::cbpy_max_length>(codecs::cbpy_codes);
    return table;
}

// TCOEF codes by their first 12 bits, each entry packed so that one load decodes it: code length
// (without the sign) in bits 0-4, LAST in bit 5, RUN in bits 6-11, |LEVEL| in bits 12-19, the
// escape in bit 30; 0 for no code.
constexpr std::uint32_t tcoef_escape_flag = 1u << 30;

const std::array<std::uint32_t, 1u << codecs::tcoef_max_length>& tcoef_lookup() {
    static const auto table = [] {
        std::array<std::uint32_t, 1u << codecs::tcoef_max_length> t{};
        const auto add = [&t](std::uint16_t code, int len, std::uint32_t entry) {
            const unsigned first = static_cast<unsigned>(code) << (codecs::tcoef_max_length - len);
            for (unsigned i = 0; i < (1u << (codecs::tcoef_max_length - len)); ++i)
                t[first + i] = entry;
        };
        for (const auto& c : tcoef_codes)
            add(c.code, c.length,
                static_cast<std::uint32_t>(c.length) | std::uint32_t{c.last} << 5 |
                    std::uint32_t{c.run} << 6 | std::uint32_t{c.level} << 12);
        add(codecs::tcoef_escape.code, codecs::tcoef_escape.length,
            tcoef_escape_flag | codecs::tcoef_escape.length);
        return t;
    }();
    return table;
}

// Reads one code; -1 when the bits are no code of the table or the code runs past the data.
template <int Bits> int read_code(bit_reader& bits, const vlc_lookup<Bits>& table) {
    const std::uint32_t key = bits.peek(Bits);
    const int entry = table.index[key];
    if (entry == 0 || !bits.skip(table.length[key]))
        return -1;
    return entry - 1;
}

std::int16_t wrap16(std::int64_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFF));
}

std::int16_t sat16(std::int32_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

std::int16_t add_sat(std::int16_t a, std::int16_t b) {
    return sat16(std::int32_t{a} + b);
}

std::int16_t sub_sat(std::int16_t a, std::int16_t b) {
    return sat16(std::int32_t{a} - b);
}

std::int16_t hi(std::int16_t a, std::int16_t b) {
    return static_cast<std::int16_t>((std::int32_t{a} * b) >> 16);
}

std::uint8_t clamp_pixel(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

struct quantiser {
    std::uint16_t step = 0;
    std::int32_t offset = 0;
    bool doubling = false;
};

bool make_quantiser(bool key, std::uint16_t v, std::uint16_t mode, quantiser& q) {
    switch (mode) {
        case 0: {
            static constexpr std::uint16_t key_small[3] = {24, 18, 12};
            static constexpr std::uint16_t delta_small[3] = {30, 20, 15};
            if (v <= 2)
                q.step = key ? key_small[v] : delta_small[v];
            else
                q.step = static_cast<std::uint16_t>((key ? 4u : 5u) * v);
            q.offset = 0;
            q.doubling = false;
            return true;
        }
        case 1:
        case 2:
            q.step = static_cast<std::uint16_t>(2u * v);
            q.offset = (v & 1) ? v : std::int32_t{v} - 1;
            q.doubling = mode == 2;
            return true;
        default:
            return false;
    }
}

using block = std::array<std::int16_t, 64>;

// One plane of the picture, for clipped block stores: the last macroblock row or column of a
// picture whose size is not a multiple of 16 lies partly outside.
struct plane {
    std::uint8_t* out;
    const std::uint8_t* ref;
    int width;
    int height;
};

class frame_decoder {
public:
    frame_decoder(const inhouse_frame_call& call, const quantiser& q)
        : bits_(call.payload, call.length), q_(q), mb_cols_((call.width + 15) / 16),
          mb_rows_((call.height + 15) / 16) {
        const std::size_t luma = std::size_t{call.width} * call.height;
        const int cw = call.width / 2;
        const int ch = call.height / 2;
        planes_[0] = {call.out, call.ref, call.width, call.height};
        planes_[1] = {call.out + luma, call.ref + luma, cw, ch};
        planes_[2] = {call.out + luma + luma / 4, call.ref + luma + luma / 4, cw, ch};
        bits_.seek_byte(inhouse_header_bytes);
    }

    bool decode_key() {
        for (int y = 0; y < mb_rows_; ++y) {
            for (int x = 0; x < mb_cols_; ++x) {
                const int mcbpc = read_code(bits_, key_mcbpc_lookup());
                std::uint32_t f = 0;
                if (mcbpc < 0 || !bits_.read(1, f))
                    return false;
                const int cbpy = read_code(bits_, cbpy_lookup());
                if (cbpy < 0)
                    return false;
                if (!intra_macroblock(x, y, (cbpy << 2) | (mcbpc & 3), f != 0))
                    return false;
            }
        }
        return true;
    }

    bool decode_delta() {
        std::uint32_t f = 0; // the flag of the last macroblock that carried one
        for (int y = 0; y < mb_rows_; ++y) {
            for (int x = 0; x < mb_cols_; ++x) {
                std::uint32_t cod = 0;
                if (!bits_.read(1, cod))
                    return false;
                if (cod) {
                    copy_macroblock(x, y);
                    continue;
                }
                const int mcbpc = read_code(bits_, delta_mcbpc_lookup());
                if (mcbpc < 0)
                    return false;
                const int type = mcbpc >> 2;
                if (type == 3 && !bits_.read(1, f))
                    return false;
                int cbpy = read_code(bits_, cbpy_lookup());
                if (cbpy < 0)
                    return false;
                if (type != 3)
                    cbpy = 15 - cbpy;
                const int cbp = (cbpy << 2) | (mcbpc & 3);
                if (type != 0) {
                    if (!intra_macroblock(x, y, cbp, f != 0))
                        return false;
                    continue;
                }
                if (!bits_.read(1, f) || !bits_.skip(1))
                    return false;
                if (!inter_macroblock(x, y, cbp, f != 0))
                    return false;
            }
        }
        return true;
    }

private:
    // Coefficients of one block from `first` on; false only when the data ends inside a code.
    bool read_coefficients(block& coef, int first) {
        // The reader's state in registers for the loop, handed back at the end.
        bit_reader bits = bits_;
        const bool done = read_coefficients(bits, coef, first);
        bits_ = bits;
        return done;
    }

    bool read_coefficients(bit_reader& bits, block& coef, int first) const {
        const auto& table = tcoef_lookup();
        int position = first - 1;
        for (;;) {
            // 12 bits of code, its sign or the escape's first fields behind it.
            const std::uint32_t ahead = bits.peek(32);
            const std::uint32_t entry = table[ahead >> (32 - codecs::tcoef_max_length)];
            // No code: the block ends here and nothing is consumed, unless the data ran out in
            // the middle of what may have been a code.
            if (entry == 0)
                return bits.available() >= static_cast<std::size_t>(codecs::tcoef_max_length);
            const int length = static_cast<int>(entry & 0x1F);
            bool last = false;
            int run = 0;
            std::int32_t level = 0;
            bool negative = false;
            if (entry & tcoef_escape_flag) {
                if (bits.available() < static_cast<std::size_t>(length + 15))
                    return false;
                const std::uint32_t fields = (ahead << length) >> (32 - 15);
                bits.drop(length + 15);
                last = (fields >> 14) & 1;
                run = static_cast<int>((fields >> 8) & 0x3F);
                level = static_cast<std::int8_t>(static_cast<std::uint8_t>(fields & 0xFF));
                negative = level < 0;
            } else {
                if (bits.available() < static_cast<std::size_t>(length + 1))
                    return false;
                negative = ((ahead << length) >> 31) != 0;
                bits.drop(length + 1);
                last = (entry >> 5) & 1;
                run = static_cast<int>((entry >> 6) & 0x3F);
                const auto magnitude = static_cast<std::int32_t>((entry >> 12) & 0xFF);
                level = negative ? -magnitude : magnitude;
            }
            position += run + 1;
            if (position > 63)
                return true;
            const std::int32_t scaled = std::int32_t{q_.step} * level;
            coef[static_cast<std::size_t>(position)] = static_cast<std::int16_t>(static_cast<std::uint16_t>(
                static_cast<std::uint32_t>(negative ? scaled - q_.offset : scaled + q_.offset)));
            if (last)
                return true;
        }
    }

    // Plane and top-left corner of block i (0..3 luma, 4 Cb, 5 Cr) of a macroblock.
    void block_place(int mb_x, int mb_y, int i, const plane*& p, int& x0, int& y0) const {
        if (i < 4) {
            p = &planes_[0];
            x0 = mb_x * 16 + (i & 1) * 8;
            y0 = mb_y * 16 + (i >> 1) * 8;
        } else {
            p = &planes_[static_cast<std::size_t>(i - 3)];
            x0 = mb_x * 8;
            y0 = mb_y * 8;
        }
    }

    // Stores a transformed block, adding the reference when `residual`; only pixels inside the
    // plane are touched.
    void store_block(int mb_x, int mb_y, int i, const block& pixels, bool residual) {
        const plane* p = nullptr;
        int x0 = 0, y0 = 0;
        block_place(mb_x, mb_y, i, p, x0, y0);
        const int rows = std::min(8, p->height - y0);
        const int cols = std::min(8, p->width - x0);
        const std::size_t stride = static_cast<std::size_t>(p->width);
        std::uint8_t* out = p->out + static_cast<std::size_t>(y0) * stride + static_cast<std::size_t>(x0);
        const std::uint8_t* ref =
            p->ref + static_cast<std::size_t>(y0) * stride + static_cast<std::size_t>(x0);
#if defined(__SSE2__)
        if (rows == 8 && cols == 8) {
            // Whole blocks a row at a time: the reference widened to 16 bits, a saturating add,
            // and packing back to bytes clamps to 0..255.
            const __m128i zero = _mm_setzero_si128();
            for (int r = 0; r < 8; ++r) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels.data() + r * 8));
                if (residual) {
                    const __m128i base = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ref + r * stride));
                    v = _mm_adds_epi16(v, _mm_unpacklo_epi8(base, zero));
                }
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * stride), _mm_packus_epi16(v, v));
            }
            return;
        }
#endif
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const int value = pixels[static_cast<std::size_t>(r * 8 + c)];
                const std::size_t at = static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(c);
                out[at] = clamp_pixel(residual ? ref[at] + value : value);
            }
        }
    }

    void copy_block(int mb_x, int mb_y, int i) {
        const plane* p = nullptr;
        int x0 = 0, y0 = 0;
        block_place(mb_x, mb_y, i, p, x0, y0);
        const int rows = std::min(8, p->height - y0);
        const int cols = std::min(8, p->width - x0);
        if (rows <= 0 || cols <= 0)
            return; // the whole block lies outside the picture
        for (int r = 0; r < rows; ++r) {
            const std::size_t at = static_cast<std::size_t>(y0 + r) * static_cast<std::size_t>(p->width) +
                                   static_cast<std::size_t>(x0);
            std::memcpy(p->out + at, p->ref + at, static_cast<std::size_t>(cols));
        }
    }

    void copy_macroblock(int mb_x, int mb_y) {
        for (int i = 0; i < 6; ++i)
            copy_block(mb_x, mb_y, i);
    }

    bool intra_macroblock(int mb_x, int mb_y, int cbp, bool f) {
        std::array<block, 6> coef{};
        for (int i = 0; i < 6; ++i) {
            std::uint32_t dc = 0;
            if (!bits_.read(8, dc))
                return false;
            coef[static_cast<std::size_t>(i)][0] = static_cast<std::int16_t>(8 * (dc == 255 ? 128 : dc));
            if ((cbp >> (5 - i)) & 1) {
                if (!read_coefficients(coef[static_cast<std::size_t>(i)], 1))
                    return false;
            }
        }
        if (q_.doubling && f) {
            for (int i = 0; i < 4; ++i)
                for (int k : {1, 8, 16})
                    coef[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] = wrap16(
                        2 * std::int32_t{coef[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]});
        }
        for (int i = 0; i < 6; ++i) {
            inhouse_idct(coef[static_cast<std::size_t>(i)].data());
            store_block(mb_x, mb_y, i, coef[static_cast<std::size_t>(i)], false);
        }
        return true;
    }

    bool inter_macroblock(int mb_x, int mb_y, int cbp, bool f) {
        for (int i = 0; i < 6; ++i) {
            if (!((cbp >> (5 - i)) & 1)) {
                copy_block(mb_x, mb_y, i);
                continue;
            }
            block coef{};
            if (!read_coefficients(coef, 0))
                return false;
            if (q_.doubling && f && i < 4) {
                for (int k : {0, 1, 8, 16})
                    coef[static_cast<std::size_t>(k)] =
                        wrap16(2 * std::int32_t{coef[static_cast<std::size_t>(k)]});
            }
            inhouse_idct(coef.data());
            store_block(mb_x, mb_y, i, coef, true);
        }
        return true;
    }

    bit_reader bits_;
    quantiser q_;
    int mb_cols_;
    int mb_rows_;
    std::array<plane, 3> planes_{};
};

std::uint16_t read_u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

int decode_inhouse_frame(const inhouse_frame_call& call) {
    if (call.payload == nullptr || call.length < inhouse_header_bytes)
        return -1;
    const bool key = std::memcmp(call.payload, inhouse_key_magic, 4) == 0;
    if (!key && std::memcmp(call.payload, inhouse_delta_magic, 4) != 0)
        return -1;
    quantiser q;
    if (!make_quantiser(key, read_u16(call.payload + 4), read_u16(call.payload + 6), q))
        return -1;
    if (call.width == 0 || call.height == 0)
        return 0;
    // Chroma planes are half size each way, so odd sizes have no layout.
    if ((call.width & 1) || (call.height & 1))
        return -1;
    const std::size_t picture = std::size_t{call.width} * call.height * 3 / 2;
    if (call.out == nullptr || call.ref == nullptr || picture > call.buffer_bytes)
        return -1;

    frame_decoder decoder(call, q);
    if (!key)
        return decoder.decode_delta() ? 0 : -1;
    if (!decoder.decode_key())
        return -1;
    std::memcpy(call.ref, call.out, picture);
    return 0;
}

void inhouse_idct_scalar(std::int16_t block[64]) {
    static constexpr std::int32_t row_constants[4][7] = {
        {22725, 21407, 19266, 16384, 12873, 8867, 4520},
        {31521, 29692, 26722, 22725, 17855, 12299, 6270},
        {29692, 27969, 25172, 21407, 16819, 11585, 5906},
        {26722, 25172, 22654, 19266, 15137, 10426, 5315},
    };
    static constexpr int row_table[8] = {0, 1, 2, 3, 0, 3, 2, 1};
    static constexpr std::int32_t rounder[8] = {65536, 3597, 2260, 1203, 0, 120, 512, 512};

    // Row pass: 32-bit sums that wrap as the packed multiply-add does.
    for (int r = 0; r < 8; ++r) {
        std::int16_t* x = block + r * 8;
        const auto* c = row_constants[row_table[r]];
        const std::uint32_t c1 = static_cast<std::uint32_t>(c[0]), c2 = static_cast<std::uint32_t>(c[1]),
                            c3 = static_cast<std::uint32_t>(c[2]), c4 = static_cast<std::uint32_t>(c[3]),
                            c5 = static_cast<std::uint32_t>(c[4]), c6 = static_cast<std::uint32_t>(c[5]),
                            c7 = static_cast<std::uint32_t>(c[6]);
        std::uint32_t v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = static_cast<std::uint32_t>(static_cast<std::int32_t>(x[i]));
        const std::uint32_t R = static_cast<std::uint32_t>(rounder[r]);
        if ((v[1] | v[2] | v[3] | v[4] | v[5] | v[6] | v[7]) == 0) {
            // Most rows hold at most their first coefficient: every output is then the same.
            const std::int16_t y = sat16(static_cast<std::int32_t>(c4 * v[0] + R) >> 11);
            std::fill(x, x + 8, y);
            continue;
        }
        const std::uint32_t a0 = c4 * v[0] + c2 * v[2] + c4 * v[4] + c6 * v[6] + R;
        const std::uint32_t a1 = c4 * v[0] + c6 * v[2] - c4 * v[4] - c2 * v[6] + R;
        const std::uint32_t a2 = c4 * v[0] - c6 * v[2] - c4 * v[4] + c2 * v[6] + R;
        const std::uint32_t a3 = c4 * v[0] - c2 * v[2] + c4 * v[4] - c6 * v[6] + R;
        const std::uint32_t b0 = c1 * v[1] + c3 * v[3] + c5 * v[5] + c7 * v[7];
        const std::uint32_t b1 = c3 * v[1] - c7 * v[3] - c1 * v[5] - c5 * v[7];
        const std::uint32_t b2 = c5 * v[1] - c1 * v[3] + c7 * v[5] + c3 * v[7];
        const std::uint32_t b3 = c7 * v[1] - c5 * v[3] + c3 * v[5] - c1 * v[7];
        const auto out = [](std::uint32_t sum) { return sat16(static_cast<std::int32_t>(sum) >> 11); };
        x[0] = out(a0 + b0);
        x[1] = out(a1 + b1);
        x[2] = out(a2 + b2);
        x[3] = out(a3 + b3);
        x[4] = out(a3 - b3);
        x[5] = out(a2 - b2);
        x[6] = out(a1 - b1);
        x[7] = out(a0 - b0);
    }

    // Column pass in 16-bit saturating arithmetic.
    constexpr std::int16_t t1 = 13036, t2 = 27146, t3 = -21746, c4 = 23170;
    for (int col = 0; col < 8; ++col) {
        std::int16_t x[8];
        for (int i = 0; i < 8; ++i)
            x[i] = block[i * 8 + col];
        const std::int16_t d35 = sub_sat(add_sat(hi(t3, x[3]), x[3]), x[5]);
        const std::int16_t s35 = add_sat(add_sat(hi(t3, x[5]), x[3]), x[5]);
        const std::int16_t s17 = add_sat(hi(t1, x[7]), x[1]);
        const std::int16_t d17 = sub_sat(hi(t1, x[1]), x[7]);
        const std::int16_t b0 = add_sat(s17, s35);
        const std::int16_t b3 = sub_sat(d17, d35);
        const std::int16_t s12 = sub_sat(s17, s35);
        const std::int16_t d12 = add_sat(d17, d35);
        const std::int16_t h1 = hi(add_sat(s12, d12), c4);
        const std::int16_t h2 = hi(sub_sat(s12, d12), c4);
        const std::int16_t b1 = add_sat(h1, h1);
        const std::int16_t b2 = add_sat(h2, h2);
        const std::int16_t d26 = sub_sat(hi(t2, x[2]), x[6]);
        const std::int16_t s26 = add_sat(hi(t2, x[6]), x[2]);
        const std::int16_t s04 = add_sat(x[0], x[4]);
        const std::int16_t d04 = sub_sat(x[0], x[4]);
        const std::int16_t a0 = add_sat(s04, s26);
        const std::int16_t a3 = sub_sat(s04, s26);
        const std::int16_t a1 = add_sat(d04, d26);
        const std::int16_t a2 = sub_sat(d04, d26);
        const std::int16_t y[8] = {add_sat(a0, b0), add_sat(a1, b1), add_sat(a2, b2), add_sat(a3, b3),
                                   sub_sat(a3, b3), sub_sat(a2, b2), sub_sat(a1, b1), sub_sat(a0, b0)};
        for (int i = 0; i < 8; ++i)
            block[i * 8 + col] = static_cast<std::int16_t>(y[i] >> 6);
    }
}

#if defined(__SSE2__)
namespace {

// The row pass's constants by row (rows 0 and 4, 1 and 7, 2 and 6, 3 and 5 share theirs).
constexpr std::int32_t idct_row_constants[4][7] = {
    {22725, 21407, 19266, 16384, 12873, 8867, 4520},
    {31521, 29692, 26722, 22725, 17855, 12299, 6270},
    {29692, 27969, 25172, 21407, 16819, 11585, 5906},
    {26722, 25172, 22654, 19266, 15137, 10426, 5315},
};
constexpr int idct_row_table[8] = {0, 1, 2, 3, 0, 3, 2, 1};
constexpr std::int32_t idct_rounder[8] = {65536, 3597, 2260, 1203, 0, 120, 512, 512};

// Multiplier pairs for one multiply-add of two interleaved inputs, rows 0-3 (lo) and 4-7 (hi):
// lane pair r holds (sign_a x c[a], sign_b x c[b]) of row r. Indexes are 1..7 as c1..c7.
struct idct_pair {
    alignas(16) std::int16_t lo[8];
    alignas(16) std::int16_t hi[8];
};

constexpr idct_pair make_pair(int a, int sign_a, int b, int sign_b) {
    idct_pair p{};
    for (int r = 0; r < 8; ++r) {
        const auto& c = idct_row_constants[idct_row_table[r]];
        std::int16_t* half = r < 4 ? p.lo : p.hi;
        half[(r % 4) * 2] = static_cast<std::int16_t>(sign_a * c[a - 1]);
        half[(r % 4) * 2 + 1] = static_cast<std::int16_t>(sign_b * c[b - 1]);
    }
    return p;
}

// a0..a3 from (x0, x2) and (x4, x6); b0..b3 from (x1, x3) and (x5, x7).
constexpr idct_pair idct_even[4][2] = {
    {make_pair(4, 1, 2, 1), make_pair(4, 1, 6, 1)},
    {make_pair(4, 1, 6, 1), make_pair(4, -1, 2, -1)},
    {make_pair(4, 1, 6, -1), make_pair(4, -1, 2, 1)},
    {make_pair(4, 1, 2, -1), make_pair(4, 1, 6, -1)},
};
constexpr idct_pair idct_odd[4][2] = {
    {make_pair(1, 1, 3, 1), make_pair(5, 1, 7, 1)},
    {make_pair(3, 1, 7, -1), make_pair(1, -1, 5, -1)},
    {make_pair(5, 1, 1, -1), make_pair(7, 1, 3, 1)},
    {make_pair(7, 1, 5, -1), make_pair(3, 1, 1, -1)},
};

struct idct_rounders {
    alignas(16) std::int32_t lo[4];
    alignas(16) std::int32_t hi[4];
};
constexpr idct_rounders idct_round{{idct_rounder[0], idct_rounder[1], idct_rounder[2], idct_rounder[3]},
                                   {idct_rounder[4], idct_rounder[5], idct_rounder[6], idct_rounder[7]}};

inline __m128i load(const std::int16_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i load(const std::int32_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

// 8 x 8 transpose of 16-bit values held one row per register.
inline void transpose(__m128i v[8]) {
    const __m128i a0 = _mm_unpacklo_epi16(v[0], v[1]), a1 = _mm_unpackhi_epi16(v[0], v[1]);
    const __m128i a2 = _mm_unpacklo_epi16(v[2], v[3]), a3 = _mm_unpackhi_epi16(v[2], v[3]);
    const __m128i a4 = _mm_unpacklo_epi16(v[4], v[5]), a5 = _mm_unpackhi_epi16(v[4], v[5]);
    const __m128i a6 = _mm_unpacklo_epi16(v[6], v[7]), a7 = _mm_unpackhi_epi16(v[6], v[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    v[0] = _mm_unpacklo_epi64(b0, b4);
    v[1] = _mm_unpackhi_epi64(b0, b4);
    v[2] = _mm_unpacklo_epi64(b1, b5);
    v[3] = _mm_unpackhi_epi64(b1, b5);
    v[4] = _mm_unpacklo_epi64(b2, b6);
    v[5] = _mm_unpackhi_epi64(b2, b6);
    v[6] = _mm_unpacklo_epi64(b3, b7);
    v[7] = _mm_unpackhi_epi64(b3, b7);
}

// Sum of two multiply-adds over interleaved inputs: 32-bit lanes, wrapping as the formulas do.
inline __m128i madd2(__m128i p, __m128i q, const idct_pair& first, const idct_pair& second, bool high) {
    return _mm_add_epi32(_mm_madd_epi16(p, load(high ? first.hi : first.lo)),
                         _mm_madd_epi16(q, load(high ? second.hi : second.lo)));
}

} // namespace

// The transform on all eight rows and then all eight columns at once: after a transpose each
// register holds one coefficient index of every row, so the row pass is multiply-adds of
// interleaved pairs with per-row constants; the column pass is the formulas on eight lanes.
void inhouse_idct(std::int16_t block[64]) {
    __m128i v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i * 8));
    transpose(v); // v[k]: coefficient k of rows 0..7

    __m128i y[8];
    for (int half = 0; half < 2; ++half) {
        const bool high = half == 1;
        const auto mix = [high](__m128i a, __m128i b) {
            return high ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b);
        };
        const __m128i p02 = mix(v[0], v[2]), p46 = mix(v[4], v[6]);
        const __m128i p13 = mix(v[1], v[3]), p57 = mix(v[5], v[7]);
        const __m128i round = load(high ? idct_round.hi : idct_round.lo);
        __m128i a[4], b[4];
        for (int k = 0; k < 4; ++k) {
            a[k] = _mm_add_epi32(madd2(p02, p46, idct_even[k][0], idct_even[k][1], high), round);
            b[k] = madd2(p13, p57, idct_odd[k][0], idct_odd[k][1], high);
        }
        for (int k = 0; k < 4; ++k) {
            const __m128i sum = _mm_srai_epi32(_mm_add_epi32(a[k], b[k]), 11);
            const __m128i diff = _mm_srai_epi32(_mm_sub_epi32(a[k], b[k]), 11);
            // Rows 0-3 go to the low half, 4-7 to the high half; packing saturates to 16 bits.
            if (!high) {
                y[k] = sum;
                y[7 - k] = diff;
            } else {
                y[k] = _mm_packs_epi32(y[k], sum);
                y[7 - k] = _mm_packs_epi32(y[7 - k], diff);
            }
        }
    }
    transpose(y); // y[i]: row i of every column

    const __m128i t1 = _mm_set1_epi16(13036), t2 = _mm_set1_epi16(27146), t3 = _mm_set1_epi16(-21746),
                  c4 = _mm_set1_epi16(23170);
    const __m128i d35 = _mm_subs_epi16(_mm_adds_epi16(_mm_mulhi_epi16(t3, y[3]), y[3]), y[5]);
    const __m128i s35 = _mm_adds_epi16(_mm_adds_epi16(_mm_mulhi_epi16(t3, y[5]), y[3]), y[5]);
    const __m128i s17 = _mm_adds_epi16(_mm_mulhi_epi16(t1, y[7]), y[1]);
    const __m128i d17 = _mm_subs_epi16(_mm_mulhi_epi16(t1, y[1]), y[7]);
    const __m128i b0 = _mm_adds_epi16(s17, s35);
    const __m128i b3 = _mm_subs_epi16(d17, d35);
    const __m128i s12 = _mm_subs_epi16(s17, s35);
    const __m128i d12 = _mm_adds_epi16(d17, d35);
    const __m128i h1 = _mm_mulhi_epi16(_mm_adds_epi16(s12, d12), c4);
    const __m128i h2 = _mm_mulhi_epi16(_mm_subs_epi16(s12, d12), c4);
    const __m128i b1 = _mm_adds_epi16(h1, h1);
    const __m128i b2 = _mm_adds_epi16(h2, h2);
    const __m128i d26 = _mm_subs_epi16(_mm_mulhi_epi16(t2, y[2]), y[6]);
    const __m128i s26 = _mm_adds_epi16(_mm_mulhi_epi16(t2, y[6]), y[2]);
    const __m128i s04 = _mm_adds_epi16(y[0], y[4]);
    const __m128i d04 = _mm_subs_epi16(y[0], y[4]);
    const __m128i a0 = _mm_adds_epi16(s04, s26);
    const __m128i a3 = _mm_subs_epi16(s04, s26);
    const __m128i a1 = _mm_adds_epi16(d04, d26);
    const __m128i a2 = _mm_subs_epi16(d04, d26);
    const __m128i out[8] = {_mm_adds_epi16(a0, b0), _mm_adds_epi16(a1, b1), _mm_adds_epi16(a2, b2),
                            _mm_adds_epi16(a3, b3), _mm_subs_epi16(a3, b3), _mm_subs_epi16(a2, b2),
                            _mm_subs_epi16(a1, b1), _mm_subs_epi16(a0, b0)};
    for (int i = 0; i < 8; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block + i * 8), _mm_srai_epi16(out[i], 6));
}
#else
void inhouse_idct(std::int16_t block[64]) {
    inhouse_idct_scalar(block);
}
#endif
