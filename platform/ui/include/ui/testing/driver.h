#pragma once
// Drives windows and dialogs as a person would, for tests: finds dialogs by template id and controls
// by id, types, clicks, picks, answers message boxes with scripted answers and records what they
// showed, and grabs windows to PNG files under the build folder.

#include "ui/commdlg.h"
#include "ui/dialog.h"
#include "ui/menu.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ui::testing {

struct message_box_record {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type;
    std::filesystem::path picture; // the box as a person saw it; empty off the UI thread
    UINT icon() const { return type & MB_ICONMASK; }
    UINT buttons() const { return type & MB_TYPEMASK; }
};

class driver {
public:
    driver();
    ~driver();
    driver(const driver&) = delete;
    driver& operator=(const driver&) = delete;

    // Message boxes are answered in order with these; without one left, the default button answers.
    void answer_message_boxes(std::initializer_list<int> answers);
    const std::vector<message_box_record>& message_boxes() const { return boxes_; }
    void clear_message_boxes() { boxes_.clear(); }

    // Pop-up menus are answered with these commands in order (0: dismissed); what they offered is kept.
    void choose_menu_commands(std::initializer_list<UINT> commands);
    const std::vector<std::vector<ui::menu_entry>>& menus_shown() const { return menus_; }
    // Where each of those menus was asked to open, in screen coordinates.
    const std::vector<POINT>& menu_points() const { return menu_points_; }

    // File and folder dialogs are answered with these paths in order (empty: Cancel); the requests
    // are kept.
    void answer_file_dialogs(std::initializer_list<std::u16string> paths);
    // Or by a person's hand on the shown dialog: the type chosen with its list's keys (-1: left as
    // it opened), the name typed into its name box, then Return. Queued with the answers above.
    struct typed_file_name {
        std::u16string name;
        int type = -1;
    };
    void type_in_file_dialogs(std::initializer_list<typed_file_name> names);
    const std::vector<ui::file_dialog_request>& file_dialogs() const { return file_requests_; }

    // Runs a script once, inside the dialog's loop, when a dialog of this template is shown.
    void on_dialog(UINT template_id, std::function<void(HWND dlg)> script);
    // Drops the scripts of this template no dialog has taken yet.
    void forget_dialog_scripts(UINT template_id);

    // The innermost shown dialog made from a template (nullptr if none).
    static HWND find_dialog(UINT template_id);
    static HWND control(HWND dlg, int id);
    static std::u16string text(HWND hwnd);
    // The width in pixels of a text drawn in a window's font (the window's own text when none is
    // given), to check that a label or cell shows all of it.
    static int text_width(HWND hwnd, const std::u16string& text);
    static int text_width(HWND hwnd) { return text_width(hwnd, driver::text(hwnd)); }
    // The height in pixels a window's own text takes in its font, broken into lines at words within the
    // window's client width, to check that a label of several lines shows all of them.
    static int text_height(HWND hwnd);

    // A person's actions.
    static void focus(HWND control);
    static void type(HWND control, const std::u16string& text);
    static void replace_text(HWND control, const std::u16string& text);
    static void click(HWND button);
    // Opens the list by a click on its arrow and takes the item with the open list's keys.
    static void pick(HWND combo, int index);
    static void press_key(HWND target, int qt_key);
    // A key pressed on the keyboard: it goes wherever the keyboard focus is. False when no window
    // has it.
    static bool press_key_at_focus(int qt_key);
    // A click at a point of a control's client area (tabs, list and tree items).
    static void click_at(HWND control, POINT client, bool right = false);
    static void double_click_at(HWND control, POINT client);
    // A click into a field of a date-time picker as it shows it (0: the first run of digits or
    // letters, 1: the next one, ...); false when the picker shows no such field.
    static bool click_field(HWND picker, int field);
    // A click on a spin button's up (+1) or down (-1) arrow.
    static void spin(HWND updown, int direction);

    // Grabs a window to <build>/screenshots/<name>.png; returns the file. A tooltip control is grabbed
    // as the tip it shows.
    static std::filesystem::path grab(HWND hwnd, const std::string& name);

private:
    std::deque<int> answers_;
    std::deque<UINT> menu_answers_;
    std::vector<std::vector<ui::menu_entry>> menus_;
    std::vector<POINT> menu_points_;
    struct file_step {
        std::u16string text;
        int filter;
        bool typed;
    };
    ui::file_dialog_answer type_in(const ui::file_dialog_request& req, const file_step& step,
                                   const std::string& picture);
    std::deque<file_step> file_answers_;
    std::vector<ui::file_dialog_request> file_requests_;
    std::vector<message_box_record> boxes_;
    std::map<UINT, std::vector<std::function<void(HWND)>>> scripts_;
    int ticket_ = 0;
};

} // namespace ui::testing
