#pragma once
// The checksum and cipher library the DDNS address lookup uses. Exported with C names.

#include <cstdint>

extern "C" {

// CRC-16/CCITT-FALSE (polynomial 0x1021, initial value 0xFFFF, no reflection, no final xor).
unsigned short makeCRC16(const unsigned char* data, int length);

// Sets the key of the cipher below; the key is copied. Until a key is set (or with an empty one)
// both cipher calls fail. 0 on success.
int setCryptKey(const unsigned char* key, int length);

// Enciphers *inputLength bytes of input into output, which holds *outputLength bytes on entry;
// on return *outputLength holds the enciphered length (the input's). 0 on success; 1 for a null
// argument, a negative length, an output too small or no key set.
int encodeCrypt(unsigned char* output, int* outputLength, const unsigned char* input, int* inputLength);
// The reverse of encodeCrypt with the same key, with the same arguments and results.
int decodeCrypt(unsigned char* output, int* outputLength, const unsigned char* input, int* inputLength);
}
