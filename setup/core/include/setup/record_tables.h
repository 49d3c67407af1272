#pragma once
// The schedule grids of the record pages: 24 hour columns by 4, 8 or 16 channel rows, edited by
// dragging over cells and choosing from a popup menu (or by a click on the 4-row grids), and the
// legend swatch beside the VKD grids. A change is posted to the parent as WM_SETUP_GRID_CHANGED.

#include "ui/afx.h"

#include <array>
#include <cstdint>

constexpr UINT WM_SETUP_GRID_CHANGED = 11038;
constexpr UINT WM_SETUP_STRIP_CHANGED = 11039;

// Popup commands of the grids.
constexpr UINT ID_GRID_SELECT = 32772;
constexpr UINT ID_GRID_DESELECT = 32774;
constexpr UINT ID_GRID_CANCEL = 32776;
constexpr UINT ID_GRID_TIMER = 32784;
constexpr UINT ID_GRID_ALARM = 32785;
constexpr UINT ID_GRID_MOTION = 32786;
constexpr UINT ID_GRID_USER_EVENT = 32787;
constexpr UINT ID_GRID_ALARM_OR_MOTION = 32788;
constexpr UINT ID_GRID_OFF = 32789;
constexpr UINT ID_GRID_THIRD = 33003;

// Sizes of what the grids point into.
constexpr int QX_SCHEDULE_SIZE = 1920;
constexpr int QX_SCHEDULE_PLANE = 1536; // the plane the grids edit: channel x 24 + hour from here
constexpr int VKA_SETTINGS_ENTRY = 160;
constexpr int RECORD_CELLS_SIZE = 96; // 4 rows x 24 hours
// The heights the record pages give the 8- and 16-row grids.
constexpr int GRID_HEIGHT_8 = 116;
constexpr int GRID_HEIGHT_16 = 244;

namespace grid_colour {
constexpr COLORREF line = RGB(86, 124, 143);
constexpr COLORREF off = RGB(34, 67, 101);
constexpr COLORREF on = RGB(0, 186, 254);
constexpr COLORREF motion = RGB(130, 202, 156);
constexpr COLORREF alarm = RGB(196, 223, 155);
constexpr COLORREF alarm_and_motion = RGB(255, 128, 255);
constexpr COLORREF user_event = RGB(246, 171, 33);
constexpr COLORREF selection = RGB(254, 198, 0);
} // namespace grid_colour

// What the ten grids share; the classes below choose the family.
class zuRSetupRecordTableBase : public CWnd {
public:
    enum class family { qx_record, qx_alarm, vka, vkd, vkdex, vkb, zel };

    ~zuRSetupRecordTableBase() override;

    int rowCount() const { return rows_; }
    int headerWidth() const { return header_width_; }
    int gridHeight() const { return grid_height_; }
    CRect cellRect() const { return cell_rect_; }
    // Column width (0 or less: the grid is too narrow and ignores the mouse) and row height.
    int columnWidth() const { return (cell_rect_.right - cell_rect_.left - 2) / 24; }
    int rowHeight() const { return (grid_height_ - 2) / rows_; }
    // The marked rectangle (-1 when none).
    int selStartColumn() const { return sel_[0]; }
    int selStartRow() const { return sel_[1]; }
    int selEndColumn() const { return sel_[2]; }
    int selEndRow() const { return sel_[3]; }
    HMENU popupMenu() const { return menu_; }

protected:
    zuRSetupRecordTableBase(family f, int rows);

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

    void buildMenu();
    void notifyParent();

    family family_;
    int rows_;
    int header_width_;
    int grid_height_;
    CRect header_rect_;
    CRect cell_rect_;
    bool dragging_ = false;
    int sel_[4] = {-1, -1, -1, -1};
    HMENU menu_ = nullptr;
    CDC mem_dc_;
    CBitmap mem_bitmap_;
    HGDIOBJ old_bitmap_ = nullptr;

    // Where the cells live.
    std::uint8_t* schedule_ = nullptr;                    // QX, VKA: the caller's
    const std::uint8_t* settings_ = nullptr;              // VKA after setSettingsTable
    std::array<std::uint8_t, RECORD_CELLS_SIZE> cells_{}; // VKD, VKDEx, VKB, ZEL: the grid's own
    int first_channel_ = 0;
    int model_ = 0;
    int page_mode_ = 0;
    int extra_ = 0;

private:
    bool hit(CPoint p, int& column, int& row) const;
    bool inCells(CPoint p) const;
    void releaseAction(CPoint point);
    void applyCommand(UINT id, const int (&sel)[4]);
    COLORREF cellColour(int r, int h) const;
    CString rowLabel(int r) const;
    // The rectangle the popup acts on: the drag that opened it.
    int menu_sel_[4] = {-1, -1, -1, -1};

    DECLARE_MESSAGE_MAP()
};

// QX record schedule (plane 5 of a 1,920-byte schedule, ASCII '0' to '3').
class zuRSetupRecordTableQX : public zuRSetupRecordTableBase {
public:
    zuRSetupRecordTableQX() : zuRSetupRecordTableBase(family::qx_record, 16) {}
    void setSchedule(std::uint8_t* schedule) { schedule_ = schedule; }
    void setModel(int model) { model_ = model; }

protected:
    explicit zuRSetupRecordTableQX(int rows) : zuRSetupRecordTableBase(family::qx_record, rows) {}
};
class zuRSetupRecordTableQX8 : public zuRSetupRecordTableQX {
public:
    zuRSetupRecordTableQX8() : zuRSetupRecordTableQX(8) {}
};

// QX alarm schedule ('0', '1').
class zuRSetupAlarmRecordTableQX : public zuRSetupRecordTableBase {
public:
    zuRSetupAlarmRecordTableQX() : zuRSetupRecordTableBase(family::qx_alarm, 16) {}
    void setSchedule(std::uint8_t* schedule) { schedule_ = schedule; }
    void setModel(int model) { model_ = model; }

protected:
    explicit zuRSetupAlarmRecordTableQX(int rows) : zuRSetupRecordTableBase(family::qx_alarm, rows) {}
};
class zuRSetupAlarmRecordTableQX8 : public zuRSetupAlarmRecordTableQX {
public:
    zuRSetupAlarmRecordTableQX8() : zuRSetupAlarmRecordTableQX(8) {}
};

// VKA schedule: four kind planes per channel (timer, motion, alarm, user event).
class zuRSetupRecordTableVKA : public zuRSetupRecordTableBase {
public:
    zuRSetupRecordTableVKA() : zuRSetupRecordTableBase(family::vka, 16) {}
    void setSchedule(std::uint8_t* schedule) { schedule_ = schedule; }
    void setModel(int model) { model_ = model; }
    // Chooses the popup built at creation: modes 0 and 1 offer User Event Record.
    void setPageMode(int mode) { page_mode_ = mode; }
    void setFirmwareType(int type) { setPageMode(type); }
    // 24 hourly 160-byte entries: the popup becomes Select/Deselect/Cancel and only timer is painted.
    void setSettingsTable(const std::uint8_t* table);
    void setMode(const std::uint8_t* table) { setSettingsTable(table); }

protected:
    explicit zuRSetupRecordTableVKA(int rows) : zuRSetupRecordTableBase(family::vka, rows) {}
};
class zuRSetupRecordTableVKA8 : public zuRSetupRecordTableVKA {
public:
    zuRSetupRecordTableVKA8() : zuRSetupRecordTableVKA(8) {}
};

// The 4-row grids over their own 96 bytes (row r, hour h at 24 r + h).
class zuRSetupRecordTableVKD : public zuRSetupRecordTableBase {
public:
    zuRSetupRecordTableVKD() : zuRSetupRecordTableBase(family::vkd, 4) {}
    void setCells(int firstChannel, const std::uint8_t* cells);
    void getCells(std::uint8_t* cells) const;
};
class zuRSetupRecordTableVKDEx : public zuRSetupRecordTableBase {
public:
    zuRSetupRecordTableVKDEx() : zuRSetupRecordTableBase(family::vkdex, 4) {}
    // The last argument (the weekday the page shows) is kept and not used.
    void setCells(int firstChannel, const std::uint8_t* cells, int weekday);
    void getCells(std::uint8_t* cells, int weekday) const;
    int weekday() const { return extra_; }
};
class zuRSetupRecordTableVKB : public zuRSetupRecordTableBase {
public:
    zuRSetupRecordTableVKB() : zuRSetupRecordTableBase(family::vkb, 4) {}
    void setCells(int firstChannel, const std::uint8_t* cells);
    void getCells(std::uint8_t* cells) const;
};
class zuRSetupRecordTableZEL : public zuRSetupRecordTableBase {
public:
    zuRSetupRecordTableZEL() : zuRSetupRecordTableBase(family::zel, 4) {}
    void setCells(const std::uint8_t* cells) { setCells(0, cells); }
    void setCells(int firstChannel, const std::uint8_t* cells);
    void getCells(std::uint8_t* cells) const;
};

// One swatch of the VKD grids' legend: 11 x 17 pixels in the on or the off colour.
class zuRSetupRecordIcon : public CWnd {
public:
    void setOn(int on) { on_ = on; }
    void setKind(std::uint8_t kind) { on_ = kind; }
    int isOn() const { return on_; }

protected:
    afx_msg void OnPaint();
    afx_msg int OnCreate(LPCREATESTRUCT cs);

private:
    int on_ = 0;

    DECLARE_MESSAGE_MAP()
};
