#pragma once
// The sound choices the VKD, ZEL and VKB sound pages share: live audio, the monitored channel,
// network audio out and in, and (VKD, VKB) the key-pad and remote-control buzzers, each one byte of
// the family's record holding its list's index. The pages differ in their labels, which rows they
// show and where the bytes lie.

#include "setup/record_view.h"
#include "ui/afx.h"
#include "ui/dialog.h"

#include <cstddef>

// Where a family's record keeps the sound bytes; `none` for a choice the family lacks.
struct sound_fields {
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t liveAudio;
    std::size_t monitorChannel;
    std::size_t networkTx;
    std::size_t networkRx;
    std::size_t remoteBuzzer = none;
    std::size_t keypadBuzzer = none;
    bool buzzers() const { return keypadBuzzer != none; }
};

class sound_choices {
public:
    static constexpr int IDC_LIVE_AUDIO = 1174;
    static constexpr int IDC_MONITOR_CHANNEL = 1221;
    static constexpr int IDC_NETWORK_TX = 300;
    static constexpr int IDC_NETWORK_RX = 1223;
    static constexpr int IDC_KEYPAD_BUZZER = 341;
    static constexpr int IDC_REMOTE_BUZZER = 342;
    // The buzzer rows' controls of the VKD and VKB templates.
    static constexpr int IDC_BUZZER_GROUP = 433;
    static constexpr int IDC_REMOTE_LABEL = 371;

    explicit sound_choices(const sound_fields& fields) : fields_(fields) {}

    // The labels of the VKD and VKB page (the template with the buzzer group).
    static void setTextsWithBuzzers(CWnd* page);

    // Off / on lists, "1".."4" (or "1", "2" for a two-channel model) for the monitored channel.
    void fillLists(CWnd* page, bool twoMonitorChannels) const;
    void exchange(CDataExchange* pDX);
    // Nothing is read from or written to a null record; a list without a selection keeps its byte.
    void load(setup::record_view record);
    void save(setup::record_view record, bool remoteFollowsKeypad) const;

    // The lists' indexes (-1: no selection).
    int liveAudio = -1;
    int monitorChannel = -1;
    int networkTx = -1;
    int networkRx = -1;
    int keypadBuzzer = -1;
    int remoteBuzzer = -1;

private:
    sound_fields fields_;
};

// The page templates: the VKD and VKB one with the buzzer group (ids 657..661, 371, 433), the ZEL one
// with its own label ids (65, 66, 134, 135) and no buzzers.
ui::dialog_template SoundPageTemplateWithBuzzers(UINT id);
ui::dialog_template SoundPageTemplateZEL(UINT id);
