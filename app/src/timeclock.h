#pragma once
// The time-line clock of the search panel: one bar per camera row across the day, with a block for
// every recorded 15-minute slot, and a cursor the operator clicks or drags along the day. The chosen
// time reaches the parent as a second of the day. Everything is drawn from the skin's picture and
// records 20100 to 20114.

#include "skin/memory_dc.h"
#include "skin/skin_file.h"
#include "ui/afx/wnd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace app {

// Posted to the parent: wParam the second of the day, lParam 1 on a press (seek), 0 while dragging.
inline constexpr UINT pm_timeline_seek = WM_USER + 52;
inline constexpr UINT timeclock_id = 9998;

struct timeclock_block {
    int start = 0; // seconds of the day
    int end = 0;
    int bar_width = 0;
    int bar_left = 0;
};

struct timeclock_colours {
    COLORREF bar, block, label_box, label_text, frame;
};

class timeclock_row {
public:
    void add_block(int start, int end);
    void clear() { blocks_.clear(); }
    const std::vector<std::unique_ptr<timeclock_block>>& blocks() const { return blocks_; }
    void draw(HDC dc, int top, const timeclock_colours& colours) const;

    int label_width = 0;
    std::u16string label;
    int bar_left = 0;
    int top = 0;
    int bar_width = 0;
    int row_height = 0;
    const memory_dc* picture = nullptr;

private:
    std::vector<std::unique_ptr<timeclock_block>> blocks_;
};

struct timeclock_cursor {
    int dragging = 0;
    int top = 0;
    RECT mask{};    // x, y, width, height in the picture
    RECT picture{}; // the same for the cursor's face; its size is the cursor's
    const memory_dc* source = nullptr;
    int last_x = -9999; // never drawn
};

class timeclock : public CWnd {
public:
    static constexpr int never_drawn = -9999;
    static constexpr int visible_rows = 4;

    timeclock() = default;
    ~timeclock() override;

    // Lays the clock out from the parent's skin and creates its window (child 9998 of the parent);
    // a second call lays the existing window and rows out again. False when the skin lacks the clock.
    bool apply_skin(CWnd* parent, std::uint32_t picture_index, skin_file& skin);
    // Replaces the blocks of rows 0 .. channels - 1 from a map of channels x slot_count bytes; channels
    // without a row are ignored.
    void load(const std::uint8_t* map, int channels, int slot_count);
    void clear();
    // Moves the cursor to a GMT time shown in the recorder's zone.
    void set_time(std::int32_t time, int zone, int dst);
    void scroll_up(int n);
    void scroll_down(int n);

    // The local second of the day of a GMT time in a zone, as the cursor places it.
    static int second_of_day(std::int32_t time, int zone, int dst);
    // The x of a second of the day on the bar, and back; -1 when x lies left of the grid.
    int x_of_second(int second) const;
    int second_of_x(int x) const;

    int row_count() const { return static_cast<int>(rows_.size()); }
    const timeclock_row& row(int i) const { return *rows_[static_cast<std::size_t>(i)]; }
    int first_row() const { return first_row_; }
    int cursor_x() const { return cursor_.last_x; }
    bool dragging() const { return cursor_.dragging != 0; }
    const RECT& grid() const { return grid_; } // x, y, bar width, row height
    int label_width() const { return label_width_; }
    const timeclock_colours& colours() const { return colours_; }
    // The colours a row is drawn with, after the company's own.
    timeclock_colours effective_colours() const;
    // Whether a point of the window lies in its region (face or grid).
    bool in_region(POINT p) const;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void compose();
    void paint();
    void draw_cursor(HDC dc) const;
    bool in_grid(POINT p) const;
    void move_cursor(int x);
    void notify(int seek_flag);
    void relabel();

    RECT face_dest_{};
    RECT face_src_{};
    int label_width_ = 0;
    RECT grid_{};
    timeclock_colours colours_{};
    RECT surface_rect_{};
    RECT window_rect_{};
    timeclock_cursor cursor_;
    timeclock_row template_;
    std::vector<std::unique_ptr<timeclock_row>> rows_;
    int first_row_ = 0;
    memory_dc work_;
    memory_dc picture_;
};

} // namespace app
