#pragma once
// Waveform audio as the suite uses it: formats, buffer headers and waveform input through the wave
// mapper, on the sound device in use (media/sound_device.h). A function callback gets the returned
// buffers on the driver's own thread; from there it may unprepare headers but must not reset or
// close the input.

#include "win/windef.h"

#include <cstddef>

using MMRESULT = UINT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_MULAW = 7;

#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)

namespace media {
// The recorders' sound: 8 kHz mono, one byte a sample, mu-law unless `tag` says 8-bit PCM.
constexpr WAVEFORMATEX wave_format_8khz(WORD tag = WAVE_FORMAT_MULAW) {
    return WAVEFORMATEX{tag, 1, 8000, 8000, 1, 8, 0};
}
} // namespace media
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(offsetof(WAVEFORMATEX, nSamplesPerSec) == 4);
static_assert(offsetof(WAVEFORMATEX, nBlockAlign) == 12);
static_assert(offsetof(WAVEFORMATEX, cbSize) == 16);
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

struct WAVEHDR {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};
using LPWAVEHDR = WAVEHDR*;

constexpr DWORD WHDR_DONE = 0x1;
constexpr DWORD WHDR_PREPARED = 0x2;
constexpr DWORD WHDR_BEGINLOOP = 0x4;
constexpr DWORD WHDR_ENDLOOP = 0x8;
constexpr DWORD WHDR_INQUEUE = 0x10;

constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;
constexpr DWORD WAVE_FORMAT_QUERY = 0x1;
constexpr DWORD CALLBACK_NULL = 0x0;
constexpr DWORD CALLBACK_FUNCTION = 0x30000;

constexpr UINT MM_WIM_OPEN = 0x3BE;
constexpr UINT MM_WIM_CLOSE = 0x3BF;
constexpr UINT MM_WIM_DATA = 0x3C0;
constexpr UINT WIM_OPEN = MM_WIM_OPEN;
constexpr UINT WIM_CLOSE = MM_WIM_CLOSE;
constexpr UINT WIM_DATA = MM_WIM_DATA;

struct HWAVEIN__;
using HWAVEIN = HWAVEIN__*;
using LPHWAVEIN = HWAVEIN*;

#ifndef CALLBACK
#define CALLBACK
#endif
using LPDRVCALLBACK = void(CALLBACK*)(HWAVEIN input, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                      DWORD_PTR param2);

MMRESULT waveInOpen(LPHWAVEIN input, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags);
MMRESULT waveInPrepareHeader(HWAVEIN input, LPWAVEHDR header, UINT header_size);
MMRESULT waveInUnprepareHeader(HWAVEIN input, LPWAVEHDR header, UINT header_size);
MMRESULT waveInAddBuffer(HWAVEIN input, LPWAVEHDR header, UINT header_size);
MMRESULT waveInStart(HWAVEIN input);
// Returns the buffer being filled with what it holds; empty queued buffers stay queued.
MMRESULT waveInStop(HWAVEIN input);
// Returns every queued buffer and waits until the callback has had them all.
MMRESULT waveInReset(HWAVEIN input);
// Refused while buffers are queued.
MMRESULT waveInClose(HWAVEIN input);
