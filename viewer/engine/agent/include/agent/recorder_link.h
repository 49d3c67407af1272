#pragma once
// What differs between the two recorder SDKs, behind one interface: the agent holds one link of
// each kind and picks one when the recorder's entry is given; every call that reaches an SDK goes
// through the picked link. The callers outside the agent never learn which SDK it is: they ask the
// questions below (what the recorder supports, which rights its login has, how its log pages are
// freed, how its archive download reports).
//
// Threads: a link has no state of its own beyond the agent's fields it reads (the session id, the
// current session's record, stream buffers); it is called on whichever thread calls the agent's
// member it serves, and the agent's own rules for those fields hold.

#include "TIRVANLIB.h"
#include "fenrix.h"
#include "win/windef.h"

#include <cstdint>
#include <string>

class agent_live_sink;
struct agent_session;

// Rights a login may lack on a recorder that keeps rights per login.
enum class agent_right { live, search, backup, setup, ptz };

// The setup record families the MPEG-4 SDK fetches and writes.
enum class setup_record { orb4, zel4, vkb8, vkb16, vkd, vka16ex, qx };

// What a recorder does one way or the other.
enum class recorder_feature {
    setup_records,        // setup as records the viewer edits (else the recorder's own web page)
    single_alarm_output,  // the alarm output command toggles one channel's output
    whole_archive_stream, // one archive connection carries every channel
    one_sound_stream,     // live sound is one stream for the whole recorder
    network_log_form,     // the log search uses the network recorders' page
};

// What a WM_DVR_NOTIFY of the recorder asks the main dialog to do.
enum class recorder_notice {
    none,
    queued,        // notifications wait in the SDK
    backup,        // backup progress or end
    backup_failed, // a camera of the archive was not saved whole (the library's reason in wParam's high word)
    check_alive,   // test the link
    keep_alive,    // the agent's own keep-alive timer
    live_status,   // a channel's live status changed
};

class recorder_link {
public:
    using page_free = void (*)(void*);

    virtual ~recorder_link() = default;

    virtual bool supports(recorder_feature feature) const = 0;
    // Whether the login may use it; a recorder without per-login rights judges for itself (true).
    virtual bool granted(agent_right right) = 0;
    // How a log page this link returned is freed.
    virtual page_free logPageFree() const = 0;
    // Whether a notification's low word is in this SDK's numbering of sessions.
    virtual bool ownsNotifyId(int low) const = 0;
    virtual recorder_notice notice(WPARAM wparam) const = 0;
    // The backup notification kinds the archive dialog takes.
    virtual bool isBackupKind(WPARAM kind) const = 0;

    // Life cycle (connect thread, then user-interface thread).
    // One attempt: the session id, or -1 with why in `code` (never 0 after a failure).
    virtual int open(const char* host, int port, const char* user, const char* password, HWND notify,
                     int timeoutMs, int& code) = 0;
    // Whether a failed attempt with this code is tried again while the entry's retries last.
    virtual bool retries(int code) const = 0;
    // Cuts short an open that the thread with this id runs (from another thread, while it stops);
    // an SDK whose open ends within its own time-out does nothing.
    virtual void cancelOpen(DWORD thread) = 0;
    // After a successful open, with the session the agent holds: whether this login may watch live
    // (a refused one gives why in `code`); then the recorder's notifications are started.
    virtual bool admit(int handle, int& code) = 0;
    // After a successful open: model, version or system information into the session's record,
    // and the recorder's zone.
    virtual bool readSession(agent_session& session, int handle, _sDVR_TIMEZONE& zone) = 0;
    virtual int closeSession(int handle) = 0;
    // Stops the stream; with tearDown the H.264 session goes too (which also wakes a fetch waiting
    // in the library), else a live one is only paused.
    virtual int stopStream(bool tearDown) = 0;
    virtual int notifyKey() const = 0;

    // Streams (user-interface thread starts, stream threads fetch).
    virtual int playLive(int videoMask, int audioChoice, int flag) = 0;
    // 0, 1 (refused or start after the recorder's clock) or the recorder's code.
    virtual int playSearch(_sDVR_DTIME& start, _sDVR_DTIME& end, std::int32_t startSeconds, int mask,
                           int direction, int speed, int extra) = 0;
    virtual int fetchLive(dvr_frame_info& video, dvr_frame_info& raw, int colour) = 0;
    virtual int fetchPlayback(dvr_frame_info& info, int colour) = 0;
    // Whether pictures come as planar 4:2:0 whatever the colour form asked.
    virtual bool planarPictures() const = 0;
    // Tells the recorder which channel's picture is wanted at full quality.
    virtual void selectQuality(int channel) = 0;
    // Whether the viewer decodes this recorder's sound itself.
    virtual bool decodesSound() const = 0;
    virtual void saveLive(agent_live_sink& sink, dvr_frame_info& raw, const BYTE* decoded,
                          int decodedLength) = 0;
    // Whether live fetches bring every frame the recorder sent (for saving), also those the SDK passes
    // over without a picture; such a frame comes with a picture size of 0. Applies to the session
    // open now and to the live streams started later.
    virtual void fetchEveryLiveFrame(bool on) = 0;
    // How long a stream thread pauses after a fetch that brought nothing (0: no pause).
    virtual unsigned idlePauseMs(int fetched) const = 0;
    // A playback frame's time in the SDK's units.
    virtual std::int64_t frameTime(const dvr_frame_info& info) const = 0;

    // Notifications (user-interface thread or the alarm-status worker).
    virtual bool alarmMarks(int& bits, int& channels, bool& whole) = 0;
    virtual bool cameraInfo(dvr_camera_info& block) = 0;
    // Whether camera titles come with spaces written as "%20".
    virtual bool titlesEscapeSpaces() const = 0;
    // Whether the agent saves live video with its own recorder (else the SDK's live backup).
    virtual bool ownsLiveRecorder() const = 0;

    // Operations.
    virtual int controlPtz(int channel, int command, int param, int extra) = 0;
    virtual int getAlarmStatus(int* bits) = 0;
    virtual int getAccountGroup() = 0;
    virtual int upgradeFirmware() = 0;
    virtual int reboot() = 0;
    virtual int muteAudio(int on) = 0;
    virtual int sendAudio(const unsigned char* data, int length, int wait) = 0;
    virtual int getCurrentTime(std::int32_t* seconds) = 0;
    virtual int stopSearchBackup() = 0;
    virtual int startSearchBackup(_sZRV_SEARCHBACKUP* request) = 0;
    virtual int getSetup(setup_record family, void* record, const char* password) = 0;
    virtual int setSetup(setup_record family, void* record, const char* password) = 0;
    virtual int releaseSetup() = 0;
    virtual int setAlarmOut(int bits) = 0;
    virtual int getChannelCount() = 0;
    virtual int getLogVKA16(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3,
                            int maxCount, int flags, const void* filter, void** page) = 0;
    virtual int getLogVKA16Ex(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3,
                              int maxCount, int flags, const void* filter, int channelMask, void** page) = 0;
    virtual int getDateTimeFormat(dvr_datetime_format* format) = 0;
    virtual int getNoVideoStatus(unsigned char* status16) = 0;
    virtual int getHddSize(dvr_hdd_size* size) = 0;
    virtual bool getFirmwareVersion(char* text256) = 0;
    virtual int toModel(int model) = 0;
    virtual int toChannel(int model) = 0;
    virtual int enableAudioSend(int on) = 0;
    virtual int getLog(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, void** page) = 0;
    virtual int getLogEx(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int channelMask, int order,
                         void** page) = 0;
    virtual int checkPasswordExpired(int* expired) = 0;
    // Whether the recorder keeps a password age the expiry check can ask.
    virtual bool keepsPasswordAge() = 0;
    // The day's record map into the agent's map; false when there is none.
    virtual bool recordMap(std::int32_t daySeconds, std::int32_t limit, unsigned char* map) = 0;
    virtual bool timelineMap(std::int32_t daySeconds, unsigned char* map) = 0;
};
