#pragma once
// One connected H.264 recorder: its credentials and network setup, learned at connect, and the
// HTTP API client every query goes through.

#include "TIRVANLIB.h"
#include "frame_assembly.h"
#include "frame_delivery.h"
#include "http_cancel.h"
#include "search_backup.h"
#include "notify_poll.h"
#include "rtsp_handshake.h"

#include "win/winsock.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#pragma pack(push, 1)
// The recorder's network setup as the network-setup query stores it.
struct _sNETWORK_SETUP {
    BYTE dhcp;
    BYTE ddns;
    char address[17];
    char subnetmask[17];
    char gateway[17];
    char ddns1server[17];
    char ddns2server[17];
    std::int32_t rtspport;
    std::int32_t netserviceport;
    BYTE unused[8];
    std::int32_t maxtx;
};
#pragma pack(pop)
static_assert(sizeof(_sNETWORK_SETUP) == 107);
static_assert(offsetof(_sNETWORK_SETUP, rtspport) == 87 && offsetof(_sNETWORK_SETUP, maxtx) == 103);

// Every request of the library goes to this CGI program.
inline constexpr const char* DVR_CGI_PATH = "/cgi-bin/webdv_fcgi.fcgi";

class dvrsession {
public:
    enum http_method { HTTP_POST = 0, HTTP_GET = 1 };

    dvrsession() = default;
    virtual ~dvrsession();
    dvrsession(const dvrsession&) = delete;
    dvrsession& operator=(const dvrsession&) = delete;

    // One HTTP/1.1 exchange on its own connection: 0 with the reply (status line, headers and
    // body) in `reply`; 1 bad method or socket set-up; -2 host not resolved; 1039 connect or send
    // failed; 1024 nothing (or an incomplete reply) received.
    // The exchange ends by the request deadline, and at once when `cancel` (or the calling thread's
    // token) is cancelled.
    static int httpRequest(const std::string& host, int port, const std::string& user,
                           const std::string& password, const std::string& path, int method,
                           const std::string& body, std::string& reply, http_cancel* cancel = nullptr);

    // The request bytes httpRequest sends.
    static std::string buildRequest(const std::string& host, const std::string& user,
                                    const std::string& password, const std::string& path, int method,
                                    const std::string& body);

    // Copies the value of `key` (given with its "=") found at the start of a line into dest, at
    // most destSize - 1 characters, and terminates it; stores the characters copied in *length.
    // -1 when the reply is empty or the key, its "=" or the line end is missing.
    static int getReplyValue(std::string_view reply, std::string_view key, char* dest, std::size_t destSize,
                             int* length);
    // The value as text ("" when missing) and as a 32-bit number (0 when missing or not a number).
    static std::string replyText(std::string_view reply, std::string_view key);
    static std::int32_t replyInt(std::string_view reply, std::string_view key);
    // A reply that counts as an answer: a 2xx status and a return_code of 0.
    static bool replyAccepted(std::string_view reply);
    // Parses a network-setup reply into `block`; false when it lacks usable ports.
    static bool parseNetworkSetup(std::string_view reply, _sNETWORK_SETUP& block);

    // Queries. Each sends one POST to the CGI program and answers 0 on success.
    // On failure `reason` (when given) receives why, as a TIRVAN_ERR_ code of a failed connect.
    int queryNetworkSetup(const std::string& host, int port, const std::string& user,
                          const std::string& password, int* reason = nullptr);
    // Why a network-setup query failed: its transport result and the reply it got.
    static int connectReason(int transport, std::string_view reply);
    int queryDateTime(_sZRV_DATETIME_FORMAT* format);
    // The date-time query where nothing waits for its answer (connect, stream starts): a recorder
    // that does not answer leaves the zone and DST flag as they were, and the trace says so.
    void updateDateTime();
    // Recorder queries answering records and blocks (queries_records.cpp). Blocks are allocated
    // with malloc and released with tirvan_free.
    int queryCurrentGmtTime(std::int32_t* seconds);
    int queryCameraInfo(_sZRV_CAMERA_INFO* info);
    int querySystemInfo(_sZRV_SYSTEM_INFO* info);
    int queryTimeLine(_sZRV_TIMELINE** blockOut, std::int32_t startSeconds, int resolution, int count);
    int queryEventLog(long typeMask, std::int32_t startSeconds, std::int32_t endSeconds, int order,
                      _sZRV_LOG** blockOut, int maxCount, int startMsec);
    static std::string timeLineBody(std::int32_t startSeconds, int resolution, int count);
    static std::string eventLogBody(long typeMask, std::int32_t startSeconds, std::int32_t endSeconds,
                                    int order, int startMsec);
    // Reply parsers of the queries above; replies are untrusted, counts are clamped before use.
    static bool replyNumber(std::string_view reply, std::string_view key, std::int32_t& value);
    static void parseCameraInfo(std::string_view reply, _sZRV_CAMERA_INFO& info);
    // Fills the record from a system-information reply; the channel count is changed only when the
    // version text tells it.
    static void parseSystemInfo(std::string_view reply, _sZRV_SYSTEM_INFO& info, int& channels);
    static _sZRV_TIMELINE* parseTimeLine(std::string_view reply, int count);
    static _sZRV_LOG* parseEventLog(std::string_view reply, int maxCount, int zone, int dst);

    // Time conversions of the exports (session_time.cpp).
    // Runs the date-time query while the zone is unknown.
    void refreshTimezone();
    // GMT seconds of a local date-time in the zone, read in the DST state the zone's rule gives it;
    // with skipGap a time in the hour skipped in spring is first moved past it.
    static std::int64_t localToGmt(const _sZRV_DTIME& local, int zone, int dst, bool skipGap);
    // Seconds sent for a playback or backup time given as a local date-time: the session's zone
    // (learned first when unknown), out of the spring gap; the low 32 bits.
    std::uint32_t playbackSeconds(const _sZRV_DTIME& local);
    // The range a backward playback asks for: past the end of the recorder's today the start is
    // sent as 0 and the requested start as the end. False when the recorder's clock is unknown
    // (the range is then sent as asked).
    bool backwardRange(std::uint32_t start, std::uint32_t end, std::uint32_t& sendStart,
                       std::uint32_t& sendEnd);

    // Live status, user rights, alarms, PTZ and the setup page (live_status.cpp).
    int queryLiveStatus(_sLIVESTATUS* status);
    int queryUserAuthority(_sUSER_AUTHORITY* authority);
    // Reply decoders; replies are untrusted, every text is cut to its field.
    static void parseLiveStatus(std::string_view reply, _sLIVESTATUS& status);
    static void parseUserAuthority(std::string_view reply, _sUSER_AUTHORITY& authority);
    static std::int32_t loginGroup(std::string_view text);
    static std::string decodeRecording(std::string_view text);
    static std::string alarmInputMaskBody(int mask, bool on);
    static std::string alarmOutMaskBody(unsigned long mask, int on);
    int dvrAlramInput(int channel, bool on);
    int _dvrAlramInputChannelMask(int mask, bool on);
    int setAlarmOutMask(long mask, int on);
    int setAlarmOut(int channel, int on);
    int sendPtz(int channel, int cmd, int param1, int param2);
    // Writes the setup page address for the host text given at connect (at most TIRVAN_MAX_HOST
    // characters) into text (TIRVAN_SETUP_URL_SIZE bytes); nothing when the host does not resolve.
    int makeSetupUrl(const std::string& host, char* text) const;

    // The notification poll threads and the event queue (notify_poll.cpp).
    notify_poll& notify() { return notify_; }
    // Stops and joins the poll threads; the session closes or the library unloads.
    void stopNotify() { notify_.stop(); }

    // RTSP stream control. connectLive: 0 playing; -2 not resolved or "505 Not Play"; -3 "506
    // Maximum client"; -1 any other failure. connectPlayback: 0, -2 not resolved, -1 otherwise.
    int connectLive(const std::string& address, int rtspPort, int mode, long videoMask, long audioMask);
    int connectPlayback(const std::string& address, int rtspPort, int mode, long videoMask, long audioMask,
                        int speed, int direction, std::uint32_t start, std::uint32_t end, int backup);
    int startLive(long videoMask, long audioMask);
    int startPlayback(long videoMask, long audioMask, int speed, int direction, std::uint32_t start,
                      std::uint32_t end, int backup);
    int stopStream();
    int changeChannelMask(unsigned long videoMask, unsigned long audioMask);
    int teardown();
    int sendAudio(const char* data, int length);

    // One request of the current step: bytes sent, 1 for the steps that send nothing, -1 on failure.
    int sendRtspRequest();
    // One reply for the current step: positive when accepted, negative when refused (-2 "505 Not
    // Play", -3 "506 Maximum client"). An accepted DESCRIBE reads its description from the socket.
    int onRtspReply(const std::string& text);
    // Exactly `count` bytes of the stream; -1 (and the link-lost message) on failure.
    int recvMedia(int count, char* buffer);

    // Serialises the stream starts and stops of this device.
    std::mutex& streamLock() { return stream_lock_; }
    // The device's lock for a stop or a disconnect, taken at once whatever the recorder does: a
    // stream start (connect or handshake) or channel-mask change under way on another thread is
    // ended first and fails.
    std::unique_lock<std::mutex> lockForStop();
    std::string path() const;
    tirvan::rtsp_step step() const;
    bool isRunning() const { return running_ && !receive_ended_; }
    void setQueueing(bool on) { queueing_ = on; }

    // POST of `body` to the recorder's address and HTTP port with the session's credentials.
    int request(const std::string& body, std::string& reply) const;
    // Ends every request of the session in flight, from any thread, and fails every later one at
    // once: the session is being disconnected.
    void cancelRequests() { requests_cancel_.cancel(); }

    void setWindow(HWND window) { window_ = window; }
    HWND window() const { return window_; }
    void setId(int id) { id_ = id; }
    int id() const { return id_; }
    int transportMode() const { return mode_; }
    void setTransportMode(int mode) { mode_ = mode; }

    // The recorder's address: the network setup's, then the one the last stream connected to.
    std::string address() const;
    int rtspPort() const { return network_.rtspport; }
    int httpPort() const { return network_.netserviceport; }
    const _sNETWORK_SETUP& networkSetup() const { return network_; }
    std::int16_t timezone() const { return timezone_; }
    std::int16_t dst() const { return dst_; }
    // Learned by the camera and system-information queries.
    int channelCount() const { return channels_; }
    int productCode() const { return product_; }
    _sZRV_SYSTEM_INFO systemInfo() const;

    // Writes the frames of a search backup to the requested files.
    dvrBackupWriter& backupWriter() { return backup_writer_; }

    // Frame queue and delivery: the worker behind tirvan_getFrame.
    tirvan::frame_delivery& delivery() { return delivery_; }
    void allocDecoderSlots() { delivery_.allocDecoderSlots(); }
    // A pacing wait ends at once when `stopped` (the device's stop flag) becomes non-zero.
    int getFrame(char* rawBuffer, _sZRV_FRAME_INFO* rawInfo, char* outBuffer, _sZRV_FRAME_INFO* frameInfo,
                 const std::atomic<int>* stopped = nullptr);
    // The frame hook: every completed frame of a live or playback stream as one block (record,
    // then payload) while the record hook is on. A recording session stores them.
    virtual int onFrame(const BYTE* block, int length);
    void setRecordHook(bool on) { record_hook_ = on; }

    // The product code given at connect: the backup writer's until the system information is known.
    void setConnectProduct(int code) { connect_product_ = code; }

private:
    int connect(const std::string& address, int rtspPort, const char* path, bool live);
    // Waits for a non-blocking connect to complete: false after timeout_ms, or at once on a stop.
    bool connect_completes(SOCKET s, int timeout_ms);
    // The handshake on the connected socket: 0 playing, else the negative code of connectLive.
    int handshake();
    void receiveLoop();
    // A completed frame of a live or playback stream: queued or dropped by its kind and channel.
    void onLiveFrame(const tirvan::frame_assembler& frame, std::array<bool, 16>& keys);
    // A completed frame of a search backup; false when it ended the backup.
    bool onBackupFrame(const tirvan::frame_assembler& frame);
    bool playbackQueueFull();
    void startReceiver();
    void joinReceiver();
    void closeSocket();
    int sendText(const std::string& text);
    int sendStep(tirvan::rtsp_step step); // sets the step and sends its request
    // The stream failed (`error`: the system's error number of the read); the caller's window is told.
    void linkLost(int error);
    // Wakes the waits on the flags below (pause answered, receive ended); call after changing one.
    void signalEvent();
    template <class Pred> bool waitEvent(Pred done, std::chrono::milliseconds bound);

    HWND window_ = nullptr;
    std::atomic<int> id_{0};
    int mode_ = 1;

    // Written once by the network-setup query at connect, before the session is published.
    _sNETWORK_SETUP network_{};
    std::string address_; // under state_lock_: each stream's connect stores its own
    std::string user_;
    std::string password_;
    mutable http_cancel requests_cancel_; // every request of the session, whichever thread runs it

    // Rewritten by the date-time query from any thread; -1 until known.
    std::atomic<std::int16_t> timezone_{-1};
    std::atomic<std::int16_t> dst_{-1};

    std::atomic<int> channels_{-1};
    std::atomic<int> product_{0};
    mutable std::mutex system_lock_; // guards system_
    _sZRV_SYSTEM_INFO system_{};

    std::mutex stream_lock_;               // serialises stream starts and stops of the device
    std::atomic<bool> abort_start_{false}; // a stop waits for the lock: the start under way gives up

    mutable std::mutex state_lock_; // guards the RTSP client (texts, CSeq, step, playback parameters)
    tirvan::rtsp_client rtsp_;
    int direction_ = 1;

    std::mutex send_lock_; // every write on the RTSP socket
    std::atomic<SOCKET> sock_{INVALID_SOCKET};
    // Bytes the socket gave beyond those read so far: read by one thread at a time (the handshake,
    // then the receive thread it starts), emptied for each new socket.
    static constexpr std::size_t receive_buffer_size = 64 * 1024;
    std::vector<char> received_;
    std::size_t received_at_ = 0;
    std::size_t received_end_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<bool> receive_ended_{true};
    std::atomic<bool> stop_requested_{false};
    std::atomic<bool> teardown_done_{false};
    std::atomic<bool> link_up_{false};
    std::atomic<bool> pause_pending_{false};
    std::atomic<bool> queueing_{false};
    std::mutex event_lock_; // only for the waits on event_cv_
    std::condition_variable event_cv_;
    std::thread receiver_;            // started and joined only under stream_lock_ or in the destructor
    std::atomic<bool> backup_{false}; // the stream feeds the backup writer, not the queue
    std::atomic<int> connect_product_{0};
    std::atomic<bool> record_hook_{false};
    std::vector<BYTE> hook_block_; // receive thread only
    tirvan::frame_delivery delivery_;
    // Key-frame records of a backup that a posted notice points at: they outlive the message.
    static constexpr std::size_t keyframe_ring_size = 64;
    std::array<_sZRV_FRAME_INFO, keyframe_ring_size> keyframe_ring_{};
    std::size_t keyframe_next_ = 0; // receive thread only
    dvrBackupWriter backup_writer_;

    // Last, so it is destroyed first: its threads use the members above until they are joined.
    notify_poll notify_{*this};
};
