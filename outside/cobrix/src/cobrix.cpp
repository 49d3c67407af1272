// Check value and keyed stream cipher. The cipher is a keystream (xorshift generator seeded from
// the key and the position) added to each byte with a running feedback of the previous cipher
// byte, so equal plain bytes do not give equal cipher bytes; the reverse subtracts the same.
#include "cobrix.h"

#include <mutex>
#include <vector>

#define COBRIX_EXPORT __attribute__((visibility("default")))

namespace {

std::mutex key_lock; // guards key
std::vector<unsigned char> key;

// Folds the key bytes into 32 bits; the unsigned product wraps, which the hash relies on.
std::uint32_t seed_of(const std::vector<unsigned char>& k) {
    std::uint32_t h = 2166136261u; // FNV-1a
    for (unsigned char c : k) {
        h = (h ^ c) * 16777619u;
    }
    // A xorshift state of 0 would stay 0 for good, so that one hash value is replaced.
    return h == 0 ? 0x9E3779B9u : h;
}

std::uint32_t next(std::uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Pointers must be non-null even for length 0; an output larger than the input is fine.
bool arguments_ok(unsigned char* output, const int* outputLength, const unsigned char* input,
                  const int* inputLength) {
    return output != nullptr && outputLength != nullptr && input != nullptr && inputLength != nullptr &&
           *inputLength >= 0 && *outputLength >= *inputLength;
}

int run(bool encode, unsigned char* output, int* outputLength, const unsigned char* input, int* inputLength) {
    if (!arguments_ok(output, outputLength, input, inputLength)) {
        return 1;
    }
    std::vector<unsigned char> k;
    {
        // Working on a copy keeps one key for the whole run, even if setCryptKey is called
        // meanwhile, and frees the lock before the loop.
        std::lock_guard<std::mutex> hold(key_lock);
        k = key;
    }
    if (k.empty()) {
        return 1;
    }
    // Generator and feedback restart from the key on each call, so a message has to be decoded
    // from its first byte.
    std::uint32_t state = seed_of(k);
    unsigned char feedback = static_cast<unsigned char>(state >> 8);
    for (int i = 0; i < *inputLength; ++i) {
        auto ks = static_cast<unsigned char>(next(state) >> 24);
        // The key byte at the position, wrapping at the key's end, is added to the generator's top
        // byte.
        ks = static_cast<unsigned char>(ks + k[static_cast<std::size_t>(i) % k.size()]);
        if (encode) {
            // With input 0x41, ks 0x0F and feedback 0xF0: 0x41 ^ 0x0F is 0x4E, plus 0xF0 wraps to
            // 0x3E. Decoding takes 0xF0 from 0x3E, giving 0x4E, and the xor restores 0x41.
            output[i] = static_cast<unsigned char>((input[i] ^ ks) + feedback);
            feedback = output[i];
        } else {
            // Kept before the write, because the next feedback is the cipher byte, which is
            // overwritten when both buffers are the same.
            unsigned char c = input[i];
            output[i] = static_cast<unsigned char>(static_cast<unsigned char>(c - feedback) ^ ks);
            feedback = c;
        }
    }
    *outputLength = *inputLength;
    return 0;
}

} // namespace

extern "C" {

COBRIX_EXPORT unsigned short makeCRC16(const unsigned char* data, int length) {
    std::uint16_t crc = 0xFFFF;
    // Null data or a length of 0 or less skips the loop and gives the initial 0xFFFF.
    for (int i = 0; data != nullptr && i < length; ++i) {
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
        }
    }
    return crc;
}

COBRIX_EXPORT int setCryptKey(const unsigned char* k, int length) {
    // Null with length 0 is accepted and empties the key, after which run fails until a new key is
    // set.
    if (length < 0 || (k == nullptr && length > 0)) {
        return 1;
    }
    std::lock_guard<std::mutex> hold(key_lock);
    key.assign(k, k + length);
    return 0;
}

COBRIX_EXPORT int encodeCrypt(unsigned char* output, int* outputLength, const unsigned char* input,
                              int* inputLength) {
    return run(true, output, outputLength, input, inputLength);
}

COBRIX_EXPORT int decodeCrypt(unsigned char* output, int* outputLength, const unsigned char* input,
                              int* inputLength) {
    return run(false, output, outputLength, input, inputLength);
}
}
