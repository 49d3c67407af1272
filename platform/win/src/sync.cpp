/*
 * Emulates the Win32 synchronisation calls: critical sections sit directly on recursive pthread
 * mutexes and the interlocked calls on compiler atomics, while events, semaphores and mutexes are
 * kernel_object subclasses reached through handles. create_named makes or finds an object,
 * change_state alters it under wait_lock(), and the wait calls turn handles into objects for
 * wait_for_objects. That one lock guards the objects' state, and a change that can satisfy a
 * waiter ends with notify_waiters. Names live in a per-process table; a named mutex also holds a
 * file lock, which shows its existence, but not its ownership, to other processes.
 */
#include "win/sync.h"

#include "kernel_internal.h"
#include "win/error.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- critical sections ----

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // The owning thread may enter again, which would deadlock on a plain mutex. Each successful
    // enter, tried or not, needs its own LeaveCriticalSection.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutex_lock(&section->mutex);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    return pthread_mutex_trylock(&section->mutex) == 0 ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutex_unlock(&section->mutex);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutex_destroy(&section->mutex);
}

namespace win {
namespace {

class event_object : public kernel_object {
public:
    event_object(bool manual, bool state) : manual_reset(manual), state(state) {}
    bool waitable() const override { return true; }
    bool signaled(DWORD) const override { return state; }
    // An auto-reset event drops back to unsignalled as it is taken, so one SetEvent lets one
    // waiter through; a manual-reset event stays set until ResetEvent. The result means "was
    // abandoned", which an event never is.
    bool consume(DWORD) override {
        if (!manual_reset)
            state = false;
        return false;
    }
    const bool manual_reset;
    bool state; // guarded by wait_lock()
};

class semaphore_object : public kernel_object {
public:
    semaphore_object(LONG initial, LONG maximum) : count(initial), maximum(maximum) {}
    bool waitable() const override { return true; }
    bool signaled(DWORD) const override { return count > 0; }
    // Takes one unit without checking, so call it only while signaled() holds, or the count would
    // go negative.
    bool consume(DWORD) override {
        --count;
        return false;
    }
    LONG count; // guarded by wait_lock()
    const LONG maximum;
};

class mutex_object;

// The mutexes a thread owns, so they can be abandoned when it ends without releasing them.
struct owned_mutexes {
    // Weak, so that this list does not keep a mutex alive after its handles are closed.
    std::vector<std::weak_ptr<mutex_object>> items;
    ~owned_mutexes();
};
thread_local owned_mutexes t_owned;

// A process-wide presence marker for a named mutex: a shared lock on a file that every process
// holding the name keeps; the first creator is the one that could take the lock exclusively.
class name_marker {
public:
    name_marker() = default;
    name_marker(const name_marker&) = delete;
    name_marker& operator=(const name_marker&) = delete;
    ~name_marker();
    // Opens the marker; sets `existed` when another process holds it. False on failure.
    bool open(const std::string& name, bool& existed);

private:
    int m_fd = -1;
    std::string m_path;
};

class mutex_object : public kernel_object {
public:
    bool waitable() const override { return true; }
    // The owner passes too: a nested wait has to succeed at once instead of blocking the thread on
    // itself.
    bool signaled(DWORD thread) const override { return owner == 0 || owner == thread; }
    // The first acquisition records the owner, a nested one only counts. It must run on the thread
    // it is given, because t_owned belongs to the calling thread. The abandoned flag is handed out
    // once: the next taker gets true, later ones false.
    bool consume(DWORD thread) override {
        if (owner == 0) {
            owner = thread;
            count = 1;
            t_owned.items.push_back(std::static_pointer_cast<mutex_object>(shared_from_this()));
        } else {
            ++count;
        }
        bool was_abandoned = abandoned;
        abandoned = false;
        return was_abandoned;
    }
    // Guarded by wait_lock().
    DWORD owner = 0;
    unsigned count = 0;
    bool abandoned = false;
    name_marker marker;
};

// thread_main calls abandon_owned_mutexes before it marks its thread finished, which empties the
// list and makes this call do nothing. The destructor covers threads that were started in other
// ways.
owned_mutexes::~owned_mutexes() {
    abandon_owned_mutexes();
}

// Makes a name usable as one path component: "a/b" becomes "a%2Fb", since '/' is 0x2F. '%' is
// escaped as well, so two different names cannot end up as the same file.
std::string escape_name(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Runs with the folder's guard lock held, so creators of one name never interleave.
class folder_guard {
public:
    explicit folder_guard(const std::string& folder) {
        // O_CLOEXEC keeps the descriptor out of programs started by exec; an inherited copy would
        // hold the lock on after this object closed its own.
        m_fd = ::open((folder + "/.guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd >= 0)
            while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~folder_guard() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

bool name_marker::open(const std::string& name, bool& existed) {
    std::string folder = named_object_folder();
    std::string file = escape_name(name);
    if (folder.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // Measured after escaping, where an escaped byte takes three characters: 66 of them give 198
    // and pass, 67 give 201 and fail.
    if (file.size() > 200) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    folder_guard guard(folder);
    if (!guard.ok()) {
        set_last_error_from_errno();
        return false;
    }
    m_path = folder + "/mutex-" + file;
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        set_last_error_from_errno();
        return false;
    }
    // The exclusive attempt is a probe: it fails while another descriptor holds its shared lock.
    // The next call then settles on a shared lock either way, turning an exclusive one down so
    // that later creators can join.
    existed = flock(m_fd, LOCK_EX | LOCK_NB) != 0;
    // Holders keep shared locks; exclusive ones exist only briefly under the guard.
    if (flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
        set_last_error_from_errno();
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}

name_marker::~name_marker() {
    if (m_fd < 0)
        return;
    // The last holder removes the file; under the guard no creator can be opening it meanwhile.
    folder_guard guard(named_object_folder());
    // The exclusive lock is refused while any other holder remains, and then the file has to stay.
    if (guard.ok() && flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(m_path.c_str());
    ::close(m_fd);
}

struct name_table {
    std::mutex lock; // guards objects, and serialises creation of named objects
    // Weak entries: a name lasts as long as its object does, and the table does not prolong it.
    std::map<std::string, std::weak_ptr<kernel_object>> objects;
};

name_table& names() {
    return immortal<name_table>();
}

// Creates an object, or opens the living one of the same name and kind (ERROR_ALREADY_EXISTS).
// `make` returns null with the last error set on failure; `existed` is set for an existing name.
template <class T, class Make> HANDLE create_named(LPCSTR name, Make make) {
    // A null or empty name gives a private object that never enters the table. `make` is then
    // called without a name, which tells CreateMutex to skip the marker.
    if (!name || !*name) {
        bool existed = false;
        auto object = make(existed);
        if (object)
            SetLastError(ERROR_SUCCESS);
        return add_handle(object);
    }
    auto& table = names();
    std::lock_guard guard(table.lock);
    std::erase_if(table.objects, [](const auto& entry) { return entry.second.expired(); });
    if (auto it = table.objects.find(name); it != table.objects.end()) {
        auto living = it->second.lock();
        // All kinds share one name space, so a name in use by an event cannot be opened as a
        // mutex.
        auto typed = std::dynamic_pointer_cast<T>(living);
        if (!typed) {
            set_invalid_handle_error();
            return nullptr;
        }
        HANDLE handle = add_handle(typed);
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
    }
    bool existed = false;
    std::shared_ptr<T> object = make(existed, name);
    if (!object)
        return nullptr;
    table.objects[name] = object;
    HANDLE handle = add_handle(object);
    // `existed` can be true for an object that is new here: for a mutex it means that another
    // process holds the name.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

} // namespace

// Returns the folder for the marker files, creating it when needed, or an empty string if it
// cannot be used. The result of mkdir is not looked at, as the folder usually exists already; the
// checks below decide.
std::string named_object_folder() {
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        folder = std::string(runtime) + "/durvel";
    else
        folder = "/tmp/durvel-" + std::to_string(getuid());
    ::mkdir(folder.c_str(), 0700);
    // Only a private folder of our own: another user must not be able to plant or hold names.
    struct stat st {};
    // lstat does not follow a symbolic link, so a link in the folder's place is refused. Mode 0700
    // passes, while 0750 leaves 050 after the mask and fails.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return folder;
}

// Frees what the calling thread still owns and marks it, so that the next taker learns of it
// through consume(). It takes wait_lock() itself, so the caller must not hold it.
void abandon_owned_mutexes() {
    if (t_owned.items.empty())
        return;
    const DWORD me = current_thread_id();
    std::lock_guard lock(wait_lock());
    for (auto& weak : t_owned.items) {
        auto m = weak.lock();
        if (m && m->owner == me) {
            m->owner = 0;
            m->count = 0;
            m->abandoned = true;
            m->notify_waiters();
        }
    }
    t_owned.items.clear();
}

} // namespace win

using namespace win;

// ---- events ----

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCSTR name) {
    // Named events have no marker file, so they are shared within this process only.
    return create_named<event_object>(name, [&](bool&, auto&&...) {
        return std::make_shared<event_object>(manual_reset != FALSE, initial_state != FALSE);
    });
}

namespace {
// Looks the handle up as a T and runs `change` under wait_lock(); its result becomes the caller's.
// A handle that gives no T ends in FALSE before the lock is taken.
template <class T, class Change> BOOL change_state(HANDLE handle, Change change) {
    auto object = find_object_as<T>(handle);
    if (!object)
        return FALSE;
    std::lock_guard lock(wait_lock());
    return change(*object);
}
} // namespace

BOOL SetEvent(HANDLE event) {
    return change_state<event_object>(event, [](event_object& e) {
        e.state = true;
        e.notify_waiters();
        return TRUE;
    });
}

BOOL ResetEvent(HANDLE event) {
    return change_state<event_object>(event, [](event_object& e) {
        e.state = false;
        return TRUE;
    });
}

// ---- mutexes ----

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCSTR name) {
    HANDLE handle = create_named<mutex_object>(name, [&](bool& existed, auto&&... named) {
        auto m = std::make_shared<mutex_object>();
        // `named` is empty for an unnamed mutex, which other processes cannot see and which needs
        // no marker.
        if constexpr (sizeof...(named) > 0)
            if (!m->marker.open(named..., existed))
                return std::shared_ptr<mutex_object>();
        return m;
    });
    // An existing mutex is opened without taking it, as the caller may test for its existence.
    if (handle && initial_owner && GetLastError() == ERROR_SUCCESS) {
        auto m = find_object_as<mutex_object>(handle);
        std::lock_guard lock(wait_lock());
        m->consume(current_thread_id());
        SetLastError(ERROR_SUCCESS);
    }
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex) {
    return change_state<mutex_object>(mutex, [](mutex_object& m) {
        // Checked under the lock and before any change, so a release by another thread leaves
        // owner and count alone.
        if (m.owner != current_thread_id()) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        // A mutex taken three times is freed by the third release; the first two only count down.
        if (--m.count == 0) {
            m.owner = 0;
            // Dropped from the thread's list, or it would stay there after the release. Expired
            // entries go in the same pass.
            std::erase_if(t_owned.items, [&](const auto& weak) {
                auto living = weak.lock();
                return !living || living.get() == &m;
            });
            m.notify_waiters();
        }
        return TRUE;
    });
}

// ---- semaphores ----

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES, LONG initial_count, LONG maximum_count, LPCSTR name) {
    // Checked before the name is looked up, so bad counts fail even when the semaphore already
    // exists.
    if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return create_named<semaphore_object>(name, [&](bool&, auto&&...) {
        return std::make_shared<semaphore_object>(initial_count, maximum_count);
    });
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG release_count, LONG* previous_count) {
    return change_state<semaphore_object>(semaphore, [&](semaphore_object& s) {
        if (release_count <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Compared by subtraction, because count + release_count could overflow. With maximum 5
        // and count 3 a release of 3 fails, as only 2 fit, and nothing is added.
        if (release_count > s.maximum - s.count) {
            SetLastError(ERROR_TOO_MANY_POSTS);
            return FALSE;
        }
        if (previous_count)
            *previous_count = s.count;
        s.count += release_count;
        s.notify_waiters();
        return TRUE;
    });
}

// ---- waits ----

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // These references keep the objects alive through the wait, even if another thread closes a
    // handle meanwhile.
    std::vector<std::shared_ptr<kernel_object>> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto object = find_object(handles[i]);
        if (!object)
            return WAIT_FAILED;
        objects.push_back(std::move(object));
    }
    return wait_for_objects(objects, wait_all != FALSE, milliseconds);
}

// ---- interlocked ----

LONG InterlockedIncrement(LONG volatile* value) {
    // Returns the new value, as does the decrement; InterlockedExchange returns the old one.
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(LONG volatile* value) {
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand) {
    // On a mismatch the builtin writes the current value into comparand, so comparand is the old
    // value either way. With 5 stored, comparand 5 and exchange 9 store 9 and return 5; with 7
    // stored, 7 stays and is returned.
    __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
