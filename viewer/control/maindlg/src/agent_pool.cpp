// The main dialog's agents: their slots, the stops of their streams and what their threads ask.
#include "maindlg/agent_pool.h"

#include "maindlg/audio_link.h"
#include "maindlg/wall_controller.h"

namespace maindlg {

agent_pool::agent_pool(const stream_modes& modes, wall_controller& wall, audio_link& audio)
    : modes_(modes), wall_(wall), audio_(audio) {
    connections_.reserve(agent_count);
    for (int i = 0; i < agent_count; ++i)
        connections_.emplace_back(*this, i);
}

void agent_pool::attach(const agent_settings& settings, zuAgentNotifyOwner* notify, HWND window) {
    window_ = window;
    for (int i = 0; i < agent_count; ++i) {
        zuDVRAgent& a = agent(i);
        a.setIndex(i);
        a.setSettings(settings);
        a.setOwner(this);
        a.setNotifyOwner(notify);
        slot(i).state = link::unused;
    }
}

bool agent_pool::connected(int i) {
    return in_use(i) && agent(i).isConnected();
}

int agent_pool::connected_count() {
    int n = 0;
    for (int i = 0; i < agent_count; ++i)
        if (connected(i))
            ++n;
    return n;
}

int agent_pool::first_connected() {
    for (int i = 0; i < agent_count; ++i)
        if (connected(i))
            return i;
    return -1;
}

bool agent_pool::all_lost() const {
    for (const slot_state& s : slots_)
        if (s.state == link::alive || s.state == link::held || s.state == link::reconnecting)
            return false;
    return true;
}

void agent_pool::reset_slots() {
    for (slot_state& s : slots_)
        s.in_use = false;
    forget_all();
}

void agent_pool::forget_all() {
    for (slot_state& s : slots_)
        s.state = link::unused;
}

void agent_pool::note_alive(int i) {
    slot(i).state = link::alive;
}

bool agent_pool::hold_loss(int i) {
    if (slot(i).state != link::alive)
        return false;
    slot(i).state = link::held;
    return true;
}

bool agent_pool::begin_reconnect(int i) {
    if (slot(i).state != link::alive && slot(i).state != link::held)
        return false;
    slot(i).state = link::reconnecting;
    return true;
}

void agent_pool::end_reconnect(int i, bool back) {
    slot(i).state = back ? link::alive : link::given_up;
}

void agent_pool::note_closed(int i) {
    if (slot(i).state == link::alive && !agent(i).isConnected())
        slot(i).state = link::given_up;
}

void agent_pool::update_all_camera_info() {
    for (int i = 0; i < agent_count; ++i)
        if (connected(i))
            agent(i).updateCameraInfo();
}

void agent_pool::mute_all(bool on) {
    for (int i = 0; i < agent_count; ++i)
        if (connected(i) && state(i) != link::held)
            agent(i).muteAudio(on ? 1 : 0);
}

void agent_pool::stop_stream(int i, bool live) {
    if (!connected(i))
        return;
    zuDVRAgent& a = agent(i);
    a.muteAudio(audio_.is_mute() ? 1 : 0);
    if (live)
        a.stopLiveStream();
    else
        a.stopSearchStream();
}

void agent_pool::stop_all_live() {
    for (int i = 0; i < agent_count; ++i)
        stop_live(i);
}

void agent_pool::stop_all_search() {
    for (int i = 0; i < agent_count; ++i)
        stop_stream(i, false);
}

void agent_pool::stop_all_streams() {
    for (auto& a : agents_)
        a.stopStreams();
}

void agent_pool::close_all() {
    for (int i = 0; i < agent_count; ++i) {
        zuDVRAgent& a = agent(i);
        if (!in_use(i))
            continue;
        if (a.isConnected())
            a.close();
        else if (a.state() != zuDVRAgent::STATE_IDLE)
            a.disconnect();
        else
            a.stopStreams(); // its handle is closed already; only threads may be left
    }
}

void agent_pool::cut_sessions() {
    for (int i = 0; i < agent_count; ++i)
        if (in_use(i))
            agent(i).cutSession();
}

// --- What the agents' threads ask ----------------------------------------------------------------------

bool agent_pool::is_mute() const {
    return audio_.is_mute();
}

nZuLib::nZuDraw::zuIDraw* agent_pool::get_draw() {
    return wall_.draw();
}

zuDisplayEx* agent_pool::get_display() {
    return &wall_.wall();
}

nZuLib::nZuVfw::zuDXSound* agent_pool::get_sound() {
    return audio_.sound();
}

const BYTE* agent_pool::get_covert_picture(bool second) {
    return wall_.covert_picture(second);
}

const std::u16string& agent_pool::no_data_text() {
    return wall_.no_data_text();
}

} // namespace maindlg
