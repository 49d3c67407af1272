/*
 * Turns packed 3-bit ADPCM codes into mu-law bytes. decode() unpacks the bits and passes each code
 * to decode_code(), which predicts the signal from past values, adds the dequantised difference,
 * then adapts the scale factors, predictor and speed control for the next code. All that state
 * lives in the decoder, so codes must arrive in stream order, with reset() before an unrelated
 * stream. Within one code the order of updates matters too, as several steps need the values left
 * by the previous code.
 */
#include "g726/g726.h"

#include "media/g711.h"

#include <cstdlib>

namespace g726 {

namespace {

// 24 kbit/s tables, indexed by the 3-bit code word (sign in bit 2).
constexpr int dqln_table[8] = {-2048, 135, 273, 373, 373, 273, 135, -2048};  // log2 |DQ| - Y, x 128
constexpr int w_table[8] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128}; // scale factor multipliers
constexpr int f_table[8] = {0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0}; // speed control weights
constexpr int decision_levels[3] = {8, 218, 331};

// Returns 0 for zero and for negative input; 32 gives 6.
int bit_length(int v) {
    int n = 0;
    while (v > 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

} // namespace

void decoder::reset() {
    // 34816 is 544 x 64, so the slow scale factor starts equal to the fast one, at its lower
    // limit.
    yl_ = 34816;
    yu_ = 544;
    dms_ = dml_ = ap_ = 0;
    a_.fill(0);
    b_.fill(0);
    pk_.fill(0);
    dq_.fill(fl{});
    sr_.fill(fl{});
    td_ = 0;
    bits_ = 0;
    bit_count_ = 0;
}

std::size_t decoder::decode(const std::uint8_t* input, std::size_t length, std::uint8_t* output) {
    std::size_t written = 0;
    std::size_t next = 0;
    for (;;) {
        if (bit_count_ < 3) {
            if (next >= length)
                break;
            // At most 2 bits are waiting when a byte is added, so bits_ never holds more than 10.
            bits_ |= static_cast<std::uint32_t>(input[next++]) << bit_count_;
            bit_count_ += 8;
            continue;
        }
        const int code = static_cast<int>(bits_ & 7u);
        bits_ >>= 3;
        bit_count_ -= 3;
        output[written++] = decode_code(code);
    }
    return written;
}

std::uint8_t decoder::decode_code(int code) {
    code &= 7;
    // Product of a predictor coefficient and a stored value in floating format.
    auto fmult = [](int coefficient, const fl& value) {
        const int an = coefficient >> 2;
        const int magnitude = an > 0 ? an : (-an) & 0x1FFF;
        const int exponent = bit_length(magnitude) - 6;
        const int mantissa = magnitude == 0  ? 32
                             : exponent >= 0 ? magnitude >> exponent
                                             : magnitude << -exponent;
        const int product_exponent = exponent + value.exponent - 13;
        const int product_mantissa = (mantissa * value.mantissa + 48) >> 4;
        const int product = product_exponent >= 0 ? (product_mantissa << product_exponent) & 0x7FFF
                                                  : product_mantissa >> -product_exponent;
        return (an < 0) != value.negative ? -product : product;
    };
    auto to_fl = [](bool negative, int magnitude) {
        fl v;
        v.negative = negative;
        // Normalises the mantissa to 32..63: 100 has 7 bits and is stored as exponent 7, mantissa
        // 50. Zero keeps the default mantissa 32 but still takes the sign given.
        if (magnitude != 0) {
            v.exponent = bit_length(magnitude);
            v.mantissa = (magnitude << 6) >> v.exponent;
        }
        return v;
    };

    int sezi = 0;
    for (int k = 0; k < 6; ++k)
        sezi += fmult(b_[k], dq_[k]);
    // sez covers the stored differences only; se adds the two terms from the past output signals.
    const int sez = sezi >> 1;
    const int se = (sezi + fmult(a_[1], sr_[1]) + fmult(a_[0], sr_[0])) >> 1;

    // Quantizer scale factor, mixing the fast and the slow one by the adaptation speed.
    int y = yu_;
    // From 256 up the fast factor is used alone. Below that, with yu_ 1000, slow factor 600 and
    // ap_ 128, al is 32 and y becomes 600 + (400 * 32 >> 6) = 800. The 0x3F makes negative steps
    // round towards zero as well.
    if (ap_ < 256) {
        y = yl_ >> 6;
        const int dif = yu_ - y;
        const int al = ap_ >> 2;
        if (dif > 0)
            y += (dif * al) >> 6;
        else if (dif < 0)
            y += (dif * al + 0x3F) >> 6;
    }

    // Inverse adaptive quantizer.
    const bool dq_negative = (code & 4) != 0;
    // Adding in the log domain scales the step. Right after reset, code 3 gives 373 + 136 = 509,
    // which converts to a dq of 15; code 0 gives a negative sum and a dq of 0.
    const int dql = dqln_table[code] + (y >> 2);
    int dq = 0;
    if (dql >= 0)
        dq = ((128 + (dql & 127)) << 7) >> (14 - ((dql >> 7) & 15));
    const int sr = dq_negative ? se - dq : se + dq;
    const int dqsez = sr - se + sez;

    // Transition detector.
    const int pk0 = dqsez < 0 ? 1 : 0;
    int tr = 0;
    // td_ is still the previous code's verdict here. The threshold is three quarters of thr2: with
    // yl_ at 34816, thr1 is 68 and dqthr 51.
    if (td_ != 0) {
        const int ylint = yl_ >> 15;
        const int ylfrac = (yl_ >> 10) & 0x1F;
        const int thr1 = (32 + ylfrac) << ylint;
        const int thr2 = ylint > 9 ? 31 << 10 : thr1;
        const int dqthr = (thr2 + (thr2 >> 1)) >> 1;
        tr = dq > dqthr ? 1 : 0;
    }

    // Scale factor adaptation.
    yu_ = y + ((w_table[code] - y) >> 5);
    if (yu_ < 544)
        yu_ = 544;
    else if (yu_ > 5120)
        yu_ = 5120;
    // Moves the slow factor 1/64 of the way to the new, already limited yu_.
    yl_ += yu_ + ((-yl_) >> 6);

    // Predictor adaptation.
    int a2p = 0;
    if (tr == 1) {
        a_.fill(0);
        b_.fill(0);
    } else {
        const int pks1 = pk0 ^ pk_[0];
        a2p = a_[1] - (a_[1] >> 7);
        if (dqsez != 0) {
            // Needs a_[0] from before its own update below.
            const int fa1 = pks1 != 0 ? a_[0] : -a_[0];
            if (fa1 < -8191)
                a2p -= 0x100;
            else if (fa1 > 8191)
                a2p += 0xFF;
            else
                a2p += fa1 >> 5;
            if ((pk0 ^ pk_[1]) != 0) {
                // The bounds allow for the step of 128 that would follow, which keeps a2p within
                // -12288..12288.
                if (a2p <= -12160)
                    a2p = -12288;
                else if (a2p >= 12416)
                    a2p = 12288;
                else
                    a2p -= 0x80;
            } else if (a2p <= -12416) {
                a2p = -12288;
            } else if (a2p >= 12160) {
                a2p = 12288;
            } else {
                a2p += 0x80;
            }
        }
        a_[1] = a2p;
        a_[0] -= a_[0] >> 8;
        if (dqsez != 0)
            a_[0] += pks1 == 0 ? 192 : -192;
        // The limit on a_[0] depends on the new a_[1], so that one has to be settled first.
        const int a1ul = 15360 - a2p;
        if (a_[0] < -a1ul)
            a_[0] = -a1ul;
        else if (a_[0] > a1ul)
            a_[0] = a1ul;
        // Compares with the earlier differences, so the history may be shifted only after this
        // loop.
        for (int k = 0; k < 6; ++k) {
            b_[k] -= b_[k] >> 8;
            if (dq != 0)
                b_[k] += dq_negative == dq_[k].negative ? 128 : -128;
        }
    }

    for (int k = 5; k > 0; --k)
        dq_[k] = dq_[k - 1];
    dq_[0] = to_fl(dq_negative, dq);
    sr_[1] = sr_[0];
    if (sr >= 0)
        sr_[0] = to_fl(false, sr);
    else if (sr > -32768)
        sr_[0] = to_fl(true, -sr);
    else
        sr_[0] = fl{true, 0, 32};
    pk_[1] = pk_[0];
    pk_[0] = pk0;

    // Tone detector and adaptation speed control.
    td_ = tr == 1 ? 0 : (a2p < -11776 ? 1 : 0);
    dms_ += (f_table[code] - dms_) >> 5;
    dml_ += ((f_table[code] << 2) - dml_) >> 7;
    if (tr == 1)
        ap_ = 256;
    else if (y < 1536 || td_ == 1 || std::abs((dms_ << 2) - dml_) >= (dml_ >> 3))
        ap_ += (0x200 - ap_) >> 4;
    else
        ap_ += (-ap_) >> 4;

    // Output with synchronous coding adjustment: re-quantize the mu-law sample's difference
    // and nudge the sample one step when the code word would not come out again.
    const std::uint8_t sp = media::linear_to_ulaw(sr * 4);
    // The shift undoes the scaling by 4 applied before the mu-law conversion.
    const int dx = (media::ulaw_to_linear(sp) >> 2) - se;
    const int dqm = std::abs(dx);
    const int exponent = bit_length(dqm >> 1);
    const int mantissa = ((dqm << 7) >> exponent) & 0x7F;
    // Approximate log2 x 128: a dqm of 100 gives 6 * 128 + 72 = 840, before the scale is taken
    // off.
    const int dln = (exponent << 7) + mantissa - (y >> 2);
    int level = 0;
    while (level < 3 && dln >= decision_levels[level])
        ++level;
    const int id = dx < 0 ? 7 - level : (level == 0 ? 7 : level);
    if (id == code)
        return sp;
    // Flipping bit 2 puts the codes in rising order of difference, 4 to 7 and then 0 to 3. A
    // larger imx means the sample came out too high, so it goes one step down, otherwise one step
    // up. Mu-law bytes with the top bit set are positive and shrink as the byte grows; the steps
    // stop at the end values 0x00 and 0x80 and pass over the second zero.
    const int im = code ^ 4;
    const int imx = id ^ 4;
    if (imx > im) {
        if ((sp & 0x80) != 0)
            return static_cast<std::uint8_t>(sp == 0xFF ? 0x7E : sp + 1);
        return static_cast<std::uint8_t>(sp == 0 ? 0 : sp - 1);
    }
    if ((sp & 0x80) != 0)
        return static_cast<std::uint8_t>(sp == 0x80 ? 0x80 : sp - 1);
    return static_cast<std::uint8_t>(sp == 0x7F ? 0xFE : sp + 1);
}

} // namespace g726
