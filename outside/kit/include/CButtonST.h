#pragma once
// Stand-in for the control kit's bitmap button: an owner-drawn push button (its template gives
// BS_OWNERDRAW) that draws an icon or a bitmap beside or behind its text, in text colours that follow
// the pointer, with its face moved while pressed; with BS_MULTILINE a text wider than the face breaks
// between words. Its settings are readable, so tests check what a dialog asked for as well as what it
// shows.

#include "ui/afx.h"

class CButtonST : public CButton {
public:
    // Where the picture stands against the text.
    enum { ST_ALIGN_HORIZ = 0, ST_ALIGN_VERT = 1, ST_ALIGN_HORIZ_RIGHT = 2, ST_ALIGN_OVERLAP = 3 };
    // Colour slots: background and text with the pointer over the button (IN), away from it (OUT),
    // and with the focus.
    enum {
        BTNST_COLOR_BK_IN = 0,
        BTNST_COLOR_FG_IN = 1,
        BTNST_COLOR_BK_OUT = 2,
        BTNST_COLOR_FG_OUT = 3,
        BTNST_COLOR_BK_FOCUS = 4,
        BTNST_COLOR_FG_FOCUS = 5,
        BTNST_MAX_COLORS = 6
    };
    // How the face moves while pressed: one pixel right and down, or two pixels down only.
    enum { BTNST_PRESSED_LEFTRIGHT = 0, BTNST_PRESSED_TOPBOTTOM = 1 };
    // Results of the setters.
    enum {
        BTNST_OK = 0,
        BTNST_INVALIDRESOURCE = 1,
        BTNST_FAILEDMASK = 2,
        BTNST_INVALIDINDEX = 3,
        BTNST_INVALIDALIGN = 4,
        BTNST_BADPARAM = 5,
        BTNST_INVALIDPRESSEDSTYLE = 6
    };

    CButtonST();
    ~CButtonST() override;
    CButtonST(const CButtonST&) = delete;
    CButtonST& operator=(const CButtonST&) = delete;

    // The module's icon by id (0 removes the picture); nIconOut is shown while the pointer is away.
    DWORD SetIcon(int nIconIn, int nIconOut = 0);
    // The module's bitmap by id, drawn without its parts in the transparent colour.
    DWORD SetBitmaps(int nBitmapIn, COLORREF crTransColorIn, int nBitmapOut = 0,
                     COLORREF crTransColorOut = 0);
    DWORD SetFlat(BOOL bFlat = TRUE, BOOL bRepaint = TRUE);
    DWORD SetAlign(BYTE byAlign, BOOL bRepaint = TRUE);
    DWORD SetColor(BYTE byColorIndex, COLORREF crColor, BOOL bRepaint = TRUE);
    DWORD GetColor(BYTE byColorIndex, COLORREF* crpColor) const;
    DWORD SetDefaultColors(BOOL bRepaint = TRUE);
    DWORD SetPressedStyle(BYTE byStyle, BOOL bRepaint = TRUE);
    // A raised button's edge; a flat button draws none.
    DWORD DrawBorder(BOOL bEnable = TRUE, BOOL bRepaint = TRUE);
    // Sizes the button to its bitmap (or icon), keeping its place.
    void SizeToContent();

    // What the dialog set, for tests.
    int icon_id(bool pointer_over = true) const { return pointer_over || !m_iconOut ? m_iconIn : m_iconOut; }
    int bitmap_id(bool pointer_over = true) const {
        return pointer_over || !m_bitmapOut ? m_bitmapIn : m_bitmapOut;
    }
    COLORREF transparent_colour(bool pointer_over = true) const {
        return pointer_over || !m_bitmapOut ? m_transIn : m_transOut;
    }
    bool flat() const { return m_flat; }
    bool border() const { return m_drawBorder; }
    BYTE align() const { return m_align; }
    BYTE pressed_style() const { return m_pressedStyle; }
    // How far the face moves while pressed.
    POINT pressed_offset() const;
    // The pointer is over the button now.
    bool hover() const { return m_hover; }
    // The picture's size (0 x 0 without one).
    SIZE picture_size() const;

    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    // The face behind the picture and text; the shaded button paints its own.
    virtual void OnDrawBackground(HDC dc, const RECT& rc, bool pressed);
    virtual void OnDrawBorder(HDC dc, const RECT& rc, bool pressed);
    void repaint(BOOL now);

private:
    void track_pointer(WPARAM keys, LPARAM at);
    void free_pictures();
    void draw_picture(HDC dc, const RECT& area, bool pressed) const;

    int m_iconIn = 0, m_iconOut = 0;
    HICON m_hIconIn = nullptr, m_hIconOut = nullptr;
    int m_bitmapIn = 0, m_bitmapOut = 0;
    HBITMAP m_hBitmapIn = nullptr, m_hBitmapOut = nullptr;
    COLORREF m_transIn = 0, m_transOut = 0;
    bool m_flat = true;
    bool m_drawBorder = true;
    BYTE m_align = ST_ALIGN_HORIZ;
    BYTE m_pressedStyle = BTNST_PRESSED_LEFTRIGHT;
    COLORREF m_colors[BTNST_MAX_COLORS] = {};
    bool m_hover = false;
};
