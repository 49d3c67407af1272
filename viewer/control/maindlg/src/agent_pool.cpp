// The main dialog's agents: their slots, the stops of their streams and what their threads ask.
#include "maindlg/agent_pool.h"

#include "maindlg/audio_link.h"
#include "maindlg/wall_controller.h"

#include <algorithm>

// The secondary dialogs read an unanswered question by the agents' own codes.
static_assert(zuDVRAgent::ERR_LINK == dvr_connection::err_link &&
              zuDVRAgent::ERR_UNREACHABLE == dvr_connection::err_unreachable);

namespace maindlg {

agent_pool::agent_pool(const stream_modes& modes, wall_controller& wall, audio_link& audio)
    : modes_(modes), wall_(wall), audio_(audio) {
    // The room for every connection is taken up front, so the emplace_back calls never relocate
    // one already built, and a pointer to a connection stays good.
    connections_.reserve(agent_count);
    for (int i = 0; i < agent_count; ++i)
        connections_.emplace_back(*this, i);
}

// Gives each agent its slot number, the settings and this pool as the owner its threads ask. The
// slots are reset last, so a join has to come after attach or it is wiped out.
void agent_pool::attach(const agent_settings& settings, zuAgentNotifyOwner* notify, HWND window) {
    window_ = window;
    for (int i = 0; i < agent_count; ++i) {
        zuDVRAgent& a = agent(i);
        a.setIndex(i);
        a.setSettings(settings);
        a.setOwner(this);
        a.setNotifyOwner(notify);
    }
    reset_slots();
}

// The slot must be in use and the agent's own link up. A held slot can still pass this test, so
// code that must not ask a held recorder checks the state as well.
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

// Unused, joined and given_up slots do not count against it, so the answer is also true when no
// slot was ever used. One slot given up and the rest unused gives true; one still reconnecting
// gives false.
bool agent_pool::all_lost() const {
    for (const std::atomic<link>& slot : slots_)
        if (const link s = slot.load(); s == link::alive || s == link::held || s == link::reconnecting)
            return false;
    return true;
}

// Moves the slot only if its present state is listed in from, and tells whether it did. A notice
// that comes late or twice therefore changes nothing.
bool agent_pool::moved(int i, std::initializer_list<link> from, link to) {
    // Only the user-interface thread moves a slot: a load and a store need no exchange.
    std::atomic<link>& s = slots_[static_cast<std::size_t>(i)];
    if (std::find(from.begin(), from.end(), s.load()) == from.end())
        return false;
    s.store(to);
    return true;
}

void agent_pool::move(int i, std::initializer_list<link> from, link to) {
    moved(i, from, to);
}

void agent_pool::reset_slots() {
    for (std::atomic<link>& s : slots_)
        s.store(link::unused);
}

void agent_pool::join(int i) {
    move(i, {link::unused}, link::joined);
}

void agent_pool::forget_all() {
    for (int i = 0; i < agent_count; ++i)
        move(i, {link::alive, link::held, link::reconnecting, link::given_up}, link::joined);
}

// Only a joined slot becomes alive here. A held or given-up slot stays as it is, and a
// reconnecting one comes back through end_reconnect.
void agent_pool::note_alive(int i) {
    move(i, {link::joined}, link::alive);
}

// True only for the call that takes the slot from alive to held; a second loss of the same slot
// returns false.
bool agent_pool::hold_loss(int i) {
    return moved(i, {link::alive}, link::held);
}

bool agent_pool::begin_reconnect(int i) {
    return moved(i, {link::alive, link::held}, link::reconnecting);
}

// If forget_all has put the slot back to joined meanwhile, the outcome of the reconnect is
// dropped.
void agent_pool::end_reconnect(int i, bool back) {
    move(i, {link::reconnecting}, back ? link::alive : link::given_up);
}

// The agent's link is looked at first, so a close notice for an agent that is connected again
// leaves its slot alive. Held and reconnecting slots are left to their own paths.
void agent_pool::note_closed(int i) {
    if (!agent(i).isConnected())
        move(i, {link::alive}, link::given_up);
}

// Clears the earlier give-up together with naming the slot; otherwise each later asking would be
// refused.
void agent_pool::begin_questions(int i) {
    std::lock_guard<std::mutex> hold(questions_lock_);
    asked_ = i;
    given_up_ = false;
}

// The lock is kept over the cut, so asked_ cannot pass to another slot between reading it and
// cutting. Between two questions asked_ is -1: nothing is cut, -1 is returned, and the flag alone
// stops the next question.
int agent_pool::give_up_questions() {
    std::lock_guard<std::mutex> hold(questions_lock_);
    given_up_ = true;
    const int cut = asked_;
    // The cut takes none of the locks the worker's question holds: the question returns.
    if (cut >= 0 && cut < agent_count)
        agent(cut).cutSession();
    return cut;
}

// The flag is tested and the slot recorded under one lock. A give-up thus either comes first and
// the question never starts, or comes later and finds the slot to cut.
agent_pool::asking::asking(agent_pool& pool, int i) : pool_(pool) {
    std::lock_guard<std::mutex> hold(pool_.questions_lock_);
    go_ = !pool_.given_up_;
    if (go_)
        pool_.asked_ = i;
}

agent_pool::asking::~asking() {
    std::lock_guard<std::mutex> hold(pool_.questions_lock_);
    if (go_)
        pool_.asked_ = -1;
}

void agent_pool::ask_each_connected(const std::function<void(zuDVRAgent&)>& ask) {
    for (int i = 0; i < agent_count; ++i) {
        if (!connected(i) || state(i) == link::held)
            continue;
        // Must be a named object living to the end of the pass: its destructor clears asked_ only
        // after ask has returned, so a give-up during the question still finds this slot.
        const asking asked(*this, i);
        if (!asked)
            return;
        ask(agent(i));
    }
}

void agent_pool::update_all_camera_info() {
    ask_each_connected([](zuDVRAgent& a) { a.updateCameraInfo(); });
}

void agent_pool::mute_all(bool on) {
    ask_each_connected([on](zuDVRAgent& a) { a.muteAudio(on ? 1 : 0); });
}

// A held slot is cut without a question, a connected one is asked to stop its live or search
// stream, and any other is left alone.
void agent_pool::stop_stream(int i, bool live) {
    if (in_use(i) && state(i) == link::held) {
        // Nothing is asked of it: its session goes now (it is closed and brought back once the action
        // is done), and its threads, which read the tiles' records, with it.
        agent(i).cutSession();
        agent(i).stopStreams();
        return;
    }
    if (!connected(i))
        return;
    zuDVRAgent& a = agent(i);
    a.muteAudio(audio_.is_mute() ? 1 : 0);
    if (live)
        a.stopLiveStream();
    else
        a.stopSearchStream();
}

// A give-up ends the whole round, not just one slot: given up during slot 2, slots 3 and up are
// not asked to stop.
void agent_pool::stop_all_live() {
    for (int i = 0; i < agent_count; ++i) {
        const asking asked(*this, i);
        if (!asked)
            return;
        stop_live(i);
    }
}

void agent_pool::stop_all_search() {
    for (int i = 0; i < agent_count; ++i) {
        const asking asked(*this, i);
        if (!asked)
            return;
        stop_stream(i, false);
    }
}

// Goes over every agent whatever its slot's state, and registers no question, so a give-up does
// not shorten it.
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

// --- What the secondary dialogs ask -------------------------------------------------------------------

namespace {

constexpr UINT text_waiting_time = 30198;
constexpr UINT text_waiting_log = 30223;
constexpr UINT text_waiting_upgrade = 30224;
constexpr UINT text_silent_time = 30204;
constexpr UINT text_silent_log = 30232;
// The upgrade dialog says itself that the recorder could not be made ready.
constexpr UINT text_silent_upgrade = 0;

} // namespace

// Without an asker_ the question runs directly in the caller. With one, result starts as ERR_LINK,
// so a question that was never answered reads as a lost link.
int agent_pool::slot_connection::asked(UINT text, UINT silent, const std::function<int()>& question) {
    if (!pool_.asker_)
        return question();
    int result = zuDVRAgent::ERR_LINK;
    pool_.asker_(text, silent, slot_, question, result);
    return result;
}

// The lambda holds this call's parameters by reference, so asker_ must be done with the question
// before it returns. The base class is named in the call because the plain name would come back to
// this override and recurse without end.
int agent_pool::slot_connection::getCurrentTime(std::int32_t* seconds) {
    return asked(text_waiting_time, text_silent_time,
                 [&] { return agent_connection::getCurrentTime(seconds); });
}

int agent_pool::slot_connection::upgradeFirmware() {
    return asked(text_waiting_upgrade, text_silent_upgrade,
                 [&] { return agent_connection::upgradeFirmware(); });
}

int agent_pool::slot_connection::getLog(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order,
                                        log_block* block) {
    return asked(text_waiting_log, text_silent_log,
                 [&] { return agent_connection::getLog(from, to, flags, order, block); });
}

int agent_pool::slot_connection::getLogEx(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int channelMask,
                                          int order, log_block* block) {
    return asked(text_waiting_log, text_silent_log,
                 [&] { return agent_connection::getLogEx(from, to, flags, channelMask, order, block); });
}

int agent_pool::slot_connection::getLogVKA16(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2,
                                             int r3, int maxCount, int flags, const void* filter,
                                             log_block* block) {
    return asked(text_waiting_log, text_silent_log, [&] {
        return agent_connection::getLogVKA16(from, to, order, r1, r2, r3, maxCount, flags, filter, block);
    });
}

int agent_pool::slot_connection::getLogVKA16Ex(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2,
                                               int r3, int maxCount, int flags, const void* filter,
                                               int channelMask, log_block* block) {
    return asked(text_waiting_log, text_silent_log, [&] {
        return agent_connection::getLogVKA16Ex(from, to, order, r1, r2, r3, maxCount, flags, filter,
                                               channelMask, block);
    });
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
