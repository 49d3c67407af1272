/*
 * Implements the edit window class with one of two Qt widgets, a QPlainTextEdit for ES_MULTILINE
 * and a QLineEdit otherwise. edit_state holds exactly one of them from creation on, so the code
 * tests line and takes multi when it is null. A person's typing reaches the parent through Qt's
 * signals; where a message changes the text, edit_proc sends EN_CHANGE itself, with the line
 * edit's own signals blocked meanwhile. Typing into a single line also passes through
 * edit_validator, which shares the limit and the last accepted length with the state.
 */
#include "view.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>

namespace ui::detail {
namespace {

constexpr int default_limit = 30000;
constexpr int no_limit = 0x7FFFFFFE;

// What a person may type: the text limit, digits only for ES_NUMBER, and the case styles. Text set
// by the program is not checked, as on Windows.
class edit_validator final : public QValidator {
public:
    edit_validator(QObject* parent, HWND h) : QValidator(parent), hwnd_(h) {}
    int limit = default_limit;

    // Answers Invalid or Acceptable, never Intermediate, so a refused keystroke leaves the text as
    // it was. The case styles rewrite input in place, and the line edit takes that text over. The
    // style is read at each call, so a changed style counts from the next key.
    State validate(QString& input, int&) const override {
        auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd_, GWL_STYLE));
        if (style & ES_UPPERCASE)
            input = input.toUpper();
        else if (style & ES_LOWERCASE)
            input = input.toLower();
        // Past the limit a person may still shorten the text (a longer text the program set), never
        // lengthen it, as on Windows.
        if (input.size() > limit && input.size() > accepted)
            return Invalid;
        if (style & ES_NUMBER) {
            for (QChar c : input) {
                if (!c.isDigit())
                    return Invalid;
            }
        }
        // Lets a text over the limit shrink but not grow back: with limit 10 and 15 characters set
        // by the program, going to 14 is accepted, and from then on 15 is refused.
        accepted = input.size();
        return Acceptable;
    }
    // The length of the text as last accepted (or set by the program).
    mutable qsizetype accepted = 0;

private:
    HWND hwnd_;
};

struct edit_state final : window_state {
    edit_state(HWND h, DWORD style, const QString& text) : window_state(h) {
        QWidget* parent = parent_view_for(h);
        if (style & ES_MULTILINE) {
            multi = new QPlainTextEdit(text, parent);
            multi->setReadOnly(style & ES_READONLY);
            // Lines wrap at the edit's width unless it scrolls sideways; the scroll bars are the
            // ones the style asks for.
            multi->setLineWrapMode((style & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap
                                                                           : QPlainTextEdit::WidgetWidth);
            multi->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                     : Qt::ScrollBarAlwaysOff);
            multi->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAlwaysOff);
            // textChanged also fires for setPlainText, unlike textEdited on the line edit, so
            // setting tells the program's changes from a person's.
            QObject::connect(multi, &QPlainTextEdit::textChanged, multi, [this] {
                if (!setting)
                    notify_parent(hwnd, EN_CHANGE);
            });
            init_view(h, multi);
            set_widget(multi);
        } else {
            line = new QLineEdit(text, parent);
            // The widget's own bound stays wide and the validator keeps the real limit, because
            // setMaxLength would cut off a longer text set by the program.
            line->setMaxLength(32767);
            validator = new edit_validator(line, h);
            line->setValidator(validator);
            line->setReadOnly(style & ES_READONLY);
            if (style & ES_PASSWORD)
                line->setEchoMode(QLineEdit::Password);
            // ES_CENTER wins if ES_RIGHT is set as well.
            Qt::Alignment a = (style & ES_CENTER)  ? Qt::AlignHCenter
                              : (style & ES_RIGHT) ? Qt::AlignRight
                                                   : Qt::AlignLeft;
            line->setAlignment(a | Qt::AlignVCenter);
            line->setFrame((GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) || (style & WS_BORDER));
            QObject::connect(line, &QLineEdit::textEdited, line, [this] { notify_parent(hwnd, EN_CHANGE); });
            init_view(h, line);
            set_widget(line);
        }
        widget()->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        watch_focus(widget(), [this](bool in) { notify_parent(hwnd, in ? EN_SETFOCUS : EN_KILLFOCUS); });
    }

    // A multi-line edit hands its lines out separated by "\r\n", as it takes them.
    QString text() const {
        if (line)
            return line->text();
        QString t = multi->toPlainText();
        // Each line break counts as two characters in the length and the copied text: two lines
        // "a" and "b" have length 4.
        t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        return t;
    }

    // A change by the program: no EN_UPDATE from Qt's signals, one EN_CHANGE as Windows sends.
    void set_text(const QString& t) {
        setting = true;
        // Must come before setText, which runs the validator: a text over the limit is then no
        // longer than accepted, and passes.
        if (validator)
            validator->accepted = t.size();
        if (line) {
            QSignalBlocker b(line);
            line->setText(t);
        } else {
            multi->setPlainText(t);
        }
        setting = false;
    }

    QLineEdit* line = nullptr;
    QPlainTextEdit* multi = nullptr;
    edit_validator* validator = nullptr;
    // The validator has its own copy, and EM_LIMITTEXT sets both.
    int limit = default_limit;
    bool setting = false;
};

LRESULT edit_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
        // The window's initial text goes in through the constructor, before any signal is
        // connected, so it causes no EN_CHANGE.
        make_control<edit_state>(h, static_cast<DWORD>(cs->style), to_qt(cs->lpszName));
        return DefWindowProc(h, msg, wp, lp);
    }
    auto* st = control_of<edit_state>(h);
    if (!st || !st->widget())
        return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
        case WM_SETTEXT: {
            win::base_def_window_proc(h, msg, wp, lp);
            st->set_text(to_qt(reinterpret_cast<LPCWSTR>(lp)));
            notify_parent(h, EN_CHANGE);
            return TRUE;
        }
        case WM_GETTEXT:
            return copy_text_out(st->text(), wp, lp);
        case WM_GETTEXTLENGTH:
            return st->text().size();
        case EM_LIMITTEXT:
            // Zero lifts the limit. The minimum is taken before the cast to int, so a large WPARAM
            // does not become negative.
            st->limit = wp == 0 ? no_limit : static_cast<int>(std::min<WPARAM>(wp, no_limit));
            if (st->validator)
                st->validator->limit = st->limit;
            return 0;
        case EM_GETLIMITTEXT:
            return st->limit;
        case EM_SETREADONLY: {
            auto style = static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE));
            // Keeps the style bit in step with the widget, so that a program reading the window's
            // style sees the present state.
            SetWindowLongPtr(h, GWL_STYLE, wp ? (style | ES_READONLY) : (style & ~ES_READONLY));
            if (st->line)
                st->line->setReadOnly(wp != 0);
            else
                st->multi->setReadOnly(wp != 0);
            return TRUE;
        }
        case EM_SETPASSWORDCHAR:
            if (st->line)
                st->line->setEchoMode(wp ? QLineEdit::Password : QLineEdit::Normal);
            return 0;
        case EM_GETPASSWORDCHAR:
            // Only whether hidden echo is on is kept, so the answer is '*' whatever character was
            // set.
            return st->line && st->line->echoMode() == QLineEdit::Password ? u'*' : 0;
        case EM_GETSEL: {
            int start = 0, end = 0;
            if (st->line) {
                // QLineEdit reports -1 as the start when nothing is selected, so the cursor
                // position stands for both ends then.
                start = st->line->hasSelectedText() ? st->line->selectionStart() : st->line->cursorPosition();
                end = st->line->hasSelectedText() ? st->line->selectionEnd() : start;
            } else {
                auto c = st->multi->textCursor();
                start = c.selectionStart();
                end = c.selectionEnd();
            }
            if (wp)
                *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(start);
            if (lp)
                *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(end);
            // The result has 16 bits for each end, so a position of 70000 comes back as 4464; the
            // two pointers receive the full values.
            return MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end));
        }
        case EM_SETSEL: {
            auto len = static_cast<long long>(st->text().size());
            // The casts through int bring back the sign, so an end of -1 means the end of the
            // text, and 0 with -1 selects everything. In a text of 5 characters, 2 and 100 select
            // from 2 to 5. An end before the start gives a negative length, which selects
            // backwards.
            long long start = static_cast<long long>(static_cast<int>(wp));
            long long end = static_cast<long long>(static_cast<int>(lp));
            if (start < 0) {
                if (st->line)
                    st->line->deselect();
                return 0;
            }
            if (end < 0 || end > len)
                end = len;
            start = std::min(start, len);
            if (st->line)
                st->line->setSelection(static_cast<int>(start), static_cast<int>(end - start));
            return 0;
        }
        case EM_REPLACESEL:
            if (st->line) {
                // insert() emits textEdited as typing does; unblocked, it would send a second
                // EN_CHANGE for the line edit.
                QSignalBlocker b(st->line);
                st->line->insert(to_qt(reinterpret_cast<LPCWSTR>(lp)));
            } else
                st->multi->insertPlainText(to_qt(reinterpret_cast<LPCWSTR>(lp)));
            notify_parent(h, EN_CHANGE);
            return 0;
        case EM_GETMODIFY:
            return st->line ? st->line->isModified() : st->multi->document()->isModified();
        case EM_SETMODIFY:
            if (st->line)
                st->line->setModified(wp != 0);
            else
                st->multi->document()->setModified(wp != 0);
            return 0;
        case EM_GETLINECOUNT:
            // An empty document still has one block, so the count is at least 1.
            return st->line ? 1 : st->multi->document()->blockCount();
        case WM_CLEAR:
        case WM_CUT:
            // The selection test matters for WM_CLEAR, since del() without a selection would
            // remove the character after the cursor. If nothing is removed, no EN_CHANGE is sent.
            if (st->line && st->line->hasSelectedText() && !st->line->isReadOnly()) {
                QSignalBlocker b(st->line);
                if (msg == WM_CUT)
                    st->line->cut();
                else
                    st->line->del();
                notify_parent(h, EN_CHANGE);
            }
            return 0;
        case WM_COPY:
            if (st->line)
                st->line->copy();
            return 0;
        case WM_PASTE:
            // A read-only edit ignores the message and sends no notice.
            if (st->line && !st->line->isReadOnly()) {
                QSignalBlocker b(st->line);
                st->line->paste();
                notify_parent(h, EN_CHANGE);
            }
            return 0;
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace

void register_edit_class() {
    WNDCLASS wc{};
    wc.lpfnWndProc = edit_proc;
    wc.lpszClassName = WC_EDIT;
    RegisterClass(&wc);
}

} // namespace ui::detail
