#include "ui/testing/driver.h"

#include "ui/gdi.h"
#include "ui/tooltip.h"
#include "common_views.h"
#include "view.h"

#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QLayout>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <unistd.h>

#include <map>

namespace ui::testing {

namespace {

// Scripts waiting for their thread timer, by timer id, with the driver that set them.
struct pending_script {
    const driver* owner;
    std::function<void()> run;
};
std::map<UINT_PTR, pending_script> g_pending;

void run_pending(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto it = g_pending.find(id);
    if (it == g_pending.end())
        return;
    auto run = std::move(it->second.run);
    g_pending.erase(it);
    run();
}

// Runs the layout that changes asked for but the event loop has not reached yet: widget layouts,
// and item views' delayed layouts with their scroll bars. No window message is dispatched: only
// layout requests and the scroll areas' own queued calls are delivered.
// The widget itself when it is a T, and every T inside it.
template <class T> std::vector<T*> self_and_children(QWidget* w) {
    std::vector<T*> found;
    if (auto* self = qobject_cast<T*>(w))
        found.push_back(self);
    for (T* child : w->findChildren<T*>())
        found.push_back(child);
    return found;
}

void finish_pending_layout(QWidget* w) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout* layout = w->layout())
        layout->activate();
    for (QAbstractItemView* v : self_and_children<QAbstractItemView>(w))
        v->doItemsLayout();
    // A scroll area shows or hides its scroll bars in a queued call after their ranges changed.
    for (QAbstractScrollArea* a : self_and_children<QAbstractScrollArea>(w))
        QCoreApplication::sendPostedEvents(a, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

std::filesystem::path screenshot_file(const std::string& name) {
    const std::filesystem::path dir = DURVEL_SCREENSHOT_DIR;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir / (name + ".png");
}

// Tests run side by side may take the same window's picture: each writes its own file, then renames.
void save_picture(const QPixmap& picture, const std::filesystem::path& file) {
    std::filesystem::path part = file;
    part += "." + std::to_string(getpid()) + ".part";
    if (!picture.save(QString::fromStdString(part.string()), "PNG"))
        return;
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
    if (ec)
        std::filesystem::remove(part, ec);
}

// A picture's name: the window's kind, the first words a person reads on it, and a short digest of
// everything it shows, so that different boxes of one caption keep pictures of their own.
std::string picture_name(const char* kind, const std::u16string& title, const std::u16string& content) {
    std::string name = kind;
    std::string words;
    for (char16_t ch : title) {
        if (words.size() >= 32)
            break;
        if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9'))
            words += static_cast<char>(ch);
        else if (!words.empty() && words.back() != '_')
            words += '_';
    }
    while (!words.empty() && words.back() == '_')
        words.pop_back();
    if (!words.empty())
        name += "_" + words;
    std::uint32_t digest = 2166136261u; // FNV-1a
    for (char16_t ch : title + u'\n' + content) {
        digest = (digest ^ static_cast<std::uint32_t>(ch)) * 16777619u;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "_%06x", digest & 0xFFFFFFu);
    return name + hex;
}

// The picture of a window the driver answers in a person's place: the layer's own view of it, laid
// out as it would be shown, but never put on screen or activated. Only the UI thread draws.
std::filesystem::path take_picture(QWidget* view, const std::string& name) {
    if (!view || QThread::currentThread() != QCoreApplication::instance()->thread())
        return {};
    view->setWindowModality(Qt::NonModal);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    view->show();
    finish_pending_layout(view);
    const std::filesystem::path file = screenshot_file(name);
    save_picture(view->grab(), file);
    view->hide();
    return file;
}

std::u16string joined(const std::vector<std::pair<std::u16string, std::u16string>>& filters) {
    std::u16string out;
    for (const auto& [label, pattern] : filters)
        out += label + u'|' + pattern + u'|';
    return out;
}

} // namespace

driver::driver() {
    attach_ui_thread();
    set_message_box_hook([this](HWND owner, const std::u16string& text, const std::u16string& caption,
                                UINT type) {
        boxes_.push_back({owner, text, caption, type, {}});
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ui::detail::message_box_view box = ui::detail::make_message_box(owner, text, caption, type);
            boxes_.back().picture = take_picture(
                box.box.get(), picture_name("MessageBox", caption, text + std::u16string(1, char16_t(type))));
        }
        if (!answers_.empty()) {
            int a = answers_.front();
            answers_.pop_front();
            return a;
        }
        static const int first_button[] = {IDOK, IDOK, IDABORT, IDYES, IDYES, IDRETRY};
        static const int second_button[] = {IDOK, IDCANCEL, IDRETRY, IDNO, IDNO, IDCANCEL};
        UINT kind = std::min<UINT>(type & MB_TYPEMASK, MB_RETRYCANCEL);
        return (type & MB_DEFMASK) == MB_DEFBUTTON2 ? second_button[kind] : first_button[kind];
    });
    set_popup_menu_hook([this](HMENU menu, POINT at, HWND owner) -> UINT {
        menus_.push_back(menu_entries(menu));
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            std::u16string first, all;
            for (const menu_entry& e : menus_.back()) {
                if (first.empty())
                    first = e.text;
                all += e.text + u'|';
            }
            // A pop-up menu is drawn where it stands, without opening it: opening one takes the
            // mouse and keyboard.
            std::unique_ptr<QMenu> view = ui::detail::make_popup_menu(menu, owner);
            view->ensurePolished();
            view->resize(view->sizeHint());
            save_picture(view->grab(), screenshot_file(picture_name("PopupMenu", first, all)));
        }
        menu_points_.push_back(at);
        if (menu_answers_.empty())
            return 0;
        UINT c = menu_answers_.front();
        menu_answers_.pop_front();
        return c;
    });
    set_file_dialog_hook([this](const file_dialog_request& req) -> file_dialog_answer {
        file_requests_.push_back(req);
        const bool ui_thread = QThread::currentThread() == QCoreApplication::instance()->thread();
        static const char* const kinds[] = {"GetOpenFileName", "GetSaveFileName", "SHBrowseForFolder",
                                            "PrintDlg"};
        const std::string picture = picture_name(kinds[req.kind], req.title, joined(req.filters));
        if (ui_thread && (file_answers_.empty() || !file_answers_.front().typed)) {
            std::unique_ptr<QFileDialog> view = ui::detail::make_file_dialog(req);
            take_picture(view.get(), picture);
        }
        if (file_answers_.empty())
            return {};
        const file_step step = file_answers_.front();
        file_answers_.pop_front();
        if (!step.typed || !ui_thread)
            return {step.text};
        return type_in(req, step, picture);
    });
    ticket_ = add_dialog_watcher([this](HWND dlg, UINT id) {
        auto it = scripts_.find(id);
        if (it == scripts_.end() || it->second.empty())
            return;
        auto script = std::move(it->second.front());
        it->second.erase(it->second.begin());
        // The script runs from the dialog's own loop, as a person acts on a shown dialog. A thread
        // timer of the window layer reaches any GetMessage loop; a Qt zero-timer posted while Qt is
        // delivering another posted event (a script opening a modal dialog) waits for the outer
        // delivery to end, which a nested modal loop never lets happen.
        UINT_PTR timer = SetTimer(nullptr, 0, 0, run_pending);
        if (timer == 0)
            return;
        g_pending[timer] = {this, [dlg, script = std::move(script)] {
                                if (!IsWindow(dlg))
                                    return;
                                // A person acts on a dialog the screen shows: until its window is
                                // exposed, the toolkit drops the paints a script asks for.
                                if (QWidget* w = view_of(dlg); w && w->window()->windowHandle() &&
                                                               !w->window()->windowHandle()->isExposed())
                                    (void)QTest::qWaitForWindowExposed(w->window(), 5000);
                                if (IsWindow(dlg))
                                    script(dlg);
                            }};
    });
}

driver::~driver() {
    set_message_box_hook(nullptr);
    set_popup_menu_hook(nullptr);
    set_file_dialog_hook(nullptr);
    remove_dialog_watcher(ticket_);
    // A script not yet run refers to the test that is ending.
    std::erase_if(g_pending, [this](const auto& entry) {
        if (entry.second.owner != this)
            return false;
        KillTimer(nullptr, entry.first);
        return true;
    });
}

void driver::answer_message_boxes(std::initializer_list<int> answers) {
    answers_.insert(answers_.end(), answers.begin(), answers.end());
}

void driver::choose_menu_commands(std::initializer_list<UINT> commands) {
    menu_answers_.insert(menu_answers_.end(), commands.begin(), commands.end());
}

void driver::answer_file_dialogs(std::initializer_list<std::u16string> paths) {
    for (const std::u16string& p : paths)
        file_answers_.push_back({p, -1, false});
}

void driver::type_in_file_dialogs(std::initializer_list<typed_file_name> names) {
    for (const typed_file_name& n : names)
        file_answers_.push_back({n.name, n.type, true});
}

file_dialog_answer driver::type_in(const file_dialog_request& req, const file_step& step,
                                   const std::string& picture) {
    std::unique_ptr<QFileDialog> view = ui::detail::make_file_dialog(req);
    view->show();
    (void)QTest::qWaitForWindowExposed(view.get(), 5000);
    // The type first, by the keys of its closed list, as a person steps through it.
    if (auto* types = view->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        types && step.filter >= 0 && step.filter < types->count()) {
        types->setFocus();
        for (int guard = 0; types->currentIndex() != step.filter && guard < 64; ++guard)
            QTest::keyClick(types, types->currentIndex() < step.filter ? Qt::Key_Down : Qt::Key_Up);
    }
    auto* name = view->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        return {};
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QString::fromStdU16String(step.text));
    take_picture(view.get(), picture);
    QTest::keyClick(name, Qt::Key_Return);
    if (view->isVisible() || view->result() != QDialog::Accepted)
        return {};
    return ui::detail::chosen_in(*view);
}

void driver::on_dialog(UINT template_id, std::function<void(HWND)> script) {
    scripts_[template_id].push_back(std::move(script));
}

void driver::forget_dialog_scripts(UINT template_id) {
    scripts_.erase(template_id);
}

HWND driver::find_dialog(UINT template_id) {
    auto stack = modal_stack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (dialog_template_id(*it) == template_id && IsWindowVisible(*it))
            return *it;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        HWND h = window_of(w);
        if (h && dialog_template_id(h) == template_id && IsWindowVisible(h))
            return h;
    }
    return nullptr;
}

HWND driver::control(HWND dlg, int id) {
    return GetDlgItem(dlg, id);
}

std::u16string driver::text(HWND hwnd) {
    int n = GetWindowTextLength(hwnd);
    std::u16string s(static_cast<size_t>(n) + 1, u'\0');
    GetWindowText(hwnd, s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
}

int driver::text_width(HWND hwnd, const std::u16string& text) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(hwnd, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size.cx;
}

int driver::text_height(HWND hwnd) {
    const std::u16string shown = text(hwnd);
    RECT r{};
    GetClientRect(hwnd, &r);
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(hwnd, WM_GETFONT, 0, 0)));
    const int height = DrawText(dc, shown.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return height;
}

void driver::focus(HWND control) {
    SetFocus(control);
    QApplication::processEvents();
}

void driver::type(HWND control, const std::u16string& text) {
    QWidget* w = view_of(control);
    if (!w)
        return;
    focus(control);
    QWidget* target = w;
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
        target = combo->lineEdit();
    QTest::keyClicks(target, detail::to_qt(text));
}

void driver::replace_text(HWND control, const std::u16string& text) {
    QWidget* w = view_of(control);
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        focus(control);
        line->selectAll();
        if (text.empty())
            QTest::keyClick(line, Qt::Key_Delete);
    }
    type(control, text);
}

void driver::click(HWND button) {
    QWidget* w = view_of(button);
    if (!w || !IsWindowEnabled(button))
        return;
    // Check boxes and radio buttons are clicked on their box, where a person aims.
    QPoint at = w->rect().center();
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        at.setX(std::min(6, w->width() / 2));
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
}

void driver::pick(HWND combo, int index) {
    auto* c = qobject_cast<QComboBox*>(view_of(combo));
    if (!c || index < 0 || !IsWindowEnabled(combo) || !c->isVisible())
        return;
    // A click on the box's arrow opens the list; its owner may fill it first.
    QStyleOptionComboBox option;
    option.initFrom(c);
    option.editable = c->isEditable();
    option.subControls = QStyle::SC_All;
    const QRect arrow = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, c);
    QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier,
                      arrow.isValid() ? arrow.center() : c->rect().center());
    QAbstractItemView* list = c->view();
    if (!list || !list->isVisible() || index >= c->count()) {
        if (list && list->isVisible())
            QTest::keyClick(list, Qt::Key_Escape);
        QApplication::processEvents();
        return;
    }
    // Then the item is chosen in the open list by the keyboard (a pointer's hover is not reliably
    // seen so soon after the list opened): Home marks the first, Down each next, Return takes it.
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    // The close-up notice follows the choice's.
    QApplication::processEvents();
}

void driver::press_key(HWND target, int qt_key) {
    QWidget* w = view_of(target);
    if (!w)
        return;
    QTest::keyClick(w, static_cast<Qt::Key>(qt_key));
}

bool driver::press_key_at_focus(int qt_key) {
    // The keyboard goes to the focused control of the active window, or to the active window itself.
    QWidget* w = QApplication::focusWidget();
    if (!w)
        w = QApplication::activeWindow();
    if (!w)
        return false;
    QTest::keyClick(w, static_cast<Qt::Key>(qt_key));
    return true;
}

namespace {

// List and tree views take their clicks in the viewport below the header; any other control's
// click goes to the part of it under the pointer, as the screen delivers it (the text field of a
// date-time picker, the arrows of a spin button).
bool mouse_target(HWND control, POINT client, QWidget*& target, QPoint& p) {
    QWidget* w = view_of(control);
    if (!w)
        return false;
    target = w;
    p = QPoint(client.x, client.y);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
        target = area->viewport();
        p = target->mapFrom(w, p);
    } else if (QWidget* part = w->childAt(p)) {
        target = part;
        p = part->mapFrom(w, p);
    }
    return true;
}

} // namespace

void driver::click_at(HWND control, POINT client, bool right) {
    QWidget* target = nullptr;
    QPoint p;
    if (mouse_target(control, client, target, p))
        QTest::mouseClick(target, right ? Qt::RightButton : Qt::LeftButton, Qt::NoModifier, p);
}

void driver::double_click_at(HWND control, POINT client) {
    QWidget* target = nullptr;
    QPoint p;
    if (!mouse_target(control, client, target, p))
        return;
    // A person's double click: a click, then the second press as a double click.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, p);
}

bool driver::click_field(HWND picker, int field) {
    QWidget* w = view_of(picker);
    auto* text = w ? w->findChild<QLineEdit*>() : nullptr;
    if (!text || !IsWindowEnabled(picker) || !text->isVisible())
        return false;
    // The fields are the runs of letters and digits of the text shown; a person aims at the middle.
    const QString shown = text->text();
    int start = -1;
    int found = -1;
    for (int i = 0, n = 0; i <= shown.size(); ++i) {
        const bool in_field = i < shown.size() && shown[i].isLetterOrNumber();
        if (in_field && start < 0) {
            start = i;
        } else if (!in_field && start >= 0) {
            if (n++ == field) {
                found = (start + i) / 2;
                break;
            }
            start = -1;
        }
    }
    if (found < 0)
        return false;
    // The point of the text where a click puts the cursor there.
    const int y = text->height() / 2;
    for (int x = 0; x < text->width(); ++x) {
        if (text->cursorPositionAt(QPoint(x, y)) == found) {
            const QPoint at = text->mapTo(w, QPoint(x, y));
            click_at(picker, POINT{at.x(), at.y()});
            return true;
        }
    }
    return false;
}

void driver::spin(HWND updown, int direction) {
    QWidget* w = view_of(updown);
    if (!w)
        return;
    auto* b = w->findChild<QToolButton*>(direction > 0 ? QStringLiteral("up") : QStringLiteral("down"));
    if (b)
        QTest::mouseClick(b, Qt::LeftButton);
}

namespace {

// A tooltip control shows its text in the toolkit's own tip window, not in the control's view.
QWidget* shown_tip(HWND tooltip) {
    if (ui::tooltip_shown_text(tooltip).empty())
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QTipLabel"))
            return w;
    return nullptr;
}

} // namespace

std::filesystem::path driver::grab(HWND hwnd, const std::string& name) {
    const std::filesystem::path file = screenshot_file(name);
    QWidget* w = shown_tip(hwnd);
    if (!w)
        w = view_of(hwnd);
    if (w) {
        finish_pending_layout(w);
        save_picture(w->grab(), file);
    }
    return file;
}

} // namespace ui::testing
