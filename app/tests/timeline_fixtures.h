#pragma once
// Skins for the search and PTZ panel tests, written with the suite's skin writer, and a parent
// window that keeps what its children post to it.

#include "module_values.h"

#include "skin/skin_file.h"
#include "skin_gen/skin_writer.h"
#include "test_support/dtime.h"
#include "test_support/pump.h"
#include "ui/afx/wnd.h"
#include "ui/dialog.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <ctime>
#include <utility>
#include <vector>

namespace timeline_test {

inline skin_layout_record rec(std::uint16_t id, std::uint16_t x = 0, std::uint16_t y = 0, std::uint16_t w = 0,
                              std::uint16_t h = 0, std::uint16_t direction = 0, std::uint16_t spare = 0,
                              std::uint16_t wx = 0, std::uint16_t wy = 0) {
    return skin_layout_record{id, 0, x, y, w, h, direction, spare, wx, wy};
}

inline std::vector<std::uint8_t> png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Pictures 0, 1 and 2 (only the one asked for is drawn; the others are one pixel) and the table.
inline std::vector<std::uint8_t> make_skin(int index, const QImage& picture,
                                           const std::vector<skin_layout_record>& records) {
    std::vector<skin_gen::entry> entries;
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::black);
    for (int i = 0; i < 3; ++i)
        entries.push_back({1, png(i == index ? picture : dot)});
    entries.push_back({0, skin_gen::layout_payload(records)});
    return skin_gen::build(entries);
}

// The clock's geometry in these tests: a bar of 432 pixels, so a pixel is 200 seconds.
inline constexpr int grid_x = 10, grid_y = 12, bar_width = 432, row_height = 16, label_width = 50;
inline const QColor bar_colour(250, 250, 250), block_colour(0, 200, 0), box_colour(0, 0, 120),
    text_colour(255, 255, 0), frame_colour(120, 0, 0), face_colour(90, 30, 140);

inline QImage clock_picture() {
    QImage img(500, 180, QImage::Format_RGB32);
    img.fill(QColor(20, 20, 20));
    QPainter p(&img);
    p.fillRect(QRect(0, 100, 200, 10), face_colour);
    // Mask: black where the cursor is; face: the cursor in red on black.
    p.fillRect(QRect(440, 100, 9, 70), Qt::white);
    p.fillRect(QRect(443, 100, 3, 70), Qt::black);
    p.fillRect(QRect(452, 100, 9, 70), Qt::black);
    p.fillRect(QRect(455, 100, 3, 70), Qt::red);
    return img;
}

inline std::vector<skin_layout_record> clock_records(int rows, int width = bar_width) {
    return {rec(20100, 0, 0, 500, 80),
            rec(20101, 0, 0, 200, 10),
            rec(20102, 0, 100, 200, 10),
            rec(20103, 0, 0, label_width),
            rec(20104, grid_x, grid_y, static_cast<std::uint16_t>(width), row_height),
            rec(20105, 250, 250, 250),
            rec(20106, 0, 200, 0),
            rec(20107, 0, 0, 120),
            rec(20108, 255, 255, 0),
            rec(20109, 120, 0, 0),
            rec(20110, static_cast<std::uint16_t>(rows)),
            rec(20111, 0, 8),
            rec(20112, 440, 100, 9, 70),
            rec(20113, 452, 100, 9, 70),
            rec(20114, 0, 0, 500, 180)};
}

// Seconds since 1970 of a GMT calendar time.
inline std::int32_t utc(int y, int mo, int d, int h, int mi, int s) {
    return static_cast<std::int32_t>(test_support::utc_seconds(y, mo, d, h, mi, s));
}

// Company code for one test; the previous values come back with the object.
class company_scope {
public:
    explicit company_scope(WORD code) : saved_(app::values()) {
        app::module_values v = saved_;
        v.company_code = code;
        app::set_values(v);
    }
    ~company_scope() { app::set_values(saved_); }
    company_scope(const company_scope&) = delete;
    company_scope& operator=(const company_scope&) = delete;

private:
    app::module_values saved_;
};

// A top-level window that records the private messages its children post or send.
class recording_parent : public CWnd {
public:
    bool create(int w = 520, int h = 120) {
        register_class();
        return CreateEx(0, u"TimelineTestParent", u"parent", WS_POPUP | WS_VISIBLE, RECT{0, 0, w, h}, nullptr,
                        0) != FALSE;
    }
    // A child with a control id, as the proxy is the control window's child 9999.
    bool create_child(CWnd* parent, UINT id) {
        register_class();
        return CreateEx(0, u"TimelineTestParent", u"", WS_CHILD, RECT{0, 0, 0, 0}, parent, id) != FALSE;
    }
    ~recording_parent() override {
        if (m_hWnd)
            DestroyWindow();
    }
    std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> messages;

protected:
    static void register_class() {
        WNDCLASS wc{};
        if (GetClassInfo(nullptr, u"TimelineTestParent", &wc))
            return;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.lpszClassName = u"TimelineTestParent";
        RegisterClass(&wc);
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg > WM_USER && msg < WM_USER + 100) {
            messages.push_back({msg, {wp, lp}});
            return 0;
        }
        return CWnd::WindowProc(msg, wp, lp);
    }
};

} // namespace timeline_test
