#pragma once
// Exported interface of the DVR SDK for MPEG-4 recorders. A recorder is an int handle (-1 = none);
// results are 0 for success, else a code of the 1000 range. Blocks the SDK returns are freed with
// dvrFreeMemory. The time class zuXTime is exported by the same library.

#include "win/windef.h"
#include "xtime/dtime.h"
#include "xtime/zuXTime.h"

#include <cstddef>
#include <cstdint>

// Window messages posted to the window given to dvrOpen; the handle is in the low word of lParam.
constexpr UINT FENRIX_WM_DVR_NOTIFY = 2024;
constexpr UINT FENRIX_WM_DVR_LINKLOST = 2025;
// Handles dvrOpen answers: far above the H.264 SDK's device ids, within the low word of lParam.
constexpr int FENRIX_FIRST_HANDLE = 0x6000;
constexpr int FENRIX_LAST_HANDLE = 0x7FFF;
// Kind (wParam) of FENRIX_WM_DVR_NOTIFY: notifications are waiting (dvrGetNotifyCount).
constexpr WPARAM FENRIX_NOTIFY_WAITING = 0;
// Backup kinds, with the channel in the high word of lParam: one channel's file of a search
// backup is complete (sent for every chosen channel when the recorded range ends), and a backup
// failed (link lost or a file could not be written); the backup has then ended.
constexpr WPARAM FENRIX_NOTIFY_BACKUP_DONE = 2;
constexpr WPARAM FENRIX_NOTIFY_BACKUP_FAILED = 4;
// A failure of a file (not of the connection) also carries the system's error number (EFBIG, ENOSPC,
// EIO...) in bits 32 to 47 of lParam; 0 there is a lost connection or a failure without one.
constexpr int FENRIX_ERROR_SHIFT = 32;

// Result codes.
constexpr int FENRIX_OK = 0;
constexpr int FENRIX_ERR_FAILED = 1;         // bad argument or unknown handle
constexpr int FENRIX_ERR_LINK = 1001;        // the connection is gone
constexpr int FENRIX_ERR_UNREACHABLE = 1002; // no connection or no answer in time (worth a retry)
constexpr int FENRIX_ERR_BUSY = 1003;        // the recorder is busy logging another client in (retry)
constexpr int FENRIX_ERR_USER = 1004;        // unknown user
constexpr int FENRIX_ERR_PASSWORD = 1005;    // wrong password
constexpr int FENRIX_ERR_REFUSED = 1006;     // account refused for this request
constexpr int FENRIX_ERR_MAX_CLIENT = 1007;  // the recorder takes no further client
constexpr int FENRIX_ERR_NOT_RESOLVED = 1008;
constexpr int FENRIX_ERR_VERSION = 1009;  // the recorder speaks another protocol version
constexpr int FENRIX_ERR_NO_RIGHT = 1014; // the account lacks the right
constexpr int FENRIX_ERR_NO_DATA = 1018;  // nothing in the asked range
constexpr int FENRIX_ERR_NOT_SUPPORTED = 1032;
constexpr int FENRIX_ERR_BUSY_SETUP = 1034; // another client edits the setup

// Colour forms of the decoded picture.
constexpr int FENRIX_COLOUR_RGB24_PLAYBACK = 0;
constexpr int FENRIX_COLOUR_RGB24 = 2;
constexpr int FENRIX_COLOUR_YUV420 = 4;

// Largest picture the SDK decodes (its buffers: width x height x 3 bytes at most).
constexpr int FENRIX_MAX_WIDTH = 720;
constexpr int FENRIX_MAX_HEIGHT = 576;
// Largest frame payload handed out in a raw buffer.
constexpr std::size_t FENRIX_MAX_RAW = 512500;

// Frame kinds of dvr_frame_info.
constexpr std::uint8_t FENRIX_KIND_INTER = 0;
constexpr std::uint8_t FENRIX_KIND_KEY = 1;
constexpr std::uint8_t FENRIX_KIND_DATA_BEGIN = 3; // playback: this channel has data
constexpr std::uint8_t FENRIX_KIND_NO_DATA = 4;    // playback: this channel has none
constexpr std::uint8_t FENRIX_KIND_END = 8;        // playback: end of data
constexpr std::uint8_t FENRIX_KIND_RESET = 9;      // playback: all channels start again
constexpr std::uint8_t FENRIX_KIND_AUDIO = 10;

// Setup record sizes per family.
constexpr std::size_t FENRIX_SETUP_ORB4 = 2596;
constexpr std::size_t FENRIX_SETUP_ZEL4 = 12312;
constexpr std::size_t FENRIX_SETUP_VKB8 = 22856;
constexpr std::size_t FENRIX_SETUP_VKB16 = 43464;
constexpr std::size_t FENRIX_SETUP_VKA16 = 972608;
constexpr std::size_t FENRIX_SETUP_VKD = 56216;
constexpr std::size_t FENRIX_SETUP_QX = 101232;

#pragma pack(push, 1)

// The frame record both fetch calls fill.
struct dvr_frame_info {
    std::uint8_t channel;
    std::uint8_t kind;
    std::uint8_t rate;
    std::uint8_t stream_type;
    std::uint16_t width;
    std::uint16_t height;
    std::uint32_t size;        // bytes in the buffer (audio bytes for kind 10)
    _sDVR_DTIME time;          // local date and time of the frame
    std::uint32_t time_ms_low; // 64-bit frame time in milliseconds, for playback pacing
    std::uint32_t time_ms_high;
    std::uint8_t bits_per_pixel;
    std::uint8_t flags[3];
    std::uint32_t gmt;
    std::uint8_t subsecond;
    std::uint8_t resolution;
    std::uint8_t stream_type_again;
};
static_assert(sizeof(dvr_frame_info) == 51);
static_assert(offsetof(dvr_frame_info, time) == 12 && offsetof(dvr_frame_info, time_ms_low) == 32);
static_assert(offsetof(dvr_frame_info, bits_per_pixel) == 40 && offsetof(dvr_frame_info, gmt) == 44);
static_assert(offsetof(dvr_frame_info, subsecond) == 48 && offsetof(dvr_frame_info, stream_type_again) == 50);

// One channel of a backup request.
struct dvr_backup_item {
    std::uint8_t video;   // non-zero: back this channel up
    std::uint8_t audio;   // non-zero: with its sound (search backups)
    char folder[260];     // NUL-terminated
    char name[256];       // NUL-terminated
    std::uint16_t unused; // 600 or 2000 as the callers fill it
};
static_assert(sizeof(dvr_backup_item) == 520);
static_assert(offsetof(dvr_backup_item, folder) == 2 && offsetof(dvr_backup_item, name) == 262);

struct dvr_backup_entry {
    _sDVR_DTIME start;
    _sDVR_DTIME end;
    dvr_backup_item item;
};
static_assert(sizeof(dvr_backup_entry) == 560 && offsetof(dvr_backup_entry, item) == 40);

// One log or event record.
struct dvr_log_record {
    _sDVR_DTIME time;
    std::int32_t value; // record events: the channel
    std::uint16_t category;
    std::uint16_t sub_category;
    std::uint16_t detail;
    std::uint8_t detail2;
    std::uint8_t detail3; // events: the recorder's model code
    std::int32_t value2;
    std::int32_t value3;
    char text[64];
};
static_assert(sizeof(dvr_log_record) == 104);
static_assert(offsetof(dvr_log_record, value) == 20 && offsetof(dvr_log_record, category) == 24);
static_assert(offsetof(dvr_log_record, detail) == 28 && offsetof(dvr_log_record, detail3) == 31);
static_assert(offsetof(dvr_log_record, value2) == 32 && offsetof(dvr_log_record, text) == 40);

// A log page: this header and `count` records.
struct dvr_log_page {
    std::int32_t header0;
    std::int32_t header1;
    std::int32_t count;
    dvr_log_record record[1];
};
static_assert(offsetof(dvr_log_page, record) == 12);

// A time-line block: this header and `count` entries of 11 bytes.
struct dvr_timeline_entry {
    std::uint8_t channel;
    std::uint8_t reserved[2];
    std::uint32_t slot;
    std::int32_t record_type; // 0 nothing recorded
};
static_assert(sizeof(dvr_timeline_entry) == 11 && offsetof(dvr_timeline_entry, record_type) == 7);
struct dvr_timeline {
    std::int32_t always_1;
    std::int32_t size;
    std::int32_t count;
    dvr_timeline_entry entry[1];
};
static_assert(offsetof(dvr_timeline, entry) == 12);

// Camera information block: header (0x04010001, 236, count) and 16 cameras.
struct dvr_camera_entry {
    char title[13];
    std::uint8_t covert;
};
struct dvr_camera_info {
    std::int32_t magic;
    std::int32_t size;
    std::int32_t count;
    dvr_camera_entry camera[16];
};
static_assert(sizeof(dvr_camera_entry) == 14 && sizeof(dvr_camera_info) == 236);
constexpr std::int32_t FENRIX_CAMERA_INFO_MAGIC = 0x04010001;

// A notification: code, two values, further words.
struct dvr_notify {
    std::int32_t code;
    std::int32_t value1;
    std::int32_t value2;
    std::int32_t reserved[5];
};
static_assert(sizeof(dvr_notify) == 32);

struct dvr_datetime_format {
    std::uint16_t time_format;
    std::uint16_t date_format;
};
static_assert(sizeof(dvr_datetime_format) == 4);

// Disk sizes in megabytes.
struct dvr_hdd_size {
    std::uint32_t total_mb;
    std::uint32_t used_mb;
    std::uint32_t disk_count;
    std::uint32_t reserved;
};
static_assert(sizeof(dvr_hdd_size) == 16);

#pragma pack(pop)

// Notification codes of dvr_notify.
constexpr std::int32_t FENRIX_NOTE_CLOSED = 101; // value1: reason
constexpr std::int32_t FENRIX_NOTE_EVENTS = 102; // events waiting (dvrGetEventCount)
constexpr std::int32_t FENRIX_NOTE_SETUP_DROPPED = 104;
constexpr std::int32_t FENRIX_NOTE_CAMERA = 106;
constexpr std::int32_t FENRIX_NOTE_CAMERA_TITLE = 107;
constexpr std::int32_t FENRIX_NOTE_ALARM = 109;
constexpr std::int32_t FENRIX_NOTE_TIMEZONE = 110; // value1 zone, value2 DST mode
constexpr std::int32_t FENRIX_NOTE_NOVIDEO = 111;
constexpr std::int32_t FENRIX_NOTE_DATE_FORMAT = 112;

#define FENRIX_API extern "C" __attribute__((visibility("default")))

FENRIX_API int dvrSocketStartUp();
FENRIX_API int dvrOpen(const char* host, unsigned short port, const char* user, const char* password,
                       HWND notifyWindow, int timeoutMs);
// Cuts short the open that the thread `threadId` (a win thread id) runs: it ends at once with -1
// (code 1001). 0 when such an open ran, 1 when none did.
FENRIX_API int dvrCancelOpen(unsigned long threadId);
// The code of the calling thread's last call (an open that gave -1 included).
FENRIX_API int dvrGetLastError(int handle);
FENRIX_API int dvrClose(int handle);
FENRIX_API int dvrGetDvrVersion(int handle, int* model, int* version);
FENRIX_API int dvrGetTimezone(int handle, _sDVR_TIMEZONE* tz);
FENRIX_API int dvrGetCurrentTime(int handle, std::int32_t* gmtSeconds);
FENRIX_API int dvrGetDateTimeFormat(int handle, dvr_datetime_format* format);
FENRIX_API int dvrGetFWVersion(int handle, char* text256);
FENRIX_API int dvrParsingFWVersion(const char* text256, char* out512, int field);
FENRIX_API int dvrExpiredPassword(int handle, const char* user, int* expired);

FENRIX_API int dvrPlayLiveStream(int handle, int videoMask, int audioChoice, int flag);
FENRIX_API int dvrPlaySearchStream(int handle, _sDVR_DTIME* start, _sDVR_DTIME* end, int mask, int direction,
                                   int speed, int extra);
FENRIX_API int dvrStopStream(int handle);
FENRIX_API int dvrGetFrameEx(int handle, unsigned char* picture, dvr_frame_info* pictureInfo,
                             unsigned char* raw, dvr_frame_info* rawInfo, int colour, int reserved,
                             int waitMs);
FENRIX_API int dvrGetFrame(int handle, unsigned char* picture, dvr_frame_info* info, int colour, int reserved,
                           int waitMs);
FENRIX_API int dvrInterlace(int slot, const unsigned char* source, int width, int height,
                            unsigned char* destination);
FENRIX_API int dvrSetVideoQuality(int handle, int channelMask);

FENRIX_API int dvrGetNotifyCount(int handle, int* count);
FENRIX_API int dvrGetNotify(int handle, dvr_notify* notify);
FENRIX_API int dvrGetEventCount(int handle, int* count);
FENRIX_API int dvrGetEvent(int handle, dvr_log_record* event);

FENRIX_API int dvrGetLog(int handle, _sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, void** page,
                         int maxCount);
FENRIX_API int dvrGetLogEx(int handle, _sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, void** page,
                           int maxCount, int channelMask);
FENRIX_API int dvrGetLogVKA16(int handle, _sDVR_DTIME* from, _sDVR_DTIME* to, int order, int reserved1,
                              int reserved2, int reserved3, int maxCount, int flags, const void* filter,
                              void** page);
FENRIX_API int dvrGetLogVKA16Ex(int handle, _sDVR_DTIME* from, _sDVR_DTIME* to, int order, int reserved1,
                                int reserved2, int reserved3, int maxCount, int flags, const void* filter,
                                int channelMask, void** page);
FENRIX_API int dvrGetTimeline(int handle, _sDVR_DTIME* day, int channelMask, int slotSeconds, int slots,
                              void** block);
FENRIX_API int dvrGetCameraInfo(int handle, void** block);
FENRIX_API int dvrGetAccountGroup(int handle, int* group);
FENRIX_API int dvrGetCameraNoVideoStatus(int handle, unsigned char* status16);
FENRIX_API int dvrGetHddSize(int handle, dvr_hdd_size* size);
FENRIX_API int dvrFreeMemory(void* block);

FENRIX_API int dvrGetAlarmStatus(int handle, int* bits);
FENRIX_API int dvrSetAlarmStatus(int handle, int bits);
FENRIX_API int dvrControlPTZ(int handle, int channel, int command, int param, int extra);
FENRIX_API int dvrMuteAudio(int handle, int on);
FENRIX_API int dvrDoSendAudio(int handle, int on);
FENRIX_API int dvrSendAudio(int handle, const unsigned char* data, int length, int waitMs);
FENRIX_API int dvrUpgradeDVR(int handle);
FENRIX_API int dvrRebootDVR(int handle);

// Backups into one AVI file per channel (folder and name of the channel's record joined with a
// path separator). Search backup: 16 dvr_backup_entry records, the range of the last chosen one,
// written channel after channel with FENRIX_NOTIFY_BACKUP_DONE (or _FAILED, which ends the backup) as
// each file is done; live backup: 16 dvr_backup_item records. Each runs on its own connection until its end
// (search) or its stop; a second start while one runs answers FENRIX_ERR_BUSY.
FENRIX_API int dvrStartSearchBackup(int handle, void* request);
FENRIX_API int dvrStopSearchBackup(int handle);
FENRIX_API int dvrStartLiveBackup(int handle, void* items);
FENRIX_API int dvrStopLiveBackup(int handle);

FENRIX_API int dvrGetSetupORB4(int handle, void* record, const char* password);
FENRIX_API int dvrGetSetupZEL4(int handle, void* record, const char* password);
FENRIX_API int dvrGetSetupVKB8(int handle, void* record, const char* password);
FENRIX_API int dvrGetSetupVKB16(int handle, void* record, const char* password);
FENRIX_API int dvrGetSetupVKD(int handle, void* record, const char* password);
FENRIX_API int dvrGetSetupVKA16Ex(int handle, int reserved, void* record, const char* password);
FENRIX_API int dvrGetSetupQX(int handle, int reserved, void* record, const char* password);
FENRIX_API int dvrSetSetupZEL4(int handle, void* record, const char* password);
FENRIX_API int dvrSetSetupVKB8(int handle, void* record, const char* password);
FENRIX_API int dvrSetSetupVKB16(int handle, void* record, const char* password);
FENRIX_API int dvrSetSetupVKD(int handle, void* record, const char* password);
FENRIX_API int dvrSetSetupVKA16Ex(int handle, int reserved, void* record, const char* password);
FENRIX_API int dvrSetSetupQX(int handle, int reserved, void* record, const char* password);
FENRIX_API int dvrReleaseSetup(int handle);

// Model tables: channel count, model kind and family test of a model code.
FENRIX_API int dvrToChannel(int model);
FENRIX_API int dvrToModel(int model);
FENRIX_API int dvrCompareModel(int model, int family);
