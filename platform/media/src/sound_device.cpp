/*
 * Supplies the sound devices that need no hardware and picks the one the program uses. The null
 * device opens streams whose own thread asks the source for bytes, or hands silence to the sink,
 * at the pace of the clock. The scripted device has no thread: play and record run the callbacks
 * on the caller's thread, and its switches make opens fail or outputs get lost.
 * sound_device_in_use makes its choice on first need and keeps it until use_sound_device swaps in
 * another.
 */
#include "media/sound_device.h"

#include "win/trace.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <thread>

namespace media {

namespace {

// Moves audio at the real rate: every few milliseconds it handles what the clock says is due.
class clocked_stream : public sound_stream {
public:
    using step = std::function<void(std::size_t bytes)>;

    clocked_stream(const sound_format& format, step work) : format_(format), work_(std::move(work)) {
        thread_ = std::thread([this] { run(); });
    }
    // After the join no callback can run, so what the callback uses may go once the stream is
    // gone. The stream must not be destroyed from its own callback, as the thread cannot join
    // itself.
    ~clocked_stream() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void run() {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        std::uint64_t done_frames = 0;
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, std::chrono::milliseconds(10));
            if (stopping_)
                break;
            const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - start);
            // Frames are counted from the start rather than per wake, so rounding and late wakes
            // do not add up. At 44100 Hz, 10 ms make 441 frames due; at 25 ms 1102 are due and the
            // step asks for the missing 661.
            const auto due_frames = static_cast<std::uint64_t>(elapsed.count()) *
                                    static_cast<std::uint64_t>(format_.rate) / 1000000u;
            if (due_frames <= done_frames)
                continue;
            const auto frames = due_frames - done_frames;
            done_frames = due_frames;
            // Unlocked so the destructor can set the flag while a slow callback runs; the loop
            // sees it on the next test.
            lock.unlock();
            work_(static_cast<std::size_t>(frames) * format_.frame_bytes());
            lock.lock();
        }
    }

    sound_format format_;
    step work_;
    std::mutex mutex_; // guards stopping_
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

// Eight-bit samples are unsigned with their middle at 0x80; wider ones are signed, with silence at
// zero.
std::uint8_t silence_byte(const sound_format& format) {
    return format.bits == 8 ? 0x80 : 0x00;
}

class null_sound_device : public sound_device {
public:
    const char* name() const override { return "null"; }
    std::unique_ptr<sound_stream> open_output(const sound_format& format, sound_source source) override {
        if (!format.valid() || !source)
            return nullptr;
        // The work is kept in a std::function, which may be copied; the shared pointer makes the
        // copies use one buffer, whose capacity is kept between steps.
        auto scratch = std::make_shared<std::vector<std::uint8_t>>();
        return std::make_unique<clocked_stream>(format,
                                                [source = std::move(source), scratch](std::size_t bytes) {
                                                    scratch->resize(bytes);
                                                    source(scratch->data(), bytes);
                                                });
    }
    std::unique_ptr<sound_stream> open_input(const sound_format& format, sound_sink sink) override {
        if (!format.valid() || !sink)
            return nullptr;
        auto scratch = std::make_shared<std::vector<std::uint8_t>>();
        const std::uint8_t silence = silence_byte(format);
        return std::make_unique<clocked_stream>(
            format, [sink = std::move(sink), scratch, silence](std::size_t bytes) {
                scratch->assign(bytes, silence);
                sink(scratch->data(), bytes);
            });
    }
};

std::mutex g_device_mutex; // guards g_device
std::shared_ptr<sound_device> g_device;

} // namespace

std::shared_ptr<sound_device> make_null_sound_device() {
    return std::make_shared<null_sound_device>();
}

std::shared_ptr<sound_device> choose_sound_device(std::shared_ptr<sound_device> hardware) {
    if (hardware)
        return hardware;
    static std::atomic<bool> said{false};
    // exchange lets only the first caller see false, so the message comes once per process even
    // with several threads.
    if (!said.exchange(true)) {
        win::trace("media: no sound device found, sound goes to the null device");
        // The one line a user sees of the probing: why the program is silent.
        std::fprintf(stderr, "No sound device: sound goes to a silent device\n");
    }
    return make_null_sound_device();
}

std::shared_ptr<sound_device> sound_device_in_use() {
    std::lock_guard lock(g_device_mutex);
    // Probing runs under the lock, so that threads arriving together get one device between them.
    if (!g_device)
        g_device = choose_sound_device(make_portaudio_sound_device());
    return g_device;
}

// Hands back the device that was in use, so a caller can put it back later. Passing null makes the
// next sound_device_in_use choose afresh.
std::shared_ptr<sound_device> use_sound_device(std::shared_ptr<sound_device> device) {
    std::lock_guard lock(g_device_mutex);
    std::swap(g_device, device);
    return device;
}

// ---- scripted device ----

struct scripted_sound_device::stream_record {
    sound_format format;
    // open_output sets only the source and open_input only the sink; open files the record by
    // which one is there.
    sound_source source;
    sound_sink sink;
    std::mutex callback_mutex; // held while the stream's callback runs and while it closes
    bool closed = false;       // guarded by callback_mutex
    bool lost = false;         // the rest guarded by the device's mutex
    int failing_restores = 0;
};

// The caller's handle on a record. The device pointer is not owned, so the device has to outlive
// its streams.
struct scripted_stream : sound_stream {
    scripted_stream(scripted_sound_device* device,
                    std::shared_ptr<scripted_sound_device::stream_record> record)
        : device_(device), record_(std::move(record)) {}
    ~scripted_stream() override {
        {
            // First the record leaves the lists, so no new play or record finds it; then the
            // callback lock waits for one already running. A call that fetched the record earlier
            // sees closed and leaves the callback alone.
            std::lock_guard lock(device_->mutex_);
            for (auto* list : {&device_->outputs_, &device_->inputs_})
                std::erase(*list, record_);
        }
        std::lock_guard lock(record_->callback_mutex);
        record_->closed = true;
    }
    bool lost() const override {
        std::lock_guard lock(device_->mutex_);
        return record_->lost;
    }
    // After lose_output(2), two calls return false, the third clears the loss and returns true,
    // and restore_calls has grown by 3. Calls on a stream that is not lost count too.
    bool restore() override {
        std::lock_guard lock(device_->mutex_);
        ++device_->restore_calls_;
        if (!record_->lost)
            return true;
        if (record_->failing_restores > 0) {
            --record_->failing_restores;
            return false;
        }
        record_->lost = false;
        return true;
    }

    scripted_sound_device* device_;
    std::shared_ptr<scripted_sound_device::stream_record> record_;
};

std::unique_ptr<sound_stream> scripted_sound_device::open(const sound_format& format, sound_source source,
                                                          sound_sink sink) {
    if (!format.valid() || (!source && !sink))
        return nullptr;
    auto record = std::make_shared<stream_record>();
    record->format = format;
    record->source = std::move(source);
    record->sink = std::move(sink);
    std::lock_guard lock(mutex_);
    if (refuse_)
        return nullptr;
    (record->source ? outputs_ : inputs_).push_back(record);
    return std::make_unique<scripted_stream>(this, record);
}

std::unique_ptr<sound_stream> scripted_sound_device::open_output(const sound_format& format,
                                                                 sound_source source) {
    return source ? open(format, std::move(source), nullptr) : nullptr;
}

std::unique_ptr<sound_stream> scripted_sound_device::open_input(const sound_format& format, sound_sink sink) {
    return sink ? open(format, nullptr, std::move(sink)) : nullptr;
}

std::vector<std::uint8_t> scripted_sound_device::play(std::size_t bytes) {
    std::shared_ptr<stream_record> record;
    {
        std::lock_guard lock(mutex_);
        if (outputs_.empty())
            return {};
        // The newest output is the one heard. The shared copy keeps the record alive once the
        // device lock is released, and the source then runs without that lock, so it may call the
        // device's own methods.
        record = outputs_.back();
    }
    std::vector<std::uint8_t> out(bytes);
    std::lock_guard lock(record->callback_mutex);
    if (record->closed)
        return {};
    record->source(out.data(), out.size());
    return out;
}

bool scripted_sound_device::record(const std::uint8_t* data, std::size_t bytes) {
    std::vector<std::shared_ptr<stream_record>> inputs;
    {
        std::lock_guard lock(mutex_);
        // A copy, so that sinks run without the device lock and streams may close meanwhile.
        inputs = inputs_;
    }
    bool any = false;
    for (auto& record : inputs) {
        std::lock_guard lock(record->callback_mutex);
        if (record->closed)
            continue;
        record->sink(data, bytes);
        any = true;
    }
    return any;
}

std::size_t scripted_sound_device::open_outputs() const {
    std::lock_guard lock(mutex_);
    return outputs_.size();
}

std::size_t scripted_sound_device::open_inputs() const {
    std::lock_guard lock(mutex_);
    return inputs_.size();
}

sound_format scripted_sound_device::output_format() const {
    std::lock_guard lock(mutex_);
    return outputs_.empty() ? sound_format{} : outputs_.back()->format;
}

sound_format scripted_sound_device::input_format() const {
    std::lock_guard lock(mutex_);
    return inputs_.empty() ? sound_format{} : inputs_.back()->format;
}

void scripted_sound_device::lose_output(int failed_restores) {
    std::lock_guard lock(mutex_);
    if (outputs_.empty())
        return;
    outputs_.back()->lost = true;
    outputs_.back()->failing_restores = failed_restores;
}

void scripted_sound_device::refuse_opens(bool refuse) {
    std::lock_guard lock(mutex_);
    refuse_ = refuse;
}

int scripted_sound_device::restore_calls() const {
    std::lock_guard lock(mutex_);
    return restore_calls_;
}

} // namespace media
