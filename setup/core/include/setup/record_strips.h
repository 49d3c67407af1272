#pragma once
// The hour strips beside the schedule grids: 24 hour cells, a dragged range of selected hours, the
// per-hour record settings of the channels the page shows, and each hour painted in the colour of
// its group of equal settings. A release is posted to the parent as WM_SETUP_STRIP_CHANGED.

#include "setup/record_tables.h"
#include "ui/afx.h"

#include <cstdint>
#include <vector>

constexpr int QX_RECORD_BLOCK_SIZE = 30808;
constexpr int VKD_WEEKLY_BLOCK_SIZE = 5376; // 4 rows x 7 days x 24 hours x 8 bytes
constexpr int VKD_DAILY_BLOCK_SIZE = 768;   // 4 rows x 24 hours x 8 bytes
constexpr int ENTRY4_BLOCK_SIZE = 384;      // 4 rows x 24 hours x 4 bytes

class zuRSetupRecordPropertyBase : public CWnd {
public:
    enum class family { qx, vka, vkd_weekly, vkd_daily, vkb, zel };

    ~zuRSetupRecordPropertyBase() override;

    // The right edge of the cells (242 until set).
    void setWidth(int width) { rect_.right = width; }
    CRect stripRect() const { return rect_; }
    int columnWidth() const { return (rect_.right - rect_.left - 2) / 24; }
    int getSelFirst() const { return sel_start_ < sel_end_ ? sel_start_ : sel_end_; }
    int getSelLast() const { return sel_start_ < sel_end_ ? sel_end_ : sel_start_; }
    // The group of each hour as the last paint numbered them (-1: none), and their count.
    const std::vector<int>& groups() const { return group_of_; }
    int groupCount() const { return group_count_; }
    // The colour of a group (-1 black).
    COLORREF groupColour(int g) const;
    // The hour labels the QX and VKA strips draw over their cells, where they draw them: each centred
    // on its hour, every hour where they fit side by side, else every second, third... hour so that
    // no two touch.
    struct hour_label {
        int hour;
        CRect rect;
    };
    std::vector<hour_label> hourLabels() const;

protected:
    explicit zuRSetupRecordPropertyBase(family f);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnPaint();

    // Two hours belong to one group.
    virtual bool sameHour(int a, int b) const = 0;
    // Whether cells are painted (the weekly strip waits for a day).
    virtual bool paintsCells() const { return true; }
    void putAcross(std::uint8_t* block, int stride, const std::uint8_t* entry, int size) const;

    family family_;
    CRect rect_;
    int sel_start_ = 0;
    int sel_end_ = 0;
    bool dragging_ = false;
    bool show_selection_ = true;

private:
    int hourAt(int x) const;
    void numberGroups();

    std::vector<int> group_of_ = std::vector<int>(24, -1);
    int group_count_ = 0;
    CDC mem_dc_;
    CBitmap mem_bitmap_;
    HGDIOBJ old_bitmap_ = nullptr;

    DECLARE_MESSAGE_MAP()
};

class zuRSetupRecordPropertyQX : public zuRSetupRecordPropertyBase {
public:
    zuRSetupRecordPropertyQX();
    void setShowSelection(int show) { show_selection_ = show != 0; }
    void setSelectionFrame(bool show) { setShowSelection(show); }
    // Where the selection started (the press) and where it ended.
    int getSelStart() const { return sel_start_; }
    int getSelEnd() const { return sel_end_; }

    void putScheduleBlock(int, const std::uint8_t* src) { putScheduleBlock(src); }
    void putScheduleBlock(const std::uint8_t* src);
    void getScheduleBlock(int, std::uint8_t* out) const { getScheduleBlock(out); }
    void getScheduleBlock(std::uint8_t* out) const;
    void setScheduleBlock(const std::uint8_t* src);
    void copyScheduleBlock(std::uint8_t* out) const { getScheduleBlock(out); }
    void putAlarmBlock(int, const std::uint8_t* src) { putAlarmBlock(src); }
    void putAlarmBlock(const std::uint8_t* src);
    void getAlarmBlock(int, std::uint8_t* out) const { getAlarmBlock(out); }
    void getAlarmBlock(std::uint8_t* out) const;
    void setAlarmBlock(const std::uint8_t* src);
    void copyAlarmBlock(std::uint8_t* out) const { getAlarmBlock(out); }
    void putBlock(int, const std::uint8_t* src) { putBlock(src); }
    void putBlock(const std::uint8_t* src);
    void getBlock(int, std::uint8_t* out) const { getBlock(out); }
    void getBlock(std::uint8_t* out) const;
    void setBlock(const std::uint8_t* src);
    void copyBlock(std::uint8_t* out) const { getBlock(out); }
    bool scheduleMarked() const { return schedule_marked_; }
    bool alarmMarked() const { return alarm_marked_; }

protected:
    bool sameHour(int, int) const override { return true; }

private:
    std::vector<std::uint8_t> schedule_, alarm_, block_;
    bool schedule_marked_ = false;
    bool alarm_marked_ = false;
};

class zuRSetupRecordPropertyVKA : public zuRSetupRecordPropertyBase {
public:
    zuRSetupRecordPropertyVKA();
    void setShowSelection(int show) { show_selection_ = show != 0; }
    // 0 hides the selection until the next press.
    void setHighlight(int show) { setShowSelection(show); }

    void putEntry564(int, const std::uint8_t* entry) { putAcross(e564_.data(), 564, entry, 564); }
    void putEntry160(int, const std::uint8_t* entry) { putAcross(e160_.data(), 160, entry, 160); }
    void putEntry308(int, const std::uint8_t* entry) { putAcross(e308_.data(), 308, entry, 308); }
    void getEntry564(int, std::uint8_t* out) const;
    void getEntry160(int, std::uint8_t* out) const;
    void getEntry308(int, std::uint8_t* out) const;
    void setBlock564(const std::uint8_t* src);
    void setBlock160(const std::uint8_t* src);
    void setBlock308(const std::uint8_t* src);
    void copyBlock564(std::uint8_t* out) const;
    void copyBlock160(std::uint8_t* out) const;
    void copyBlock308(std::uint8_t* out) const;

protected:
    bool sameHour(int a, int b) const override;
    afx_msg void OnLButtonDown(UINT flags, CPoint point);

private:
    enum class marked { none, e308, e160, e564 };
    std::vector<std::uint8_t> e308_, e160_, e564_;
    marked marked_ = marked::none;

    DECLARE_MESSAGE_MAP()
};

// VKD weekly entries: (row, day, hour) at row x 1,344 + day x 192 + hour x 8. A row counts modulo
// 4, a day outside 0 to 6 is ignored, and block copies end at the block's end.
class zuRSetupRecordPropertyVKDWeekly : public zuRSetupRecordPropertyBase {
public:
    zuRSetupRecordPropertyVKDWeekly();
    void putEntry(int row, const std::uint8_t* entry, int day);
    void getEntry(int row, std::uint8_t* out, int day) const;
    void setShownDay(int day);
    void setMode(int day) { setShownDay(day); }
    int shownDay() const { return day_; }
    void setDay(int row, const std::uint8_t* src, int day);
    // The whole block in, and the day shown; the whole block out.
    void setDay(const std::uint8_t* src, int day);
    void copyDay(int row, std::uint8_t* out, int day) const;
    void copyDay(std::uint8_t* out, int day) const;

protected:
    bool sameHour(int a, int b) const override;
    bool paintsCells() const override { return day_ >= 0; }

private:
    std::vector<std::uint8_t> block_;
    int day_ = -1;
};

class zuRSetupRecordPropertyVKDDaily : public zuRSetupRecordPropertyBase {
public:
    zuRSetupRecordPropertyVKDDaily();
    void putEntry(int row, const std::uint8_t* entry);
    void getEntry(int row, std::uint8_t* out) const;
    void setBlock(const std::uint8_t* src);
    void copyBlock(std::uint8_t* out) const;

protected:
    bool sameHour(int a, int b) const override;

private:
    std::vector<std::uint8_t> block_;
};

// The VKB and ZEL strips: (row, hour) at row x 96 + hour x 4.
class zuRSetupRecordPropertyEntry4 : public zuRSetupRecordPropertyBase {
public:
    void putEntry(int row, const std::uint8_t* entry);
    void getEntry(int row, std::uint8_t* out) const;
    void setBlock(const std::uint8_t* src);
    void copyBlock(std::uint8_t* out) const;

protected:
    explicit zuRSetupRecordPropertyEntry4(family f);
    bool sameHour(int a, int b) const override;

private:
    std::vector<std::uint8_t> block_;
};

class zuRSetupRecordPropertyVKB : public zuRSetupRecordPropertyEntry4 {
public:
    zuRSetupRecordPropertyVKB() : zuRSetupRecordPropertyEntry4(family::vkb) {}
};

class zuRSetupRecordPropertyZEL : public zuRSetupRecordPropertyEntry4 {
public:
    zuRSetupRecordPropertyZEL() : zuRSetupRecordPropertyEntry4(family::zel) {}
};
