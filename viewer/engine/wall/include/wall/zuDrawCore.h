#pragma once
// The part of the wall that every back end shares: the tile table, divisions, paging, single view,
// rotation and swapping, hit tests, selection, zoom, outlines, on-screen texts, captures, the last
// error and the two locks. A back end supplies only its pixels: composing, presenting, drawing a
// picture and copying an area.

#include "wall/zuIDraw.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <shared_mutex>
#include <vector>

namespace nZuLib::nZuDraw {

constexpr COLORREF wall_white = 0xFFFFFF;
constexpr int capture_header_bytes = 44;
// The setup library passes 704 x 576 x 4 bytes for the pixels of a capture.
constexpr DWORD capture_pixel_limit = 704u * 576u * 4u;
// Pictures may grow the buffers they go to up to this size; larger ones are refused.
constexpr int picture_max_width = 1920;
constexpr int picture_max_height = 1088;

class zuDrawCore : public zuIDraw {
public:
    ~zuDrawCore() override;

    // Slots whose behaviour every back end shares (the not-ready code aside).
    bool setText(int position, int line, const WCHAR* text, COLORREF colour) override;
    bool setTextFor(const tile_info* info, int position, int line, const WCHAR* text,
                    COLORREF colour) override;
    // Any tile's picture: what the back end's drawPictureFor does with no tile named.
    bool drawPicture(int position, int width, int height, const BYTE* picture, int bpp) override;
    void updateOverlay() override;
    void setViewport(int x, int y, int width, int height) override;
    void moveViewport(int x, int y) override;
    int getPixelFormat() override;
    HWND getWindow() override;
    int tileCount(int type) override;
    int currentTileCount() override;
    void setDivision(int type, int position, int keep, int redraw) override;
    int getDivision() override;
    int getLastError() override;
    bool isFullScreen() override;
    int hitTest(int x, int y) override;
    void selectTile(int position, int value, int keep, int redraw) override;
    int selectAt(int x, int y, int value, int keep) override;
    void setGridColor(COLORREF colour) override;
    void setSelectionColor(COLORREF colour) override;
    bool setFullScreen(bool on, HWND host) override;
    void setFontSize(BYTE size) override;
    void clearWall() override;
    void resize(int width, int height) override;
    void rotate(int count, int forward, int redraw) override;
    void swapTiles(int a, int b) override;
    tile_info* getTileInfo(int position) override;
    tile_info* getSelectedInfo() override;
    void setTileInfo(int index, tile_info* info) override;
    void showBorders(bool on) override;
    void showText(bool on) override;
    void showVideo(bool on) override;
    tile_table* getTileTable() override;
    void loadTileTable(const tile_table* table) override;
    BYTE isSelectedAt(int x, int y) override;
    BYTE isSelected(int position) override;
    int firstSelected() override;
    RECT* getTileRect(RECT* out, int position) override;
    bool setZoom(int position, float factor) override;
    bool setZoomOffset(int position, int dx, int dy) override;
    bool getZoomOffset(int position, int* dx, int* dy) override;
    int nextTileWithInfo() override;
    int getSinglePosition() override;
    int getPreviousDivision() override;
    void showSingle(int position) override;
    void restoreDivision(int redraw) override;
    void resetTiles(int kind, COLORREF colour) override;
    bool isSingle() override;
    bool saveSnapshotFile(int position) override;
    // What the setup library asks (slot 1): a capture that fits its buffer.
    bool captureTile(int position, void* header, void* pixels) final;

    // The text of a tile's line (tests and the window's lookups read it through the table too).
    std::u16string tileText(int position, int line);

protected:
    // How the back ends differ in the shared operations.
    struct traits {
        int not_ready_code;
        bool tile_count_checks_ready;  // GDI and overlay answer -1 when not ready
        bool tile_info_by_position;    // DirectDraw takes operation 29's index as a position
        bool font_size_checks_ready;   // GDI sets the font even when not ready
        bool keep_text_when_unchanged; // DirectDraw leaves an unchanged line alone
        // Pictures are drawn beside each other, each stream thread in a lane of its own, instead
        // of one at a time under the wall lock (DirectDraw and GDI; the overlay keeps its buffers).
        bool parallel_draws = false;
    };

    zuDrawCore(HWND window, int pixelFormat, int division, unsigned pictureBuffers, const traits& t);

    // Called at the end of a back end's constructor, once its device exists: numbered tiles, the
    // division laid out and the wall drawn.
    void start(int division);
    // Called first in a back end's destructor, while its device still exists.
    void finish();

    // Back-end work. The wall lock is held around each call.
    virtual bool rebuild_composition() = 0; // composed picture at the wall rectangle's size
    virtual void clear_composition() = 0;
    virtual SIZE full_screen_size() = 0;
    // Presents (slot 7) with the ready check done.
    virtual void present_wall() = 0;
    // What turning a display flag does: DirectDraw redraws, GDI presents or clears.
    virtual void after_flag_change(int which, bool on) = 0;
    // What follows a stored text line (under the wall lock), a tile reset, a swap, a redrawn
    // selection and a new font; the overlay redraws its text surface and composes instead.
    virtual void after_text_change(int /*position*/) {}
    virtual void after_reset() { redraw(); }
    virtual void after_swap(int /*a*/, int /*b*/) { redraw(); }
    virtual void after_select() { present(); }
    virtual void after_font_change() { redraw(); }

    bool begin_op(); // last error 0, or the not-ready code and false
    void set_error(int code) { last_error_.store(code); }
    bool ready() const { return ready_.load(); }
    void set_ready(bool r) { ready_.store(r); }
    // Clears the composed picture, then presents.
    virtual void redraw();
    void layout_visible();

    // What a DirectDraw back end's drawPicture does after the ready check: a picture slot, the
    // checks, a free buffer, and under the wall lock, for a visible position while ready, draw with
    // the buffer's index, the position's rectangle and the zoomed source window. True when drawn;
    // otherwise last error 4 (pictures larger than a recorder sends are refused, so nothing is
    // copied past a surface).
    // With `info`, only while the tile at the position holds it.
    bool draw_in_slot(const tile_info* info, int position, int width, int height, const BYTE* picture,
                      const std::function<bool(int buffer, const RECT& dst, const RECT& src)>& draw);

    // What a back end with parallel draws does in drawPicture after its own checks: a lane (a
    // picture buffer of its own, made by the back end when first used), then under the wall lock
    // only the look-up of the position, its rectangle and the zoomed source window, while the
    // composed picture is held shared; the drawing itself runs after the wall lock is left, beside
    // the other lanes, holding only the position's own lock. Hidden video counts as drawn.
    enum class lane_draw { drawn, not_visible, failed };
    lane_draw draw_in_lane(const tile_info* info, int position, int width, int height,
                           const std::function<bool(int lane, const RECT& dst, const RECT& src)>& draw);
    // Everything that replaces, clears, draws over or reads the composed picture as a whole holds
    // it exclusively, taken with the wall lock held: in-flight lane draws finish first, and no new
    // one starts (they need the wall lock to begin).
    std::unique_lock<std::shared_mutex> hold_pixels() { return std::unique_lock(pixels_gate_); }

    // A free picture buffer's index (its busy flag set), -1 when all are busy.
    int take_buffer();
    void give_buffer(int index);
    unsigned picture_buffers() const { return buffer_count_; }

    // Whether a back end shows line 0 (recorder name and camera title), as far as its tile holds it.
    enum class line0_cut { shown, none };
    // Texts of one position: lines in the mask, line 0 as the rule says, shadows first; each line is
    // cut to what its tile holds at its place.
    void draw_texts(HDC dc, int position, unsigned line_mask, line0_cut cut0, COLORREF shadow);
    // Grid lines and, when asked, selection frames over a composed picture of w x h.
    void draw_outlines(HDC dc, int w, int h, bool frames = true);
    void make_font();
    // The area of a DC as the capture format, scaled down (keeping its shape) to a buffer of
    // `capacity` bytes when larger.
    static bool capture_area(HDC dc, const RECT& area, void* header, void* pixels, std::size_t capacity);
    // The capture rectangle of a position (inset by one pixel) or of the whole composed picture.
    bool capture_rect(int position, int composed_w, int composed_h, RECT& out);

    // The picture-slot semaphore brackets a whole drawPicture.
    class picture_slot {
    public:
        explicit picture_slot(zuDrawCore& core) : core_(core) { core_.slots_.acquire(); }
        ~picture_slot() { core_.slots_.release(); }
        picture_slot(const picture_slot&) = delete;
        picture_slot& operator=(const picture_slot&) = delete;

    private:
        zuDrawCore& core_;
    };

    // Guards the tile table, the layout and the composed picture; recursive for layout operations
    // that rotate and redraw inside.
    std::recursive_mutex wall_lock_;
    tile_table table_{};
    HWND window_;
    RECT wall_{0, 0, 0, 0};
    RECT saved_wall_{0, 0, 0, 0};
    // Read by the agents' stream threads without the wall lock (the tile lookups, the text rules):
    // written under it.
    std::atomic<int> division_;
    int previous_division_;
    int single_position_ = 0;
    int pixel_format_;
    int first_position_ = 0;
    int last_position_ = 0;
    std::atomic<bool> full_screen_{false};
    BYTE font_size_ = 14;
    HFONT font_ = nullptr;
    COLORREF grid_colour_ = 0xFFFFFF;
    COLORREF selection_colour_ = 0xFFFF00;
    bool show_borders_ = true;
    bool show_text_ = true;
    bool show_video_ = true;

private:
    bool any_info() const;
    void rotate_locked(int count, bool forward);
    // The width a line may take at its place in a tile.
    static LONG text_room(const RECT& r, const text_place& place);
    // How many units of a line's text fit its room; the last answer of each tile's line is kept, as
    // the texts are drawn again at every present and change once a second at most.
    size_t fitting_length(HDC dc, int tile, int line, const std::u16string& text, LONG room);
    struct fitted_line {
        std::u16string text;
        LONG room = -1;
        HFONT font = nullptr;
        size_t length = 0;
    };
    fitted_line fitted_[wall_positions][text_lines]; // under the wall lock

    traits traits_;
    // The composed picture's pixels: shared by lane draws, each in its own position's rectangle;
    // exclusive for whole-picture work. Taken after the wall lock.
    std::shared_mutex pixels_gate_;
    // One lane draw per position at a time.
    std::mutex position_locks_[wall_positions];
    std::atomic<bool> ready_{false};
    std::atomic<int> last_error_{0};
    std::unique_ptr<std::atomic<bool>[]> busy_flags_;
    unsigned buffer_count_;
    std::counting_semaphore<64> slots_;
};

// The snapshot of operation 49 and of the wall window: a save dialog opened in `folder` (the current
// folder when empty), a capture of the window's client size and an image file chosen by the name's
// extension (the chosen type's, for a name without one).
enum class snapshot_result { cancelled, saved, not_saved };
snapshot_result save_snapshot(HWND window, zuIDraw& source, int position, const std::u16string& folder = {});

} // namespace nZuLib::nZuDraw
