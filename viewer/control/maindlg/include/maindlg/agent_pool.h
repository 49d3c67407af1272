#pragma once
// The main dialog's eight recorder agents and what the dialog keeps of each slot (in use, and how its
// recorder stands as its losses are handled), the stops of their streams, and the owner interface the
// agents' threads call back through.
//
// Threads: the user-interface thread calls every member except the zuAgentOwner getters, which
// the agents' connect, live and playback threads call. Those read only the atomics of
// stream_modes, or objects that outlive every stream (the wall, its back end, the sound device);
// the slot states are moved by the user-interface thread alone; an action's worker reads them while a
// loss may move one, so each is atomic. An action's worker names the agent it asks (asking), which the
// user-interface thread reads to give the wait up.

#include "agent/zuDVRAgent.h"
#include "dialogs_connection/agent_connection.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <vector>

class zuAgentNotifyOwner;

namespace maindlg {

constexpr int agent_count = 8;

class wall_controller;
class audio_link;

// The dialog's modes as the stream threads read them: written on the user-interface thread, read
// without a lock on the others.
struct stream_modes {
    std::atomic<bool> initialised{false};
    std::atomic<LONG> play_mode{0};
    std::atomic<LONG> search_direction{1};
    std::atomic<bool> search_active{false};
    std::atomic<int> search_state{2};
    // An operator action runs (its questions, the pauses between them, what it makes of the answers):
    // the stream threads' marks of a playback about to be restarted are not the new one's.
    std::atomic<bool> action{false};
    std::atomic<LONG> video_output{1};
    std::atomic<unsigned> osd_flags{0};
    std::atomic<int> selected_source{-1};
};

class agent_pool final : public zuAgentOwner {
public:
    // How a slot's recorder stands with the dialog, as its group is connected and its losses are
    // handled. It changes only through the transitions below (one place), on the user-interface thread:
    //
    //   from                  event                                            to
    //   any                   a new group (reset_slots)                         unused
    //   unused                serves a recorder of the group being connected    joined
    //                         (join)
    //   joined                connected by the group's connect (note_alive)     alive
    //   alive                 lost while the window cannot run the retry boxes:  held
    //                         an action runs, a message box is open, or it did
    //                         not answer a question (hold_loss)
    //   alive, held           its loss handled: closed, the retry boxes run      reconnecting
    //                         (begin_reconnect)
    //   reconnecting          back (end_reconnect(true))                         alive
    //   reconnecting          the operator gave up (end_reconnect(false))        given_up
    //   alive                 found closed by its recorder's own notice, which    given_up
    //                         is not brought back (note_closed)
    //   any but unused        the group disconnected (forget_all)                joined
    //
    // A slot serves a recorder of the group (is in use) in every state but unused. Nothing is asked of
    // a held recorder; the group is lost once no slot is alive, held or reconnecting.
    enum class link { unused, joined, alive, held, reconnecting, given_up };

    agent_pool(const stream_modes& modes, wall_controller& wall, audio_link& audio);
    agent_pool(const agent_pool&) = delete;
    agent_pool& operator=(const agent_pool&) = delete;

    // Gives each agent its index, settings and owners; every slot becomes not alive.
    void attach(const agent_settings& settings, zuAgentNotifyOwner* notify, HWND window);

    zuDVRAgent& agent(int i) { return agents_[static_cast<std::size_t>(i)]; }
    const zuDVRAgent& agent(int i) const { return agents_[static_cast<std::size_t>(i)]; }
    std::array<zuDVRAgent, agent_count>& agents() { return agents_; }
    // The agent as the secondary dialogs see it. What they ask the recorder goes through the asker
    // (the dialog's worker, behind the wait box, `text` naming the recorder), which sets `result` to
    // the question's; false: nothing asked. A recorder that did not answer is handled as lost and told
    // with `silent` (0: the dialog that asked tells it).
    dvr_connection& connection(int i) { return connections_[static_cast<std::size_t>(i)]; }
    using asker =
        std::function<bool(UINT text, UINT silent, int agent, const std::function<int()>& ask, int& result)>;
    void set_asker(asker ask) { asker_ = std::move(ask); }
    bool in_use(int i) const { return i >= 0 && i < agent_count && state(i) != link::unused; }
    // In use and connected.
    bool connected(int i);
    int connected_count();
    int first_connected();
    bool all_lost() const;
    // A new group: no slot in use.
    void reset_slots();

    // The slots' link, by the table above.
    link state(int i) const { return slots_[static_cast<std::size_t>(i)].load(); }
    void join(int i);
    void note_alive(int i);
    // True when the slot was alive: its loss is new (it is told once).
    bool hold_loss(int i);
    // False when its loss is handled already (a reconnection runs).
    bool begin_reconnect(int i);
    void end_reconnect(int i, bool back);
    // An alive slot whose agent its recorder closed (not connected, no loss to handle) is given up.
    void note_closed(int i);
    // Every slot a disconnect leaves: in use, not alive.
    void forget_all();

    // An action's questions, asked on its worker: which agent the worker waits on now, so that a person
    // who gives the wait up cuts that recorder's session (and no other), and the worker asks nothing
    // more. begin_questions and give_up_questions on the user-interface thread; an `asking` scope on
    // the worker around each agent it asks when it asks several (false: given up, ask nothing).
    void begin_questions(int agent);
    // The agent whose session was cut, or -1.
    int give_up_questions();
    class asking {
    public:
        asking(agent_pool& pool, int agent);
        ~asking();
        asking(const asking&) = delete;
        asking& operator=(const asking&) = delete;
        explicit operator bool() const { return go_; }

    private:
        agent_pool& pool_;
        bool go_;
    };

    // Camera titles and covert marks of every connected recorder, read again onto their tiles.
    void update_all_camera_info();
    // The operator's mute passed on to every connected recorder not held lost (an action's worker).
    void mute_all(bool on);
    void stop_live(int i) { stop_stream(i, true); }
    void stop_all_live();
    void stop_all_search();
    // Every agent's threads stopped and joined (the tile records they read may go after).
    void stop_all_streams();
    // The dialog's window goes: every agent in use closed, disconnected or stopped.
    void close_all();
    // Every agent in use has its session ended at once, so that a worker's questions return.
    void cut_sessions();

    // zuAgentOwner (any thread).
    bool is_initialised() const override { return modes_.initialised.load(); }
    int get_play_mode() const override { return modes_.play_mode.load(); }
    bool is_mute() const override;
    bool is_search_active() const override { return modes_.search_active.load(); }
    bool is_busy() const override { return modes_.action.load(); }
    int get_search_state() const override { return modes_.search_state.load(); }
    int get_search_direction() const override { return modes_.search_direction.load(); }
    int get_video_output() const override { return modes_.video_output.load(); }
    unsigned get_osd_flags() const override { return modes_.osd_flags.load(); }
    int get_selected_source() const override { return modes_.selected_source.load(); }
    nZuLib::nZuDraw::zuIDraw* get_draw() override;
    zuDisplayEx* get_display() override;
    nZuLib::nZuVfw::zuDXSound* get_sound() override;
    const BYTE* get_covert_picture(bool second) override;
    const std::u16string& no_data_text() override;
    HWND get_window() override { return window_; }

private:
    // The recorder's sound muted as the operator chose, then its live or playback stream stopped.
    void stop_stream(int i, bool live);
    // Asks each connected recorder whose loss is not held, one after another (each named as asked), and
    // no more once the wait is given up.
    void ask_each_connected(const std::function<void(zuDVRAgent&)>& ask);

    // An agent as the secondary dialogs see it. The agent stays marked in use after its group is
    // left, so the pool's own record of the slots in use answers for it.
    class slot_connection final : public agent_connection {
    public:
        slot_connection(agent_pool& pool, int slot)
            : agent_connection(pool.agent(slot)), pool_(pool), slot_(slot) {}
        bool inUse() const override { return pool_.in_use(slot_); }
        int getCurrentTime(std::int32_t* seconds) override;
        int upgradeFirmware() override;
        int getLog(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, log_block* block) override;
        int getLogEx(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int channelMask, int order,
                     log_block* block) override;
        int getLogVKA16(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3, int maxCount,
                        int flags, const void* filter, log_block* block) override;
        int getLogVKA16Ex(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3, int maxCount,
                          int flags, const void* filter, int channelMask, log_block* block) override;

    private:
        // The question asked through the pool's asker; the link's failure when nothing was asked.
        int asked(UINT text, UINT silent, const std::function<int()>& question);
        agent_pool& pool_;
        int slot_;
    };

    const stream_modes& modes_;
    wall_controller& wall_;
    audio_link& audio_;
    HWND window_ = nullptr;
    std::array<zuDVRAgent, agent_count> agents_;
    std::vector<slot_connection> connections_; // one per agent, made with the pool
    asker asker_;
    std::array<std::atomic<link>, agent_count> slots_{};
    void move(int i, std::initializer_list<link> from, link to);
    bool moved(int i, std::initializer_list<link> from, link to);

    // Guards the two below between the user-interface thread and an action's worker; held only to
    // read or change them, and to cut a session, which waits for nothing the worker holds.
    std::mutex questions_lock_;
    int asked_ = -1;
    bool given_up_ = false;
};

} // namespace maindlg
