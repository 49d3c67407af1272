/*
 * Implements the date and time picker window class on top of a QDateTimeEdit. datetime_proc turns
 * DTM_ messages into calls on the widget with its signals blocked, while a person's change leaves
 * the widget as dateTimeChanged and reaches the parent as DTN_DATETIMECHANGE. The widget also
 * calls back into its own window: painting sends it WM_NCPAINT and WM_ERASEBKGND, and an arrow
 * step sends it UDN_DELTAPOS. Typed digits are gathered in the widget until the field is full or
 * something else interrupts them.
 */
#include "gdi_internal.h"
#include "ui/commctrl.h"
#include "view.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace ui::detail {
namespace {

// wDayOfWeek is not read. A date that does not exist, such as 30 February, gives an invalid
// QDateTime, which is what valid() goes by.
QDateTime from_systemtime(const SYSTEMTIME& st) {
    return QDateTime(QDate(st.wYear, st.wMonth, st.wDay),
                     QTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds));
}

// Qt numbers Monday 1 to Sunday 7 and SYSTEMTIME Sunday 0 to Saturday 6, so the remainder by 7
// changes Sunday alone. The values stand in the order of the structure's fields, with the weekday
// before the day.
SYSTEMTIME to_systemtime(const QDateTime& dt) {
    QDate d = dt.date();
    QTime t = dt.time();
    return SYSTEMTIME{static_cast<WORD>(d.year()),          static_cast<WORD>(d.month()),
                      static_cast<WORD>(d.dayOfWeek() % 7), static_cast<WORD>(d.day()),
                      static_cast<WORD>(t.hour()),          static_cast<WORD>(t.minute()),
                      static_cast<WORD>(t.second()),        static_cast<WORD>(t.msec())};
}

// Windows picture strings and Qt's differ only in the AM/PM marker.
QString qt_format(const QString& win) {
    QString out;
    // Quoted text is literal, so a t inside it is no marker. The quotes are copied too, since Qt
    // uses the same ones: "hh:mm tt 't'" becomes "hh:mm AP 't'".
    bool quoted = false;
    for (int i = 0; i < win.size(); ++i) {
        QChar c = win[i];
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
        } else if (!quoted && c == u't') {
            bool two = i + 1 < win.size() && win[i + 1] == u't';
            out += two ? QStringLiteral("AP") : QStringLiteral("A");
            if (two)
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QString default_format(DWORD style) {
    // The whole mask is compared because DTS_TIMEFORMAT has several bits and shares one with
    // DTS_UPDOWN; a plain bit test would take a date picker with arrows for a time picker.
    if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT)
        return QStringLiteral("HH:mm:ss");
    if (style & DTS_LONGDATEFORMAT)
        return QStringLiteral("dddd, d MMMM yyyy");
    return QStringLiteral("yyyy-MM-dd");
}

// Width of the picker's frame, painted by WM_NCPAINT.
constexpr int frame_width = 2;

// The picker's view. Painting runs the window's frame, erase and paint cycle (a subclass may paint
// its frame and background itself); a step of its arrows is offered to the window first as the
// spin child's UDN_DELTAPOS, which may refuse it.
class picker_view final : public QDateTimeEdit {
public:
    picker_view(HWND h, QWidget* parent) : QDateTimeEdit(QDateTime::currentDateTime(), parent), hwnd_(h) {
        lineEdit()->installEventFilter(this);
    }

    // A click into the text selects the field under it, so that digits typed go into that field.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == lineEdit() && e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && currentSection() != NoSection) {
            // By the release the line edit has placed its cursor, so currentSection() is the field
            // that was clicked. Digits typed before the click must not join those typed after it.
            forget_typing();
            setSelectedSection(currentSection());
        }
        return QDateTimeEdit::eventFilter(watched, e);
    }

    void stepBy(int steps) override {
        NMUPDOWN nm{};
        nm.hdr.hwndFrom = hwnd_;
        nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd_));
        nm.hdr.code = UDN_DELTAPOS;
        nm.iDelta = steps;
        if (SendMessage(hwnd_, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) != 0 ||
            !IsWindow(hwnd_))
            return;
        // Uses the delta from the structure rather than steps, so a handler of UDN_DELTAPOS can
        // change the size or direction of the step.
        QDateTimeEdit::stepBy(nm.iDelta);
    }

    void forget_typing() { typed_.clear(); }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const QString text = e->text();
        const Section section = currentSection();
        // A digit for a numeric field is used up here; passing it on as well would let Qt edit the
        // text a second time. Any other key ends the run of digits and keeps Qt's behaviour.
        if (text.size() == 1 && text[0].isDigit() && numeric(section)) {
            type_digit(section, text[0].digitValue());
            e->accept();
            return;
        }
        forget_typing();
        QDateTimeEdit::keyPressEvent(e);
    }

    void focusInEvent(QFocusEvent* e) override {
        forget_typing();
        QDateTimeEdit::focusInEvent(e);
    }

    void paintEvent(QPaintEvent* e) override {
        auto* st = state_of(hwnd_);
        bool erased = false;
        if (st) {
            // Lives only in this block, because QDateTimeEdit::paintEvent below opens its own
            // painter on the same widget and two may not be active at once.
            QPainter painter(this);
            QPainter* saved = st->paint_painter;
            st->paint_painter = &painter;
            st->painting_frame = true;
            SendMessage(hwnd_, WM_NCPAINT, 1, 0);
            st->painting_frame = false;
            // The background is erased inside the frame only.
            painter.translate(frame_width, frame_width);
            // In the moved coordinates the inside begins at 0, 0. A picker of 120 by 24 gets a
            // clip and a DC of 116 by 20.
            painter.setClipRect(QRect(0, 0, width() - 2 * frame_width, height() - 2 * frame_width));
            auto dc =
                gdi::make_painter_dc(&painter, QSize(width() - 2 * frame_width, height() - 2 * frame_width));
            erased = SendMessage(hwnd_, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.get()), 0) != 0;
            // The DC draws through the painter, so it must go before the painter does.
            dc.reset();
            st->paint_painter = saved;
        }
        // Done once: changing the palette and the frame asks for another repaint, so repeating it
        // here could keep the widget painting without end.
        if (erased && !see_through_) {
            // What the window erased stays visible under the text and the arrows.
            see_through_ = true;
            QPalette pal = palette();
            pal.setColor(QPalette::Base, Qt::transparent);
            setPalette(pal);
            setFrame(false);
        }
        QDateTimeEdit::paintEvent(e);
    }

private:
    struct field_range {
        int least;
        int most;
        qsizetype digits;
    };

    // A field shown as a number (not a month's or a weekday's name, not a two-digit year).
    bool numeric(Section section) const {
        if (section == NoSection || section == AmPmSection ||
            (section == YearSection && !displayFormat().contains(QStringLiteral("yyyy"))))
            return false;
        const QString shown = sectionText(section);
        // The empty test is needed because all_of is true for an empty range.
        return !shown.isEmpty() &&
               std::all_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit(); });
    }

    field_range range(Section section) const {
        const QDate d = date();
        switch (section) {
            case YearSection:
                return {minimumDate().year(), maximumDate().year(), 4};
            case MonthSection:
                return {1, 12, 2};
            // The limit follows the month now set: 28 in February of a common year, so a typed 3
            // is complete at once there.
            case DaySection:
                return {1, d.daysInMonth(), 2};
            case HourSection:
                return (displayedSections() & AmPmSection) ? field_range{1, 12, 2} : field_range{0, 23, 2};
            case MSecSection:
                return {0, 999, 3};
            // Minutes and seconds; numeric() has already kept the AM/PM field out.
            default:
                return {0, 59, 2};
        }
    }

    // As on Windows: the digits typed into a field make its value (a digit that would make it too
    // large starts it again); once no further digit could follow, the next field takes the digits.
    void type_digit(Section section, int digit) {
        if (typed_section_ != section)
            typed_.clear();
        typed_section_ = section;
        // In the day field of a 31-day month, 1 sets the 1st and waits, since 10 could follow; a 5
        // then makes 15 and moves on. A 4 moves on at once, as 40 is too large. A 3 followed by 5
        // would be 35, so the field starts again with 5.
        const field_range r = range(section);
        QString next = typed_ + QChar(u'0' + digit);
        if (next.size() > r.digits || next.toInt() > r.most)
            next = QString(QChar(u'0' + digit));
        typed_ = next;
        const int value = next.toInt();
        // Taken before set_field, because the rewritten text may leave the cursor in another
        // field.
        const int index = currentSectionIndex();
        // A value still too small stays in typed_ without being set. In the month field 0 changes
        // nothing and a following 5 sets May; with 1601 as the minimum, a year takes effect only
        // at its fourth digit.
        if (value >= r.least)
            set_field(section, value);
        const bool complete = typed_.size() >= r.digits || value * 10 > r.most;
        if (complete) {
            typed_.clear();
            // The last field has no successor and stays current.
            setCurrentSectionIndex(std::min(index + 1, sectionCount() - 1));
        } else {
            setCurrentSectionIndex(index);
        }
        setSelectedSection(currentSection());
    }

    void set_field(Section section, int value) {
        // A day missing from the new month or year is lowered to its last day, as an invalid date
        // would not be taken: 31 March with month 4 becomes 30 April, and 29 February 2024 with
        // year 2025 becomes 28 February.
        const QDate d = date();
        const QTime t = time();
        switch (section) {
            case YearSection:
                setDate(QDate(value, d.month(), std::min(d.day(), QDate(value, d.month(), 1).daysInMonth())));
                break;
            case MonthSection:
                setDate(QDate(d.year(), value, std::min(d.day(), QDate(d.year(), value, 1).daysInMonth())));
                break;
            case DaySection:
                setDate(QDate(d.year(), d.month(), value));
                break;
            case HourSection: {
                const bool twelve = (displayedSections() & AmPmSection) != 0;
                // Keeps the half of the day and maps 12 to 0 within it: at 15:00 a typed 4 gives
                // 16 and a typed 12 gives 12, while in the morning 12 gives 0.
                const int hour = twelve ? value % 12 + (t.hour() >= 12 ? 12 : 0) : value;
                setTime(QTime(hour, t.minute(), t.second(), t.msec()));
                break;
            }
            case MinuteSection:
                setTime(QTime(t.hour(), value, t.second(), t.msec()));
                break;
            case SecondSection:
                setTime(QTime(t.hour(), t.minute(), value, t.msec()));
                break;
            case MSecSection:
                setTime(QTime(t.hour(), t.minute(), t.second(), value));
                break;
            default:
                break;
        }
    }

    HWND hwnd_;
    bool see_through_ = false;
    QString typed_; // the digits typed into the field so far
    Section typed_section_ = NoSection;
};

struct datetime_state final : window_state {
    datetime_state(HWND h, DWORD style) : window_state(h) {
        edit = new picker_view(h, parent_view_for(h));
        edit->setDisplayFormat(default_format(style));
        // The calendar is offered only to date pickers without the up-down style; the others show
        // arrows.
        edit->setCalendarPopup((style & DTS_UPDOWN) == 0 && (style & DTS_TIMEFORMAT) != DTS_TIMEFORMAT);
        edit->setMinimumDateTime(QDateTime(QDate(1601, 1, 1), QTime(0, 0)));
        init_view(h, edit);
        set_widget(edit);
        // A person's change is announced; the program's DTM_SETSYSTEMTIME is not.
        QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [this](const QDateTime& dt) {
            NMDATETIMECHANGE nm{};
            nm.dwFlags = GDT_VALID;
            nm.st = to_systemtime(dt);
            notify_parent_nm(hwnd, DTN_DATETIMECHANGE, &nm.nmhdr);
        });
    }
    picker_view* edit = nullptr;
};

bool valid(const SYSTEMTIME& st) {
    return from_systemtime(st).isValid();
}

LRESULT datetime_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        make_control<datetime_state>(h, static_cast<DWORD>(reinterpret_cast<CREATESTRUCT*>(lp)->style));
        return DefWindowProc(h, msg, wp, lp);
    }
    auto* st = control_of<datetime_state>(h);
    if (!st || !st->edit)
        return DefWindowProc(h, msg, wp, lp);
    picker_view* e = st->edit;
    // Also covers range changes, where Qt may move the current time into the new range; that move
    // is not announced either.
    QSignalBlocker block(e);
    switch (msg) {
        case DTM_GETSYSTEMTIME: {
            auto* out = reinterpret_cast<SYSTEMTIME*>(lp);
            if (!out)
                return GDT_ERROR;
            *out = to_systemtime(e->dateTime());
            return GDT_VALID;
        }
        case DTM_SETSYSTEMTIME: {
            auto* in = reinterpret_cast<const SYSTEMTIME*>(lp);
            if (wp != GDT_VALID || !in || !valid(*in))
                return FALSE;
            e->setDateTime(from_systemtime(*in));
            e->forget_typing();
            return TRUE;
        }
        case DTM_SETRANGE: {
            auto* r = reinterpret_cast<const SYSTEMTIME*>(lp);
            if (!r)
                return FALSE;
            // lp points to two structures, the minimum first. Each is used only if its flag is set
            // and its date exists; otherwise that bound stays.
            if ((wp & GDTR_MIN) && valid(r[0]))
                e->setMinimumDateTime(from_systemtime(r[0]));
            if ((wp & GDTR_MAX) && valid(r[1]))
                e->setMaximumDateTime(from_systemtime(r[1]));
            return TRUE;
        }
        case DTM_GETRANGE: {
            auto* r = reinterpret_cast<SYSTEMTIME*>(lp);
            if (!r)
                return 0;
            r[0] = to_systemtime(e->minimumDateTime());
            r[1] = to_systemtime(e->maximumDateTime());
            // Both flags are given because the widget has both bounds at all times.
            return GDTR_MIN | GDTR_MAX;
        }
        // A null lp goes back to the format for the window's present style.
        case DTM_SETFORMAT:
            e->setDisplayFormat(lp ? qt_format(to_qt(reinterpret_cast<LPCWSTR>(lp)))
                                   : default_format(static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE))));
            return TRUE;
        case WM_GETTEXT:
            return copy_text_out(e->text(), wp, lp);
        case WM_GETTEXTLENGTH:
            return e->text().size();
        default:
            block.unblock();
            return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace

void register_datetime_class() {
    WNDCLASS wc{};
    wc.lpfnWndProc = datetime_proc;
    wc.lpszClassName = DATETIMEPICK_CLASS;
    RegisterClass(&wc);
}

} // namespace ui::detail
