#pragma once
// One firmware transfer job and the worker that carries it out on a TCP socket. The job is shared
// by the progress dialog and its worker; the worker reports only by posting messages to the dialog.

#include "gthread/GThread.h"
#include "win/message.h"
#include "win/winsock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// Worker -> progress dialog (posted).
constexpr UINT WM_FW_ERROR = WM_USER + 1;    // wParam: error code 1 to 9
constexpr UINT WM_FW_STATE = WM_USER + 2;    // wParam: fw_state_*
constexpr UINT WM_FW_SENDING = WM_USER + 3;  // wParam 1: sending starts
constexpr UINT WM_FW_PROGRESS = WM_USER + 4; // wParam: percent sent

constexpr WPARAM fw_state_sending = 2;
constexpr WPARAM fw_state_ready = 3;
constexpr WPARAM fw_state_writing = 4;
constexpr WPARAM fw_state_done = 5;

// Error codes of WM_FW_ERROR.
constexpr WPARAM fw_error_socket = 1;    // socket, select or worker start failed
constexpr WPARAM fw_error_connect = 2;   // no connection, or not writable in time
constexpr WPARAM fw_error_handshake = 3; // handshake answer wrong or short
constexpr WPARAM fw_error_length = 5;    // length echo wrong or short
constexpr WPARAM fw_error_unused = 6;
constexpr WPARAM fw_error_send = 7;    // the payload could not be sent in time
constexpr WPARAM fw_error_ack = 8;     // acknowledgement missing or wrong
constexpr WPARAM fw_error_refused = 9; // the recorder answered the version with its error word

// The waits of a transfer, in milliseconds.
struct fw_transfer_settings {
    DWORD writable_ms = 7000;  // the connection, and each chunk, must become writable within this
    DWORD done_pause_ms = 500; // the worker's pause after reporting the end
    DWORD join_ms = 5000;      // the progress dialog waits this long for its worker when closing
    // Until the recorder's first acknowledgement, a phase (the handshake, a chunk, the wait for that
    // acknowledgement) in which no byte moves for this long fails. Once the recorder writes its
    // flash only the socket (a dead peer is found by the keep-alive below) or the progress dialog's
    // allowance ends the job.
    DWORD silence_ms = 600000;
    int keepalive_idle_s = 30;     // quiet seconds before the first keep-alive probe
    int keepalive_interval_s = 10; // seconds between unanswered probes
    int keepalive_count = 6;       // unanswered probes that end the connection
    DWORD fill_step_ms = 10;       // the bar's step when the job is done
    // Seconds the recorder has, from the first byte of the payload, to confirm the job; the progress
    // dialog counts them down and ends the job when they run out.
    DWORD allowance_s = 600;
    // Starts the worker; replaced by tests that need a start to fail.
    bool (*start_thread)(GThread& thread, gthread_callback body, void* data) = nullptr;
};

struct fw_upgrade_job {
    std::uint32_t command = 0;
    char address[16] = {}; // dotted IPv4 text, NUL-terminated
    std::uint16_t port = 0;
    const std::uint8_t* payload = nullptr;
    std::uint32_t length = 0;
    fw_transfer_settings settings;

    // Shared with the worker while it runs.
    HWND dialog = nullptr;
    std::atomic<bool> cancel{false};
    HANDLE finished = nullptr; // set by the worker as it ends
    std::mutex socket_lock;    // guards socket: the worker opens and closes it, abort shuts it down
    SOCKET socket = INVALID_SOCKET;

    fw_upgrade_job();
    ~fw_upgrade_job();
    fw_upgrade_job(const fw_upgrade_job&) = delete;
    fw_upgrade_job& operator=(const fw_upgrade_job&) = delete;

    // Stops the worker's socket waits: sets the cancel flag and shuts the socket down.
    void abort();
};

// The worker's body: `data` is a std::shared_ptr<fw_upgrade_job>* that it takes over.
int fw_upload_thread(GThread* thread, void* data);
