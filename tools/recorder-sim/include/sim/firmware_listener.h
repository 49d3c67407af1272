#pragma once
// The recorder's firmware-upgrade listener: one job per connection (the version word or the
// image), spoken with the suite's own protocol words (firmware/fw_protocol.h). It keeps what every
// job sent and can be told to answer wrongly, in pieces, late, or not at all.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

enum class fw_fault {
    none,
    wrong_handshake,      // answers the check value of another command word
    short_handshake,      // two bytes of the check value, then closes
    wrong_length,         // echoes another length
    version_error,        // answers a version with the error word
    first_error,          // the image job's first answer is the error word
    first_garbage,        // ... or a word that means nothing
    second_error,         // the image job's second answer is the error word
    second_garbage,       // ... or a word that means nothing
    close_before_answers, // reads the payload, then closes without a word
    stop_reading,         // echoes the length, then reads nothing more and keeps the connection
    split_segments,       // every answer goes out a byte at a time (a good exchange otherwise)
    silent_after_first    // the image job's first acknowledgement, then not a word while the client stays
};

struct fw_job {
    std::uint32_t command = 0;
    std::uint32_t length = 0;
    std::string payload; // the bytes read of it
};

struct firmware_options {
    std::string bind_address = "127.0.0.1";
    // The port is held but never listened on: every connect is refused.
    bool refuse = false;
    // The image job's pause between its two acknowledgements: the time the recorder writes its flash.
    // A process stopped meanwhile (SIGSTOP) answers once it goes on, when that time has passed.
    int write_delay_ms = 0;
    // The image job's second acknowledgement waits, after that pause, until release_second_acks():
    // the recorder writes its flash for as long as a test needs.
    bool hold_second_ack = false;
};

class firmware_listener {
public:
    explicit firmware_listener(firmware_options options = {});
    ~firmware_listener();
    firmware_listener(const firmware_listener&) = delete;
    firmware_listener& operator=(const firmware_listener&) = delete;

    bool start(std::uint16_t port = 0);
    void stop();
    std::uint16_t port() const { return port_; }

    // Faults taken by the next connections in order; later ones are served normally.
    void push_fault(fw_fault fault);
    // Lets every held second acknowledgement go, now and from now on.
    void release_second_acks();
    // Whether an image job holds its second acknowledgement now.
    bool holding() const;
    std::vector<fw_job> jobs() const;
    int connections() const;

private:
    void run();
    void serve(int fd, fw_fault fault);
    // The image job's flash write (write_delay_ms); false when the listener stops meanwhile.
    bool write_flash();
    // Waits until the client is gone or the listener stops.
    void hold(int fd);
    // Waits until the held acknowledgements are let go; false when the client went or the listener stops.
    bool hold_until_released(int fd);
    bool read_exact(int fd, void* data, std::size_t n);
    bool write_word(int fd, std::uint32_t value, bool split);

    firmware_options options_;
    std::uint16_t port_ = 0;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    int release_[2] = {-1, -1}; // readable once the held acknowledgements are let go
    std::thread thread_;

    mutable std::mutex lock_; // guards the members below
    std::deque<fw_fault> faults_;
    std::vector<fw_job> jobs_;
    int connections_ = 0;
    bool holding_ = false;
};

} // namespace sim
