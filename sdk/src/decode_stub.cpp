// Decoder slots are built as their own library. Until it provides these exports, every decoding
// export answers as for an unknown device; its definitions replace these weak ones when linked.
#include "TIRVANLIB.h"

__attribute__((weak)) int tirvan_decodeCreate(int) {
    return -1;
}
__attribute__((weak)) int tirvan_decode(int, int, _norvane_decode_option_str*, unsigned char*,
                                        unsigned char*) {
    return -1;
}
__attribute__((weak)) int tirvan_decodeDelete(int, int) {
    return 0;
}
__attribute__((weak)) int tirvan_interlace(char*, int, int, char*) {
    return 1;
}
