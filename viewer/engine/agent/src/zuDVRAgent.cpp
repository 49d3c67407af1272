// The agent's life cycle: connect thread with host fix-ups and retries, keep-alive, close.
#include "agent/zuDVRAgent.h"

#include "agent/ddns_lookup.h"
#include "recorder_links.h"
#include "cobrix.h"
#include "ui/quit.h"
#include "win/strconv.h"
#include "win/trace.h"
#include "win/wait_check.h"
#include "win/window.h"
#include "win/winsock.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

constexpr int connect_timeout_ms = 5000;
// How often a stop cuts short a connect that its thread has not left yet.
constexpr DWORD connect_cut_period_ms = 50;
constexpr int lookup_rounds = 5;
constexpr DWORD lookup_pause_ms = 300;
constexpr std::size_t credential_size = 32; // 31 bytes and the terminator

const WCHAR agent_class[] = u"zuDVRAgent";

// Credentials in fixed buffers, wiped however the connect thread ends.
struct credentials {
    char user[credential_size] = {};
    char password[credential_size] = {};
    ~credentials() {
        explicit_bzero(user, sizeof(user));
        explicit_bzero(password, sizeof(password));
    }
};

} // namespace

zuDVRAgent::zuDVRAgent()
    : m_session(std::make_shared<agent_session>(0)), m_fenrix(std::make_unique<fenrix_link>(*this)),
      m_tirvan(std::make_unique<tirvan_link>(*this)) {
    m_link = m_fenrix.get();
    setFreeSpaceProbe(nullptr);
    for (auto& on : m_channelSwitch) {
        on.store(true);
    }
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = &zuDVRAgent::windowProc;
        wc.lpszClassName = agent_class;
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    m_hwnd = CreateWindowEx(0, agent_class, u"", WS_CHILD, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, this);
}

zuDVRAgent::~zuDVRAgent() {
    // A saving still under way (the program ends with a saving no box stops) ends as at Stop: its files
    // completed and named, asking no recorder; a stop's files are completed and named before the
    // recorder goes.
    if (m_liveSaving || m_liveCloser.joinable()) {
        stopLiveBackup();
    }
    // A connect still under way may have a session by now: closing takes it as well.
    if (m_inUse) {
        close();
    } else {
        stopThreads();
    }
    if (m_hwnd != nullptr) {
        DestroyWindow(m_hwnd);
    }
}

void zuDVRAgent::setDvrInfo(const _DVR_INFO& entry) {
    m_entry = entry;
    // The one place that tells the SDKs apart.
    m_link = entry.stream_kind == 1 ? static_cast<recorder_link*>(m_tirvan.get()) : m_fenrix.get();
    m_inUse = true;
}

void zuDVRAgent::applyFixedHost() {
    std::u16string fixed;
    {
        std::lock_guard<std::mutex> hold(m_fixedHostLock);
        fixed.swap(m_fixedHost);
    }
    if (!fixed.empty()) {
        m_entry.host = std::move(fixed);
    }
}

LRESULT zuDVRAgent::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        SetWindowLongPtr(hwnd, GWLP_USERDATA,
                         reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams));
    }
    auto* self = reinterpret_cast<zuDVRAgent*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (self != nullptr) {
        if (msg == WM_TIMER && wParam == KEEP_ALIVE_TIMER) {
            self->onKeepAlive();
        } else if (msg == WM_AGENT_ALARM_MARKS) {
            self->applyAlarmMarks(wParam);
            return 0;
        } else if (msg == WM_AGENT_HOST_FIXED) {
            self->applyFixedHost();
            return 0;
        } else if (msg == FENRIX_WM_DVR_NOTIFY) {
            return 0; // the SDKs notify the main dialog, not the agent
        }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void zuDVRAgent::onKeepAlive() {
    const int handle = m_handle;
    if (isConnected() && m_notifyWindow != nullptr && handle >= 0) {
        PostMessage(m_notifyWindow, FENRIX_WM_DVR_NOTIFY, NOTIFY_KEEP_ALIVE, static_cast<LPARAM>(handle));
    }
}

void zuDVRAgent::startAliveCheck() {
    if (!isConnected() || m_aliveThread.threadId() != 0) {
        return;
    }
    m_aliveThread.join();
    m_aliveThread.start([](GThread*, void* data) { return aliveCheckThread(static_cast<zuDVRAgent*>(data)); },
                        this);
}

int zuDVRAgent::aliveCheckThread(zuDVRAgent* agent) {
    // The session it asks for: no later one can begin before a close has joined this thread.
    const std::shared_ptr<agent_session> asked = agent->session();
    std::int32_t now = 0;
    if (agent->m_handle < 0 || agent->getCurrentTime(&now) == 0) {
        return 0;
    }
    {
        // A query a close cut short is no loss: the closer already knows.
        std::lock_guard<std::mutex> hold(agent->m_sessionLock);
        if (agent->m_life == life::closing || agent->m_session != asked) {
            return 0;
        }
    }
    if (agent->m_notifyWindow != nullptr) {
        PostMessage(agent->m_notifyWindow, WM_AGENT_ALIVE_LOST, static_cast<WPARAM>(agent->m_index),
                    static_cast<LPARAM>(asked->serial));
    }
    return 0;
}

std::optional<std::int32_t> zuDVRAgent::lastKnownTime() const {
    return session()->recorderNow();
}

void zuDVRAgent::recorderNow(_sZRV_DTIME& out) {
    const std::optional<std::int32_t> now = lastKnownTime();
    // A session whose clock read failed has only this machine's clock to go by; the keep-alive
    // query learns the recorder's for the next event.
    m_time.toTime(now.value_or(static_cast<std::int32_t>(std::time(nullptr))), out, zuXTime::TIME_EXACT);
    if (!now) {
        startAliveCheck();
    }
}

std::shared_ptr<agent_session> zuDVRAgent::session() const {
    std::lock_guard<std::mutex> hold(m_sessionLock);
    return m_session;
}

bool zuDVRAgent::advance(std::initializer_list<life> from, life to) {
    life now = m_life.load();
    for (;;) {
        if (std::find(from.begin(), from.end(), now) == from.end()) {
            return false;
        }
        if (m_life.compare_exchange_weak(now, to)) {
            return true;
        }
    }
}

int zuDVRAgent::state() const {
    switch (m_life.load()) {
        case life::connecting:
            return STATE_CONNECTING;
        case life::retrying:
            return STATE_RETRYING;
        case life::connected:
            return STATE_CONNECTED;
        case life::idle:
        case life::closing:
            break;
    }
    return STATE_IDLE;
}

int zuDVRAgent::connectRequest() const {
    const life now = m_life;
    return now == life::connecting || now == life::retrying ? 1 : 0;
}

bool zuDVRAgent::connect(HWND notifyWindow) {
    std::lock_guard<std::recursive_mutex> hold(m_lifeLock);
    // Once the program ends no recorder is connected again.
    if (m_life != life::idle || ui::ending()) {
        return false;
    }
    // A failed earlier attempt may still be ending.
    m_connectThread.join();
    m_notifyWindow = notifyWindow;
    {
        // Nothing an earlier session read can be read in this one, whatever this one's reads give.
        std::lock_guard<std::mutex> hold(m_sessionLock);
        m_session = std::make_shared<agent_session>(++m_sessions);
    }
    m_lastError = 0; // the state window shows this connect's codes, not an older operation's
    m_life = life::connecting;
    // The thread works on its own copy: the entry is the user-interface thread's to read and set.
    applyFixedHost();
    m_connectEntry = m_entry;
    SetTimer(m_hwnd, KEEP_ALIVE_TIMER, m_settings.keep_alive_ms, nullptr);
    if (!m_connectThread.start(&zuDVRAgent::connectThreadEntry, this)) {
        m_life = life::idle;
        return false;
    }
    return true;
}

void zuDVRAgent::waitConnect() {
    win::expect_may_wait("a wait for a recorder's connect");
    m_connectThread.join();
    applyFixedHost();
}

int zuDVRAgent::getLastError() const {
    return m_lastError;
}

bool zuDVRAgent::isConnected() const {
    return m_inUse && m_life == life::connected;
}

int zuDVRAgent::notifyKey() const {
    return link().notifyKey();
}

void zuDVRAgent::signalThreads() {
    for (GThread* t : {&m_alarmThread, &m_liveThread, &m_searchThread, &m_connectThread}) {
        if (t->threadId() != 0) {
            t->signalStop();
        }
    }
}

void zuDVRAgent::stopThreads() {
    // Every thread is told before any is joined, so none waits for another's turn.
    signalThreads();
    // A connect waits on the recorder inside its SDK, which a stop does not reach: it is cut short
    // until the thread has ended (again, should the thread enter a connect just after a cut).
    while (const DWORD id = m_connectThread.threadId()) {
        link().cancelOpen(id);
        if (m_connectThread.joinFor(connect_cut_period_ms)) {
            break;
        }
    }
    m_connectThread.stop();
    m_alarmThread.stop();
    m_liveThread.stop();
    m_searchThread.stop();
}

int zuDVRAgent::takeHandle() {
    std::lock_guard<std::mutex> hold(m_sessionLock);
    m_life = life::closing;
    // A closed agent holds no id: the SDKs hand freed ids to the next session opened.
    return m_handle.exchange(-1);
}

bool zuDVRAgent::adoptHandle(int handle) {
    std::lock_guard<std::mutex> hold(m_sessionLock);
    if (m_life == life::closing) {
        return false;
    }
    m_handle = handle;
    return true;
}

int zuDVRAgent::dropHandle() {
    std::lock_guard<std::mutex> hold(m_sessionLock);
    return m_handle.exchange(-1);
}

int zuDVRAgent::stop(stop_scope scope) {
    std::lock_guard<std::recursive_mutex> hold(m_lifeLock);
    m_stopRequest = true;
    const bool every = scope == stop_scope::streams || scope == stop_scope::session;
    if (every) {
        signalThreads();
    }
    int result = 1;
    switch (scope) {
        case stop_scope::live:
            result = link().stopStream(true);
            m_liveThread.stop();
            return result;
        case stop_scope::search:
            result = link().stopStream(false);
            m_searchThread.stop();
            return result;
        case stop_scope::streams:
            if (isConnected()) {
                // Torn down, so that a fetch waiting in the SDK ends before its thread is joined.
                result = link().stopStream(true);
            }
            stopThreads();
            return result;
        case stop_scope::session:
            // The session goes before any thread is joined: whatever an SDK call of the agent's
            // threads waits on (a stream's fetch, a query, the steps after a connect) ends with it,
            // whatever the recorder does. A connect that succeeds meanwhile closes its own session.
            result = link().closeSession(takeHandle());
            stopThreads();
            m_aliveThread.stop();
            m_life = life::idle;
            return result;
    }
    return result;
}

int zuDVRAgent::stopStreams() {
    return stop(stop_scope::streams);
}

int zuDVRAgent::close() {
    std::lock_guard<std::recursive_mutex> hold(m_lifeLock);
    KillTimer(m_hwnd, KEEP_ALIVE_TIMER);
    const int result = stop(stop_scope::session);
    m_inUse = true;
    if (m_settings.company_code == 30) {
        m_lookup.close();
    }
    return result;
}

void zuDVRAgent::cutSession() {
    const int handle = takeHandle();
    if (handle >= 0) {
        link().closeSession(handle);
    }
}

int zuDVRAgent::disconnect() {
    std::lock_guard<std::recursive_mutex> hold(m_lifeLock);
    stop(stop_scope::session);
    m_inUse = true;
    return 0;
}

int zuDVRAgent::connectThreadEntry(GThread* thread, void* data) {
    return static_cast<zuDVRAgent*>(data)->connectThread(thread);
}

void zuDVRAgent::fixHost(GThread* thread) {
    std::string host = win::u16_to_utf8(m_connectEntry.host);
    if (host.find('.') != std::string::npos) {
        return;
    }
    const int company = m_settings.company_code;
    if (company == 33 || company == 133 || company == 233) {
        auto it = m_settings.ddns_domains.find(company);
        if (it != m_settings.ddns_domains.end()) {
            publishFixedHost(win::utf8_to_u16(host + it->second));
        }
        return;
    }
    if (company != 30 || m_settings.ddns_host.empty()) {
        return;
    }
    // The lookup server is reached from this thread, never from the window's: its name may take as long
    // as the name service does, and the agent's stop gives that lookup up.
    if (!m_lookup.open(1, true) || connect_socket_by_name(m_lookup.socket, m_settings.ddns_host.c_str(),
                                                          m_settings.ddns_port, connect_timeout_ms) == 0) {
        thread->checkCancel();
        win::trace("zuDVRAgent %d: the lookup server %s cannot be reached", m_index,
                   m_settings.ddns_host.c_str());
        return;
    }
    setCryptKey(reinterpret_cast<const unsigned char*>(m_settings.ddns_key.data()),
                static_cast<int>(m_settings.ddns_key.size()));
    for (int round = 0; round < lookup_rounds; ++round) {
        thread->checkCancel();
        std::string address;
        gthread_sleep(lookup_pause_ms);
        if (!sendMacLookup(host)) {
            continue;
        }
        gthread_sleep(lookup_pause_ms);
        if (resolveMacAddress(address)) {
            win::trace("zuDVRAgent %d: %s found at %s", m_index, host.c_str(), address.c_str());
            publishFixedHost(win::utf8_to_u16(address));
            return;
        }
    }
    win::trace("zuDVRAgent %d: %s not found by the lookup", m_index, host.c_str());
}

void zuDVRAgent::publishFixedHost(const std::u16string& host) {
    // This attempt uses it at once; the entry takes it on the user-interface thread, so later
    // connects skip the fix-up.
    m_connectEntry.host = host;
    {
        std::lock_guard<std::mutex> hold(m_fixedHostLock);
        m_fixedHost = host;
    }
    PostMessage(m_hwnd, WM_AGENT_HOST_FIXED, 0, 0);
}

bool zuDVRAgent::sendMacLookup(const std::string& mac) {
    const std::string request = ddns::build_request(mac);
    if (request.empty()) {
        return false;
    }
    return send(m_lookup.socket, request.data(), static_cast<int>(request.size()), 0) ==
           static_cast<int>(request.size());
}

bool zuDVRAgent::resolveMacAddress(std::string& address) {
    char buffer[ddns::max_answer] = {};
    const int n = recv(m_lookup.socket, buffer, static_cast<int>(sizeof(buffer)), 0);
    if (n <= 0) {
        return false;
    }
    auto found = ddns::parse_answer(std::string_view(buffer, static_cast<std::size_t>(n)));
    if (!found) {
        return false;
    }
    address = *found;
    return true;
}

int zuDVRAgent::connectThread(GThread* thread) {
    // However the thread ends (a stop unwinds it out of any wait), a connect that did not succeed
    // leaves the agent idle, unless a close has taken over.
    struct ending {
        zuDVRAgent& agent;
        ~ending() { agent.advance({life::connecting, life::retrying}, life::idle); }
    } end{*this};
    // The record connect() made for this session: the thread's facts go there.
    const std::shared_ptr<agent_session> session = this->session();
    int retries = m_connectEntry.retry_count;
    dropHandle(); // until an attempt succeeds, whatever an earlier connection held
    fixHost(thread);

    const std::string host = win::u16_to_utf8(m_connectEntry.host);
    const std::string& user = session->userId = win::u16_to_utf8(m_connectEntry.user_id);
    credentials c;
    {
        std::string password = win::u16_to_utf8(m_connectEntry.password);
        if (user.size() >= credential_size || password.size() >= credential_size) {
            // Longer texts never reach a recorder cut short.
            m_lastError = user.size() >= credential_size ? FENRIX_ERR_USER : FENRIX_ERR_PASSWORD;
            retries = 0;
        } else {
            std::memcpy(c.user, user.data(), user.size());
            std::memcpy(c.password, password.data(), password.size());
        }
        explicit_bzero(password.data(), password.size());
    }
    const bool factory_account = m_settings.company_code == 30 && m_settings.factory_user_id == c.user &&
                                 m_settings.factory_password == c.password;

    bool connected = false;
    for (int attempt = 1; retries != 0; ++attempt) {
        thread->checkCancel();
        // A quit asked meanwhile (a signal the window has not heard yet) closes this agent soon: no
        // attempt starts before that.
        if (ui::ending()) {
            win::trace("zuDVRAgent %d: no attempt %d, the program ends", m_index, attempt);
            break;
        }
        win::trace("zuDVRAgent %d: attempt %d begins", m_index, attempt);
        int handle = -1;
        int code = ERR_FACTORY_ACCOUNT;
        if (!factory_account) {
            handle = link().open(host.c_str(), m_connectEntry.port, c.user, c.password, m_notifyWindow,
                                 connect_timeout_ms, code);
        }
        if (handle != -1 && !adoptHandle(handle)) {
            // The agent closes meanwhile: the session it could not see goes at once.
            link().closeSession(handle);
            handle = -1;
            thread->checkCancel();
        }
        if (handle != -1 && !link().admit(handle, code)) {
            // A login the recorder refuses leaves no session behind (unless closing took it already).
            const int held = dropHandle();
            if (held != -1) {
                link().closeSession(held);
            }
            handle = -1;
        }
        if (handle == -1) {
            m_lastError = code;
            if (!factory_account && link().retries(code)) {
                --retries;
                advance({life::connecting, life::retrying}, life::retrying);
            } else {
                retries = 0;
                advance({life::connecting, life::retrying}, life::idle);
            }
            win::trace("zuDVRAgent %d: attempt %d failed with %d, state %d", m_index, attempt, code, state());
            thread->checkCancel();
            continue;
        }
        // Success: what the UI reads is in place before the state says connected.
        _sDVR_TIMEZONE zone{-1, -1};
        if (link().readSession(*session, handle, zone)) {
            m_time.setTimezone(zone.timezone, zone.dst);
        }
        // The session's events are told at the recorder's time from its first one on.
        std::int32_t now = 0;
        getCurrentTime(&now);
        m_lastError = 0;
        connected = advance({life::connecting, life::retrying}, life::connected);
        win::trace("zuDVRAgent %d: attempt %d connected, state %d", m_index, attempt, state());
        break;
    }
    if (connected && m_settings.company_code == 32 && m_notifyWindow != nullptr) {
        // The check may show a message: it runs on the main dialog's thread.
        PostMessage(m_notifyWindow, WM_AGENT_PASSWORD_CHECK, static_cast<WPARAM>(m_index), 0);
    }
    return 0;
}
