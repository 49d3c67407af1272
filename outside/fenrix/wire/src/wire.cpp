/*
 * Implements the framing, the fixed-field payload coding and the model tables of the recorder
 * protocol. encode puts a header before a payload, and take cuts whole messages off a growing
 * receive buffer; both build on writer and reader, which put multi-byte values together from
 * single bytes and so do not depend on the host's byte order. Setup families follow from a model's
 * kind and channel count.
 */
#include "fenrix/wire.h"

#include <cstring>

namespace fenrix_wire {

std::size_t setup_size(std::int32_t family) {
    switch (family) {
        case family_orb4:
            return 2596;
        case family_zel4:
            return 12312;
        case family_vkb8:
            return 22856;
        case family_vkb16:
            return 43464;
        case family_vka16:
            return 972608;
        case family_vkd:
            return 56216;
        case family_qx:
            return 101232;
        default:
            return 0;
    }
}

namespace {

// Covers the models first to last, both included.
struct model_row {
    int first;
    int last;
    model_info info;
};

// 8 is the QX kind whose recorders save live video through the viewer's own writer.
constexpr model_row models[] = {
    {3, 3, {4, 3}},     {4, 4, {4, 2}},      {5, 5, {16, 4}},   {7, 8, {8, 4}},   {9, 9, {16, 4}},
    {10, 10, {16, 5}},  {11, 11, {8, 5}},    {13, 13, {4, 3}},  {14, 14, {4, 2}}, {15, 15, {16, 4}},
    {17, 18, {8, 4}},   {19, 19, {16, 4}},   {23, 23, {16, 6}}, {25, 25, {8, 6}}, {27, 27, {4, 6}},
    {122, 123, {8, 7}}, {132, 133, {16, 8}},
};

} // namespace

// Numbers between the rows, such as 6 or 12, are unknown and give nullopt.
std::optional<model_info> find_model(int model) {
    for (const model_row& row : models) {
        if (model >= row.first && model <= row.last) {
            return row.info;
        }
    }
    return std::nullopt;
}

std::int32_t setup_family_of(int model) {
    const std::optional<model_info> m = find_model(model);
    if (!m) {
        return -1;
    }
    switch (m->kind) {
        case 2:
            return m->channels == 4 ? family_orb4 : -1;
        case 3:
        case 4:
            // Kinds 3 and 4 share these families and differ by channels: model 3 has 4 and gets
            // ZEL4, model 7 has 8 and gets VKB8, model 5 has 16 and gets VKB16.
            return m->channels == 4 ? family_zel4 : m->channels == 8 ? family_vkb8 : family_vkb16;
        case 5:
            return family_vka16;
        case 6:
            return family_vkd;
        default:
            return family_qx;
    }
}

std::string encode(const message& m) {
    writer w;
    // The length leaves out its own four bytes: a payload of "abc" gives 6 + 3 = 9 in a message of
    // 13 bytes.
    w.u32(static_cast<std::uint32_t>(header_size - 4 + m.payload.size())).u16(m.command).u32(m.sequence);
    std::string out = w.take();
    out += m.payload;
    return out;
}

std::optional<message> take(std::string& buffer, bool& bad) {
    bad = false;
    if (buffer.size() < header_size) {
        return std::nullopt;
    }
    reader r(buffer);
    std::uint32_t length = 0;
    message m;
    r.u32(length);
    // The first test keeps the unsigned subtraction in the second from wrapping around. The buffer
    // is left as it is, so another call would fail the same way.
    if (length < header_size - 4 || length - (header_size - 4) > max_payload) {
        bad = true;
        return std::nullopt;
    }
    // Nothing has been removed yet, so the caller can append more bytes and try again.
    if (buffer.size() < 4 + static_cast<std::size_t>(length)) {
        return std::nullopt;
    }
    r.u16(m.command);
    r.u32(m.sequence);
    m.payload = buffer.substr(header_size, length - (header_size - 4));
    buffer.erase(0, 4 + static_cast<std::size_t>(length));
    return m;
}

writer& writer::u8(std::uint8_t v) {
    out_.push_back(static_cast<char>(v));
    return *this;
}
writer& writer::u16(std::uint16_t v) {
    return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8));
}
writer& writer::u32(std::uint32_t v) {
    return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16));
}
writer& writer::bytes(const void* data, std::size_t size) {
    out_.append(static_cast<const char*>(data), size);
    return *this;
}
writer& writer::text(const char* s, std::size_t size) {
    std::string field(size, '\0');
    if (s != nullptr && size > 0) {
        // Looks at no more than size - 1 bytes, so s needs no terminator within them and the field
        // keeps at least one zero.
        std::size_t n = strnlen(s, size - 1);
        field.replace(0, n, s, n);
    }
    out_ += field;
    return *this;
}

bool reader::u8(std::uint8_t& v) {
    if (left() < 1) {
        return false;
    }
    v = static_cast<std::uint8_t>(data_[pos_++]);
    return true;
}
bool reader::u16(std::uint16_t& v) {
    std::uint8_t a = 0, b = 0;
    // Checked before the first byte is taken, so a failed read changes neither v nor the position.
    if (left() < 2) {
        return false;
    }
    u8(a);
    u8(b);
    v = static_cast<std::uint16_t>(a | (b << 8));
    return true;
}
bool reader::u32(std::uint32_t& v) {
    std::uint16_t a = 0, b = 0;
    if (left() < 4) {
        return false;
    }
    u16(a);
    u16(b);
    v = static_cast<std::uint32_t>(a) | (static_cast<std::uint32_t>(b) << 16);
    return true;
}
bool reader::i32(std::int32_t& v) {
    std::uint32_t u = 0;
    if (!u32(u)) {
        return false;
    }
    v = static_cast<std::int32_t>(u);
    return true;
}
bool reader::bytes(void* out, std::size_t size) {
    if (left() < size) {
        return false;
    }
    std::memcpy(out, data_.data() + pos_, size);
    pos_ += size;
    return true;
}
bool reader::text(std::string& out, std::size_t size) {
    if (left() < size) {
        return false;
    }
    std::string_view field = data_.substr(pos_, size);
    // Without a zero, find gives npos and the whole field is taken.
    out.assign(field.substr(0, field.find('\0')));
    // Skips the full field however short the text was, which keeps the next read aligned.
    pos_ += size;
    return true;
}

} // namespace fenrix_wire
