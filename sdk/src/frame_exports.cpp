// The frame and decoding exports: each finds the device and hands the work to its worker.

#include "TIRVANLIB.h"

#include "device_table.h"
#include "export_guard.h"

#include "tirvan/decode_slots.h"

int tirvan_getFrame(int id, _sZRV_FRAME_INFO* rawInfo, char* rawBuffer, _sZRV_FRAME_INFO* frameInfo,
                    char* outBuffer, int) {
    return guarded(1, [&] {
        auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
        // A device that is stopping is refused before its session is used.
        if (!entry || entry->stop != 0) {
            return 1;
        }
        // The picture or sound size is folded into 0, and so is the 0 of a control frame or one
        // handed out without a picture, so a caller tells them apart by the record's kind and
        // size. Passing the stop flag lets a pacing wait end once it becomes non-zero.
        return entry->session->getFrame(rawBuffer, rawInfo, outBuffer, frameInfo, &entry->stop) >= 0 ? 0 : 1;
    });
}

int tirvan_handOutUnseenFrames(int id, int on) {
    return guarded(1, [&] {
        auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
        if (!entry) {
            return 1;
        }
        // getFrame reads this flag once per call, so a change takes hold at the next call.
        entry->session->delivery().handOutUnseen(on != 0);
        return 0;
    });
}

int tirvan_decodeCreate(int id) {
    return guarded(
        -1, [&] { return NORVANE_TIRVAN::instance().FindDevice(id) ? tirvan::decode_create(id) : -1; });
}

int tirvan_decode(int id, int slot, _norvane_decode_option_str* option, unsigned char* in,
                  unsigned char* out) {
    return guarded(-1, [&] {
        return NORVANE_TIRVAN::instance().FindDevice(id) ? tirvan::decode(id, slot, option, in, out) : -1;
    });
}

int tirvan_decodeDelete(int id, int slot) {
    // An unknown device answers 0 here, not the -1 of create and decode.
    return guarded(
        0, [&] { return NORVANE_TIRVAN::instance().FindDevice(id) ? tirvan::decode_delete(id, slot) : 0; });
}

int tirvan_interlace(char* source, int width, int height, char* destination) {
    return guarded(1, [&] { return tirvan::interlace(source, width, height, destination); });
}
