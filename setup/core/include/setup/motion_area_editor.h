#pragma once
// The motion-area editor: a grid of on/off cells painted over a still picture of the camera. One
// editor serves every family; a configuration gives its grid size, how the record encodes a cell, its
// pens and what a press does. The families' classes below are the editor with their configuration and
// their own setter names.

#include "BCMenu.h"
#include "ui/afx.h"
#include "ui/gdi.h"

#include <array>
#include <cstddef>
#include <vector>

class zuDrawInterface;

constexpr UINT IDD_MOTION_AREA = 228;
constexpr UINT ID_MOTION_SELECT = 32772;
constexpr UINT ID_MOTION_DESELECT = 32774;
constexpr UINT ID_MOTION_CANCEL = 32776;
// The group box around the picture.
constexpr int IDC_MOTION_BOX = 1000;

// The camera picture the pages hand over: a 44-byte information block (a bitmap header and one colour
// entry) and a 704 x 576 x 4-byte pixel buffer, both zeroed before the capture.
constexpr std::size_t MOTION_PICTURE_INFO_BYTES = 44;
constexpr std::size_t MOTION_PICTURE_BYTES = 704 * 576 * 4;

struct motion_picture {
    std::array<BYTE, MOTION_PICTURE_INFO_BYTES> info{};
    std::vector<BYTE> pixels = std::vector<BYTE>(MOTION_PICTURE_BYTES);
    // The first 40 bytes of the block.
    BITMAPINFOHEADER header() const;
};

// The pages' capture step: the picture of a tile (the 0-based channel) from the caller's picture
// source, or zeros when there is none or it captures nothing.
motion_picture CaptureMotionPicture(zuDrawInterface* source, int tile);

// Where the picture lies in the editor's client area, and its size; a one-pixel frame surrounds it.
constexpr int MOTION_PICTURE_X = 30;
constexpr int MOTION_PICTURE_Y = 33;
constexpr int MOTION_PICTURE_WIDTH = 416;
constexpr int MOTION_PICTURE_HEIGHT = 312;

struct motion_pen {
    int style;
    int width;
    COLORREF colour;
};

struct motion_area_config {
    int columns;
    int rows;
    // The record's bytes for off and on, and for off and on inside the rectangle being dragged.
    BYTE off;
    BYTE on;
    BYTE markedOff;
    BYTE markedOn;
    // By cell state: off, marked off, on, marked on.
    std::array<motion_pen, 4> pens;
    // A press first turns provisional cells back (else a press inside the picture marks its cell).
    bool clearOnPress;
    // Caption and menu texts of their own under company code 65.
    bool companyTexts;
    // The picture's height is halved only for a 704-pixel-wide picture (else whatever the width).
    bool halveOnlyFullWidth;
    // Under company code 30 off cells get an inner box.
    bool innerBoxes;
    // How the cells' pens mix with the picture: R2_NOTCOPYPEN lands every colour inverted, R2_COPYPEN
    // draws the pens as they are.
    int penMix;
    // The picture is stretched with the halftone mode of the memory context.
    bool halftone;
};

// 22 x 12 cells of '0' and '1'; 16 x 16, 12 x 12 and 11 x 8 cells of 0 and 1.
extern const motion_area_config MOTION_AREA_QX;
extern const motion_area_config MOTION_AREA_16;
extern const motion_area_config MOTION_AREA_12;
extern const motion_area_config MOTION_AREA_VKD;

class zuRSetupMotionAreaEditor : public CDialog {
public:
    explicit zuRSetupMotionAreaEditor(const motion_area_config& config, CWnd* parent = nullptr);
    ~zuRSetupMotionAreaEditor() override;

    // Copies the header and as many pixel bytes as its image-size field gives (at most the frame
    // buffer). Both argument orders and a header by pointer are offered, as the pages call them.
    void setPicture(const void* pixels, BITMAPINFOHEADER header);
    void setPicture(BITMAPINFOHEADER header, const void* pixels);
    // The information block by pointer: its first 40 bytes are the header.
    void setPicture(const void* pixels, const void* info);
    // The area block of columns x rows bytes, row-major.
    void setArea(const BYTE* area);
    // Turns provisional cells back, then copies the block out.
    void getArea(BYTE* area);

    const motion_area_config& config() const { return config_; }
    std::size_t areaBytes() const { return cells_.size(); }
    BYTE cell(int column, int row) const {
        return cells_[static_cast<std::size_t>(row * config_.columns + column)];
    }
    // The cell under a client point, clamped to the grid.
    POINT cellAt(POINT client) const;
    const BITMAPINFOHEADER& pictureHeader() const { return header_; }
    // Whether the stored picture is drawn (otherwise the picture is black).
    bool pictureUsable() const;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnSelect();
    afx_msg void OnDeselect();
    afx_msg void OnCancelMarks();
    afx_msg void OnDestroy();

private:
    static bool inPicture(POINT client);
    void revertMarks();
    void setRect(POINT a, POINT b, bool on);
    void toggleRect(POINT a, POINT b);
    void markRect(POINT a, POINT b);
    template <class F> void forRect(POINT a, POINT b, F f);
    void repaint();
    void paintPicture();
    // overPicture false: the black stand-in of a missing picture lies under the cells.
    void drawCells(CDC& dc, bool onPass, bool overPicture);
    void fitAroundPicture();

    const motion_area_config config_;
    std::vector<BYTE> cells_;
    std::vector<BYTE> frame_;
    std::size_t copied_ = 0;
    BITMAPINFOHEADER header_{};
    CDC memory_;
    CBitmap bitmap_;
    HGDIOBJ oldBitmap_ = nullptr;
    BCMenu menu_;
    bool dragging_ = false;
    POINT anchor_{};
    POINT release_{};

    DECLARE_MESSAGE_MAP()
};

class zuRSetupMotionAreaQXDlg : public zuRSetupMotionAreaEditor {
public:
    zuRSetupMotionAreaQXDlg() : zuRSetupMotionAreaEditor(MOTION_AREA_QX) {}
    void setOption(int value) { option_ = value; }

private:
    int option_ = 0;
};

class zuRSetupMotionArea2Dlg : public zuRSetupMotionAreaEditor {
public:
    explicit zuRSetupMotionArea2Dlg(CWnd* parent = nullptr)
        : zuRSetupMotionAreaEditor(MOTION_AREA_16, parent) {}
    void setAuxFlag(int value) { auxFlag_ = value; }

private:
    int auxFlag_ = 0;
};

// The VKD camera page's 11 x 8 editor.
class zuRSetupMotionAreaVKDDlg : public zuRSetupMotionAreaEditor {
public:
    explicit zuRSetupMotionAreaVKDDlg(CWnd* parent = nullptr)
        : zuRSetupMotionAreaEditor(MOTION_AREA_VKD, parent) {}
    void setChannel(int channel) { channel_ = channel; }
    int channel() const { return channel_; }

private:
    int channel_ = 0;
};

class zuRSetupMotionArea1Dlg : public zuRSetupMotionAreaEditor {
public:
    zuRSetupMotionArea1Dlg() : zuRSetupMotionAreaEditor(MOTION_AREA_12) {}
    void setChannel(int channel) { channel_ = channel; }

private:
    int channel_ = 0;
};
