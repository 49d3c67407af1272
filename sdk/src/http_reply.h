#pragma once
// Where an HTTP reply read so far stands: whether it is whole, needs more, or is whole unless more
// follows at once. Apart from the socket, so it is tested and fuzzed on bytes.

#include <string>
#include <string_view>

namespace tirvan {

enum class reply_end {
    more,         // the head, the Content-Length or the chunks say more is to come
    complete,     // the length is met, the last chunk came, or the status carries no body
    quiet_enough, // no length and no chunks: whole once nothing more comes (see below)
    unusable,     // a chunked body that is not chunks
};

// A reply without Content-Length and not chunked ends where the recorder closes the connection. A
// recorder that keeps it open gives no end; its API replies are key=value lines each ended by
// CR LF and always hold return_code, so such a reply counts as whole (quiet_enough) once its head
// came and its body is whole lines holding return_code, or at once after the head when the status
// is not 2xx (no API reply to wait for); the caller then waits a short quiet time for more.
// `dropped`: bytes of the body that came but were cut away (body_lines), counted towards its length.
reply_end reply_progress(std::string_view seen, std::size_t dropped = 0);

// Whether what came is the whole reply once the recorder has closed the connection: its head came,
// and its body met its length, its last chunk came, or it has neither length nor chunks.
bool whole_at_close(std::string_view seen, std::size_t dropped = 0);

// The reply as the queries read it: the head unchanged and a chunked body joined (chunk-size lines
// removed); any other reply unchanged.
std::string reply_text(std::string_view seen);

// Cuts each line of a reply's body to a length as the reply comes, dropping the rest of the line (its
// CR LF kept), so that one overlong line never pushes the lines after it out of the reply's buffer. A
// chunked body is left as it comes: its chunk sizes frame it.
class body_lines {
public:
    explicit body_lines(std::size_t line_size) : line_size_(line_size) {}
    // `seen` holds `size` bytes of the reply, of which those from `fresh` on came last: cuts these in
    // place and gives the length the reply keeps.
    std::size_t take(char* seen, std::size_t fresh, std::size_t size);
    // Bytes of the body that came and were cut away.
    std::size_t dropped() const { return dropped_; }

private:
    std::size_t line_size_;
    std::size_t body_at_ = std::string_view::npos; // where the body starts, once the head came
    bool cutting_ = false;
    std::size_t line_ = 0; // bytes kept of the current line
    bool held_cr_ = false; // the last byte kept is a CR past the cut: it stays only if LF follows
    std::size_t dropped_ = 0;
};

// The status code of a reply's "HTTP/1.x NNN" line; -1 when it has none.
int reply_status(std::string_view reply);

// The value of the head's Content-Length; -1 when absent or not a number.
long long content_length(std::string_view head);

} // namespace tirvan
