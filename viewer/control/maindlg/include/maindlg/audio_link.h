#pragma once
// Listen and talk of the main dialog: the sound device the agents play their recorders' sound on,
// the mute switch, and the microphone capture whose blocks go to the recorder of the selected tile.
//
// Threads: made, opened, switched and stopped on the user-interface thread. The agents' live and
// playback threads play into sound() and read is_mute(); the capture driver's callback thread
// calls send_mic_audio, which reads only atomics (talk, play mode, selected source, ready) before
// it hands the block to the agent. No lock is needed: the capture is stopped before the link goes.

#include "audio/DrAudioRecorder.h"
#include "audio/zuDXSound.h"

#include <array>
#include <atomic>
#include <memory>

namespace maindlg {

struct stream_modes;
class agent_pool;

class audio_link final : private DrAudioOwner {
public:
    enum class talk_result { done, no_right, capture_failed };

    audio_link(const stream_modes& modes, agent_pool& pool);
    ~audio_link();
    audio_link(const audio_link&) = delete;
    audio_link& operator=(const audio_link&) = delete;

    // One channel of 8 kHz 16-bit mu-law at full volume; sound stays off for good when it fails.
    void open_sound();
    // The capture objects' owner and formats (talk in mu-law, the second in PCM).
    void attach_capture();
    void stop_capture();

    nZuLib::nZuVfw::zuDXSound* sound() { return audio_available_ ? sound_.get() : nullptr; }
    bool audio_available() const { return audio_available_; }
    bool is_mute() const { return mute_.load(); }

    // Talk on or off for a recorder's tile: the send switch where the family has one (asked of the
    // first connected recorder), then the microphone. The caller shows the refusal.
    talk_result talk(bool on, int recorder, WORD company_code);
    // Mute: kept for the stream threads and passed on to every connected recorder (which asks each of
    // them: not on the window's thread).
    void set_mute(bool on);
    // Mute kept only: every stream stop passes it on.
    void note_mute(bool on);

private:
    bool audioOwnerReady() const override;
    void send_mic_audio(const BYTE* block, DWORD length) override;

    const stream_modes& modes_;
    agent_pool& pool_;
    std::array<DrAudioRecorder, 2> capture_;
    std::unique_ptr<nZuLib::nZuVfw::zuDXSound> sound_;
    bool audio_available_ = false;
    std::atomic<bool> talk_{false}; // read by the capture thread
    std::atomic<bool> mute_{false};
};

} // namespace maindlg
