/*
 * Plays uncompressed AVI files in a window driven by the ACM_ messages. Opening decodes the whole
 * file into images, playing starts a window timer, and each tick moves the state to another image
 * and repaints the view. The view only points at the current image, while the state owns the list,
 * so the pointer has to be cleared whenever the list is emptied or replaced. Everything runs
 * through the window procedure, including autoplay, which sends the control its own play message.
 */
#include "ui/animate.h"

#include "riff/avi_riff.h"
#include "ui/gdi.h"
#include "view.h"
#include "win/strconv.h"

#include <QImage>
#include <QPainter>

#include <cstring>
#include <fstream>
#include <iterator>

namespace ui::detail {
namespace {

constexpr UINT_PTR frame_timer = 1;
constexpr DWORD bi_rgb = 0;
constexpr std::uint64_t largest_file = 64 * 1024 * 1024; // an animation, not a film
// Bounds the size arithmetic as well: at 4096 by 4096 with 4 bytes a pixel, a picture needs 64 MB.
constexpr LONG largest_side = 4096;

class animate_view final : public QWidget {
public:
    animate_view(HWND h, QWidget* parent) : QWidget(parent), hwnd_(h) {}
    // Borrowed from animate_state::frames; null paints the background alone.
    const QImage* frame = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd_, GWL_STYLE));
        if (!(style & ACS_TRANSPARENT))
            p.fillRect(rect(), palette().window());
        if (!frame)
            return;
        // The offset goes negative for a picture larger than the window, which crops it evenly:
        // 140 pixels in a width of 100 start at -20.
        const QPoint at = (style & ACS_CENTER)
                              ? QPoint((width() - frame->width()) / 2, (height() - frame->height()) / 2)
                              : QPoint(0, 0);
        p.drawImage(at, *frame);
    }

private:
    HWND hwnd_;
};

struct animate_state final : window_state {
    explicit animate_state(HWND h) : window_state(h) {
        view = new animate_view(h, parent_view_for(h));
        init_view(h, view);
        set_widget(view);
    }
    animate_view* view = nullptr;
    std::vector<QImage> frames;
    UINT interval_ms = 100;
    // Index of the picture showing, -1 when nothing is open.
    int current = -1;
    // Both ends of the played range are included.
    int first = 0, last = 0;
    int repeats_left = 0; // -1: without end
    bool playing = false;

    // An index outside the list clears the picture instead of failing, which is how opening and
    // closing blank the view with -1.
    void show(int index) {
        current = index;
        view->frame = index >= 0 && index < static_cast<int>(frames.size())
                          ? &frames[static_cast<std::size_t>(index)]
                          : nullptr;
        view->update();
    }
};

// Returns an empty vector for a file that is missing, empty, too large or cut short, so callers
// have one case to test.
std::vector<BYTE> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    in.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which the test for size <= 0 also catches.
    const std::streamoff size = in.tellg();
    if (size <= 0 || static_cast<std::uint64_t>(size) > largest_file)
        return {};
    in.seekg(0);
    std::vector<BYTE> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return {};
    return bytes;
}

// The pictures of the file's first video stream when it is uncompressed RGB of 24 or 32 bits;
// nothing otherwise.
bool load_frames(const std::string& path, std::vector<QImage>& frames, UINT& interval_ms) {
    const std::vector<BYTE> bytes = read_all(path);
    media::memory_source source(bytes.data(), bytes.size());
    media::avi_contents avi;
    if (bytes.empty() || !media::parse_avi(source, avi))
        return false;
    for (const media::avi_stream_data& s : avi.streams) {
        // Streams that are not video are passed over. The first video stream decides: if its
        // format is unsupported, later ones are not tried.
        if (s.header.type != streamtypeVIDEO || s.format.size() < sizeof(BITMAPINFOHEADER))
            continue;
        BITMAPINFOHEADER bih;
        // Copied out because the format bytes carry no alignment guarantee for the structure.
        std::memcpy(&bih, s.format.data(), sizeof bih);
        const LONG height = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
        if (bih.biCompression != bi_rgb || (bih.biBitCount != 24 && bih.biBitCount != 32) ||
            bih.biWidth <= 0 || height <= 0 || bih.biWidth > largest_side || height > largest_side)
            return false;
        const std::size_t pixel = bih.biBitCount / 8u;
        // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and occupy
        // 16.
        const std::size_t stride = (static_cast<std::size_t>(bih.biWidth) * pixel + 3) & ~std::size_t{3};
        const std::size_t need = stride * static_cast<std::size_t>(height);
        // A chunk too small for a full picture, or reaching past the file's end, is skipped, so
        // there can be fewer frames than chunks.
        for (const media::avi_chunk& c : s.chunks) {
            if (c.size < need || c.offset + need > bytes.size())
                continue;
            const BYTE* data = bytes.data() + c.offset;
            QImage img(bih.biWidth, height, QImage::Format_RGB32);
            for (LONG y = 0; y < height; ++y) {
                // Rows run bottom-up unless the height is negative.
                const BYTE* row =
                    data + stride * static_cast<std::size_t>(bih.biHeight > 0 ? height - 1 - y : y);
                auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (LONG x = 0; x < bih.biWidth; ++x) {
                    const BYTE* px = row + static_cast<std::size_t>(x) * pixel;
                    // Pixels are stored blue, green, red; the fourth byte of a 32-bit pixel is
                    // ignored.
                    out[x] = qRgb(px[2], px[1], px[0]);
                }
            }
            frames.push_back(std::move(img));
        }
        // The stream's own rate comes first: rate 30000 with scale 1001 gives 33 ms. Next comes
        // the main header's microseconds per frame, and if both are zero the caller's value stays.
        // The result is at least 1 ms.
        if (s.header.rate > 0 && s.header.scale > 0)
            interval_ms = static_cast<UINT>(
                std::max<std::uint64_t>(1, std::uint64_t(1000) * s.header.scale / s.header.rate));
        else if (avi.main.usec_per_frame > 0)
            interval_ms = std::max<UINT>(1, avi.main.usec_per_frame / 1000);
        return !frames.empty();
    }
    return false;
}

// Leaves the current picture showing, and may be called when nothing plays.
void stop(HWND h, animate_state* st) {
    if (st->playing)
        KillTimer(h, frame_timer);
    st->playing = false;
}

LRESULT animate_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        make_control<animate_state>(h);
        return DefWindowProc(h, msg, wp, lp);
    }
    auto* st = control_of<animate_state>(h);
    if (!st || !st->widget())
        return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
        case ACM_OPENA:
        case ACM_OPENW: {
            // The timer stops first, then the list is emptied, then show(-1) drops the view's
            // pointer into it before any repaint can follow.
            stop(h, st);
            st->frames.clear();
            st->show(-1);
            // A null name closes the animation, which counts as success.
            if (!lp)
                return TRUE;
            const std::string path = msg == ACM_OPENW ? win::u16_to_utf8(reinterpret_cast<LPCWSTR>(lp))
                                                      : std::string(reinterpret_cast<LPCSTR>(lp));
            std::vector<QImage> frames;
            UINT interval = 100;
            // Decodes into a local list, so a failed open leaves the control empty rather than
            // partly filled.
            if (!load_frames(path, frames, interval))
                return FALSE;
            st->frames = std::move(frames);
            st->interval_ms = interval;
            st->show(0);
            if (GetWindowLongPtr(h, GWL_STYLE) & ACS_AUTOPLAY)
                SendMessage(h, ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF));
            return TRUE;
        }
        case ACM_PLAY: {
            if (st->frames.empty())
                return FALSE;
            const int count = static_cast<int>(st->frames.size());
            // The low word of lp is the first frame and the high word the last, with 0xFFFF
            // meaning the final one. With 10 frames, MAKELONG(2, 50) plays 2 to 9.
            const int from = LOWORD(static_cast<DWORD_PTR>(lp));
            const int to = HIWORD(static_cast<DWORD_PTR>(lp));
            st->first = std::min(from, count - 1);
            st->last = to == 0xFFFF ? count - 1 : std::min(to, count - 1);
            if (st->last < st->first)
                return FALSE;
            // Going through UINT turns a count of 0xFFFFFFFF into -1 whatever the width of WPARAM.
            st->repeats_left = static_cast<int>(static_cast<UINT>(wp));
            stop(h, st);
            st->show(st->first);
            st->playing = true;
            SetTimer(h, frame_timer, st->interval_ms, nullptr);
            return TRUE;
        }
        case ACM_STOP:
            stop(h, st);
            return TRUE;
        case ACM_ISPLAYING:
            return st->playing ? TRUE : FALSE;
        case WM_TIMER: {
            // A tick already queued when the timer was killed can still arrive, and must not move
            // the picture.
            if (wp != frame_timer || !st->playing)
                return 0;
            if (st->current < st->last) {
                st->show(st->current + 1);
                return 0;
            }
            // Reached on the last frame. Playing frames 0 to 2 twice shows 0 1 2 0 1 2 and stops
            // on 2; a count of -1 meets neither test and keeps looping.
            if (st->repeats_left == 1) {
                stop(h, st);
                return 0;
            }
            if (st->repeats_left > 1)
                --st->repeats_left;
            st->show(st->first);
            return 0;
        }
        case WM_DESTROY:
            stop(h, st);
            return DefWindowProc(h, msg, wp, lp);
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace

// Has to run before a window of this class is created.
void register_animate_class() {
    WNDCLASS wc{};
    wc.lpfnWndProc = animate_proc;
    wc.lpszClassName = ANIMATE_CLASS;
    RegisterClass(&wc);
}

} // namespace ui::detail

namespace ui {

// Gives -1 both when nothing is open and when the window has no animation state.
int animation_frame(HWND animation) {
    auto* st = detail::control_of<detail::animate_state>(animation);
    return st ? st->current : -1;
}

int animation_frame_count(HWND animation) {
    auto* st = detail::control_of<detail::animate_state>(animation);
    return st ? static_cast<int>(st->frames.size()) : 0;
}

} // namespace ui
