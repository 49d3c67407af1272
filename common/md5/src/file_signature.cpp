#include "md5/file_signature.h"

#include "config/company.h"

#include <cstdio>
#include <memory>

namespace md5 {

namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

const words& signature_words(int company_code) {
    return company_code == config::company_24 ? company24_words : backup_words;
}

trailer make_trailer(const digest_bytes& d) {
    trailer t{};
    for (std::size_t i = 0; i < d.size(); ++i) {
        t[trailer_digest_offset + i] = d[i];
    }
    return t;
}

std::size_t trailer_size_for(int company_code) {
    return company_code == config::company_24 ? company24_trailer_size : trailer_size;
}

bool swapped_input(const std::uint8_t* head, std::size_t size) {
    if (head == nullptr || size < 520) {
        return false;
    }
    std::uint32_t kind = le32(head + 512);
    return (kind == 20 || kind == 21) && le32(head + 516) == 1;
}

bool file_digest(const char* path, const words& initial, bool swapped, std::size_t trailer_length,
                 digest_bytes& out, const std::atomic<int>* stop) {
    if (path == nullptr) {
        return false;
    }
    file_ptr f(std::fopen(path, "rb"));
    if (!f) {
        return false;
    }
    context c(initial, swapped);
    std::uint8_t block[signature_block];
    for (;;) {
        std::size_t n = std::fread(block, 1, sizeof block, f.get());
        if (n < sizeof block && std::ferror(f.get())) {
            return false;
        }
        if (n == 0) {
            break;
        }
        if (n < sizeof block) {
            n = n > trailer_length ? n - trailer_length : 0;
        }
        c.update(block, n);
        if (stop != nullptr && stop->load() != 0) {
            return false;
        }
    }
    out = c.finish();
    return true;
}

bool sign_file(const char* path) {
    digest_bytes d{};
    if (!file_digest(path, backup_words, false, trailer_size, d)) {
        return false;
    }
    file_ptr f(std::fopen(path, "rb+"));
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) {
        return false;
    }
    trailer t = make_trailer(d);
    bool written = std::fwrite(t.data(), 1, t.size(), f.get()) == t.size();
    // The bytes count as written only once they left the stream's buffer.
    return std::fclose(f.release()) == 0 && written;
}

} // namespace md5
