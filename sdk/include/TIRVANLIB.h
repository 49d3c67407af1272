#pragma once
// Exported interface of the network device library for H.264 recorders. Every export is a free
// function with C++ linkage (three names are overloaded). Results: 0 success, small codes per
// function; blocks the library returns are freed with tirvan_free.

#include "win/windef.h"
// _sZRV_DTIME (20 bytes) and _sZRV_TIMEZONE: one definition shared with the backup player.
#include "xtime/dtime.h"
// _sZRV_FRAME_HEADER: the 24-byte frame header, shared with every writer and reader of backup files.
#include "avi_backup/frame_header.h"

#include <cstddef>
#include <cstdint>

// Product code and model number of a recorder: plain ints without enumerator names; the values
// are the contract (141 to 191 for product codes, 10 to 16 for models).
enum ZRV_PRODUCT_CODE : int {};
enum eZRV_MODEL : int {};

// Window messages posted to the window given at connect.
constexpr UINT WM_DVR_NOTIFY = 2024;
constexpr UINT WM_DVR_LINKLOST = 2025;
constexpr UINT WM_DVR_RECORD_PROGRESS = 2027;

// Kinds of WM_DVR_NOTIFY (low word of wParam).
constexpr WPARAM WM_DVR_NOTIFY_BACKUP_END = 2;
constexpr WPARAM WM_DVR_NOTIFY_BACKUP_KEYFRAME = 0x11;
// A channel of a search backup was not saved whole: its file could not be created, written or
// completed, or the stream ended before the range's end (a lost or silent recorder). The high word
// of wParam holds the system's error number (ENOENT: the file or its folder is gone, ENOSPC: the disk
// is full, ETIMEDOUT: the recorder sent nothing for the reply time-out); lParam holds the device id
// in its low word and the channel (0-15) in its high word. Posted once for each such channel, at
// once; the channel's file, if any, is completed with what it holds and says it ended early. Once
// every chosen channel has failed, the backup ends: nothing more is read, and no end notice follows.
// A backup that saves every channel whole posts none.
constexpr WPARAM WM_DVR_NOTIFY_BACKUP_FAILED = 0x12;
constexpr WPARAM WM_DVR_NOTIFY_EVENTLOG = 0x13;
constexpr WPARAM WM_DVR_NOTIFY_LIVESTATUS = 0x13;

// Transport codes of the recorder's HTTP API and connect results.
constexpr int TIRVAN_ERR_HTTP_NO_REPLY = 1024;
constexpr int TIRVAN_ERR_HTTP_CONNECT = 1039;
constexpr int TIRVAN_ERR_MODE = 1040;
constexpr int TIRVAN_ERR_MAX_CLIENT = 1007;
constexpr int TIRVAN_ERR_NOT_RESOLVED = 1008;
// Why tirvan_deviceConnect failed, as tirvan_getLastError reads it: the codes the suite's MPEG-4
// recorder library gives the same causes (TIRVAN_ERR_NOT_RESOLVED and TIRVAN_ERR_MODE as above).
constexpr int TIRVAN_ERR_FAILED = 1;         // an argument that cannot be a recorder's
constexpr int TIRVAN_ERR_UNREACHABLE = 1002; // no connection, or no whole answer in time (worth a retry)
constexpr int TIRVAN_ERR_PASSWORD = 1005;    // the recorder refused the user id or password (HTTP 401)
constexpr int TIRVAN_ERR_REFUSED = 1006;     // the recorder refused the account (HTTP 403)
constexpr int TIRVAN_ERR_PROTOCOL = 1009;    // an answer that is not the recorder API's network setup

// The smallest buffers tirvan_getFrame writes into: the raw buffer takes the largest frame
// payload, the picture buffer the largest picture (704 x 576, planar 4:2:0) or an audio payload.
constexpr std::size_t TIRVAN_RAW_BUFFER_SIZE = 409541;
constexpr std::size_t TIRVAN_PICTURE_BUFFER_SIZE = 704 * 576 * 3 / 2;

// Host texts given to tirvan_deviceConnect are at most this long.
constexpr std::size_t TIRVAN_MAX_HOST = 255;
// Size of the caller's buffer for tirvan_getSetupUrl: "http://" + host + ":" + port + page path,
// terminated, always fits.
constexpr std::size_t TIRVAN_SETUP_URL_SIZE = 320;

#pragma pack(push, 1)

// Frame information handed out with every frame.
struct _sZRV_FRAME_INFO {
    BYTE channel;
    BYTE frame_kind;
    BYTE rate;
    BYTE stream_type;
    WORD width;
    WORD height;
    DWORD payload_size;
    _sZRV_DTIME time;
    DWORD sequence;
    DWORD reserved0;
    BYTE reserved1;
    BYTE flags_low;
    BYTE reserved2;
    BYTE flags;
    DWORD gmt_time;
    BYTE count_5ms;
    DWORD sequence_again;
    DWORD reserved3;
    BYTE resolution;
    BYTE stream_type_again;
};
static_assert(sizeof(_sZRV_FRAME_INFO) == 59);
static_assert(offsetof(_sZRV_FRAME_INFO, time) == 12 && offsetof(_sZRV_FRAME_INFO, sequence) == 32);
static_assert(offsetof(_sZRV_FRAME_INFO, flags_low) == 41 && offsetof(_sZRV_FRAME_INFO, flags) == 43);
static_assert(offsetof(_sZRV_FRAME_INFO, gmt_time) == 44 && offsetof(_sZRV_FRAME_INFO, count_5ms) == 48);
static_assert(offsetof(_sZRV_FRAME_INFO, sequence_again) == 49 &&
              offsetof(_sZRV_FRAME_INFO, resolution) == 57);

struct _sZRV_DATETIME_FORMAT {
    WORD time_format;
    WORD date_format;
};
static_assert(sizeof(_sZRV_DATETIME_FORMAT) == 4);

struct _sZRV_CAMERA_ENTRY {
    char title[13];
    char covert[141];
};
struct _sZRV_CAMERA_INFO {
    _sZRV_CAMERA_ENTRY camera[16];
};
static_assert(sizeof(_sZRV_CAMERA_ENTRY) == 154 && sizeof(_sZRV_CAMERA_INFO) == 2464);

struct _sZRV_SYSTEM_INFO {
    char software_version[68];
    BYTE video_standard; // 0 NTSC, 1 PAL
    BYTE channel_count;
    BYTE always_4;
    BYTE reserved0[5];
    WORD product_code;
    BYTE reserved1[5];
    BYTE always_1;
};
static_assert(sizeof(_sZRV_SYSTEM_INFO) == 84);
static_assert(offsetof(_sZRV_SYSTEM_INFO, video_standard) == 68 &&
              offsetof(_sZRV_SYSTEM_INFO, product_code) == 76);
static_assert(offsetof(_sZRV_SYSTEM_INFO, always_1) == 83);

struct _sZRV_TIMELINE_ENTRY {
    BYTE channel;
    BYTE slot;
    BYTE reserved[5];
    std::int32_t record_type; // 1..6, 0 = nothing recorded
};
static_assert(sizeof(_sZRV_TIMELINE_ENTRY) == 11);

// A time-line block: this header and `count` entries, plus one spare entry; one allocation of
// 12 + 11 x count + 11 bytes.
struct _sZRV_TIMELINE {
    std::int32_t always_1;
    std::int32_t size; // bytes of the whole block
    std::int32_t count;
    _sZRV_TIMELINE_ENTRY entry[1];
};
static_assert(sizeof(_sZRV_TIMELINE) == 23 && offsetof(_sZRV_TIMELINE, entry) == 12);

struct _sZRV_LOG_UNIT {
    _sZRV_DTIME time;
    std::int32_t value;
    WORD type;
    WORD sub_value;
    std::int16_t flag;
    BYTE reserved[10];
    char text[64];
};
static_assert(sizeof(_sZRV_LOG_UNIT) == 104);
static_assert(offsetof(_sZRV_LOG_UNIT, value) == 20 && offsetof(_sZRV_LOG_UNIT, type) == 24);
static_assert(offsetof(_sZRV_LOG_UNIT, flag) == 28 && offsetof(_sZRV_LOG_UNIT, text) == 40);

// A log block: this header and `count` units, plus one spare unit; 12 + 104 x count + 104 bytes.
struct _sZRV_LOG {
    std::int32_t reserved0;
    std::int32_t reserved1;
    std::int32_t count;
    _sZRV_LOG_UNIT unit[1];
};
static_assert(sizeof(_sZRV_LOG) == 116 && offsetof(_sZRV_LOG, unit) == 12);

struct _sLIVESTATUS {
    std::int32_t channel_count;
    std::int32_t status[16]; // bit 0 alarm out, 1 video loss, 2 motion, 3 alarm in
    char recording[16];
    std::int32_t login_group; // 1 administrator, 2 manager, 3 user
    std::int32_t record_fps;
    std::int32_t net_client;
    std::int32_t disk_used;
    std::int32_t disk_total;
    std::int32_t disk_full;
    std::int32_t disk_smart;
    std::int32_t fs_online;
    std::int32_t dvr_status;
    std::int32_t sysdb_cam_title;
    std::int32_t sysdb_covert;
    std::int32_t sysdb_ptz;
    std::int32_t sysdb_tformat;
    std::int32_t sysdb_tzone;
    std::int32_t curr_gmttime;
    std::int32_t login_user;
    std::int32_t archman;
    std::int32_t archusr;
    std::int32_t ptzman;
    std::int32_t ptzusr;
    std::int32_t remoteman;
    std::int32_t remoteusr;
    std::int32_t setupman;
    std::int32_t setupusr;
    std::int32_t searchman;
    std::int32_t searchusr;
};
static_assert(sizeof(_sLIVESTATUS) == 188);
static_assert(offsetof(_sLIVESTATUS, recording) == 68 && offsetof(_sLIVESTATUS, login_group) == 84);
static_assert(offsetof(_sLIVESTATUS, curr_gmttime) == 140 && offsetof(_sLIVESTATUS, searchusr) == 184);

struct _sUSER_AUTHORITY {
    char login_user[64];
    std::int32_t login_group;
    std::int32_t archman;
    std::int32_t archusr;
    std::int32_t ptzman;
    std::int32_t ptzusr;
    std::int32_t remoteman;
    std::int32_t remoteusr;
    std::int32_t setupman;
    std::int32_t setupusr;
    std::int32_t searchman;
    std::int32_t searchusr;
};
static_assert(sizeof(_sUSER_AUTHORITY) == 108 && offsetof(_sUSER_AUTHORITY, login_group) == 64);

struct _norvane_decode_option_str {
    WORD width;
    WORD height;
    DWORD payload_size;
    DWORD unused0;
    BYTE frame_type; // 1 key, 0 inter
    BYTE host_type;  // 0..4
    BYTE codec_type;
    BYTE unused1;
};
static_assert(sizeof(_norvane_decode_option_str) == 16);
static_assert(offsetof(_norvane_decode_option_str, frame_type) == 12);

struct _sZRV_BACKUP_CHANNEL {
    _sZRV_DTIME start;
    _sZRV_DTIME end;
    BYTE video_on;
    BYTE audio_on;
    char folder[260];
    char file_name[256];
    WORD unused;
};
static_assert(sizeof(_sZRV_BACKUP_CHANNEL) == 560);
static_assert(offsetof(_sZRV_BACKUP_CHANNEL, video_on) == 40 && offsetof(_sZRV_BACKUP_CHANNEL, folder) == 42);
static_assert(offsetof(_sZRV_BACKUP_CHANNEL, file_name) == 302);

struct _sZRV_SEARCHBACKUP {
    _sZRV_BACKUP_CHANNEL channel[16];
};
static_assert(sizeof(_sZRV_SEARCHBACKUP) == 8960);

#pragma pack(pop)

// What the library exports: everything else in it is hidden.
#pragma GCC visibility push(default)

// Library.
int tirvan_initialize();
int tirvan_uninitialize();

class CTIRVANLIB {
public:
    CTIRVANLIB();
    CTIRVANLIB& operator=(const CTIRVANLIB&);
};
int fnTIRVANLIB();
extern int nTIRVANLIB;

// Connection.
int tirvan_deviceConnect(HWND notifyWindow, const char* host, long port, int mode, const char* user,
                         const char* password, ZRV_PRODUCT_CODE product, int unused);
int tirvan_deviceDisconnect(int id);
// The calling thread's code of its last tirvan_deviceConnect: 0 after a connect that succeeded,
// else one of the TIRVAN_ERR_ codes above.
int tirvan_getLastError();
// Ends at once the tirvan_deviceConnect that the thread with this id runs: its network waits return
// and it fails. 0 when such a connect was cut short, 1 when that thread runs none.
int tirvan_cancelConnect(unsigned long threadId);
int tirvan_getDvrVersion(int id, long* productCode, unsigned short* version);
int tirvan_getTimezone(int id, _sZRV_TIMEZONE& out);
int tirvan_isStreaming(int id);
int tirvan_isBackup(int id);
int tirvan_getSetupUrl(int id, char* out); // out holds TIRVAN_SETUP_URL_SIZE bytes

// Streams.
int tirvan_playLiveStream(int id, long videoMask, long audioMask);
int tirvan_playSearchStream(int id, long videoMask, long audioMask, long startGmt, long endGmt, int direction,
                            int speed);
int tirvan_playSearchStream(int id, long videoMask, long audioMask, _sZRV_DTIME start, _sZRV_DTIME end,
                            int direction, int speed);
int tirvan_playStop(int id);
int tirvan_playStop(int id, int unused);
int tirvan_setChangeChannelMask(int id, unsigned long videoMask, unsigned long audioMask);
int tirvan_getFrame(int id, _sZRV_FRAME_INFO* rawInfo, char* rawBuffer, _sZRV_FRAME_INFO* frameInfo,
                    char* outBuffer, int unused);
// On (on non-zero): the live frames tirvan_getFrame would pass over without a picture (late ones it
// skips to keep up, key frames a newer one replaces, frames after a break in their channel's sequence,
// frames the decoder gives no picture for) are handed out too, each once and in the order they came:
// it answers 0 with the frame's payload in rawBuffer and its record in rawInfo, and frameInfo's size 0
// (outBuffer holds no picture of it). Sound that comes while it catches up is handed out so too, too
// late to be played (its payload in outBuffer as well). For a caller that saves what the recorder
// sends. Off after connect. 0, or 1 for an unknown id.
int tirvan_handOutUnseenFrames(int id, int on);
int tirvan_sendAudio(int id, char* data, int length);

// Queries, notifications, alarms and PTZ.
int tirvan_getTimeLine(int id, _sZRV_DTIME start, long mask, long resolution, int count,
                       _sZRV_TIMELINE** out);
int tirvan_getCameraInfo(int id, _sZRV_CAMERA_INFO* out);
int tirvan_getDateTimeFormat(int id, _sZRV_DATETIME_FORMAT* out);
int tirvan_getSystemInfo(int id, _sZRV_SYSTEM_INFO* out);
int tirvan_getLog(int id, _sZRV_DTIME start, _sZRV_DTIME end, int order, long typeMask, _sZRV_LOG** out,
                  int maxCount);
int tirvan_free(void* block);
int tirvan_getCurrentGmtTime(int id, long* gmt);
int tirvan_getCurrentTime(int id, _sZRV_DTIME* out);
int tirvan_getCurrentDVRTime(int id, __int64* gmt);
int tirvan_getLiveStatus(int id, _sLIVESTATUS* out);
int tirvan_getUserAuthority(int id, _sUSER_AUTHORITY& out);
int tirvan_ptzControl(int id, int channel, int command, int param1, int param2);
int tirvan_alarmInput(int id, int channel, bool on);
int tirvan_alarmInputChannelMask(int id, int mask, bool on);
int tirvan_setAlarmOut(int id, long mask, int on);
int tirvan_setAlarmOut(int id, int channel, int on);
int tirvan_getNotifyCount(int id, int* count);
int tirvan_getEvent(int id, _sZRV_LOG_UNIT* out);
int tirvan_StartLiveStatusNotify(int id, int message);
int tirvan_StartEventLogNotify(int id, int value);

// Search backup.
int tirvan_startSearchBackup(int id, _sZRV_SEARCHBACKUP* request);
int tirvan_stopBackup(int id);

// Record-file set and local player.
int tirvan_deviceRecordInitialize(HWND progressWindow, const char* masterPath, int sizeGB, int userValue);
bool tirvan_deviceExistFile(const char* path);
int tirvan_deviceRecordStart(const char* host, long port, int unused, const char* user, const char* password,
                             int productCode, const char* masterPath);
bool tirvan_deviceRecordStop(int recorderId);
int tirvan_localRecordOpen(const char* masterPath, int mode);
int tirvan_localRecordClose(int playerId);
int tirvan_localGetFrame(int playerId, char* raw, _sZRV_FRAME_INFO* info, char* picture, int unused,
                         int speed);
int tirvan_localGetTimeLine(int playerId, unsigned long fromGmt, unsigned long slotSeconds,
                            unsigned short slots, unsigned char channels, unsigned long unused, void* out);
int tirvan_localSetMovePos(int playerId, unsigned long gmt, short unused1, short unused2);
int tirvan_localRecordStartTime(int playerId, _sZRV_DTIME* out);
int tirvan_localRecordSetPlayTime(int playerId, int mode, _sZRV_DTIME from, _sZRV_DTIME to);
int tirvan_localRecordFrameStop(int playerId);

// Decoding.
int tirvan_decodeCreate(int id);
int tirvan_decode(int id, int slot, _norvane_decode_option_str* option, unsigned char* in,
                  unsigned char* out);
int tirvan_decodeDelete(int id, int slot);
int tirvan_interlace(char* source, int width, int height, char* destination);

// Product tables.
int tirvan_getChannel(int productCode);
int tirvan_toChannel(ZRV_PRODUCT_CODE productCode);
eZRV_MODEL tirvan_getModel(ZRV_PRODUCT_CODE productCode);
bool tirvan_compareModel(ZRV_PRODUCT_CODE productCode, eZRV_MODEL model);

#pragma GCC visibility pop
