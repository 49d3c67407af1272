// The simulated recorder's default setup records as the viewer shows them: the setup library loaded
// by name, its dialogs opened through its exports on the record the recorder hands out through the
// fenrix stand-in, every tab, section and sub-page visited by a person's clicks. No drop-down list
// stands blank, no edit shows anything but plain ASCII, and no number stands outside its field's
// range; each stop leaves its picture.
#include "fenrix.h"
#include "fenrix/wire.h"
#include "morvex.h"
#include "sim/default_setups.h"
#include "sim/mpeg4_recorder.h"
#include "sim/recorder_state.h"
#include "test_support/grid_registry.h"
#include "test_support/notify_window.h"
#include "test_support/build_paths.h"
#include "ui/commctrl.h"
#include "ui/dialog.h"
#include "ui/testing/driver.h"
#include "ui/window.h"
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QLineEdit>
#include <QTabBar>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QWidget>

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using test_support::notify_window;
using ui::testing::driver;
namespace w = fenrix_wire;

constexpr UINT IDD_SELECT = 309;
// Control ids count only within their own dialog: 299 is a button here and the tab control of
// template 310 in the rows below.
constexpr int IDC_SELECT_SYSTEM = 298, IDC_SELECT_RECORD = 299;
constexpr INT_PTR PICTURE = 0x7000;

// The exports the viewer calls, found by name as its loader finds them.
struct morvex_api {
    // Null when the load failed, and then both functions stay null too.
    void* module = nullptr;
    // dlsym gives an untyped address, so these signatures must match the library's exports by
    // hand; the compiler cannot check them.
    bool (*stpOpen)(const WCHAR*, int, int, HWND) = nullptr;
    int (*stpShowSetup)(int, const char*, INT_PTR) = nullptr;
};

morvex_api& api() {
    // Loaded once, on the first call, and kept open until the program ends, so the function
    // pointers stay good across all the families' tests.
    static morvex_api a = [] {
        morvex_api m;
        // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a dialog;
        // RTLD_LOCAL keeps the library's names from serving later loads.
        m.module = ::dlopen(MORVEX_MODULE, RTLD_NOW | RTLD_LOCAL);
        // With no module the lookups are skipped, which also leaves dlerror holding the reason of
        // the failed load for the message in SetUpTestSuite.
        if (m.module != nullptr) {
            m.stpOpen = reinterpret_cast<decltype(m.stpOpen)>(::dlsym(m.module, "stpOpen"));
            m.stpShowSetup = reinterpret_cast<decltype(m.stpShowSetup)>(::dlsym(m.module, "stpShowSetup"));
        }
        return m;
    }();
    return a;
}

// Where a person goes in a dialog: the tabs of a tab control, the section buttons, and the sub-page
// buttons each section's pages show.
struct walk {
    // The tab control's id, 0 when the dialog is walked by its section buttons.
    int tabs = 0;
    std::vector<int> sections;
    // Tried after each section's click; those not on show there are passed over, so one list
    // serves all sections.
    std::vector<int> sub_pages;
};

struct family_row {
    const char* name; // of the pictures
    // The model the simulated recorder is started with; two rows may share one and differ in the
    // button they press, as model 10 does to reach templates 102 and 310.
    int model;
    int family;
    int select; // the Setup Select button, 0 when the family has no Setup Select
    UINT dialog;
    walk route;
};

// The names also become the parameterised tests' names, so each must be unique and made of
// letters, digits and underscores.
const family_row rows[] = {
    {"zuRSetupZELMainDlg", 3, w::family_zel4, 0, 268, {283, {}, {}}},
    {"zuRSetupVKBMainDlg_16", 5, w::family_vkb16, 0, 271, {1048, {}, {}}},
    {"zuRSetupVKBMainDlg_8", 7, w::family_vkb8, 0, 271, {1048, {}, {}}},
    {"zuRSetupVKDMainDlg", 23, w::family_vkd, 0, 338, {1048, {}, {}}},
    {"zuRSetupVKAMainDlg",
     10,
     w::family_vka16,
     IDC_SELECT_SYSTEM,
     102,
     {0,
      {270, 271, 274, 272, 273, 6269, 6270},
      {1043, 1041, 1042, 1244, 1045, 1046, 1047, 1020, 1021, 1022, 291, 292, 293, 294, 295, 296, 1050,
       1051}}},
    {"zuRSetupVKARecordMainDlg", 10, w::family_vka16, IDC_SELECT_RECORD, 310, {299, {}, {}}},
    {"zuRSetupQXSystemMainDlg",
     132,
     w::family_qx,
     IDC_SELECT_SYSTEM,
     692,
     {0,
      {270, 272, 273, 6249, 6270},
      {6250, 6251, 6252, 6253, 6254, 6261, 6262, 6263, 6264, 6265, 6279, 6280, 6281}}},
    {"zuRSetupQXRecordMainDlg",
     132,
     w::family_qx,
     IDC_SELECT_RECORD,
     359,
     {0, {6286, 6287, 6288, 6289, 6290, 6291}, {}}},
};

// The number edits the pages show and their fields' ranges, by control id: the families' pages share
// the ids of their system, camera and record tables.
struct number_field {
    const char* what;
    std::vector<int> ids;
    // Both ends are allowed values.
    long long low, high;
};
// An id belongs in one row only, as field_of takes the first that lists it. A new number edit on a
// page needs its id here, or inspect reports it as a field without a known range.
const number_field number_fields[] = {
    {"the mail server's port", {282}, 1, 65535},
    {"a brightness, contrast, tint or colour",
     {1141, 1142, 1143, 1144, 1145, 1146, 1147, 1148, 1149, 1150, 1151, 1152, 1153, 1154, 1155, 1156},
     0,
     100},
    {"a PTZ address", {1157, 1158, 1159, 1160}, 0, 255},
    {"the disks' capacity", {1054}, 0, 1000000},
    {"the number of disks", {1055}, 0, 16},
    {"a recording rate (pictures a second)",
     {350, 357, 360, 363, 366, 372, 375, 378, 383, 387, 391, 395},
     1,
     30},
    {"an audio or alarm input",
     {691, 359, 362, 365, 371, 374, 377, 380, 385, 389, 393, 397, 402, 403, 409, 410},
     1,
     16},
};

// Null means that no row lists the id, which the caller reports as a problem of its own.
const number_field* field_of(int id) {
    for (const number_field& f : number_fields)
        if (std::find(f.ids.begin(), f.ids.end(), id) != f.ids.end())
            return &f;
    return nullptr;
}

// A control as the report names it: its page's template and its id.
std::string name_of(QWidget* widget) {
    // Climbs to the nearest widget that has a window handle. If that is not the widget itself, as
    // with an editor inside a grid, the report names the ancestor and adds that it is a cell of
    // it.
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (HWND h = ui::window_of(w)) {
            HWND page = GetParent(h);
            const std::string grid = w == widget ? "" : " (a cell of it)";
            return "control " + std::to_string(GetDlgCtrlID(h)) + grid + " of template " +
                   std::to_string(page ? ui::dialog_template_id(page) : 0);
        }
    }
    return "a control";
}

// Accepts the space up to the tilde. Tabs and line breaks fail as well as accented letters; an
// empty text passes.
bool plain_ascii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Every list and edit the dialog shows now.
void inspect(HWND dialog, const std::string& stop, std::vector<std::string>& problems) {
    QWidget* root = ui::view_of(dialog);
    ASSERT_NE(root, nullptr);
    for (QComboBox* list : root->findChildren<QComboBox*>()) {
        // The search also finds the controls of pages not on show; those are judged at the stop
        // that shows them.
        if (!list->isVisible())
            continue;
        // Blank means no items, no selection, or a selected text of nothing but spaces.
        if (list->count() == 0 || list->currentIndex() < 0 || list->currentText().trimmed().isEmpty())
            problems.push_back(stop + ": " + name_of(list) + " is a blank list");
        else if (!plain_ascii(list->currentText()))
            problems.push_back(stop + ": " + name_of(list) + " shows " + list->currentText().toStdString());
    }
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        // An edit inside a drop-down list shows that list's text, which the loop above has already
        // judged.
        if (!edit->isVisible() || qobject_cast<QComboBox*>(edit->parentWidget()) != nullptr)
            continue;
        const QString text = edit->text();
        if (!plain_ascii(text))
            problems.push_back(stop + ": " + name_of(edit) + " shows " + text.toStdString());
        bool number = false;
        const long long value = text.toLongLong(&number);
        HWND h = ui::window_of(edit);
        // Text that is not a whole number has no range to keep, and an edit without its own window
        // has no control id to look up.
        if (!number || h == nullptr)
            continue;
        if (const number_field* f = field_of(GetDlgCtrlID(h))) {
            // A mail port of 0, for example, parses as a number, finds the row of id 282 and falls
            // below 1, so the report ends with "shows 0, not the mail server's port (1 to 65535)".
            if (value < f->low || value > f->high)
                problems.push_back(stop + ": " + name_of(edit) + " shows " + text.toStdString() + ", not " +
                                   f->what + " (" + std::to_string(f->low) + " to " +
                                   std::to_string(f->high) + ")");
        } else {
            problems.push_back(stop + ": " + name_of(edit) + " shows the number " + text.toStdString() +
                               " of a field this test knows no range of");
        }
    }
    // Grids and report lists: plain ASCII everywhere; a report list's row that names itself in its
    // first cell fills every column that has a heading (a grid leaves cells empty by design).
    for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        // A drop-down's popup list and the headers of a grid are item views too; neither is a
        // table of its own.
        if (!view->isVisible() || model == nullptr ||
            qobject_cast<QComboBox*>(view->parentWidget()) != nullptr ||
            qobject_cast<QHeaderView*>(view) != nullptr)
            continue;
        const auto cell = [&](int row, int col) { return model->data(model->index(row, col)).toString(); };
        // The tree widget is what tells a report list from a grid here.
        const bool report = qobject_cast<QTreeWidget*>(view) != nullptr;
        for (int row = 0; row < model->rowCount(); ++row) {
            // An unnamed row counts as unused, so its empty cells are no problem.
            const bool named = report && !cell(row, 0).trimmed().isEmpty();
            for (int col = 0; col < model->columnCount(); ++col) {
                const QString text = cell(row, col);
                const std::string where =
                    stop + ": " + name_of(view) + " cell " + std::to_string(row) + "," + std::to_string(col);
                if (!plain_ascii(text))
                    problems.push_back(where + " shows " + text.toStdString());
                const bool headed = !model->headerData(col, Qt::Horizontal).toString().trimmed().isEmpty();
                // Column 0 needs no check, since a named row has text there by definition.
                if (named && headed && col > 0 && text.trimmed().isEmpty())
                    problems.push_back(where + " is empty");
            }
        }
    }
}

// Searches depth first, testing each child before its own children. The same id can stand on
// several pages, so a hidden or disabled match is passed over and the search goes on; null means
// that a person could not press it now.
HWND shown_control(HWND root, int id) {
    for (HWND child = GetWindow(root, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == id && IsWindowVisible(child) && IsWindowEnabled(child))
            return child;
        if (HWND found = shown_control(child, id))
            return found;
    }
    return nullptr;
}

void click_tab(HWND tabs, int index) {
    RECT r{};
    // Asks the control for the tab's rectangle and clicks its middle: a tab from 40 to 100 across
    // is hit at 70.
    SendMessage(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    driver::click_at(tabs, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

int tab_count(HWND tabs) {
    return static_cast<int>(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0));
}

// Walks the dialog by its route. The stop counter runs on through the whole visit, so pictures are
// numbered in the order of the clicks and a changed route renumbers those after it.
void visit(HWND dialog, const family_row& row, std::vector<std::string>& problems) {
    int stop = 0;
    const auto look_here = [&](const std::string& what) {
        const std::string name = std::string(row.name) + "_default_" + std::to_string(stop++);
        inspect(dialog, name + " (" + what + ")", problems);
        driver::grab(dialog, name);
    };
    // A page's own tab controls are visited too, each tab in turn.
    const auto look = [&](const std::string& what) {
        look_here(what);
        QWidget* root = ui::view_of(dialog);
        for (QTabBar* bar : root != nullptr ? root->findChildren<QTabBar*>() : QList<QTabBar*>()) {
            HWND inner = ui::window_of(bar);
            // The route's own tab control is walked by the loop further down; clicking it here
            // would leave the page being looked at.
            if (inner == nullptr || !bar->isVisible() || GetDlgCtrlID(inner) == row.route.tabs)
                continue;
            // Starts at 1 because the look above has already taken the page with its first tab.
            for (int i = 1; i < tab_count(inner); ++i) {
                click_tab(inner, i);
                look_here(what + ", its tab " + std::to_string(i));
            }
            // Back to the first tab, so that the page is left as it was found.
            click_tab(inner, 0);
        }
    };
    look("as opened");
    if (row.route.tabs != 0) {
        HWND tabs = driver::control(dialog, row.route.tabs);
        // Starts at 0, so the first tab is seen twice, once as opened and once after a click. With
        // three tabs and no inner ones the stops are 0 to 3.
        for (int i = 0; i < tab_count(tabs); ++i) {
            click_tab(tabs, i);
            look("tab " + std::to_string(i));
        }
    }
    for (int section : row.route.sections) {
        HWND button = shown_control(dialog, section);
        // A button that this dialog does not show is no failure; its section is skipped.
        if (button == nullptr)
            continue;
        driver::click(button);
        look("section " + std::to_string(section));
        for (int sub : row.route.sub_pages) {
            // Looked up afresh each time, because the clicks before it change which pages and
            // buttons are on show.
            if (HWND b = shown_control(dialog, sub)) {
                driver::click(b);
                look("section " + std::to_string(section) + " page " + std::to_string(sub));
            }
        }
    }
}

class DefaultSetups : public ::testing::TestWithParam<family_row> {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(api().module, nullptr) << ::dlerror();
        ASSERT_NE(api().stpShowSetup, nullptr);
    }
    // These members are built anew for each family, in this order, and torn down in reverse; the
    // loaded library alone is shared.
    test_support::grid_registry grids{GRID_MODULE};
    notify_window notify;
    driver d;
};

TEST_P(DefaultSetups, EveryPageShowsPlausibleValues) {
    const family_row& row = GetParam();
    ASSERT_TRUE(api().stpOpen(win::utf8_to_u16(MORVEX_LANG_FOLDER).c_str(), 0, 2, notify.hwnd()));
    sim::mpeg4_options options;
    // The model must be set before the recorder is built from the options.
    options.model = row.model;
    options.setup_records = sim::default_setup_records(sim::camera_titles());
    sim::mpeg4_recorder rec(options);
    ASSERT_TRUE(rec.start());
    const int handle = dvrOpen("127.0.0.1", rec.port(), "admin", "1234", notify.hwnd(), 3000);
    ASSERT_GE(handle, 0);

    std::vector<std::string> problems;
    bool shown = false;
    // Both dialog handlers must be in place before stpShowSetup, because they run during that
    // call. They may hold references to this test's locals for the same reason.
    if (row.select != 0)
        d.on_dialog(IDD_SELECT, [&row](HWND h) { driver::click(driver::control(h, row.select)); });
    d.on_dialog(row.dialog, [&](HWND h) {
        // Without this flag a dialog that never opened would leave the problem list empty and the
        // test would pass having seen nothing.
        shown = true;
        visit(h, row, problems);
        // Cancel closes the dialog so that stpShowSetup can return.
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(api().stpShowSetup(handle, "1234", PICTURE), 0);
    EXPECT_TRUE(shown);
    std::string all;
    for (const std::string& p : problems)
        all += p + "\n";
    // One check for the whole walk, so a failure prints the full list with the stop, control and
    // template of each problem.
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems:\n" << all;
    // The client's connection is closed while the recorder still runs.
    dvrClose(handle);
    rec.stop();
}

INSTANTIATE_TEST_SUITE_P(families, DefaultSetups, ::testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
