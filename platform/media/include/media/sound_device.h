#pragma once
// Sound devices under the DirectSound-like buffers and the waveform input: PortAudio's default
// devices on a machine with a sound card, otherwise a null device that plays and records silence at
// the real rate, so clocks driven by sound still run. Tests put a scripted device in place to see
// every byte played and to hand in recorded blocks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace media {

// Interleaved linear PCM: 8-bit samples are unsigned, 16-bit ones signed little-endian.
struct sound_format {
    int rate = 8000;
    int channels = 1;
    int bits = 16;
    std::size_t frame_bytes() const { return static_cast<std::size_t>(channels * bits / 8); }
    std::size_t bytes_per_second() const { return frame_bytes() * static_cast<std::size_t>(rate); }
    bool valid() const {
        return rate >= 1000 && rate <= 192000 && (channels == 1 || channels == 2) &&
               (bits == 8 || bits == 16);
    }
};

// Playback: the device asks for the next bytes whenever it needs them, on a thread of its own.
using sound_source = std::function<void(std::uint8_t* out, std::size_t bytes)>;
// Capture: the device hands over recorded bytes, on a thread of its own.
using sound_sink = std::function<void(const std::uint8_t* data, std::size_t bytes)>;

// An open output or input. Destroying it stops it: no callback runs any more once the destructor
// has returned.
class sound_stream {
public:
    virtual ~sound_stream() = default;
    // Another program took the device (a lost buffer); restore asks for it back.
    virtual bool lost() const { return false; }
    virtual bool restore() { return true; }
};

class sound_device {
public:
    virtual ~sound_device() = default;
    virtual const char* name() const = 0;
    // Null when the device refuses the format or cannot open.
    virtual std::unique_ptr<sound_stream> open_output(const sound_format& format, sound_source source) = 0;
    virtual std::unique_ptr<sound_stream> open_input(const sound_format& format, sound_sink sink) = 0;
};

std::shared_ptr<sound_device> make_null_sound_device();
// PortAudio's default devices; null when the machine has no default output device.
std::shared_ptr<sound_device> make_portaudio_sound_device();

// The device new buffers and wave inputs open on. Chosen at first use: PortAudio's default
// devices when there are any, else the null device, which is traced once.
std::shared_ptr<sound_device> sound_device_in_use();
// Replaces the device for everything opened afterwards (null: choose again as at first use);
// returns the one it replaces.
std::shared_ptr<sound_device> use_sound_device(std::shared_ptr<sound_device> device);
// Picks the hardware device when there is one, else the null device with one trace per process.
std::shared_ptr<sound_device> choose_sound_device(std::shared_ptr<sound_device> hardware);

// A device driven by the test: playback advances only in play(), capture only in record().
class scripted_sound_device : public sound_device {
public:
    const char* name() const override { return "scripted"; }
    std::unique_ptr<sound_stream> open_output(const sound_format& format, sound_source source) override;
    std::unique_ptr<sound_stream> open_input(const sound_format& format, sound_sink sink) override;

    // Takes that many bytes from the newest open output and returns them; empty without one.
    std::vector<std::uint8_t> play(std::size_t bytes);
    // Hands the bytes to every open input, on the calling thread; false without one.
    bool record(const std::uint8_t* data, std::size_t bytes);
    std::size_t open_outputs() const;
    std::size_t open_inputs() const;
    // The format of the newest open output or input.
    sound_format output_format() const;
    sound_format input_format() const;
    // Marks the newest output lost; its next restores fail that many times before one succeeds.
    void lose_output(int failed_restores);
    // Refuses every later open (a device another program holds).
    void refuse_opens(bool refuse);
    int restore_calls() const;

    struct stream_record;

private:
    friend struct scripted_stream;
    std::unique_ptr<sound_stream> open(const sound_format& format, sound_source source, sound_sink sink);
    mutable std::mutex mutex_; // guards the lists and counters below, never held during a callback
    std::vector<std::shared_ptr<stream_record>> outputs_, inputs_;
    bool refuse_ = false;
    int restore_calls_ = 0;
};

} // namespace media
