/*
 * Declares a dialog that edits four rows of recording settings in copies of its own. A caller sets
 * the model, the mode and the place in the schedule, hands in each row's entry through a set
 * function, and takes it back through the get function of the same format. In between, the choices
 * are held as one int per row and column. The weekly VKD table is addressed by row, day and hour,
 * the other copies by row alone.
 */
#pragma once
// "Record Properties": the recording settings (size, rate, quality, audio and alarm input) of one
// group of four channels, in the VKD, VKB or ZEL entry format, with the recording capacity left.

#include "setup/firmware_flags.h"
#include "ui/afx.h"

#include <cstdint>

constexpr UINT IDD_RECORD_SETTINGS = 241;
constexpr int IDC_REC_CAMERA_HEAD = 532;
constexpr int IDC_REC_ROW_LABEL = 274; // 274 to 277
constexpr int IDC_REC_SIZE_HEAD = 121;
// The five columns take 20 consecutive ids, four to a column, so a row's control is the column's
// first id plus the row: quality in row 2 is 1181 + 2 = 1183. Renumbering one control breaks that
// sum for its column.
constexpr int IDC_REC_SIZE = 1173; // 1173 to 1176
constexpr int IDC_REC_RATE_HEAD = 1236;
constexpr int IDC_REC_RATE = 1177; // 1177 to 1180
constexpr int IDC_REC_QUALITY_HEAD = 535;
constexpr int IDC_REC_QUALITY = 1181; // 1181 to 1184
constexpr int IDC_REC_AUDIO_HEAD = 72;
constexpr int IDC_REC_AUDIO = 1185; // 1185 to 1188
constexpr int IDC_REC_ALARM_HEAD = 190;
constexpr int IDC_REC_ALARM = 1189; // 1189 to 1192
constexpr int IDC_REC_REMAINING = 1195;

constexpr int VKD_ENTRY_SIZE = 8;
constexpr int ENTRY4_SIZE = 4;

class zuRSetupRecordDlg : public CDialog {
public:
    explicit zuRSetupRecordDlg(CWnd* parent = nullptr);

    void setModel(int model, int version);
    void setRecordMode(int mode) { m_recordMode = mode; }
    void setLayoutFlag(std::uint8_t allowed) { m_alarmAllowed = allowed; }
    void setExtraParam(int value) { m_extra = value; }
    void setFirmwareText(const char* text);
    void setVideoSystem(int system) { m_videoSystem = system; }
    void setWeekly(int weekly) { m_weekly = weekly; }
    void setScheduleMode(int mode) { setWeekly(mode); }
    void setDay(int day) { m_day = day; }
    // Sets the day, exactly as setDay does, and leaves m_firstChannel alone; the first channel
    // comes in with the entries.
    void setChannel(int day) { setDay(day); }
    void setHour(int hour) { m_hour = hour; }
    void setUsedFrames(float fps) { m_usedFrames = fps; }

    // Rows count modulo 4; a day outside 0 to 6 or an hour outside 0 to 23 reaches nothing.
    void setEntryVKD(int firstChannel, int row, int day, int hour, const std::uint8_t* entry, int videoSystem,
                     std::uint8_t callerFlag);
    void getEntryVKD(int row, int day, int hour, std::uint8_t* out) const;
    void setChannelEntry8(int firstChannel, int row, const std::uint8_t* entry, int videoSystem,
                          std::uint8_t callerFlag);
    void getChannelEntry8(int row, std::uint8_t* out) const;
    void setChannelEntry4(int firstChannel, int row, const std::uint8_t* entry, int videoSystem,
                          std::uint8_t callerFlag = 1);
    void getChannelEntry4(int row, std::uint8_t* out) const;
    void setChannelEntryZEL(int row, const std::uint8_t* entry, int videoSystem);
    void getChannelEntryZEL(int row, std::uint8_t* out) const;

    // The capacity left as last computed.
    int remaining() const { return m_remaining; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSizeOrRateChange(UINT id);
    afx_msg void OnAudioChange(UINT id);

private:
    // VKB and ZEL entries are both 4 bytes long, so their size cannot tell them apart; each format
    // has its own copy and its own given flag.
    enum class kind { none, vkd, vkb, zel };
    kind given() const;
    void keepGroup(int firstChannel, int videoSystem, std::uint8_t callerFlag);
    void fillLists();
    void entriesToSelections();
    void computeRemaining();
    void showColumn(int head, int first, bool show);
    bool alarmColumnShown() const;
    std::uint8_t* vkdEntry(int row);
    const std::uint8_t* vkdEntry(int row) const;

    std::uint8_t m_zelGiven = 0;
    std::uint8_t m_vkbGiven = 0;
    std::uint8_t m_vkdGiven = 0;
    std::uint8_t m_callerFlag = 1;
    int m_firstChannel = 0;
    float m_usedFrames = 0.0f;
    std::uint8_t m_alarmAllowed = 1;
    int m_weekly = 0;
    // -1 lies outside the days 0 to 6, so it matches no day of the weekly table until setDay is
    // called.
    int m_day = -1;
    int m_videoSystem = 0;
    std::uint8_t m_zel[4][ENTRY4_SIZE] = {};
    std::uint8_t m_vkb[4][ENTRY4_SIZE] = {};
    // 4 rows by 7 days by 24 hours by 8 bytes: 5376 bytes held inside the object itself.
    std::uint8_t m_vkdWeekly[4][7][24][VKD_ENTRY_SIZE] = {};
    std::uint8_t m_vkdChannel[4][VKD_ENTRY_SIZE] = {};
    int m_extra = 0;
    int m_model = 0;
    int m_version = 0;
    int m_recordMode = 0;
    char m_firmware[FIRMWARE_TEXT_SIZE] = {};
    firmware_flags m_flags;
    // -1 is the combo box index for no selection, so a row that was never filled does not pass for
    // one with its first item chosen.
    int m_size[4] = {-1, -1, -1, -1};
    int m_rate[4] = {-1, -1, -1, -1};
    int m_audio[4] = {-1, -1, -1, -1};
    int m_quality[4] = {-1, -1, -1, -1};
    CString m_remainingText;
    int m_alarm[4] = {-1, -1, -1, -1};
    int m_hour = 0;
    int m_remaining = 0;

    DECLARE_MESSAGE_MAP()
};
