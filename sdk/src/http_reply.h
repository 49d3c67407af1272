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
reply_end reply_progress(std::string_view seen);

// Whether what came is the whole reply once the recorder has closed the connection: its head came,
// and its body met its length, its last chunk came, or it has neither length nor chunks.
bool whole_at_close(std::string_view seen);

// The reply as the queries read it: the head unchanged and a chunked body joined (chunk-size lines
// removed); any other reply unchanged.
std::string reply_text(std::string_view seen);

// The status code of a reply's "HTTP/1.x NNN" line; -1 when it has none.
int reply_status(std::string_view reply);

// The value of the head's Content-Length; -1 when absent or not a number.
long long content_length(std::string_view head);

} // namespace tirvan
