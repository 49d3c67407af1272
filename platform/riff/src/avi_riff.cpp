#include "riff/avi_riff.h"

#include "win/trace.h"

#include <algorithm>
#include <cstring>

namespace media {
namespace {

constexpr DWORD fcc(const char (&s)[5]) {
    return mmioFOURCC(s[0], s[1], s[2], s[3]);
}

DWORD le32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}
WORD le16(const BYTE* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

struct chunk_header {
    DWORD id;
    DWORD size;
    std::uint64_t data;     // offset of the data
    std::uint64_t data_end; // data + size, clamped to the parent's end
    std::uint64_t next;     // offset of the following chunk (size padded to even)
};

// A chunk's FourCC is four printable characters: anything else is no chunk (zeros a file was padded
// or extended with, damage), and a walk stops there instead of stepping through it 8 bytes at a time.
bool plausible_id(const BYTE* id) {
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E)
            return false;
    return true;
}

// Reads the chunk header at pos inside [pos, end); false when not even the header fits, or what is
// there is no chunk.
bool read_chunk(const byte_source& src, std::uint64_t pos, std::uint64_t end, chunk_header& out) {
    if (pos > end || end - pos < 8)
        return false;
    BYTE h[8];
    if (!src.read(pos, h, 8) || !plausible_id(h))
        return false;
    out.id = le32(h);
    out.size = le32(h + 4);
    out.data = pos + 8;
    out.data_end = std::min<std::uint64_t>(out.data + out.size, end);
    out.next = out.data + out.size + (out.size & 1);
    return true;
}

// Reads up to n bytes of a chunk's data (the rest zero); the count read.
std::size_t read_data(const byte_source& src, const chunk_header& c, void* buf, std::size_t n) {
    std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(n, c.data_end - c.data));
    std::memset(buf, 0, n);
    if (have > 0 && !src.read(c.data, buf, have))
        return 0;
    return have;
}

void parse_strl(const byte_source& src, std::uint64_t pos, std::uint64_t end, avi_contents& out) {
    if (out.streams.size() >= avi_max_streams)
        return;
    avi_stream_data s;
    bool have_header = false;
    chunk_header c;
    while (read_chunk(src, pos, end, c)) {
        if (c.id == fcc("strh")) {
            BYTE h[64];
            std::size_t n = read_data(src, c, h, sizeof h);
            if (n >= 48) {
                avi_stream_header& sh = s.header;
                sh.type = le32(h);
                sh.handler = le32(h + 4);
                sh.flags = le32(h + 8);
                sh.priority = le16(h + 12);
                sh.language = le16(h + 14);
                sh.initial_frames = le32(h + 16);
                sh.scale = le32(h + 20);
                sh.rate = le32(h + 24);
                sh.start = le32(h + 28);
                sh.length = le32(h + 32);
                sh.suggested_buffer = le32(h + 36);
                sh.quality = le32(h + 40);
                sh.sample_size = le32(h + 44);
                if (n >= 64) { // rectangle of four 32-bit values
                    sh.frame = {static_cast<LONG>(le32(h + 48)), static_cast<LONG>(le32(h + 52)),
                                static_cast<LONG>(le32(h + 56)), static_cast<LONG>(le32(h + 60))};
                } else if (n >= 56) {
                    sh.frame = {static_cast<SHORT>(le16(h + 48)), static_cast<SHORT>(le16(h + 50)),
                                static_cast<SHORT>(le16(h + 52)), static_cast<SHORT>(le16(h + 54))};
                }
                have_header = true;
            }
        } else if (c.id == fcc("strf")) {
            std::uint64_t n = c.data_end - c.data;
            if (n <= avi_max_format) {
                s.format.resize(static_cast<std::size_t>(n));
                if (n > 0 && !src.read(c.data, s.format.data(), s.format.size()))
                    s.format.clear();
            }
        } else if (c.id == fcc("strn")) {
            char name[256];
            std::size_t n = read_data(src, c, name, sizeof name - 1);
            name[n] = '\0';
            s.name = name;
        }
        pos = c.next;
    }
    if (!have_header)
        return;
    // Chunk ids carry the stream number as two decimal digits.
    std::size_t n = out.streams.size();
    s.id[0] = static_cast<char>('0' + n / 10);
    s.id[1] = static_cast<char>('0' + n % 10);
    out.streams.push_back(std::move(s));
}

void parse_hdrl(const byte_source& src, std::uint64_t pos, std::uint64_t end, avi_contents& out) {
    chunk_header c;
    while (read_chunk(src, pos, end, c)) {
        if (c.id == fcc("avih")) {
            BYTE h[56];
            if (read_data(src, c, h, sizeof h) >= 40) {
                out.main.usec_per_frame = le32(h);
                out.main.max_bytes_per_sec = le32(h + 4);
                out.main.flags = le32(h + 12);
                out.main.total_frames = le32(h + 16);
                out.main.streams = le32(h + 24);
                out.main.suggested_buffer = le32(h + 28);
                out.main.width = le32(h + 32);
                out.main.height = le32(h + 36);
            }
        } else if (c.id == fcc("LIST") && c.data_end - c.data >= 4) {
            BYTE type[4];
            if (src.read(c.data, type, 4) && le32(type) == fcc("strl"))
                parse_strl(src, c.data + 4, c.data_end, out);
        }
        pos = c.next;
    }
}

int stream_of(DWORD id, std::size_t count) {
    char a = static_cast<char>(id & 0xFF), b = static_cast<char>((id >> 8) & 0xFF);
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return -1;
    std::size_t n = static_cast<std::size_t>((a - '0') * 10 + (b - '0'));
    return n < count ? static_cast<int>(n) : -1;
}

bool chunk_id_at(const byte_source& src, std::uint64_t pos, DWORD id) {
    BYTE h[4];
    return src.read(pos, h, 4) && le32(h) == id;
}

void add_chunk(avi_contents& out, int stream, std::uint64_t data, std::uint32_t size, bool key) {
    if (data > out.end || out.end - data < size)
        return; // the chunk would run past the data there is
    out.streams[static_cast<std::size_t>(stream)].chunks.push_back({data, size, key});
}

void read_idx1(const byte_source& src, const chunk_header& idx, std::uint64_t movi, avi_contents& out) {
    std::uint64_t count = (idx.data_end - idx.data) / 16;
    if (count == 0)
        return;
    // Offsets count from the "movi" type in most files and from the file start in a few: take the
    // base under which the first usable entry names its own chunk.
    std::uint64_t base = movi;
    std::vector<BYTE> entries(static_cast<std::size_t>(std::min<std::uint64_t>(count, 65536) * 16));
    bool base_known = false;
    for (std::uint64_t first = 0; first < count;) {
        std::uint64_t n = std::min<std::uint64_t>(count - first, entries.size() / 16);
        if (!src.read(idx.data + first * 16, entries.data(), static_cast<std::size_t>(n * 16)))
            return;
        for (std::uint64_t i = 0; i < n; ++i) {
            const BYTE* e = entries.data() + i * 16;
            DWORD id = le32(e), flags = le32(e + 4), off = le32(e + 8), size = le32(e + 12);
            int stream = stream_of(id, out.streams.size());
            if (stream < 0)
                continue;
            if (!base_known) {
                if (!chunk_id_at(src, movi + off, id) && chunk_id_at(src, off, id))
                    base = 0;
                base_known = true;
            }
            add_chunk(out, stream, base + off + 8, size, (flags & AVIIF_KEYFRAME) != 0);
        }
        first += n;
    }
}

// Without an index, the chunks of the movi list are taken in order (all of them key samples).
void scan_movi(const byte_source& src, std::uint64_t pos, std::uint64_t end, avi_contents& out, int depth) {
    chunk_header c;
    while (read_chunk(src, pos, end, c)) {
        if (c.id == fcc("LIST") && depth < 2 && c.data_end - c.data >= 4) {
            scan_movi(src, c.data + 4, c.data_end, out, depth + 1);
        } else {
            int stream = stream_of(c.id, out.streams.size());
            if (stream >= 0)
                add_chunk(out, stream, c.data, c.size, true);
        }
        pos = c.next;
    }
}

void finish_stream(avi_stream_data& s) {
    s.keys.clear();
    s.nonempty.clear();
    for (std::uint32_t i = 0; i < s.chunks.size(); ++i) {
        if (s.chunks[i].key || s.header.sample_size > 0)
            s.keys.push_back(i);
        if (s.chunks[i].size > 0)
            s.nonempty.push_back(i);
    }
    if (s.header.sample_size > 0) {
        s.chunk_first.resize(s.chunks.size() + 1);
        std::int64_t total = 0;
        for (std::size_t i = 0; i < s.chunks.size(); ++i) {
            s.chunk_first[i] = total;
            total += s.chunks[i].size / s.header.sample_size;
        }
        s.chunk_first[s.chunks.size()] = total;
        s.length = total;
    } else {
        s.length = static_cast<std::int64_t>(s.chunks.size());
    }
    // Sample numbers must stay within a 32-bit LONG.
    s.header.start = std::min<DWORD>(s.header.start, 0x3FFFFFFF);
    s.length = std::min<std::int64_t>(s.length, 0x3FFFFFFF);
}

} // namespace

bool memory_source::read(std::uint64_t offset, void* buffer, std::size_t n) const {
    if (offset > m_size || m_size - offset < n)
        return false;
    if (n > 0)
        std::memcpy(buffer, m_data + offset, n);
    return true;
}

bool parse_avi(const byte_source& src, avi_contents& out) {
    out = avi_contents{};
    BYTE h[12];
    if (src.size() < 12 || !src.read(0, h, 12) || le32(h) != fcc("RIFF") || le32(h + 8) != fcc("AVI "))
        return false;
    // A RIFF size past the end of the file (cut files, padded writers) is limited to the file.
    out.end = std::min<std::uint64_t>(8 + static_cast<std::uint64_t>(le32(h + 4)), src.size());
    bool have_hdrl = false;
    std::uint64_t movi = 0, movi_end = 0;
    chunk_header idx1{};
    bool have_idx1 = false;
    chunk_header c;
    for (std::uint64_t pos = 12; read_chunk(src, pos, out.end, c); pos = c.next) {
        if (c.id == fcc("LIST") && c.data_end - c.data >= 4) {
            BYTE type[4];
            if (!src.read(c.data, type, 4))
                break;
            if (le32(type) == fcc("hdrl") && !have_hdrl) {
                parse_hdrl(src, c.data + 4, c.data_end, out);
                have_hdrl = true;
            } else if (le32(type) == fcc("movi") && movi == 0) {
                movi = c.data;
                movi_end = c.data_end;
            }
        } else if (c.id == fcc("idx1") && !have_idx1) {
            idx1 = c;
            have_idx1 = true;
        }
    }
    if (!have_hdrl || out.streams.empty()) {
        win::trace("avi: no stream headers\n");
        return false;
    }
    if (movi != 0) {
        if (have_idx1)
            read_idx1(src, idx1, movi, out);
        bool any = false;
        for (const avi_stream_data& s : out.streams)
            any = any || !s.chunks.empty();
        if (!any)
            scan_movi(src, movi + 4, movi_end, out, 0);
    }
    for (avi_stream_data& s : out.streams)
        finish_stream(s);
    return true;
}

} // namespace media
