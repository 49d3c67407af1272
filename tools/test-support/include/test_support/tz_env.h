#pragma once
// Sets the process time zone for one test and puts the old one back.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class scoped_tz {
public:
    explicit scoped_tz(const std::string& tz) {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", tz.c_str(), 1);
        tzset();
    }
    ~scoped_tz() {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    scoped_tz(const scoped_tz&) = delete;
    scoped_tz& operator=(const scoped_tz&) = delete;

private:
    std::optional<std::string> m_old;
};
