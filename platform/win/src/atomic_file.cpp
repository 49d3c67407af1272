#include "win/atomic_file.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

bool read_file_contents(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    content = ss.str();
    return !in.bad();
}

bool replace_file_contents(const std::string& path, std::string_view data, int mode) {
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    mode_t m = 0;
    struct stat st {};
    if (mode >= 0) {
        m = static_cast<mode_t>(mode);
    } else if (stat(path.c_str(), &st) == 0) {
        m = st.st_mode & 07777;
    } else {
        mode_t const mask = umask(0);
        umask(mask);
        m = 0666 & ~mask;
    }
    bool ok = fchmod(fd, m) == 0;
    std::size_t done = 0;
    while (ok && done < data.size()) {
        ssize_t const n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(tmp.c_str());
    return false;
}

} // namespace win
