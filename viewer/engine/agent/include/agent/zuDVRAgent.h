#pragma once
// One connection of the viewer to one recorder, through fenrix (MPEG-4 recorders) or the network
// SDK (H.264 recorders): the entry's stream kind alone picks the recorder link every SDK call goes
// through. The connect runs on the agent's connect thread; a message-only window of the agent
// carries the keep-alive timer.
//
// The agent's life is one state (m_life), changed only along these edges:
//
//   from                   event                                    to          by
//   idle                   connect(): a new session record          connecting  the caller
//   connecting, retrying   an attempt failed and retries are left   retrying    the connect thread
//   connecting, retrying   an attempt got a session                 connected   the connect thread
//   connecting, retrying   refused, or the retries are spent        idle        the connect thread
//   any                    close(), disconnect(): the id taken      closing     the caller
//   any                    cutSession(): the id taken, the session  closing     the caller
//                          closed without waiting for any lock
//   closing                the session closed, every thread joined  idle        the caller
//
//          connect()              got a session
//   idle ------------> connecting --------------> connected
//    ^                  |      |                      ^  |
//    | refused, spent   |      | failed               |  | close(),
//    +------------------+      v                      |  | disconnect()
//    +------------------- retrying -------------------+  |  (from any state)
//    |  refused, spent     (failed: stays)  got a session  v
//    +---------------- threads joined ------------------ closing
//
// What a session reads of its recorder lives in its record (agent_session) and nowhere else. Only a
// close takes the session id from the agent; a connect thread hands a new one over only outside
// closing. Stream starts and stops take turns with the life's changes (m_lifeLock); the stream
// threads run within one session.

#include "TIRVANLIB.h"
#include "agent/agent_owner.h"
#include "agent/agent_session.h"
#include "agent/agent_settings.h"
#include "agent/recorder_link.h"
#include "audio/g723_decoder.h"
#include "fenrix.h"
#include "gthread/GThread.h"
#include "gthread/ring_buffer.h"
#include "gthread/socket_helper.h"
#include "livesave/live_avi_recorder.h"
#include "livesave/live_save_holes.h"
#include "viewer_settings/dvr_info.h"
#include "win/message.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class zuAgentNotifyOwner;
class fenrix_link;
class tirvan_link;

class zuDVRAgent {
public:
    enum eState { STATE_IDLE = 0, STATE_CONNECTING = 1, STATE_CONNECTED = 2, STATE_RETRYING = 3 };
    static constexpr UINT_PTR KEEP_ALIVE_TIMER = 1000;
    static constexpr WPARAM NOTIFY_KEEP_ALIVE = 8;
    // The connection went, or no answer came in time: what the recorder did is not known.
    static constexpr int ERR_LINK = 1001;
    static constexpr int ERR_UNREACHABLE = 1002;
    static constexpr int ERR_NOT_SUPPORTED = 1032;
    static constexpr int ERR_FACTORY_ACCOUNT = 1006;
    // A forward playback asked to start after the recorder's present time: it has recorded nothing
    // there yet.
    static constexpr int ERR_START_AFTER_CLOCK = 1060;
    static constexpr int RECORD_MAP_SIZE = agent_session::record_map_size;

    zuDVRAgent();
    ~zuDVRAgent();
    zuDVRAgent(const zuDVRAgent&) = delete;
    zuDVRAgent& operator=(const zuDVRAgent&) = delete;

    // The owner outlives the agent's streams; set before the first stream start.
    void setOwner(zuAgentOwner* owner) { m_owner = owner; }
    void setIndex(int index) { m_index = index; }
    void setSettings(const agent_settings& settings) { m_settings = settings; }
    void setDvrInfo(const _DVR_INFO& entry);

    // Life cycle.
    bool connect(HWND notifyWindow);
    // Waits until the connect thread has ended (for callers that need the outcome at once).
    void waitConnect();
    int getLastError() const;
    bool isConnected() const;
    int notifyKey() const;
    // The key of this agent's records in the event ring and of its lines in the event viewer: its
    // index, which stays the recorder's while the group is connected (an H.264 device id goes to
    // whichever session opens next once the recorder's session closes).
    int eventKey() const { return m_index; }
    int stopStreams();
    int close();
    int disconnect();
    // Ends the session at once, whatever holds the agent: a question another thread waits on returns.
    // Takes none of the locks such a question holds; the agent is closed as usual afterwards.
    void cutSession();

    // What differs by recorder, as its link answers it.
    bool supports(recorder_feature feature) const { return link().supports(feature); }
    bool granted(agent_right right) { return link().granted(right); }
    recorder_link::page_free logPageFree() const { return link().logPageFree(); }
    bool ownsNotifyId(int low) const { return link().ownsNotifyId(low); }
    recorder_notice notice(WPARAM wparam) const { return link().notice(wparam); }
    bool isBackupKind(WPARAM kind) const { return link().isBackupKind(kind); }

    // State read by the main dialog and the viewer dialogs.
    bool inUse() const { return m_inUse; }
    // The life as the dialogs know it: closing shows as idle.
    int state() const;
    int handle() const { return m_handle; }
    // 1 while a connect's attempts run.
    int connectRequest() const;
    const _DVR_INFO& dvrInfo() const { return m_entry; }
    zuXTime& time() { return m_time; }
    HWND window() const { return m_hwnd; }

    // Operations over the two SDKs.
    int controlPtz(int channel, int command, int param, int extra);
    int getAlarmStatus(int* bits);
    int getAccountGroup();
    int upgradeFirmware();
    int reboot();
    int muteAudio(int on);
    int sendAudio(const unsigned char* data, int length, int wait);
    int getCurrentTime(std::int32_t* seconds);
    // The keep-alive query on a thread of its own, so that a recorder slow to answer never holds
    // the caller: a failure posts WM_AGENT_ALIVE_LOST to the notify window. Nothing when a query
    // still runs or the agent is not connected. A close ends and joins it.
    void startAliveCheck();
    bool aliveCheckRunning() const { return m_aliveThread.threadId() != 0; }
    // The recorder's clock (GMT seconds) as this session last read it (at the connect, by the
    // keep-alive or by getCurrentTime), carried on by this machine's; nothing when this session has
    // not read it. Never asks the recorder.
    std::optional<std::int32_t> lastKnownTime() const;
    // The number of the agent's current session (WM_AGENT_ALIVE_LOST carries it).
    unsigned sessionSerial() const { return session()->serial; }
    int stopSearchBackup();
    int startSearchBackup(_sZRV_SEARCHBACKUP* request);
    int getModel() const { return session()->model; }
    int getVersion() const { return session()->version; }
    int getSetupORB4(void* record, const char* password);
    int getSetupZEL4(void* record, const char* password);
    int getSetupVKB16(void* record, const char* password);
    int getSetupVKB8(void* record, const char* password);
    int getSetupVKD(void* record, const char* password);
    int getSetupVKA16Ex(void* record, const char* password);
    int getSetupQX(void* record, const char* password);
    int setSetupZEL4(void* record, const char* password);
    int setSetupVKB8(void* record, const char* password);
    int setSetupVKB16(void* record, const char* password);
    int setSetupVKD(void* record, const char* password);
    int setSetupVKA16Ex(void* record, const char* password);
    int setSetupQX(void* record, const char* password);
    int releaseSetup();
    // The day's record map (16 channels x 96 quarter hours) or null.
    const unsigned char* getTimeline(std::int32_t daySeconds);
    const unsigned char* getRecordInfo(std::int32_t daySeconds, std::int32_t limit);
    int setAlarmOut(int bits);
    const WCHAR* getTimezoneString();
    int getChannelCount();
    int getChannelMask();
    int getLogVKA16(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3, int maxCount,
                    int flags, const void* filter, void** page);
    int getLogVKA16Ex(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3, int maxCount,
                      int flags, const void* filter, int channelMask, void** page);
    int getDateTimeFormat(dvr_datetime_format* format);
    int getNoVideoStatus(unsigned char* status16);
    int getHddSize(dvr_hdd_size* size);
    bool getFirmwareVersion(char* text256);
    int toModel(int model);
    int toChannel(int model);
    unsigned char compareModel(int model, int family);
    int enableAudioSend(int on);
    bool canBackup();
    bool canControlPtz();
    bool canLive();
    bool canSetup();
    bool canSearch();
    // A log page; an H.264 page is allocated with new[] and freed by the caller with delete[],
    // an MPEG-4 page with dvrFreeMemory.
    int getLog(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, void** page);
    int getLogEx(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int channelMask, int order, void** page);
    int checkPasswordExpired(const char* userId, int* expired);
    // Edition 32's password-expiry check for this agent's recorder, run by the owner on its own
    // thread after WM_AGENT_PASSWORD_CHECK: 0 checked (days left in *days, 0xFFFF = no limit),
    // -1 the query failed, -2 not applicable to this recorder (passes).
    int checkPasswordExpiry(int* days);

    // Streams. playLiveStream: 0 or -1; videoMask -1 reuses the last live mask.
    int playLiveStream(int videoMask, int audioChoice, int flag);
    // 0, ERR_LINK (the recorder's clock was not told), ERR_START_AFTER_CLOCK, or the recorder's code.
    int playSearchStream(const _sDVR_DTIME& start, const _sDVR_DTIME& end, int mask, int unused,
                         int direction, int speed, int extra);
    int stopLiveStream();
    int stopSearchStream();
    bool liveRunning() const { return m_liveThread.threadId() != 0; }
    bool searchRunning() const { return m_searchThread.threadId() != 0; }
    // Per channel 0..15: 1 = draw this channel's live pictures.
    void setChannelSwitch(int channel, bool on);
    // Where live frames go while saving; null stops the hand-off. The sink outlives its use. While
    // there is one, the recorder's SDK is asked for every live frame, also those it would pass over
    // without a picture to keep the wall current.
    void setLiveSink(agent_live_sink* sink);

    // Live saving (agent_live_save.cpp). startLiveBackup: 0 started, -1 refused (the writer, an
    // unusable folder or too little free space there). stopLiveBackup: 1 without a handle, else the
    // writer's result (-1 when a file was left incomplete; its name says so).
    using free_space_probe = std::function<std::uint64_t(const std::string& folder)>;
    int startLiveBackup(const std::u16string& folder, int channelMask);
    // Why the last start refused: a folder name no request can carry, too little free space, the
    // writer, a save folder that cannot take files (liveStartError says why: missing, read-only, not
    // this user's), or every name of a camera's file taken (liveRefusedChannel).
    enum class live_refusal { none, folder, free_space, writer, save_folder, names_taken };
    live_refusal liveStartRefusal() const { return m_liveRefusal; }
    int liveStartError() const { return m_liveRefusalError; }
    int liveRefusedChannel() const { return m_liveRefusalChannel; }
    void setBackupChannelName(int channel, const char* name);
    // Ends the writing at once and lets a thread of the agent's own complete, sign and name the files
    // (seconds for a large saving), whatever the recorder does: it never asks the recorder, and names
    // each file from its first picture's time to its last (its earliest to its latest, should the
    // recorder's clock have gone back). `closed` is called on that thread once they are (it may only
    // post); at once when nothing is being saved. stopLiveBackup then takes the names.
    void beginStopLiveBackup(std::function<void()> closed);
    bool liveClosing() const { return m_liveClosing.load(); }
    // Begins the stop when it was not begun, waits for it and takes the names.
    int stopLiveBackup();
    bool liveSaving() const { return m_liveSaving; }
    // When the last live frame came, in this machine's seconds since 1970 (the start of the saving
    // while none came since): how long a recorder has sent nothing to save.
    std::int64_t lastLiveArrival() const { return m_lastLiveArrival.load(); }
    // Since when (time() seconds) the pictures saved of some channel come with pictures missing between
    // them; 0 while they come whole (and for a saving through fenrix's own live backup).
    std::int64_t liveMissingSince() const;
    // The last saving ended because the disk was full: the agent's own recorder tells; of fenrix's
    // live backup, files that ended early on a save folder's disk left with less room than a saving
    // needs to start.
    bool liveDiskFull() const;
    // What became of a channel's file in the last saving (from its start until the next one), judged by
    // the file itself: told to the owner's window at once (WM_AGENT_LIVE_SAVE_ENDED, lParam 0).
    live_save::channel_report liveReport(int channel) const { return m_liveWatch.report(channel); }
    // Whether the last saving began with the channel.
    bool liveChannelSaved(int channel) const {
        return channel >= 0 && channel < 16 && ((m_liveChannels >> channel) & 1) != 0;
    }
    // fenrix's live backup ended a channel's saving (its backup notice, as posted): a failed write is
    // told by the error number the notice carries; else why is read from the files.
    void noteLiveBackupEnded(WPARAM kind, LPARAM lparam);
    // When its live backup could not start again after a reconnect (refused, or no file could be made;
    // time() seconds, 0: it did): nothing of it is saved since.
    std::int64_t liveResumeRefused() const { return m_liveResumeRefused; }
    // The path a channel's last file has after the last stop ("" when none was saved).
    const char* savedFileName(int channel) const;
    // Every file of a channel after the last stop, in the order they were saved: a saving through
    // fenrix's live backup that went on after a reconnect has a file for each connection.
    std::vector<std::string> savedFiles(int channel) const;
    // Where the files of the last stop hold no pictures between two (the recorder was gone, or its
    // pictures did not reach the writer), read from the files themselves.
    const std::vector<live_save::picture_hole>& liveHoles() const { return m_liveHoles; }
    // Whether the agent's own recorder saves (else fenrix's live backup).
    bool ownLiveRecorder() const;
    void setFreeSpaceProbe(free_space_probe probe);

    // Notifications (agent_notify.cpp), on the main dialog's thread.
    void setNotifyOwner(zuAgentNotifyOwner* owner) { m_notifyOwner = owner; }
    int processNotify(mutex_holder& ring);
    int fetchEvents(mutex_holder& ring);
    int handleLiveStatus(mutex_holder& ring, int channel, int videoLoss, int motion, int alarmIn,
                         int alarmOut);
    void updateAlarmStatus();
    static int alarmStatusThread(zuDVRAgent* agent);
    void updateCameraInfo();

private:
    friend class fenrix_link;
    friend class tirvan_link;
    recorder_link& link() const { return *m_link.load(); }

    // The alarm-status worker's outcome, posted to the agent's own window.
    static constexpr UINT WM_AGENT_ALARM_MARKS = WM_USER + 0x2B0;
    // The connect thread found the recorder under another host name (the entry takes it).
    static constexpr UINT WM_AGENT_HOST_FIXED = WM_USER + 0x2B1;
    enum live_memory { live_alarm_out = 0, live_video_loss = 1, live_motion = 2, live_alarm_in = 3 };
    void onLiveStatusChange(mutex_holder& ring, int channel, int videoLoss, int motion, int alarmIn,
                            int alarmOut);
    bool eventAccepted(const dvr_log_record& event);
    void writeEvent(mutex_holder& ring, dvr_log_record& event);
    template <class F> void forChannelTiles(F apply);
    void startAlarmStatus();
    void applyAlarmMarks(WPARAM packed);
    // The camera block with the covert rule applied for this login; false when the query failed.
    bool readCameraInfo(dvr_camera_info& block);
    zuAgentNotifyOwner* m_notifyOwner = nullptr;
    GThread m_alarmThread;
    // Not among the stream threads: a stream stop with the session open must not wait for a query
    // a slow recorder holds. Joined once the session is closed.
    GThread m_aliveThread;
    static int aliveCheckThread(zuDVRAgent* agent);

    struct live_recorder_sink final : agent_live_sink {
        live_avi_recorder recorder;
        void write_frame(const dvr_frame_info& info, const BYTE* data, int format, int model) override;
    };
    live_recorder_sink m_liveRecorder;
    live_backup_item m_liveItems[16] = {};
    std::u16string m_saveFolder;
    std::int32_t m_liveStartTime = 0;
    std::int32_t m_liveEndTime = 0;
    // When the last live frame came, in this machine's seconds (the saving's start while none came).
    std::atomic<std::int64_t> m_lastLiveArrival{0};
    std::int64_t m_liveStartLocal = 0;
    std::int64_t m_liveEndLocal = 0;
    std::array<std::vector<std::string>, 16> m_savedFiles; // each channel's files after the last stop
    std::vector<live_save::picture_hole> m_liveHoles;      // and where they hold no pictures
    bool m_liveSaving = false;
    bool m_liveOwn = false; // the last saving's writer is the agent's own recorder
    // What the stop's thread leaves for stopLiveBackup, read once it is joined.
    struct live_stop_outcome {
        int result = 0;
        std::vector<std::string> files[16]; // a channel's files as named, in the order saved
        std::vector<live_save::picture_hole> holes;
        bool ended_early = false; // the last file of a channel says it ended early
        std::int32_t latest = 0;  // the latest picture of the files, GMT seconds (0: none)
    };
    // A channel's file, named, and what it holds.
    struct live_file {
        std::string path;
        avi_backup::file_summary pictures;
    };
    using live_files = std::array<std::vector<live_file>, 16>;
    // Names a channel's finished file as at Stop (by its pictures' times; edition 32's keep the name
    // the operator gave them unless incomplete) and reads what it holds; nothing for a file that holds
    // nothing, which is removed.
    std::optional<live_file> nameLiveFile(const live_backup_item& item, int channel, bool incomplete,
                                          bool own_names) const;
    // The stop's thread: the writer ends and completes its files, which are then named; with the files
    // of the connections before, they are the saving's, and where they hold no pictures is told.
    live_stop_outcome completeLiveFiles(const live_backup_item (&items)[16], int handle, bool own,
                                        bool own_names, const live_files& earlier);
    // fenrix's live backup ends with the connection that runs it (its close completes the files): a live
    // start on a later session of the recorder starts it again, in new files, the ended ones named as at
    // Stop and kept for its list. Runs where the live start runs, on the caller's worker.
    void resumeLiveBackup();
    live_files m_liveSegments;  // the files of fenrix's live backup on the connections before
    unsigned m_liveSession = 0; // the session fenrix's live backup of this saving runs on
    std::thread m_liveCloser;   // the stop's thread, joined by stopLiveBackup and the destructor
    std::atomic<bool> m_liveClosing{false};
    live_stop_outcome m_liveStopped; // the stop's thread's alone until it is joined
    live_refusal m_liveRefusal = live_refusal::none;
    int m_liveRefusalError = 0;
    std::atomic<std::int64_t> m_liveResumeRefused{0};
    int m_liveRefusalChannel = -1;
    std::uint32_t m_liveChannels = 0; // the last saving's channels
    // The last saving's files, held under their names until they are named, and watched meanwhile.
    live_save::saving_watch m_liveWatch;
    // The request's files taken and held; false (the reason set) when the saving cannot begin.
    bool takeLiveNames(const std::string& folder, std::array<live_save::held_file, 16>& held);
    void watchLiveFiles(std::array<live_save::held_file, 16> held);
    // Where a channel's held file is now ("" when deleted); `asked` when none is held.
    std::string heldPathNow(int channel, const std::string& asked) const;
    bool m_liveEndedEarly = false; // a file of the last stop says it ended early
    free_space_probe m_freeSpace;

    static LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void onKeepAlive();
    static int connectThreadEntry(GThread* thread, void* data);
    int connectThread(GThread* thread);
    void fixHost(GThread* thread);
    void publishFixedHost(const std::u16string& host);
    void applyFixedHost();
    bool lookupMac(const std::string& mac, std::string& address);
    bool sendMacLookup(const std::string& mac);
    bool resolveMacAddress(std::string& address);
    bool hasRight(int _sLIVESTATUS::*manager, int _sLIVESTATUS::*user);
    bool fetchLiveStatus(_sLIVESTATUS& status);
    // Stopping: every thread told, then each joined (a connect in its SDK cut short meanwhile).
    void signalThreads();
    void stopThreads();
    // What a stop ends: one stream (paused, the session stays), both streams and the other workers,
    // or the session itself (closed first, so that no SDK call of a thread waits on the recorder,
    // then every thread joined). The SDK's result.
    enum class stop_scope { live, search, streams, session };
    int stop(stop_scope scope);

    // --- Life (see the table above the class) ---
    enum class life { idle, connecting, retrying, connected, closing };
    // Moves the life from one of `from` to `to`; false when it was in none of them (a close took
    // over meanwhile).
    bool advance(std::initializer_list<life> from, life to);
    // The session id between the connect thread and the closes: a close enters closing and takes
    // it; a connect thread hands its new one over outside closing, and drops one its recorder
    // refused.
    int takeHandle();
    bool adoptHandle(int handle);
    int dropHandle();
    // The current session's record; a connect makes a new one.
    std::shared_ptr<agent_session> session() const;
    // An event's time, told without asking the recorder on the dialog's thread.
    void recorderNow(_sZRV_DTIME& out);

    zuAgentOwner* m_owner = nullptr;
    HWND m_hwnd = nullptr;
    agent_settings m_settings;
    zuXTime m_time;
    int m_index = 0;
    std::atomic<life> m_life{life::idle};
    // The streams' pause: set by every stop, cleared by a stream start; a stream thread's round
    // fetches nothing while it is set.
    std::atomic<bool> m_stopRequest{false};
    std::atomic<int> m_handle{-1}; // the open session's id, -1 when none
    // Guards m_session, the hand-over of m_handle and the entry into closing.
    mutable std::mutex m_sessionLock;
    std::shared_ptr<agent_session> m_session;
    unsigned m_sessions = 0;  // sessions begun, counted by connect() alone
    _DVR_INFO m_entry;        // the user-interface thread's
    _DVR_INFO m_connectEntry; // the connect thread's copy, taken when it starts
    // The links of both SDKs live as long as the agent; the entry's stream kind picks one, which
    // every thread reads.
    std::unique_ptr<fenrix_link> m_fenrix;
    std::unique_ptr<tirvan_link> m_tirvan;
    std::atomic<recorder_link*> m_link{nullptr};
    std::mutex m_fixedHostLock; // guards m_fixedHost
    std::u16string m_fixedHost; // a fixed-up host the entry has not taken yet
    bool m_inUse = false;
    GThread m_connectThread;
    std::atomic<int> m_lastError{0};
    HWND m_notifyWindow = nullptr;
    socket_helper m_lookup;

    // Streams (agent_streams.cpp).
    struct text_memory; // the second each tile's texts were last built for, per thread
    static int liveThreadEntry(GThread* thread, void* data);
    static int searchThreadEntry(GThread* thread, void* data);
    int liveThread(GThread* thread);
    int searchThread(GThread* thread);
    // Brings a fetched picture into the back end's form; null when it is not drawn.
    const BYTE* preparePicture(dvr_frame_info& info, BYTE* a, BYTE* b, int output, bool live);
    // Prepares a fetched picture and draws it into the tile that shows its channel; the picture of
    // a channel that no shown tile holds is left as fetched (it would not be drawn).
    void showPicture(zuAgentOwner& owner, dvr_frame_info& info, BYTE* a, BYTE* b, int output, bool live,
                     text_memory& memory);
    // Whether a sound block goes to the owner's player: not muted, this recorder (live MPEG-4 and
    // playback) or this channel (live H.264) selected, and in playback only at speed 1 with a single
    // tile.
    bool audioWanted(zuAgentOwner& owner, const dvr_frame_info& info, bool live);
    int decodeAudio(const dvr_frame_info& info, const BYTE* block, std::vector<BYTE>& decoded,
                    g723_decoder& decoder);
    void drawFrame(zuAgentOwner& owner, const dvr_frame_info& info, const BYTE* picture, bool live,
                   text_memory& memory);
    void updateTileText(zuAgentOwner& owner);
    void showEndVideo(zuAgentOwner& owner);
    // A stream start (which the main dialog runs on a worker while its busy box shows) and the
    // connect, stops and closes of the user-interface thread take turns. The stream threads never
    // take it: the stops join them while holding it.
    std::recursive_mutex m_lifeLock;
    GThread m_liveThread;
    GThread m_searchThread;
    std::atomic<agent_live_sink*> m_liveSink{nullptr};
    std::atomic<bool> m_channelSwitch[16];
    int m_lastLiveMask = 0xFFFF;
    int m_lastSearchMask = 0xFFFF;
    std::atomic<int> m_playbackAudio{1};
    // Picture memory aligned for the widest vector loads, so that the SDK decodes straight into it.
    template <class T> struct picture_allocator {
        using value_type = T;
        static constexpr std::align_val_t alignment{64};
        picture_allocator() = default;
        template <class U> picture_allocator(const picture_allocator<U>&) {}
        T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), alignment)); }
        void deallocate(T* p, std::size_t) { ::operator delete(p, alignment); }
        template <class U> bool operator==(const picture_allocator<U>&) const { return true; }
    };
    using picture_buffer = std::vector<BYTE, picture_allocator<BYTE>>;
    // Each thread's own buffers, allocated by it when missing: picture A, picture B (woven or
    // converted), the frame as received, and its audio decoder and decoded block.
    struct stream_buffers {
        picture_buffer a, b;
        std::vector<BYTE> raw, decoded;
        std::unique_ptr<g723_decoder> audio;
    };
    stream_buffers m_live, m_search;
    // The start of a thread's round: missing buffers allocated, then the colour form to fetch in
    // (output set), or -1 when this round fetches nothing (the thread has paused).
    int beginRound(stream_buffers& buffers, bool live, int& output);
};
