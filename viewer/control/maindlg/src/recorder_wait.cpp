// How the main dialog waits for its recorders without holding the window: an operator action's
// questions run on a worker while the window's loop goes on (its clock paints, the other recorders'
// pictures come), the wait box says what is awaited once it takes more than a moment, and whatever
// would act on the recorders meanwhile waits for the answers. A recorder that does not answer is told
// and handled as lost.
#include "maindlg/zumain_dlg.h"

#include "lang/text_format.h"
#include "ui/dialog.h"
#include "ui/quit.h"
#include "ui/window.h"
#include "viewer_settings/module_settings.h"

#include <chrono>
#include <cstdint>

namespace maindlg {

namespace {

// Runs an action's questions and says when they are answered.
struct asking_job {
    const std::function<void()>* ask;
    std::atomic<bool>* answered;
    HWND window;
};

int run_asking_job(GThread*, void* data) {
    auto* job = static_cast<asking_job*>(data);
    (*job->ask)();
    job->answered->store(true);
    // Wakes the window's loop, which waits for its next message.
    ::PostMessage(job->window, WM_NULL, 0, 0);
    return 0;
}

} // namespace

bool zumain_dlg::ask_recorders(const std::u16string& what, const std::function<void()>& ask) {
    if (asking_)
        return false;
    asking_ = true;
    answered_ = false;
    // The agents' threads and the deferred losses see the questions run.
    modes_.busy_box = true;
    asking_job job{&ask, &answered_, m_hWnd};
    GThread worker;
    if (!worker.start(&run_asking_job, &job)) {
        ask();
        answered_ = true;
    }
    {
        const ui::input_hold hold;
        ui::begin_wait_cursor();
        const auto box_due =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(connection_timing_.wait_box_delay_ms);
        SetTimer(wait_box_timer, connection_timing_.wait_box_delay_ms);
        ui::run_loop_until([&] {
            return answered_.load() || ui::quit_requested() || std::chrono::steady_clock::now() >= box_due;
        });
        KillTimer(wait_box_timer);
        if (!answered_ && !ui::quit_requested()) {
            CMessageDlg box(this);
            box.setMainDialog(this);
            box.setText(CString(what));
            box.setTiming(connection_timing_);
            box.DoModal();
            // The operator's Ok ends the box, not the wait: the answers are still to come.
            ui::run_loop_until([&] { return answered_.load() || ui::quit_requested(); });
        }
        if (!answered_) {
            // The program ends: what the worker waits on is ended with the sessions, so it returns.
            pool_.cut_sessions();
        }
        worker.join();
        ui::end_wait_cursor();
    }
    modes_.busy_box = false;
    asking_ = false;
    release_deferred();
    return true;
}

std::u16string zumain_dlg::waiting_text(UINT text_id, int recorder) const {
    std::u16string name;
    if (const _GROUP_INFO* g = group(); g && recorder >= 0 && static_cast<std::size_t>(recorder) < g->dvrs.size())
        name = g->dvrs[static_cast<std::size_t>(recorder)].name;
    return lang::format_text(viewer::language_text(text_id), {name});
}

bool zumain_dlg::defer_while_asking(UINT message, WPARAM wparam, LPARAM lparam) {
    if (!asking_)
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
    // Posted again in their order, behind what came meanwhile: each meets the state the answers left.
    std::vector<MSG> waiting;
    waiting.swap(deferred_);
    for (const MSG& m : waiting)
        PostMessage(m.message, m.wParam, m.lParam);
    if (group_check_deferred_) {
        group_check_deferred_ = false;
        check_group_disconnected(1);
    }
}

bool zumain_dlg::silent(int i) const {
    return i >= 0 && i < agent_count && pool_.in_use(i) && pool_.state(i) == agent_pool::link::held;
}

void zumain_dlg::recorder_silent(int i, UINT text_id) {
    if (i < 0 || i >= agent_count || !in_use(i))
        return;
    if (!pool_.hold_loss(i))
        return; // held or handled already: told then
    // Its pictures stopped with its answers: its tiles say so at once.
    wall_ctl_.mark_lost(i, true);
    if (text_id != 0) {
        const _DVR_INFO& d = pool_.agent(i).dvrInfo();
        message_text(lang::format_text(viewer::language_text(text_id), {d.name, d.host}));
    }
    // Brought back, or given up, from the window's own loop once the action's caller is done.
    SetTimer(deferred_loss_timer, 0);
}

void zumain_dlg::pause_pumping(DWORD ms) {
    if (ms == 0)
        return;
    const ui::input_hold hold;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    SetTimer(wait_box_timer, ms);
    ui::run_loop_until([&] { return ui::quit_requested() || std::chrono::steady_clock::now() >= until; });
    KillTimer(wait_box_timer);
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
    if (!control_)
        return;
    if (agent < 0 || agent >= agent_count || !pool_.agent(agent).isConnected() || silent(agent)) {
        control_->fire_dvrOnHddSizeEvent(0, 0);
        return;
    }
    // One question at a time: a recorder slow to answer holds the worker, never the window, and the
    // answer that comes is the one told.
    if (hdd_worker_.threadId() != 0)
        return;
    auto* job = new hdd_job{&pool_.agent(agent), agent, m_hWnd};
    if (!hdd_worker_.start(&run_hdd_job, job)) {
        delete job;
        control_->fire_dvrOnHddSizeEvent(0, 0);
    }
}

LRESULT zumain_dlg::on_hdd_size_answer(WPARAM wparam, LPARAM lparam) {
    const auto packed = static_cast<std::uint64_t>(lparam);
    if (!control_)
        return 0;
    if ((wparam & 0x10000u) == 0)
        control_->fire_dvrOnHddSizeEvent(0, 0);
    else
        control_->fire_dvrOnHddSizeEvent(static_cast<ULONG>(packed & 0xFFFFFFFFu), static_cast<ULONG>(packed >> 32));
    return 0;
}

} // namespace maindlg
