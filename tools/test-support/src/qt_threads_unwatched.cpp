// ThreadSanitizer builds only: the threads the packaged Qt starts for itself are not watched.
//
// That Qt is not built for ThreadSanitizer and hands work to its own threads (the global thread
// pool that converts and scales pictures, the file dialog's file-information gatherer) through
// futex-based locks ThreadSanitizer cannot see; seen from those threads every block Qt passes
// back and forth looks raced. Their frames cannot be named in a suppression: the code is
// uninstrumented, so a report shows a single frame in Qt, mostly in a function Qt does not
// export (an unnamed address), and a suppression by library would also cover Qt's calls made on
// our own threads, copies of our buffers included. So each such thread stops being watched
// as it names itself, which every QThread does as it starts (prctl(PR_SET_NAME)) and none of
// our code runs on. Every access on the suite's own threads stays watched, also the copies
// and allocations Qt makes there.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/prctl.h>

#include <cstdarg>
#include <cstring>

// ThreadSanitizer's runtime: accesses of the calling thread are not watched from here on, or again.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

namespace {

// The names Qt gives the threads it starts for itself: QThreadPool's and QFileSystemModel's.
constexpr const char* qt_own_threads[] = {"Thread (pooled)", "QFileInfoGatherer"};

bool qt_own_thread(const char* name) {
    for (const char* own : qt_own_threads) {
        if (std::strcmp(name, own) == 0)
            return true;
    }
    return false;
}

// A thread must end with its accesses watched again, or ThreadSanitizer stops the process. A
// thread-specific value's destructor runs after Qt's own (its key is made later) and before
// ThreadSanitizer's, which runs last.
pthread_key_t unwatched_key() {
    static const pthread_key_t key = [] {
        pthread_key_t k{};
        pthread_key_create(&k, [](void*) { __tsan_ignore_thread_end(); });
        return k;
    }();
    return key;
}

void stop_watching_this_thread() {
    const pthread_key_t key = unwatched_key();
    if (pthread_getspecific(key))
        return; // Qt named it before
    __tsan_ignore_thread_begin();
    static int unwatched;
    pthread_setspecific(key, &unwatched);
}

} // namespace

extern "C" int prctl(int option, ...) noexcept {
    va_list args;
    va_start(args, option);
    unsigned long a[4];
    for (unsigned long& v : a)
        v = va_arg(args, unsigned long);
    va_end(args);
    // The next definition is ThreadSanitizer's, which records the name and calls the C library's.
    using prctl_fn = int (*)(int, unsigned long, unsigned long, unsigned long, unsigned long);
    static const auto next = reinterpret_cast<prctl_fn>(dlsym(RTLD_NEXT, "prctl"));
    const int result = next(option, a[0], a[1], a[2], a[3]);
    if (option == PR_SET_NAME && result == 0 && a[0] != 0 &&
        qt_own_thread(reinterpret_cast<const char*>(a[0])))
        stop_watching_this_thread();
    return result;
}
