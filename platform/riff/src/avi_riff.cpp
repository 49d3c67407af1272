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

bool is_digit(BYTE c) {
    return c >= '0' && c <= '9';
}

// A stream's chunk: its number in two digits, then two letters or digits ("00dc", "01wb").
bool stream_shaped(const BYTE* id) {
    const auto alnum = [](BYTE c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return is_digit(id[0]) && is_digit(id[1]) && alnum(id[2]) && alnum(id[3]);
}

// The ids met between the chunks of the top level and of the movi list.
bool known_id(const BYTE* id) {
    return stream_shaped(id) || std::memcmp(id, "LIST", 4) == 0 || std::memcmp(id, "JUNK", 4) == 0 ||
           std::memcmp(id, "idx1", 4) == 0 ||
           (id[0] == 'i' && id[1] == 'x' && is_digit(id[2]) && is_digit(id[3]));
}

bool known_id_at(const byte_source& src, std::uint64_t pos, std::uint64_t end) {
    BYTE id[4];
    return pos <= end && end - pos >= 4 && src.read(pos, id, 4) && known_id(id);
}

// RIFF pads a chunk of odd size to an even length; the backup writers do not. After an odd chunk the
// next one is at the padded place unless only the unpadded one holds a chunk id.
std::uint64_t next_chunk(const byte_source& src, std::uint64_t data, DWORD size, std::uint64_t end) {
    const std::uint64_t bare = data + size;
    if ((size & 1) == 0)
        return bare;
    if (!known_id_at(src, bare + 1, end) && known_id_at(src, bare, end))
        return bare;
    return bare + 1;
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
    out.next = next_chunk(src, out.data, out.size, end);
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

bool chunk_at(const byte_source& src, std::uint64_t pos, DWORD id, DWORD size) {
    BYTE h[8];
    return src.read(pos, h, 8) && le32(h) == id && le32(h + 4) == size;
}

void add_chunk(avi_contents& out, int stream, std::uint64_t data, std::uint32_t size, bool key) {
    if (data > out.end || out.end - data < size)
        return; // the chunk would run past the data there is
    out.streams[static_cast<std::size_t>(stream)].chunks.push_back({data, size, key});
}

struct index_entry {
    std::uint64_t at; // the chunk's header in the file
    DWORD id;
    DWORD flags;
    DWORD size;
    int stream;
};

// The entries of idx1 that name a stream, ordered by where their chunks lie.
std::vector<index_entry> read_idx1(const byte_source& src, const chunk_header& idx, std::uint64_t movi,
                                   std::size_t streams) {
    std::vector<index_entry> index;
    const std::uint64_t count = (idx.data_end - idx.data) / 16;
    std::vector<BYTE> entries(static_cast<std::size_t>(std::min<std::uint64_t>(count, 65536) * 16));
    for (std::uint64_t first = 0; first < count;) {
        const std::uint64_t n = std::min<std::uint64_t>(count - first, entries.size() / 16);
        if (!src.read(idx.data + first * 16, entries.data(), static_cast<std::size_t>(n * 16)))
            break;
        for (std::uint64_t i = 0; i < n; ++i) {
            const BYTE* e = entries.data() + i * 16;
            const int stream = stream_of(le32(e), streams);
            if (stream >= 0)
                index.push_back({le32(e + 8), le32(e), le32(e + 4), le32(e + 12), stream});
        }
        first += n;
    }
    // Offsets count from the "movi" type in most files and from the file start in a few: the base is
    // the one under which an early entry names its own chunk.
    std::uint64_t base = movi;
    for (std::size_t i = 0; i < std::min<std::size_t>(index.size(), 64); ++i) {
        const index_entry& e = index[i];
        if (chunk_at(src, movi + e.at, e.id, e.size))
            break;
        if (chunk_at(src, e.at, e.id, e.size)) {
            base = 0;
            break;
        }
    }
    for (index_entry& e : index)
        e.at += base;
    std::stable_sort(index.begin(), index.end(),
                     [](const index_entry& a, const index_entry& b) { return a.at < b.at; });
    return index;
}

// Walks the chunks of the movi list. The list holds the samples; the index only says quickly where
// they lie and which are key frames. Where the index names the chunks one after another it is taken
// without reading them; where it is cut, damaged or missing, the chunks are read from the list, so a
// file keeps every whole sample whatever became of its index.
class movi_walk {
public:
    movi_walk(const byte_source& src, const std::vector<index_entry>& index, avi_contents& out)
        : m_src(src), m_index(index), m_out(out), m_key_by_id(out.streams.size()) {}

    void run(std::uint64_t pos, std::uint64_t end, int depth) {
        while (pos < end) {
            // Entries the walk has passed name no chunk's start: damaged, or out of order.
            while (m_next < m_index.size() && m_index[m_next].at < pos)
                ++m_next;
            const index_entry* e =
                m_next < m_index.size() && m_index[m_next].at == pos ? &m_index[m_next] : nullptr;
            if (e != nullptr && chained(end)) {
                add(e->stream, pos + 8, e->size, (e->flags & AVIIF_KEYFRAME) != 0, e->id);
                pos = m_index[++m_next].at;
                continue;
            }
            chunk_header c;
            if (!read_chunk(m_src, pos, end, c)) {
                // Damage inside the list: on from the next chunk the index names, if any.
                if (!resume(pos, end))
                    return;
                pos = m_index[m_next].at;
                continue;
            }
            if (c.id == fcc("LIST") && depth < 2 && c.data_end - c.data >= 4) {
                run(c.data + 4, c.data_end, depth + 1);
            } else if (const int stream = stream_of(c.id, m_out.streams.size()); stream >= 0) {
                const bool indexed = e != nullptr && e->id == c.id && e->size == c.size;
                add(stream, c.data, c.size,
                    indexed ? (e->flags & AVIIF_KEYFRAME) != 0 : key_by_id(c.id, stream), c.id);
            }
            pos = c.next;
        }
    }

    // A stream that has no key sample by its index takes them from its chunk ids, else every sample.
    void settle_keys() {
        for (std::size_t n = 0; n < m_out.streams.size(); ++n) {
            std::vector<avi_chunk>& chunks = m_out.streams[n].chunks;
            if (std::any_of(chunks.begin(), chunks.end(), [](const avi_chunk& c) { return c.key; }))
                continue;
            const std::vector<bool>& by_id = m_key_by_id[n];
            const bool any = std::find(by_id.begin(), by_id.end(), true) != by_id.end();
            for (std::size_t i = 0; i < chunks.size(); ++i)
                chunks[i].key = !any || by_id[i];
        }
    }

private:
    // Whether the index's next entry can be taken without reading its chunk: it is of a kind its stream
    // holds, fits the list, and the entry after it starts where its chunk ends.
    bool chained(std::uint64_t end) const {
        const index_entry& e = m_index[m_next];
        if (m_next + 1 >= m_index.size() || end - e.at < 8 || end - e.at - 8 < e.size ||
            !fits_stream(e.id, e.stream))
            return false;
        const std::uint64_t next = m_index[m_next + 1].at, bare = e.at + 8 + e.size;
        return next == bare || ((e.size & 1) != 0 && next == bare + 1);
    }

    // Moves on to the first entry after pos inside the list whose chunk is where it says.
    bool resume(std::uint64_t pos, std::uint64_t end) {
        for (; m_next < m_index.size() && m_index[m_next].at < end; ++m_next) {
            const index_entry& e = m_index[m_next];
            if (e.at > pos && chunk_at(m_src, e.at, e.id, e.size))
                return true;
        }
        return false;
    }

    bool is_video(int stream) const {
        return m_out.streams[static_cast<std::size_t>(stream)].header.type == streamtypeVIDEO;
    }

    // Video chunks are "db" (whole pictures) or "dc" (compressed), sound "wb".
    bool fits_stream(DWORD id, int stream) const {
        const DWORD kind = id >> 16;
        const DWORD type = m_out.streams[static_cast<std::size_t>(stream)].header.type;
        if (type == streamtypeVIDEO)
            return kind == ('d' | ('b' << 8)) || kind == ('d' | ('c' << 8));
        if (type == streamtypeAUDIO)
            return kind == ('w' | ('b' << 8));
        return true;
    }

    // Without an index entry: a "db" video chunk is a whole picture (the backup writers mark their key
    // frames so); another video chunk may depend on the ones before it.
    bool key_by_id(DWORD id, int stream) const {
        return !is_video(stream) || (id >> 16) == ('d' | ('b' << 8));
    }

    void add(int stream, std::uint64_t data, DWORD size, bool key, DWORD id) {
        std::vector<avi_chunk>& chunks = m_out.streams[static_cast<std::size_t>(stream)].chunks;
        const std::size_t before = chunks.size();
        add_chunk(m_out, stream, data, size, key);
        if (chunks.size() > before)
            m_key_by_id[static_cast<std::size_t>(stream)].push_back(key_by_id(id, stream));
    }

    const byte_source& m_src;
    const std::vector<index_entry>& m_index;
    avi_contents& m_out;
    std::size_t m_next = 0; // the first index entry the walk has not passed
    std::vector<std::vector<bool>> m_key_by_id;
};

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
        const std::vector<index_entry> index =
            have_idx1 ? read_idx1(src, idx1, movi, out.streams.size()) : std::vector<index_entry>{};
        movi_walk walk(src, index, out);
        walk.run(movi + 4, movi_end, 0);
        walk.settle_keys();
    }
    for (avi_stream_data& s : out.streams)
        finish_stream(s);
    return true;
}

} // namespace media
