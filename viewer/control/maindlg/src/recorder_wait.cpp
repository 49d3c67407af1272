// How the main dialog waits for its recorders without holding the window: an operator action's
// questions run on a worker while the window's loop goes on (its clock paints, the other recorders'
// pictures come), the wait box says what is awaited once it takes more than a moment, and whatever
// would act on the recorders meanwhile waits until the action is done. A person can always end a wait:
// the wait box's button gives it up, Exit leaves it. A recorder that does not answer is told and
// handled as lost.
#include "maindlg/zumain_dlg.h"

#include "lang/text_format.h"
#include "ui/dialog.h"
#include "ui/quit.h"
#include "ui/window.h"
#include "viewer_settings/module_settings.h"
#include "win/name_lookup.h"
#include "win/wait_check.h"

#include <chrono>
#include <cstdint>

namespace maindlg {

namespace {

// Told when the person gave up the wait for a recorder.
constexpr UINT text_wait_given_up = 30219;

// Runs an action's questions and says when they are answered.
struct asking_job {
    const std::function<void()>* ask;
    std::atomic<bool>* answered;
    const std::atomic<bool>* stop; // set as the wait is given up
    HWND window;
};

int run_asking_job(GThread*, void* data) {
    auto* job = static_cast<asking_job*>(data);
    {
        // A name the questions look up is given up with the wait.
        const win::lookup_stop lookups(*job->stop);
        (*job->ask)();
    }
    job->answered->store(true);
    // Wakes the window's loop, which waits for its next message.
    ::PostMessage(job->window, WM_NULL, 0, 0);
    return 0;
}

} // namespace

// --- The action that runs -------------------------------------------------------------------------

zumain_dlg::action_scope::action_scope(zumain_dlg& dialog) : d_(dialog) {
    if (d_.action_.depth++ == 0)
        d_.modes_.action = true;
}

zumain_dlg::action_scope::~action_scope() {
    if (--d_.action_.depth > 0)
        return;
    const action_state ended = d_.action_;
    d_.action_ = action_state{};
    d_.modes_.action = false;
    // A recorder whose wait the person gave up is told about once the action is done, so what the
    // window shows (the buttons, the tiles) already says what the action left.
    if (ended.untold >= 0 && !ui::quit_requested() && !ui::leave_kept())
        d_.tell_silent(ended.untold, text_wait_given_up);
    // What waited for the action meets the state it left.
    d_.release_deferred();
}

bool zumain_dlg::action_goes_on() const {
    return !action_.given_up && !ui::quit_requested();
}

void zumain_dlg::leave_wait() {
    action_.given_up = true;
    action_.leaving = true;
    if (wait_box_ && wait_box_->m_hWnd)
        wait_box_->EndDialog(IDCANCEL);
    // Wakes the wait's loop.
    PostMessage(WM_NULL);
}

bool zumain_dlg::ask_recorders(const std::u16string& what, int recorder, const std::function<void()>& ask,
                               std::atomic<bool>* stop) {
    // Entered from the loop of a wait or a pause: another action, refused. Nothing more is asked in an
    // action given up, nor once the program ends.
    if (waiting_ || pausing_ || !action_goes_on())
        return false;
    const action_scope action(*this);
    waiting_ = true;
    answered_ = false;
    pool_.begin_questions(recorder);
    std::atomic<bool> own_stop{false};
    if (stop == nullptr)
        stop = &own_stop;
    asking_job job{&ask, &answered_, stop, m_hWnd};
    GThread worker;
    if (!worker.start(&run_asking_job, &job)) {
        ask();
        answered_ = true;
    }
    bool answered = true;
    int waited_for = -1;
    {
        const ui::input_hold hold([this] { leave_wait(); });
        ui::begin_wait_cursor();
        const auto box_due =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(connection_timing_.wait_box_delay_ms);
        SetTimer(wait_box_timer, connection_timing_.wait_box_delay_ms);
        ui::run_loop_until([&] {
            return answered_.load() || !action_goes_on() || std::chrono::steady_clock::now() >= box_due;
        });
        KillTimer(wait_box_timer);
        if (!answered_ && action_goes_on()) {
            CMessageDlg box(this);
            box.setMainDialog(this);
            box.setText(CString(what));
            box.setTiming(connection_timing_);
            wait_box_ = &box;
            box.DoModal();
            wait_box_ = nullptr;
            // The box ended before the answers came: its button gave the wait up.
            if (!answered_ && !ui::quit_requested())
                action_.given_up = true;
        }
        answered = answered_.load();
        if (!answered) {
            // What the worker waits on ends, so that it returns at once: at the program's end every
            // session; when the person gave up or left, the session of the recorder waited for; and
            // the names it looks up and the work that was given the stop.
            stop->store(true);
            if (ui::quit_requested())
                pool_.cut_sessions();
            else
                waited_for = pool_.give_up_questions();
            win::expect_may_join(worker.threadId(), "a wait given up");
            // The window goes on answering until the worker is back, whatever it still waits on.
            ui::run_loop_until([&] { return answered_.load(); });
        }
        worker.join();
        ui::end_wait_cursor();
    }
    waiting_ = false;
    if (!answered) {
        action_.given_up = true;
        // Held now, told once the action is done; the person who left goes to the quit question
        // first, and the loss is handled if they stay.
        if (!ui::quit_requested() && hold_silent(waited_for) && !action_.leaving)
            action_.untold = waited_for;
    }
    return answered;
}

std::u16string zumain_dlg::waiting_text(UINT text_id, int recorder) const {
    std::u16string name;
    if (const _GROUP_INFO* g = group(); g && recorder >= 0 && static_cast<std::size_t>(recorder) < g->dvrs.size())
        name = g->dvrs[static_cast<std::size_t>(recorder)].name;
    return lang::format_text(viewer::language_text(text_id), {name});
}

bool zumain_dlg::defer_while_asking(UINT message, WPARAM wparam, LPARAM lparam) {
    if (!action_running())
        return false;
    // A restart asked again replaces the one waiting (the last time sought is the one played); the
    // camera commands waiting go out together.
    if (message == WM_DEFERRED_RESTART || message == WM_DEFERRED_PTZ)
        std::erase_if(deferred_, [&](const MSG& kept) { return kept.message == message; });
    MSG m{};
    m.hwnd = m_hWnd;
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    deferred_.push_back(m);
    return true;
}

void zumain_dlg::release_deferred() {
    // Posted again in their order, behind what came meanwhile: each meets the state the action left.
    std::vector<MSG> waiting;
    waiting.swap(deferred_);
    for (const MSG& m : waiting)
        PostMessage(m.message, m.wParam, m.lParam);
    if (group_check_deferred_) {
        group_check_deferred_ = false;
        PostMessage(WM_GROUP_CHECK, 0, 0);
    }
    // Losses held during the action are handled from the window's own loop.
    for (int i = 0; i < agent_count; ++i)
        if (pool_.state(i) == agent_pool::link::held) {
            SetTimer(deferred_loss_timer, 0);
            break;
        }
}

bool zumain_dlg::silent(int i) const {
    return i >= 0 && i < agent_count && pool_.state(i) == agent_pool::link::held;
}

bool zumain_dlg::hold_silent(int i) {
    if (i < 0 || i >= agent_count || !in_use(i))
        return false;
    if (pool_.hold_loss(i)) {
        // Its pictures stopped with its answers: its tiles say so at once.
        wall_ctl_.mark_lost(i, true);
        // Brought back, or given up, from the window's own loop once the action is done.
        SetTimer(deferred_loss_timer, 0);
    }
    return silent(i);
}

void zumain_dlg::tell_silent(int i, UINT text_id) {
    if (text_id == 0 || !silent(i) || loss_told_[static_cast<std::size_t>(i)])
        return;
    loss_told_[static_cast<std::size_t>(i)] = true;
    const _DVR_INFO& d = pool_.agent(i).dvrInfo();
    message_text(lang::format_text(viewer::language_text(text_id), {d.name, d.host}));
}

bool zumain_dlg::recorder_silent(int i, UINT text_id) {
    if (!hold_silent(i))
        return false; // being brought back, or given up
    tell_silent(i, text_id);
    return true;
}

bool zumain_dlg::pause_pumping(DWORD ms) {
    if (!action_goes_on())
        return false;
    if (ms == 0 || waiting_ || pausing_)
        return true;
    const action_scope action(*this);
    pausing_ = true;
    {
        const ui::input_hold hold([this] { leave_wait(); });
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        SetTimer(wait_box_timer, ms);
        ui::run_loop_until([&] { return !action_goes_on() || std::chrono::steady_clock::now() >= until; });
        KillTimer(wait_box_timer);
    }
    pausing_ = false;
    return action_goes_on();
}

// --- The disk size of the selected tile's recorder ----------------------------------------------------

namespace {

struct hdd_job {
    zuDVRAgent* agent;
    int index;
    HWND window;
};

int run_hdd_job(GThread*, void* data) {
    const hdd_job job = *static_cast<hdd_job*>(data);
    delete static_cast<hdd_job*>(data);
    dvr_hdd_size size{};
    const bool answered = job.agent->getHddSize(&size) == 0;
    const auto packed = static_cast<std::uint64_t>(size.total_mb) << 32 | size.used_mb;
    ::PostMessage(job.window, WM_HDD_SIZE_ANSWER, static_cast<WPARAM>(job.index) | (answered ? 0x10000u : 0u),
                  static_cast<LPARAM>(packed));
    return 0;
}

} // namespace

void zumain_dlg::fire_hdd_size(int agent) {
    if (!control_ || ui::quit_requested())
        return;
    hdd_wanted_ = agent;
    if (agent < 0 || agent >= agent_count || !pool_.agent(agent).isConnected() || silent(agent)) {
        control_->fire_dvrOnHddSizeEvent(0, 0);
        return;
    }
    // Each recorder is asked on a worker of its own: one slow to answer holds that worker, never the
    // window nor the question of a tile selected after. A question of this recorder that runs
    // already answers this selection too.
    GThread& worker = hdd_workers_[static_cast<std::size_t>(agent)];
    if (worker.threadId() != 0)
        return;
    auto* job = new hdd_job{&pool_.agent(agent), agent, m_hWnd};
    if (!worker.start(&run_hdd_job, job)) {
        delete job;
        control_->fire_dvrOnHddSizeEvent(0, 0);
    }
}

LRESULT zumain_dlg::on_hdd_size_answer(WPARAM wparam, LPARAM lparam) {
    const auto packed = static_cast<std::uint64_t>(lparam);
    const int agent = static_cast<int>(wparam & 0xFFFF);
    // Only the recorder of the tile selected last is told: an older selection's answer is not its.
    if (!control_ || agent != hdd_wanted_)
        return 0;
    if ((wparam & 0x10000u) == 0)
        control_->fire_dvrOnHddSizeEvent(0, 0);
    else
        control_->fire_dvrOnHddSizeEvent(static_cast<ULONG>(packed & 0xFFFFFFFFu), static_cast<ULONG>(packed >> 32));
    return 0;
}

} // namespace maindlg
