#include "inhouse_codec.h"

#include "inhouse_tables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

using codecs::tcoef_codes;
using codecs::vlc_code;

// Reads the frame as 32-bit little-endian words, most significant bit first, and never past the
// payload: bits whose byte lies beyond it are unavailable.
class bit_reader {
public:
    bit_reader(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}

    void seek_byte(std::size_t byte) { pos_ = byte * 8; }

    // Bits that can be read in a row from the current position. The last word of a payload whose
    // length is not a multiple of four starts with its missing high bytes, so none of it counts.
    std::size_t available() const {
        const std::size_t full_bits = (length_ / 4) * 32;
        return pos_ < full_bits ? full_bits - pos_ : 0;
    }

    // The next n bits (1..32), zero where they run past the data.
    std::uint32_t peek(int n) const {
        const std::size_t word = pos_ / 32;
        const unsigned offset = static_cast<unsigned>(pos_ % 32);
        const std::uint64_t window =
            (static_cast<std::uint64_t>(load_word(word)) << 32) | load_word(word + 1);
        return static_cast<std::uint32_t>((window << offset) >> (64 - n));
    }

    bool read(int n, std::uint32_t& value) {
        if (available() < static_cast<std::size_t>(n))
            return false;
        value = peek(n);
        pos_ += static_cast<std::size_t>(n);
        return true;
    }

    bool skip(int n) {
        if (available() < static_cast<std::size_t>(n))
            return false;
        pos_ += static_cast<std::size_t>(n);
        return true;
    }

private:
    std::uint32_t load_word(std::size_t word) const {
        const std::size_t at = word * 4;
        if (at + 4 > length_)
            return 0;
        return static_cast<std::uint32_t>(data_[at]) | static_cast<std::uint32_t>(data_[at + 1]) << 8 |
               static_cast<std::uint32_t>(data_[at + 2]) << 16 |
               static_cast<std::uint32_t>(data_[at + 3]) << 24;
    }

    const std::uint8_t* data_;
    std::size_t length_;
    std::size_t pos_ = 0;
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

constexpr int tcoef_escape_entry = 102;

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

const vlc_lookup<codecs::tcoef_max_length>& tcoef_lookup() {
    static const auto table = [] {
        vlc_lookup<codecs::tcoef_max_length> t;
        for (std::size_t i = 0; i < tcoef_codes.size(); ++i)
            t.add(tcoef_codes[i].code, tcoef_codes[i].length, static_cast<int>(i));
        t.add(codecs::tcoef_escape.code, codecs::tcoef_escape.length, tcoef_escape_entry);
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
        int position = first - 1;
        for (;;) {
            const auto& table = tcoef_lookup();
            const std::uint32_t key = bits_.peek(codecs::tcoef_max_length);
            const int entry = table.index[key] - 1;
            // No code: the block ends here and nothing is consumed, unless the data ran out in
            // the middle of what may have been a code.
            if (entry < 0)
                return bits_.available() >= static_cast<std::size_t>(codecs::tcoef_max_length);
            bool last = false;
            int run = 0;
            std::int32_t level = 0;
            bool negative = false;
            if (entry == tcoef_escape_entry) {
                std::uint32_t fields = 0;
                if (!bits_.skip(codecs::tcoef_escape.length) || !bits_.read(15, fields))
                    return false;
                last = (fields >> 14) & 1;
                run = static_cast<int>((fields >> 8) & 0x3F);
                level = static_cast<std::int8_t>(static_cast<std::uint8_t>(fields & 0xFF));
                negative = level < 0;
            } else {
                const auto& code = tcoef_codes[static_cast<std::size_t>(entry)];
                std::uint32_t sign = 0;
                if (!bits_.skip(code.length) || !bits_.read(1, sign))
                    return false;
                last = code.last != 0;
                run = code.run;
                negative = sign != 0;
                level = negative ? -std::int32_t{code.level} : std::int32_t{code.level};
            }
            position += run + 1;
            if (position > 63)
                return true;
            const std::int64_t scaled = std::int64_t{q_.step} * level;
            coef[static_cast<std::size_t>(position)] =
                wrap16(negative ? scaled - q_.offset : scaled + q_.offset);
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
        for (int r = 0; r < rows; ++r) {
            const std::size_t at = static_cast<std::size_t>(y0 + r) * static_cast<std::size_t>(p->width) +
                                   static_cast<std::size_t>(x0);
            for (int c = 0; c < cols; ++c) {
                const int value = pixels[static_cast<std::size_t>(r * 8 + c)];
                p->out[at + static_cast<std::size_t>(c)] =
                    clamp_pixel(residual ? p->ref[at + static_cast<std::size_t>(c)] + value : value);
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

void inhouse_idct(std::int16_t block[64]) {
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
