#pragma once
// Waveform output through the wave mapper, on the sound device in use (media/sound_device.h):
// 8- or 16-bit PCM and mu-law. Written blocks play in order; each finished block is reported to a
// function callback with WOM_DONE on the device's thread (outside every lock), from where the
// callback may unprepare the header but must not reset or close the output.

#include "media/mmsystem.h"

constexpr UINT MM_WOM_OPEN = 0x3BB;
constexpr UINT MM_WOM_CLOSE = 0x3BC;
constexpr UINT MM_WOM_DONE = 0x3BD;
constexpr UINT WOM_OPEN = MM_WOM_OPEN;
constexpr UINT WOM_CLOSE = MM_WOM_CLOSE;
constexpr UINT WOM_DONE = MM_WOM_DONE;

struct HWAVEOUT__;
using HWAVEOUT = HWAVEOUT__*;
using LPHWAVEOUT = HWAVEOUT*;
using LPWAVEOUTCALLBACK = void(CALLBACK*)(HWAVEOUT output, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                          DWORD_PTR param2);

MMRESULT waveOutOpen(LPHWAVEOUT output, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT output, LPWAVEHDR header, UINT header_size);
// Refused while the block is queued.
MMRESULT waveOutUnprepareHeader(HWAVEOUT output, LPWAVEHDR header, UINT header_size);
MMRESULT waveOutWrite(HWAVEOUT output, LPWAVEHDR header, UINT header_size);
// The device plays silence and keeps every queued block until restarted or reset.
MMRESULT waveOutPause(HWAVEOUT output);
MMRESULT waveOutRestart(HWAVEOUT output);
// Returns every queued block (WOM_DONE on the calling thread) and waits until no callback runs.
MMRESULT waveOutReset(HWAVEOUT output);
// Refused while blocks are queued.
MMRESULT waveOutClose(HWAVEOUT output);
