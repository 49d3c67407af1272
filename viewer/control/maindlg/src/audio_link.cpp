// Listen and talk: the sound device, mute, and the microphone to the selected recorder.
#include "maindlg/audio_link.h"

#include "maindlg/agent_pool.h"

namespace maindlg {

namespace {

constexpr int family_talk_switch = 6; // models that need the talk switched on first
constexpr WORD company_no_talk_switch = 71;
constexpr int account_group_no_talk = 3;

} // namespace

audio_link::audio_link(const stream_modes& modes, agent_pool& pool) : modes_(modes), pool_(pool) {}

audio_link::~audio_link() {
    stop_capture();
}

void audio_link::open_sound() {
    sound_ = std::make_unique<nZuLib::nZuVfw::zuDXSound>();
    if (sound_->open(1, 8000, 16, 7) == 0) {
        audio_available_ = true;
        sound_->setVolume(100);
    } else {
        sound_.reset(); // sound stays off for the dialog's life
    }
}

void audio_link::attach_capture() {
    capture_[0].setOwner(this);
    capture_[0].setFormat(7);
    capture_[1].setFormat(1);
}

void audio_link::stop_capture() {
    // The capture objects stop before the owner they call goes.
    for (auto& c : capture_)
        c.stop();
}

audio_link::talk_result audio_link::talk(bool on, int recorder, WORD company_code) {
    talk_ = on;
    if (recorder < 0 || recorder >= agent_count)
        return talk_result::done;
    zuDVRAgent& a = pool_.agent(recorder);
    const int first = pool_.first_connected();
    if (first >= 0 && company_code != company_no_talk_switch) {
        zuDVRAgent& f = pool_.agent(first);
        if (f.compareModel(a.getModel(), family_talk_switch) != 0)
            a.enableAudioSend(on ? 1 : 0);
    }
    if (!on) {
        capture_[0].stop();
        return talk_result::done;
    }
    if (a.getAccountGroup() == account_group_no_talk)
        return talk_result::no_right;
    return capture_[0].start() ? talk_result::done : talk_result::capture_failed;
}

void audio_link::note_mute(bool on) {
    mute_ = on;
}

void audio_link::set_mute(bool on) {
    note_mute(on);
    for (int i = 0; i < agent_count; ++i)
        if (pool_.connected(i))
            pool_.agent(i).muteAudio(on ? 1 : 0);
}

bool audio_link::audioOwnerReady() const {
    return modes_.initialised.load();
}

// The capture thread: the selected tile is read from the atomic the UI thread keeps.
void audio_link::send_mic_audio(const BYTE* block, DWORD length) {
    if (modes_.play_mode != 0 || !talk_)
        return;
    const int source = modes_.selected_source.load();
    if (source < 0)
        return;
    const int key = source >> 8;
    if (key >= agent_count)
        return;
    zuDVRAgent& a = pool_.agent(key);
    if (a.isConnected() && a.dvrInfo().audio_out != 0)
        a.sendAudio(block, static_cast<int>(length), 1000);
}

} // namespace maindlg
