/*
 * Declares the types, flags and calls for converting sound between wave formats. Control runs from
 * acmDriverEnum, whose callback receives driver ids, through acmDriverOpen to acmFormatEnum, which
 * lists formats on the opened driver. A stream is then opened for one source and destination pair,
 * and each ACMSTREAMHEADER is prepared, converted and unprepared on it before the stream closes.
 */
#pragma once
// The Audio Compression Manager as the suite uses it: one codec driver that converts between
// G.711 mu-law and 16-bit linear PCM, found by enumerating drivers and their formats, and
// conversion streams over it.

#include "media/mmsystem.h"

#include <cstddef>

// The tag structs are only declared, so each handle is a distinct pointer type and the compiler
// rejects a driver handle where a stream is expected. Passing one as HACMOBJ takes a cast.
struct HACMDRIVERID__;
using HACMDRIVERID = HACMDRIVERID__*;
struct HACMDRIVER__;
using HACMDRIVER = HACMDRIVER__*;
using LPHACMDRIVER = HACMDRIVER*;
struct HACMSTREAM__;
using HACMSTREAM = HACMSTREAM__*;
using LPHACMSTREAM = HACMSTREAM*;
struct HACMOBJ__;
using HACMOBJ = HACMOBJ__*;

// These start at 512, above the MMSYSERR and WAVERR values in mmsystem.h, so one MMRESULT can
// carry either kind.
constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;
constexpr MMRESULT ACMERR_BUSY = 513;
constexpr MMRESULT ACMERR_UNPREPARED = 514;
constexpr MMRESULT ACMERR_CANCELED = 515;

constexpr DWORD ACM_DRIVERENUMF_NOLOCAL = 0x40000000;
constexpr DWORD ACM_DRIVERENUMF_DISABLED = 0x80000000;
constexpr DWORD ACMDRIVERDETAILS_SUPPORTF_CODEC = 0x1;
constexpr DWORD ACMDRIVERDETAILS_SUPPORTF_CONVERTER = 0x2;

// For this metric acmMetrics writes a DWORD through its untyped value pointer: the bytes to
// allocate for the largest WAVEFORMATEX, extra data included.
constexpr UINT ACM_METRIC_MAX_SIZE_FORMAT = 50;

constexpr DWORD ACM_FORMATENUMF_WFORMATTAG = 0x10000;
constexpr DWORD ACM_FORMATDETAILS_FORMAT_CHARS = 128;

// Only asks whether the conversion is possible; no stream is opened, so there is none to close.
constexpr DWORD ACM_STREAMOPENF_QUERY = 0x1;
constexpr DWORD ACM_STREAMOPENF_ASYNC = 0x2;
constexpr DWORD ACM_STREAMOPENF_NONREALTIME = 0x4;

constexpr DWORD ACM_STREAMCONVERTF_BLOCKALIGN = 0x4;
constexpr DWORD ACM_STREAMCONVERTF_START = 0x10;
constexpr DWORD ACM_STREAMCONVERTF_END = 0x20;

constexpr DWORD ACMSTREAMHEADER_STATUSF_DONE = 0x10000;
constexpr DWORD ACMSTREAMHEADER_STATUSF_PREPARED = 0x20000;
constexpr DWORD ACMSTREAMHEADER_STATUSF_INQUEUE = 0x100000;

// The caller sets cbStruct and points pwfx at its own buffer of cbwfx bytes.
struct ACMFORMATDETAILSA {
    DWORD cbStruct;
    DWORD dwFormatIndex;
    DWORD dwFormatTag;
    DWORD fdwSupport;
    LPWAVEFORMATEX pwfx;
    DWORD cbwfx;
    char szFormat[ACM_FORMATDETAILS_FORMAT_CHARS];
};
using ACMFORMATDETAILS = ACMFORMATDETAILSA;
using LPACMFORMATDETAILS = ACMFORMATDETAILSA*;

// The lengths are in bytes, not samples: 800 bytes of mu-law become 1600 of 16-bit PCM, so
// cbDstLength must allow for the growth. The Used fields report what a conversion consumed and
// produced.
struct ACMSTREAMHEADER {
    DWORD cbStruct;
    DWORD fdwStatus;
    DWORD_PTR dwUser;
    LPBYTE pbSrc;
    DWORD cbSrcLength;
    DWORD cbSrcLengthUsed;
    DWORD_PTR dwSrcUser;
    LPBYTE pbDst;
    DWORD cbDstLength;
    DWORD cbDstLengthUsed;
    DWORD_PTR dwDstUser;
    DWORD dwReservedDriver[15];
};
using LPACMSTREAMHEADER = ACMSTREAMHEADER*;

struct WAVEFILTER;
using LPWAVEFILTER = WAVEFILTER*;

using ACMDRIVERENUMCB = BOOL (*)(HACMDRIVERID driver_id, DWORD_PTR instance, DWORD support);
using ACMFORMATENUMCB = BOOL (*)(HACMDRIVERID driver_id, LPACMFORMATDETAILS details, DWORD_PTR instance,
                                 DWORD support);

// The callback returns TRUE to go on and FALSE to end the enumeration.
MMRESULT acmDriverEnum(ACMDRIVERENUMCB callback, DWORD_PTR instance, DWORD flags);
MMRESULT acmDriverOpen(LPHACMDRIVER driver, HACMDRIVERID driver_id, DWORD flags);
MMRESULT acmDriverClose(HACMDRIVER driver, DWORD flags);
MMRESULT acmMetrics(HACMOBJ object, UINT metric, LPVOID value);
// Lists the driver's formats; with ACM_FORMATENUMF_WFORMATTAG only those of details->pwfx's tag.
MMRESULT acmFormatEnum(HACMDRIVER driver, LPACMFORMATDETAILS details, ACMFORMATENUMCB callback,
                       DWORD_PTR instance, DWORD flags);
MMRESULT acmStreamOpen(LPHACMSTREAM stream, HACMDRIVER driver, LPWAVEFORMATEX source,
                       LPWAVEFORMATEX destination, LPWAVEFILTER filter, DWORD_PTR callback,
                       DWORD_PTR instance, DWORD flags);
MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags);
MMRESULT acmStreamConvert(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags);
// Comes before the header's buffers are freed and while the stream is still open.
MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags);
MMRESULT acmStreamClose(HACMSTREAM stream, DWORD flags);
