#pragma once
// The table of connected recorders behind the exported functions. Lookups hand out shared
// references, so a session stays alive while any call still uses it, even after disconnect.

#include "dvrsession.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct dvrDeviceEntry {
    int id = 0;
    std::shared_ptr<dvrsession> session;
    int product = 0;
    std::atomic<int> stop{0};       // 1 after a stop and during disconnect: no frame is delivered
    std::atomic<short> channels{0}; // filled by the system-information query
    std::string host;               // host text given at connect
};

class NORVANE_TIRVAN {
public:
    static NORVANE_TIRVAN& instance();

    // Connect worker: the new device id, or -1 with why in `reason` (a TIRVAN_ERR_ code).
    int CreateSession(HWND window, const std::string& host, int port, const std::string& user,
                      const std::string& password, int product, int* reason = nullptr);
    // 0, or 1 for an unknown id.
    int DeleteSession(int id);
    std::shared_ptr<dvrDeviceEntry> FindDevice(int id);

    // Empties the table when no id was ever issued.
    void initialize();
    // Removes every device (as disconnect does), so their sessions end once no call uses them.
    void removeAll();
    // Removes every device and forgets every issued id, as a freshly loaded library has it.
    void reset();

    NORVANE_TIRVAN() = default;
    ~NORVANE_TIRVAN();
    NORVANE_TIRVAN(const NORVANE_TIRVAN&) = delete;
    NORVANE_TIRVAN& operator=(const NORVANE_TIRVAN&) = delete;

private:
    std::recursive_mutex lock_; // guards table_, counter_ and free_ids_, nothing else
    std::vector<std::shared_ptr<dvrDeviceEntry>> table_;
    int counter_ = 0;
    std::deque<int> free_ids_;
};
