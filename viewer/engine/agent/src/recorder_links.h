/*
 * Declares two interchangeable implementations of recorder_link, so that an agent can drive either
 * kind of recorder through the same calls. Each link holds nothing but a reference to its agent
 * and keeps no state of its own. open hands out the handle that admit, readSession and
 * closeSession take as an argument. Where one recorder family has no use for a call, its link
 * answers inline with a constant.
 */
#pragma once
// The two recorder links: fenrix for the MPEG-4 recorders, the network SDK for the H.264 ones. Each
// works on the session id and the current session's record of the agent that holds it (the agent
// names them its friends).

#include "agent/recorder_link.h"

#include <vector>

// A forward declaration is enough because the links store only a reference; the sources that reach
// into the agent include its full header.
class zuDVRAgent;

// Nearly every method hands its arguments to one fenrix call on the agent's current handle.
// Methods with logic of their own are playSearch, which checks the recorder's clock first, and the
// two day maps.
class fenrix_link final : public recorder_link {
public:
    explicit fenrix_link(zuDVRAgent& agent) : m_agent(agent) {}

    bool supports(recorder_feature feature) const override;
    // No rights are checked at this level, so a caller can ask the same question of both links.
    bool granted(agent_right) override { return true; }
    page_free logPageFree() const override;
    bool ownsNotifyId(int low) const override;
    recorder_notice notice(WPARAM wparam) const override;
    bool isBackupKind(WPARAM kind) const override;

    // Returns the handle and reports the reason through code. A handle of -1 always comes with a
    // code other than FENRIX_OK.
    int open(const char* host, int port, const char* user, const char* password, HWND notify, int timeoutMs,
             int& code) override;
    bool retries(int code) const override;
    void cancelOpen(DWORD thread) override;
    // Accepts every opened session and leaves code as it was.
    bool admit(int, int&) override { return true; }
    bool readSession(agent_session& session, int handle, _sDVR_TIMEZONE& zone) override;
    int closeSession(int handle) override;
    int stopStream(bool tearDown) override;
    int notifyKey() const override;

    int playLive(int videoMask, int audioChoice, int flag) override;
    int playSearch(_sDVR_DTIME& start, _sDVR_DTIME& end, std::int32_t startSeconds, int mask, int direction,
                   int speed, int extra) override;
    int fetchLive(dvr_frame_info& video, dvr_frame_info& raw, int colour) override;
    int fetchPlayback(dvr_frame_info& info, int colour) override;
    // fetchLive and fetchPlayback pass the wanted colour on to fenrix, so the pictures need no
    // planar conversion afterwards.
    bool planarPictures() const override { return false; }
    void selectQuality(int channel) override;
    bool decodesSound() const override { return false; }
    void saveLive(agent_live_sink& sink, dvr_frame_info& raw, const BYTE* decoded,
                  int decodedLength) override;
    // fenrix hands out every live frame it receives.
    void fetchEveryLiveFrame(bool) override {}
    // Milliseconds to wait before the next fetch: 100 after a lost link, otherwise 0.
    unsigned idlePauseMs(int fetched) const override;
    std::int64_t frameTime(const dvr_frame_info& info) const override;

    // The three outputs are valid only when the result is true.
    bool alarmMarks(int& bits, int& channels, bool& whole) override;
    bool cameraInfo(dvr_camera_info& block) override;
    bool titlesEscapeSpaces() const override { return false; }
    bool ownsLiveRecorder() const override;

    int controlPtz(int channel, int command, int param, int extra) override;
    int getAlarmStatus(int* bits) override;
    int getAccountGroup() override;
    int upgradeFirmware() override;
    int reboot() override;
    int muteAudio(int on) override;
    int sendAudio(const unsigned char* data, int length, int wait) override;
    int getCurrentTime(std::int32_t* seconds) override;
    int stopSearchBackup() override;
    int startSearchBackup(_sZRV_SEARCHBACKUP* request) override;
    int getSetup(setup_record family, void* record, const char* password) override;
    int setSetup(setup_record family, void* record, const char* password) override;
    int releaseSetup() override;
    int setAlarmOut(int bits) override;
    int getChannelCount() override;
    // The page received belongs to the caller until it's released with the function from
    // logPageFree.
    int getLogVKA16(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3, int maxCount,
                    int flags, const void* filter, void** page) override;
    int getLogVKA16Ex(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3, int maxCount,
                      int flags, const void* filter, int channelMask, void** page) override;
    int getDateTimeFormat(dvr_datetime_format* format) override;
    int getNoVideoStatus(unsigned char* status16) override;
    int getHddSize(dvr_hdd_size* size) override;
    bool getFirmwareVersion(char* text256) override;
    int toModel(int model) override;
    int toChannel(int model) override;
    int enableAudioSend(int on) override;
    int getLog(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, void** page) override;
    // Mind the order: channelMask stands between flags and order.
    int getLogEx(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int channelMask, int order,
                 void** page) override;
    int checkPasswordExpired(int* expired) override;
    bool keepsPasswordAge() override;
    // Expects a zeroed map with 96 bytes per channel. Records for channels 0 to 15 may be marked
    // whatever the model, so it needs 16 * 96 = 1536 bytes.
    bool recordMap(std::int32_t daySeconds, std::int32_t limit, unsigned char* map) override;
    // Works with the same layout as recordMap, but refuses when the recorder's entry count doesn't
    // match its channel count.
    bool timelineMap(std::int32_t daySeconds, unsigned char* map) override;

private:
    // Not owned: the agent must outlive the link.
    zuDVRAgent& m_agent;
};

// The counterpart for the network SDK. It differs from fenrix_link in what it leaves to its
// caller: sessions can be refused after opening, rights are asked for one by one, and pictures are
// announced as planar.
class tirvan_link final : public recorder_link {
public:
    explicit tirvan_link(zuDVRAgent& agent) : m_agent(agent) {}

    bool supports(recorder_feature feature) const override;
    bool granted(agent_right right) override;
    page_free logPageFree() const override;
    bool ownsNotifyId(int low) const override;
    recorder_notice notice(WPARAM wparam) const override;
    bool isBackupKind(WPARAM kind) const override;

    int open(const char* host, int port, const char* user, const char* password, HWND notify, int timeoutMs,
             int& code) override;
    bool retries(int code) const override;
    void cancelOpen(DWORD thread) override;
    // Unlike the fenrix version this one can turn down a session that has already been opened,
    // with the reason in code.
    bool admit(int handle, int& code) override;
    bool readSession(agent_session& session, int handle, _sDVR_TIMEZONE& zone) override;
    int closeSession(int handle) override;
    int stopStream(bool tearDown) override;
    int notifyKey() const override;

    int playLive(int videoMask, int audioChoice, int flag) override;
    int playSearch(_sDVR_DTIME& start, _sDVR_DTIME& end, std::int32_t startSeconds, int mask, int direction,
                   int speed, int extra) override;
    int fetchLive(dvr_frame_info& video, dvr_frame_info& raw, int colour) override;
    int fetchPlayback(dvr_frame_info& info, int colour) override;
    // The opposite answer to fenrix_link, so code that takes pictures has to ask the link and
    // can't assume one layout.
    bool planarPictures() const override { return true; }
    // Does nothing, so a caller may announce the channel for each picture without knowing which
    // link it has.
    void selectQuality(int) override {}
    bool decodesSound() const override;
    void saveLive(agent_live_sink& sink, dvr_frame_info& raw, const BYTE* decoded,
                  int decodedLength) override;
    void fetchEveryLiveFrame(bool on) override;
    // Always 1 ms, whatever the fetch returned, so a loop that honours it gives up the processor
    // between frames.
    unsigned idlePauseMs(int) const override { return 1; }
    std::int64_t frameTime(const dvr_frame_info& info) const override;

    bool alarmMarks(int& bits, int& channels, bool& whole) override;
    bool cameraInfo(dvr_camera_info& block) override;
    bool titlesEscapeSpaces() const override { return true; }
    bool ownsLiveRecorder() const override { return true; }

    int controlPtz(int channel, int command, int param, int extra) override;
    int getAlarmStatus(int* bits) override;
    int getAccountGroup() override;
    int upgradeFirmware() override;
    int reboot() override;
    // A fixed 1 here and in the calls below means not done, in the convention where 0 is success.
    int muteAudio(int) override { return 1; }
    int sendAudio(const unsigned char* data, int length, int wait) override;
    int getCurrentTime(std::int32_t* seconds) override;
    int stopSearchBackup() override;
    int startSearchBackup(_sZRV_SEARCHBACKUP* request) override;
    int getSetup(setup_record family, void* record, const char* password) override;
    int setSetup(setup_record family, void* record, const char* password) override;
    // Answers success, so a shared sequence of get, set and release runs through without a special
    // case.
    int releaseSetup() override { return 0; }
    int setAlarmOut(int bits) override;
    int getChannelCount() override;
    int getLogVKA16(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3, int maxCount,
                    int flags, const void* filter, void** page) override;
    int getLogVKA16Ex(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3, int maxCount,
                      int flags, const void* filter, int channelMask, void** page) override;
    // The caller's struct is left unwritten, as with the two calls below; it must look at the
    // result before reading it.
    int getDateTimeFormat(dvr_datetime_format*) override { return 1; }
    int getNoVideoStatus(unsigned char*) override { return 1; }
    int getHddSize(dvr_hdd_size*) override { return 1; }
    bool getFirmwareVersion(char*) override { return false; }
    int toModel(int model) override;
    int toChannel(int model) override;
    int enableAudioSend(int on) override;
    int getLog(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, void** page) override;
    int getLogEx(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int channelMask, int order,
                 void** page) override;
    // expired isn't written, which fits keepsPasswordAge answering false: ask that first.
    int checkPasswordExpired(int*) override { return 1; }
    bool keepsPasswordAge() override { return false; }
    bool recordMap(std::int32_t daySeconds, std::int32_t limit, unsigned char* map) override;
    // Leaves the map untouched; for these recorders recordMap is the way to fill a day.
    bool timelineMap(std::int32_t, unsigned char*) override { return false; }

private:
    // One frame from the SDK into a thread's buffers (the raw record only where asked).
    int fetch(std::vector<BYTE>& raw, BYTE* picture, dvr_frame_info& video, dvr_frame_info* rawInfo);

    // Not owned here either: the link may be used only while its agent exists.
    zuDVRAgent& m_agent;
};
