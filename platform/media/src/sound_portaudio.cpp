/*
 * Plays and captures through PortAudio's default devices. Making the device first quiets the
 * probing libraries, then initialises PortAudio; streams share that initialisation through
 * library_, so it ends when the last device or stream goes. Opened streams pull from the source or
 * push to the sink inside PortAudio's callback. A null device or stream tells the caller to do
 * without.
 */
#include "media/sound_device.h"

#include "win/trace.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>

namespace media {

namespace {

// ALSA's complaints while PortAudio probes a machine without a card go to the trace, not stderr.
void alsa_message(const char* file, int line, const char* function, int, const char* format, ...) {
    // Longer messages are cut to 255 characters by vsnprintf.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    win::trace("media: ALSA %s:%d (%s): %s", file, line, function, text);
}

// The JACK client library, which PortAudio loads with it, prints its failed probe of a server that is
// not running; those lines go to the trace too. It is reached through the process's symbols, as
// PortAudio brought it in, so the suite does not link it itself.
void jack_message(const char* text) {
    win::trace("media: JACK: %s", text);
}

void quiet_probes() {
    snd_lib_error_set_handler(&alsa_message);
    // Already loaded with PortAudio, perhaps outside the global scope when a module brought it in.
    void* jack = ::dlopen("libjack.so.0", RTLD_LAZY | RTLD_NOLOAD);
    using set_function = void (*)(void (*)(const char*));
    // A function that cannot be found is left out, so a machine without JACK simply goes on.
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
        if (auto set = reinterpret_cast<set_function>(::dlsym(jack ? jack : RTLD_DEFAULT, name)))
            set(&jack_message);
    // RTLD_NOLOAD loads nothing but still takes a reference, which is given back here.
    if (jack)
        ::dlclose(jack);
}

// PortAudio stays initialised while a device or one of its streams exists.
struct portaudio_library {
    // The comma runs quiet_probes first, because Pa_Initialize is what sets off the probing.
    portaudio_library() : ok((quiet_probes(), Pa_Initialize() == paNoError)) {}
    ~portaudio_library() {
        // Pa_Terminate may only answer an initialisation that succeeded.
        if (ok)
            Pa_Terminate();
    }
    bool ok;
};

class portaudio_stream : public sound_stream {
public:
    portaudio_stream(std::shared_ptr<portaudio_library> library, sound_source source, sound_sink sink,
                     std::size_t frame_bytes)
        : library_(std::move(library)), source_(std::move(source)), sink_(std::move(sink)),
          frame_bytes_(frame_bytes) {}
    // The stream stops here, before the members go, so the callback does not meet a destroyed
    // source or sink, and library_ still holds PortAudio open for both calls.
    ~portaudio_stream() override {
        if (stream_ != nullptr) {
            Pa_StopStream(stream_);
            Pa_CloseStream(stream_);
        }
    }

    bool open(const sound_format& format, bool output) {
        const PaDeviceIndex device = output ? Pa_GetDefaultOutputDevice() : Pa_GetDefaultInputDevice();
        if (device == paNoDevice)
            return false;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        PaStreamParameters p{};
        p.device = device;
        p.channelCount = format.channels;
        p.sampleFormat = format.bits == 8 ? paUInt8 : paInt16;
        // The high default latency gives more room against dropouts at the price of delay; 0.1 s
        // is used when the device gives no information.
        p.suggestedLatency =
            info != nullptr ? (output ? info->defaultHighOutputLatency : info->defaultHighInputLatency) : 0.1;
        // PortAudio keeps this as the callback's user data, so the object may not move while the
        // stream is open; the device's methods make it on the heap.
        const PaError e =
            Pa_OpenStream(&stream_, output ? nullptr : &p, output ? &p : nullptr, format.rate,
                          paFramesPerBufferUnspecified, paNoFlag, &portaudio_stream::callback, this);
        if (e != paNoError) {
            win::trace("media: PortAudio refuses a %s stream: %s", output ? "playback" : "capture",
                       Pa_GetErrorText(e));
            // Null tells the destructor there is nothing to stop or close.
            stream_ = nullptr;
            return false;
        }
        if (Pa_StartStream(stream_) != paNoError) {
            Pa_CloseStream(stream_);
            stream_ = nullptr;
            return false;
        }
        return true;
    }

private:
    static int callback(const void* input, void* output, unsigned long frames,
                        const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* user) {
        auto* self = static_cast<portaudio_stream*>(user);
        // PortAudio counts frames and the callbacks count bytes: 512 frames of 4 bytes make 2048.
        const std::size_t bytes = frames * self->frame_bytes_;
        if (output != nullptr && self->source_)
            self->source_(static_cast<std::uint8_t*>(output), bytes);
        if (input != nullptr && self->sink_)
            self->sink_(static_cast<const std::uint8_t*>(input), bytes);
        return paContinue;
    }

    std::shared_ptr<portaudio_library> library_;
    sound_source source_;
    sound_sink sink_;
    std::size_t frame_bytes_;
    PaStream* stream_ = nullptr;
};

class portaudio_sound_device : public sound_device {
public:
    explicit portaudio_sound_device(std::shared_ptr<portaudio_library> library)
        : library_(std::move(library)) {}
    const char* name() const override { return "portaudio"; }
    std::unique_ptr<sound_stream> open_output(const sound_format& format, sound_source source) override {
        if (!format.valid() || !source)
            return nullptr;
        auto s =
            std::make_unique<portaudio_stream>(library_, std::move(source), nullptr, format.frame_bytes());
        // On failure s is destroyed on return, and the caller gets null.
        return s->open(format, true) ? std::move(s) : nullptr;
    }
    std::unique_ptr<sound_stream> open_input(const sound_format& format, sound_sink sink) override {
        if (!format.valid() || !sink)
            return nullptr;
        auto s = std::make_unique<portaudio_stream>(library_, nullptr, std::move(sink), format.frame_bytes());
        return s->open(format, false) ? std::move(s) : nullptr;
    }

private:
    std::shared_ptr<portaudio_library> library_;
};

} // namespace

std::shared_ptr<sound_device> make_portaudio_sound_device() {
    auto library = std::make_shared<portaudio_library>();
    // A machine with an input but no default output also gets null. The library then goes with
    // this function, which terminates PortAudio if it had started.
    if (!library->ok || Pa_GetDefaultOutputDevice() == paNoDevice)
        return nullptr;
    return std::make_shared<portaudio_sound_device>(std::move(library));
}

} // namespace media
