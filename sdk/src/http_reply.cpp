/*
 * Judges from the bytes of an HTTP reply gathered so far whether the reply is finished, and
 * readies its body for reading. reply_progress splits head from body at the first blank line, then
 * tries the framings in a fixed order: a status without a body, chunks, Content-Length, and last
 * the look of the text. whole_at_close puts the same question for a connection that has ended.
 * body_lines edits the receive buffer in place between reads, and its dropped count must be passed
 * to those two or a given length is never met. reply_text uses the same chunk walk as the progress
 * check, so both agree on where a chunk ends.
 */
#include "http_reply.h"

#include <algorithm>
#include <cctype>

namespace tirvan {

namespace {

constexpr std::string_view head_end_mark = "\r\n\r\n";
// A chunk-size line longer than this is not one.
constexpr std::size_t max_size_line = 256;

bool iequals_prefix(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // The casts matter: std::tolower is undefined for a negative char, and reply bytes can be
        // above 127.
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// The value of the first header line of that name; nothing found gives an empty view and false.
bool header_value(std::string_view head, std::string_view name, std::string_view& value) {
    // Callers pass the head with the CR LF of its last line, so the walk ends when pos + 2 reaches
    // the end of the view.
    std::size_t pos = head.find("\r\n"); // after the status line
    while (pos != std::string_view::npos && pos + 2 < head.size()) {
        pos += 2;
        std::size_t end = head.find("\r\n", pos);
        const std::string_view line = head.substr(pos, end == std::string_view::npos ? end : end - pos);
        // The colon must follow the name at once, so "Content-Length-Old: 5" is no match for
        // Content-Length. The size test comes first and keeps the index inside the line.
        if (line.size() > name.size() && line[name.size()] == ':' && iequals_prefix(line, name)) {
            value = trim(line.substr(name.size() + 1));
            return true;
        }
        pos = end;
    }
    return false;
}

} // namespace

int reply_status(std::string_view head) {
    // In "HTTP/1.1 200" the space is at index 8 and the digits are at 9 to 11, hence the twelve
    // bytes. The minor version at index 7 is not looked at.
    if (head.size() < 12 || head.substr(0, 7) != "HTTP/1." || head[8] != ' ') {
        return -1;
    }
    int code = 0;
    for (std::size_t i = 9; i < 12; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(head[i]))) {
            return -1;
        }
        code = code * 10 + (head[i] - '0');
    }
    return code;
}

namespace {

bool chunked(std::string_view head) {
    std::string_view te;
    if (!header_value(head, "Transfer-Encoding", te)) {
        return false;
    }
    // The last coding applied is the one that frames the body.
    const std::size_t comma = te.rfind(',');
    // "gzip, chunked" counts as chunked, "chunked, gzip" does not.
    return iequals_prefix(trim(comma == std::string_view::npos ? te : te.substr(comma + 1)), "chunked");
}

// Walks a chunked body: complete after the last chunk and its trailer, more while cut short,
// unusable when it is not chunks. The data of whole and cut chunks goes to `out` when given.
reply_end read_chunks(std::string_view body, std::string* out) {
    std::size_t pos = 0;
    for (;;) {
        const std::size_t eol = body.find("\r\n", pos);
        if (eol == std::string_view::npos) {
            // The size line may still be on its way, but past 256 bytes without a line end it
            // cannot be one.
            return body.size() - pos > max_size_line ? reply_end::unusable : reply_end::more;
        }
        if (eol - pos > max_size_line) {
            return reply_end::unusable;
        }
        std::string_view line = body.substr(pos, eol - pos);
        line = trim(line.substr(0, line.find(';'))); // chunk extensions are not ours
        // Eight hex digits give at most 0xFFFFFFFF, so the value built below fits 32 bits. Leading
        // zeros count towards the eight.
        if (line.empty() || line.size() > 8) {
            return reply_end::unusable;
        }
        std::size_t size = 0;
        for (char c : line) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) {
                return reply_end::unusable;
            }
            // "1a" gives 1, then 1 * 16 + 10 = 26.
            size = size * 16 +
                   static_cast<std::size_t>(std::isdigit(static_cast<unsigned char>(c))
                                                ? c - '0'
                                                : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        }
        pos = eol + 2;
        if (size == 0) {
            // The trailer: header lines up to an empty one.
            const std::string_view rest = body.substr(pos);
            // Without trailer fields the empty line follows the last size line directly, so the
            // rest is a single CR LF; with fields, a double CR LF ends the last of them.
            const bool done =
                rest.substr(0, 2) == "\r\n" || rest.find(head_end_mark) != std::string_view::npos;
            return done ? reply_end::complete : reply_end::more;
        }
        const std::size_t have = body.size() - pos;
        // A chunk is whole once the CR LF behind its data is in as well, hence the 2.
        if (have < size + 2) {
            const std::string_view tail = have > size ? body.substr(pos + size) : std::string_view();
            if (out != nullptr) {
                out->append(body.substr(pos, std::min(have, size)));
            }
            // The tail is at most one byte here: with size 5 and 6 bytes at hand it is the sixth.
            // A CR may be the start of the chunk's ending; another byte shows that the size does
            // not fit the data.
            return tail.empty() || tail == "\r" ? reply_end::more : reply_end::unusable;
        }
        if (body.substr(pos + size, 2) != "\r\n") {
            return reply_end::unusable;
        }
        if (out != nullptr) {
            out->append(body.substr(pos, size));
        }
        pos += size + 2;
    }
}

// Whole key=value lines, each ended by CR LF, one of them return_code.
bool whole_api_lines(std::string_view body) {
    // A last line without its CR LF may still be growing.
    if (body.size() < 2 || body.substr(body.size() - 2) != "\r\n") {
        return false;
    }
    constexpr std::string_view key = "return_code=";
    for (std::size_t at = body.find(key); at != std::string_view::npos; at = body.find(key, at + 1)) {
        // The key counts at the start of a line; in "last_return_code=0" it is passed over and the
        // search goes on one byte further.
        if (at == 0 || body[at - 1] == '\n') {
            return true;
        }
    }
    return false;
}

} // namespace

long long content_length(std::string_view head) {
    std::string_view value;
    // Eighteen digits stay below 10^18, so the sum below cannot overflow a long long. A longer
    // value is treated like an absent one.
    if (!header_value(head, "Content-Length", value) || value.empty() || value.size() > 18) {
        return -1;
    }
    long long v = 0;
    for (char c : value) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return -1;
        }
        v = v * 10 + (c - '0');
    }
    return v;
}

reply_end reply_progress(std::string_view seen, std::size_t dropped) {
    const std::size_t head_end = seen.find(head_end_mark);
    if (head_end == std::string_view::npos) {
        return reply_end::more;
    }
    const std::string_view head = seen.substr(0, head_end + 2);
    const std::string_view body = seen.substr(head_end + head_end_mark.size());
    const int status = reply_status(head);
    // Tested before the headers, since a 304 may name a Content-Length and still send no body.
    if ((status >= 100 && status < 200) || status == 204 || status == 304) {
        return reply_end::complete; // no body
    }
    if (chunked(head)) {
        return read_chunks(body, nullptr);
    }
    const long long length = content_length(head);
    if (length >= 0) {
        // With a length of 1000, 900 bytes kept and 100 dropped make the body whole.
        return static_cast<long long>(body.size() + dropped) >= length ? reply_end::complete
                                                                       : reply_end::more;
    }
    // An unreadable status line gives -1 and so lands here too, unless chunks or a length framed
    // the reply.
    if (status < 200 || status > 299 || whole_api_lines(body)) {
        return reply_end::quiet_enough;
    }
    return reply_end::more;
}

bool whole_at_close(std::string_view seen, std::size_t dropped) {
    const reply_end progress = reply_progress(seen, dropped);
    if (progress != reply_end::more) {
        return progress != reply_end::unusable;
    }
    const std::size_t head_end = seen.find(head_end_mark);
    if (head_end == std::string_view::npos) {
        return false;
    }
    const std::string_view head = seen.substr(0, head_end + 2);
    // Still "more" at this point: with chunks or an unmet length the reply was cut short, while
    // without either the close itself ends the body.
    return !chunked(head) && content_length(head) < 0;
}

// Moves the kept bytes down over the dropped ones, so the next read must be placed at the length
// returned. The line state lives on between calls, which cuts a line split over two reads just
// like one that came in one piece. With a line size of 4, "abcdefg" and its CR LF become "abcd"
// and CR LF, and dropped_ grows by 3.
std::size_t body_lines::take(char* seen, std::size_t fresh, std::size_t size) {
    if (body_at_ == std::string_view::npos) {
        const std::string_view so_far(seen, size);
        const std::size_t head_end = so_far.find(head_end_mark);
        // The search runs over the whole reply so far, so a blank line split between two reads is
        // still found.
        if (head_end == std::string_view::npos) {
            return size;
        }
        body_at_ = head_end + head_end_mark.size();
        cutting_ = !chunked(so_far.substr(0, head_end + 2));
    }
    if (!cutting_) {
        return size;
    }
    // When this call completed the head, the body starts after `fresh`; on later calls `fresh` is
    // the further one, and earlier bytes are not cut twice.
    std::size_t kept = std::max(fresh, body_at_);
    for (std::size_t i = kept; i < size; ++i) {
        const char c = seen[i];
        if (c == '\n') {
            seen[kept++] = '\n';
            held_cr_ = false;
            line_ = 0;
        } else if (line_ < line_size_) {
            seen[kept++] = c;
            ++line_;
        } else {
            // Past the cut: dropped. A CR stays for now, as it may end the line; what follows it
            // other than LF drops it too.
            if (held_cr_) {
                // The held CR is the byte just before `kept`, even when the call before this one
                // kept it.
                --kept;
                ++dropped_;
                held_cr_ = false;
            }
            if (c == '\r') {
                seen[kept++] = c;
                held_cr_ = true;
            } else {
                ++dropped_;
            }
        }
    }
    return kept;
}

std::string reply_text(std::string_view seen) {
    const std::size_t head_end = seen.find(head_end_mark);
    if (head_end == std::string_view::npos || !chunked(seen.substr(0, head_end + 2))) {
        return std::string(seen);
    }
    std::string text(seen.substr(0, head_end + head_end_mark.size()));
    // The walk's verdict is not needed: a body cut short or damaged gives the data up to that
    // point.
    read_chunks(seen.substr(head_end + head_end_mark.size()), &text);
    return text;
}

} // namespace tirvan
