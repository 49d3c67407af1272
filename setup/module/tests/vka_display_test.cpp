// The VKA display section as a person meets it through the frame: the screen template page with its
// five child pages and arrangement editors, the main display and spot monitor sequence pages, each
// edit compared byte for byte with the whole record expected afterwards.
#include "vka_frame_fixture.h"

#include "vka/vka_display_lists.h"
#include "vka/zuRSetupVKADisplayMainSetupDlg.h"
#include "vka/zuRSetupVKADisplayScreenDlg.h"
#include "vka/zuRSetupVKADisplaySpotDlg.h"

#include <QTest>

#include <algorithm>
#include <set>

namespace {

using screen = zuRSetupVKADisplayScreenDlg;
using sub_page = vka_screen_sub_page;
using seq_page = vka_sequence_page;
using editor = vka_arrangement_editor;

constexpr int TYPES = 5;
constexpr UINT EDITOR_IDS[TYPES] = {300, 301, 302, 303, 304};
// The picture of each type is side x side cells; its panes in the order the record keeps them.
constexpr int SIDES[TYPES] = {1, 2, 3, 4, 4};
const std::vector<std::pair<int, int>> PANES[TYPES] = {
    {{1, 1}},
    {{1, 1}, {2, 1}, {1, 2}, {2, 2}},
    {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}},
    {{1, 1}, {4, 1}, {4, 2}, {4, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4}},
    {{1, 1},
     {2, 1},
     {3, 1},
     {4, 1},
     {1, 2},
     {2, 2},
     {3, 2},
     {4, 2},
     {1, 3},
     {2, 3},
     {3, 3},
     {4, 3},
     {1, 4},
     {2, 4},
     {3, 4},
     {4, 4}},
};
const char* const LISTS[TYPES] = {"templates_a", "templates_b", "templates_c", "templates_d", "templates_e"};

// A position-coded record whose every section may open.
std::vector<std::uint8_t> rights_filled() {
    auto b = setup_testing::vka_record_builder();
    b.fill("rights", 1);
    return b.bytes();
}

std::string field(const char* list, const char* name) {
    return std::string(list) + name;
}
std::size_t list_at(int t, const char* name, std::size_t element = 0) {
    return at(field(LISTS[t], name).c_str(), element);
}

// Entry `slot` of type t's list: its next index, pane cameras (0-based) and name.
void put_template(std::vector<std::uint8_t>& r, int t, std::size_t slot, std::uint8_t next,
                  const std::vector<std::uint8_t>& cameras, const std::string& name) {
    r[list_at(t, ".entries.next", slot)] = next;
    for (std::size_t p = 0; p < cameras.size(); ++p)
        r[list_at(t, ".entries.cameras", slot) + p] = cameras[p];
    put_text(r, list_at(t, ".entries.name", slot), 32, name);
}

std::vector<std::uint8_t> cameras_of(int t, std::size_t seed) {
    std::vector<std::uint8_t> cams;
    for (std::size_t p = 0; p < PANES[t].size(); ++p)
        cams.push_back(static_cast<std::uint8_t>((seed * 3 + p * 5) % 16));
    return cams;
}

// A list as the page saves it: head 0, entry i linking to i + 1, count n.
void put_packed(std::vector<std::uint8_t>& r, int t, std::size_t n, const std::string& prefix) {
    r[list_at(t, ".head")] = n == 0 ? 255 : 0;
    r[list_at(t, ".count")] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i)
        put_template(r, t, i, i + 1 == n ? 255 : static_cast<std::uint8_t>(i + 1), cameras_of(t, i),
                     prefix + std::to_string(i));
}

// What the page must write for a list it shows in `order` (slot numbers): the entries' fields packed
// from slot 0 in that order, the rest of every slot as it was.
std::vector<std::uint8_t> packed(const std::vector<std::uint8_t>& before, int t,
                                 const std::vector<std::size_t>& order) {
    std::vector<std::uint8_t> r = before;
    const std::size_t panes = PANES[t].size();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t from = order[i];
        r[list_at(t, ".entries.next", i)] = i + 1 == order.size() ? 255 : static_cast<std::uint8_t>(i + 1);
        std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(list_at(t, ".entries.cameras", from)), panes,
                    r.begin() + static_cast<std::ptrdiff_t>(list_at(t, ".entries.cameras", i)));
        std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(list_at(t, ".entries.name", from)), 32,
                    r.begin() + static_cast<std::ptrdiff_t>(list_at(t, ".entries.name", i)));
    }
    r[list_at(t, ".head")] = order.empty() ? 255 : 0;
    r[list_at(t, ".count")] = static_cast<std::uint8_t>(order.size());
    return r;
}

screen& screen_of(frame& f) {
    return *dynamic_cast<screen*>(f.page(frame::display_screen));
}
sub_page& sub_of(frame& f, int t) {
    return screen_of(f).subPage(t);
}
HWND template_grid(sub_page& p, int k) {
    return driver::control(p.m_hWnd, sub_page::IDC_GRIDS[static_cast<std::size_t>(k)]);
}
HWND template_check(sub_page& p, int k) {
    return driver::control(p.m_hWnd, sub_page::IDC_CHECKS[static_cast<std::size_t>(k)]);
}
std::u16string template_name(sub_page& p, int k) {
    return driver::text(driver::control(p.m_hWnd, sub_page::IDC_NAMES[static_cast<std::size_t>(k)]));
}
int cell_value(HWND grid, int col, int row) {
    QTableWidget* t = table_of(grid);
    if (!t || !t->item(row - 1, col - 1))
        return -1;
    return t->item(row - 1, col - 1)->text().toInt();
}

// The screen page shown on the tab of type t, as a person gets there.
void show_type(frame& f, int t) {
    SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, 1, 0);
    CTabCtrl& tabs = screen_of(f).tabControl();
    RECT rc{};
    SendMessage(tabs.m_hWnd, TCM_GETITEMRECT, static_cast<WPARAM>(t), reinterpret_cast<LPARAM>(&rc));
    driver::click_at(tabs.m_hWnd, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
}

// A person's double click on the upper left cell of template k's picture.
void double_click_template(sub_page& p, int k) {
    QTableWidget* t = table_of(template_grid(p, k));
    ASSERT_NE(t, nullptr);
    const QPoint at = t->visualRect(t->model()->index(0, 0)).center();
    // As the window system delivers it: a click, then a press that is also the double click.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
    QTest::mousePress(t->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(t->viewport(), Qt::LeftButton, {}, at);
    test_support::pump_messages();
}

// What a person does in an arrangement editor: picks cameras (column, row, camera from 1), types a
// name (the box holds four typed characters at most) and ends it.
struct editor_steps {
    std::vector<std::tuple<int, int, int>> cameras;
    std::optional<std::u16string> name;
    int end = IDOK;
    int erased = 0; // characters taken off the end of the name with Backspace
};

class VkaDisplay : public VkaSystem {
public:
    // The editor of type t, scripted by `steps` the next time it opens; what it showed is kept.
    void on_editor(int t, editor_steps steps) {
        d.on_dialog(EDITOR_IDS[t], [this, steps](HWND h) {
            shown_names.push_back(driver::text(driver::control(h, editor::IDC_NAME)));
            const HWND g = driver::control(h, editor::IDC_GRID);
            for (const auto& [col, row, camera] : steps.cameras)
                choose_cell(g, col, row, camera - 1);
            const HWND name = driver::control(h, editor::IDC_NAME);
            if (steps.name)
                driver::replace_text(name, *steps.name);
            if (steps.erased > 0) {
                driver::focus(name);
                driver::press_key(name, Qt::Key_End);
                for (int i = 0; i < steps.erased; ++i)
                    driver::press_key(name, Qt::Key_Backspace);
            }
            driver::click(driver::control(h, steps.end));
        });
    }
    std::vector<std::u16string> shown_names;
};

// A record whose display lists are all odd in some way a load and save without an edit must not
// mend: lists out of order, too long, cyclic, sequences past 15 with gaps and an active value past
// the rows.
std::vector<std::uint8_t> odd_display_record() {
    std::vector<std::uint8_t> r = rights_filled();
    // A: out of order, 3 -> 0 -> 2.
    r[list_at(0, ".head")] = 3;
    put_template(r, 0, 3, 0, {4}, "Three");
    put_template(r, 0, 0, 2, {7}, "Zero");
    put_template(r, 0, 2, 255, {1}, "Two");
    // B: ten templates, in order (more than the 8-channel model keeps).
    put_packed(r, 1, 10, "B");
    // C: a list of 20 entries.
    put_packed(r, 2, 20, "C");
    // D: a cycle 0 -> 1 -> 0.
    r[list_at(3, ".head")] = 0;
    put_template(r, 3, 0, 1, cameras_of(3, 0), "D0");
    put_template(r, 3, 1, 0, cameras_of(3, 1), "D1");
    // E: empty.
    r[list_at(4, ".head")] = 255;
    // Main: 17 sequences with gaps between their steps, an active value past the rows.
    r[at("main_sequences.head")] = 0;
    for (std::size_t i = 0; i < 17; ++i) {
        r[at("main_sequences.entries.next", i)] = i == 16 ? 255 : static_cast<std::uint8_t>(i + 1);
        const std::size_t steps = at("main_sequences.entries.steps", i);
        r[steps] = 1, r[steps + 1] = 0;     // step 1: A template 0
        r[steps + 4] = 0;                   // gap
        r[steps + 8] = 2, r[steps + 9] = 1; // step 3: B template 1
    }
    r[at("main_sequences.active")] = 40;
    // Spot 1: out of order with a type C step.
    r[at("spot1_sequences.head")] = 2;
    r[at("spot1_sequences.entries.next", 2)] = 255;
    r[at("spot1_sequences.entries.steps", 2)] = 3;
    return r;
}

} // namespace

// The hidden display button, pressed by a command, opens the page the model and firmware choose;
// message 11046 shows each of the six pages.
TEST_F(VkaDisplay, TheSectionAndItsMessagesShowTheirPages) {
    struct choice {
        int model;
        char field7;
        frame::page_slot shown;
    };
    for (const choice& c : {choice{11, '3', frame::display_spot1}, choice{10, '3', frame::display_main},
                            choice{10, '1', frame::display_screen}, choice{11, '1', frame::display_screen}}) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << ", field 7 " << c.field7);
        std::vector<std::uint8_t> record = rights_record({972581});
        show(
            record, c.model,
            [&](HWND h, frame& f) {
                EXPECT_TRUE(visible_pages(f).empty());
                const HWND button = driver::control(h, frame::IDC_DISPLAY);
                SendMessage(h, WM_COMMAND, MAKEWPARAM(frame::IDC_DISPLAY, BN_CLICKED),
                            reinterpret_cast<LPARAM>(button));
                EXPECT_EQ(visible_pages(f), std::vector<frame::page_slot>{c.shown});
                EXPECT_EQ(f.sectionIcon(frame::IDC_DISPLAY), 255);
                for (WPARAM w = 1; w <= 6; ++w) {
                    SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, w, 0);
                    EXPECT_EQ(visible_pages(f), std::vector<frame::page_slot>{static_cast<frame::page_slot>(
                                                    frame::display_screen + static_cast<int>(w) - 1)})
                        << "wParam " << w;
                }
                for (WPARAM w : {0, 7}) {
                    SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, w, 0);
                    EXPECT_TRUE(visible_pages(f).empty()) << "wParam " << w;
                }
                // The sub-menu buttons ask the frame; the screen page saves nothing first.
                SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, 1, 0);
                driver::click(driver::control(page(f, frame::display_screen), vka_display_page::IDC_MAIN));
                EXPECT_EQ(visible_pages(f), std::vector<frame::page_slot>{frame::display_main});
                driver::click(driver::control(h, IDCANCEL));
            },
            firmware(c.field7));
    }
}

TEST_F(VkaDisplay, OkLeavesListsNobodyEditedAsTheyCame) {
    for (int model : {10, 11}) {
        SCOPED_TRACE(model);
        std::vector<std::uint8_t> record = odd_display_record();
        const auto before = record;
        EXPECT_EQ(show(record, model,
                       [](HWND h, frame& f) {
                           for (WPARAM w = 1; w <= 6; ++w)
                               SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, w, 0);
                           driver::click(driver::control(h, IDOK));
                       }),
                  0);
        expect_same(before, record);
    }
}

// Each type's packed list shows in its templates and, after an editor's OK that changes nothing, is
// written back byte for byte.
TEST_F(VkaDisplay, PackedTemplateListsComeBackByteForByte) {
    for (int model : {10, 11})
        for (int t = 0; t < TYPES; ++t) {
            SCOPED_TRACE(testing::Message() << "type " << t << ", model " << model);
            const std::size_t n = model == 10 ? 16 : 8;
            std::vector<std::uint8_t> record = rights_filled();
            put_packed(record, t, n, std::string("Tpl") + static_cast<char>('A' + t));
            // Zeros after the name's end, up to its field's end.
            put_text(record, list_at(t, ".entries.name", 1), 32, std::string(31, 'N'));
            const auto before = record;
            show(record, model, [&](HWND h, frame& f) {
                sub_page& p = sub_of(f, t);
                show_type(f, t == 4 && model == 11 ? 0 : t);
                for (std::size_t k = 0; k < n; ++k) {
                    const auto cams = cameras_of(t, k);
                    for (std::size_t pane = 0; pane < PANES[t].size(); ++pane) {
                        const auto [col, row] = PANES[t][pane];
                        EXPECT_EQ(cell_value(template_grid(p, static_cast<int>(k)), col, row), cams[pane] + 1)
                            << "template " << k << " pane " << pane;
                    }
                    EXPECT_EQ(IsDlgButtonChecked(p.m_hWnd, sub_page::IDC_CHECKS[k]),
                              static_cast<UINT>(BST_CHECKED));
                }
                EXPECT_EQ(template_name(p, 0), u16(std::string("Tpl") + static_cast<char>('A' + t) + "0"));
                // The 16-split type is not offered on the 8-channel model: loaded and saved unseen.
                if (t != 4 || model != 11) {
                    shown_names.clear();
                    on_editor(t, {});
                    double_click_template(p, 0);
                    EXPECT_EQ(shown_names.size(), 1u) << "the editor opened";
                    EXPECT_TRUE(p.edited());
                }
                driver::click(driver::control(h, IDOK));
            });
            expect_same(before, record);
        }
}

// Lists out of order, longer than 16 or cyclic show in link order and are saved packed from entry 0;
// the 1-split page walks no further than the channels, and the 8-channel model stores templates 0
// to 7 only.
TEST_F(VkaDisplay, OddTemplateListsAreSavedPacked) {
    struct list_case {
        const char* name;
        int type, model;
        std::function<void(std::vector<std::uint8_t>&)> prepare;
        std::vector<std::size_t> shown;  // slots in the order the templates show them
        std::vector<std::size_t> stored; // slots in the order the save packs them
        int toggled = -1; // the edit: this template's check box clicked twice, or (-1) template 0's editor
    };
    std::vector<std::size_t> twenty(20), sixteen(16), twelve(12);
    for (std::size_t i = 0; i < 20; ++i)
        twenty[i] = i;
    std::copy_n(twenty.begin(), 16, sixteen.begin());
    std::copy_n(twenty.begin(), 12, twelve.begin());
    const std::vector<list_case> cases{
        {"out_of_order",
         1,
         10,
         [](std::vector<std::uint8_t>& r) {
             r[list_at(1, ".head")] = 5;
             put_template(r, 1, 5, 2, cameras_of(1, 5), "Five");
             put_template(r, 1, 2, 9, cameras_of(1, 2), "Two");
             put_template(r, 1, 9, 255, cameras_of(1, 9), "Nine");
         },
         {5, 2, 9},
         {5, 2, 9}},
        {"twenty_entries", 2, 10, [](std::vector<std::uint8_t>& r) { put_packed(r, 2, 20, "C"); }, sixteen,
         sixteen},
        {"cycle",
         3,
         10,
         [](std::vector<std::uint8_t>& r) {
             r[list_at(3, ".head")] = 1;
             put_template(r, 3, 1, 0, cameras_of(3, 1), "One");
             put_template(r, 3, 0, 1, cameras_of(3, 0), "Zero");
         },
         {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
         {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
         // Its names repeat, so an editor's OK would ask again.
         9},
        {"one_split_walks_to_the_channels",
         0,
         11,
         [](std::vector<std::uint8_t>& r) { put_packed(r, 0, 12, "A"); },
         {0, 1, 2, 3, 4, 5, 6, 7},
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"eight_channels_store_eight",
         1,
         11,
         [](std::vector<std::uint8_t>& r) { put_packed(r, 1, 12, "B"); },
         twelve,
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"an_index_past_the_room_ends_the_walk",
         1,
         10,
         [](std::vector<std::uint8_t>& r) {
             r[list_at(1, ".head")] = 0;
             put_template(r, 1, 0, 40, cameras_of(1, 0), "Zero");
         },
         {0},
         {0}},
    };
    for (const list_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> record = rights_filled();
        c.prepare(record);
        const std::vector<std::uint8_t> expected = packed(record, c.type, c.stored);
        show(record, c.model, [&](HWND h, frame& f) {
            sub_page& p = sub_of(f, c.type);
            show_type(f, c.type);
            const std::vector<std::uint8_t> shown_from = record;
            for (std::size_t k = 0; k < 16; ++k) {
                const bool filled = k < c.shown.size();
                EXPECT_EQ(IsDlgButtonChecked(p.m_hWnd, sub_page::IDC_CHECKS[k]),
                          static_cast<UINT>(filled ? BST_CHECKED : BST_UNCHECKED))
                    << "template " << k;
                if (filled) {
                    EXPECT_EQ(template_name(p, static_cast<int>(k)),
                              u16(std::string(reinterpret_cast<const char*>(
                                  &shown_from[list_at(c.type, ".entries.name", c.shown[k])]))))
                        << "template " << k;
                }
            }
            if (c.toggled < 0) {
                on_editor(c.type, {});
                double_click_template(p, 0);
            } else {
                driver::click(template_check(p, c.toggled));
                driver::click(template_check(p, c.toggled));
            }
            EXPECT_TRUE(p.edited());
            driver::click(driver::control(h, IDOK));
        });
        expect_same(expected, record);
    }
}

// An empty list shows empty, unchecked templates; a template named but left unchecked is not stored,
// so the save writes head 255 and count 0 and nothing else.
TEST_F(VkaDisplay, AnEmptyListSavesOnlyItsHeadAndCount) {
    for (int t = 1; t < TYPES; ++t) {
        SCOPED_TRACE(t);
        std::vector<std::uint8_t> record = rights_filled();
        record[list_at(t, ".head")] = 255;
        std::vector<std::uint8_t> expected = record;
        expected[list_at(t, ".count")] = 0;
        show(record, 10, [&](HWND h, frame& f) {
            sub_page& p = sub_of(f, t);
            show_type(f, t);
            for (int k = 0; k < 16; ++k) {
                EXPECT_EQ(IsDlgButtonChecked(p.m_hWnd, sub_page::IDC_CHECKS[static_cast<std::size_t>(k)]),
                          static_cast<UINT>(BST_UNCHECKED));
                EXPECT_EQ(template_name(p, k), u"");
                for (const auto& [col, row] : PANES[t])
                    EXPECT_EQ(cell_value(template_grid(p, k), col, row), 1);
                EXPECT_FALSE(IsWindowEnabled(template_check(p, k))) << "no name, no check box";
            }
            on_editor(t, {{}, u"Park"});
            double_click_template(p, 5);
            EXPECT_EQ(template_name(p, 5), u"Park");
            EXPECT_TRUE(IsWindowEnabled(template_check(p, 5))) << "a named template may be stored";
            driver::click(driver::control(h, IDOK));
        });
        expect_same(expected, record);
    }
}

// The 8-channel model hides templates 8 to 15 of the 1- to 8-split pages and the "Type E" tab; the
// fixed templates' check boxes are disabled on both models.
TEST_F(VkaDisplay, ModelsChooseTheTemplatesTabsAndFixedCheckBoxes) {
    struct model_case {
        int model;
        int tabs;
        std::array<int, TYPES> fixed; // templates 0 .. n - 1 are fixed
    };
    for (const model_case& c : {model_case{10, 5, {16, 4, 2, 2, 1}}, model_case{11, 4, {16, 2, 1, 1, 1}}}) {
        SCOPED_TRACE(c.model);
        std::vector<std::uint8_t> record = rights_filled();
        for (int t = 0; t < TYPES; ++t)
            put_packed(record, t, 16, "N");
        show(record, c.model, [&](HWND h, frame& f) {
            SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, 1, 0);
            screen& s = screen_of(f);
            EXPECT_EQ(s.tabControl().GetItemCount(), c.tabs);
            const HWND sh = s.m_hWnd;
            EXPECT_EQ(IsWindowVisible(driver::control(sh, vka_display_page::IDC_SPOT3)) != 0, c.model == 10);
            EXPECT_EQ(IsWindowVisible(driver::control(sh, vka_display_page::IDC_SPOT4)) != 0, c.model == 10);
            for (int t = 0; t < TYPES; ++t) {
                sub_page& p = sub_of(f, t);
                const bool hides = c.model == 11 && t != 4;
                for (int k = 0; k < 16; ++k) {
                    SCOPED_TRACE(testing::Message() << "type " << t << ", template " << k);
                    const bool hidden = hides && k >= 8;
                    EXPECT_EQ((GetWindowLongPtr(template_grid(p, k), GWL_STYLE) & WS_VISIBLE) != 0, !hidden);
                    EXPECT_EQ((GetWindowLongPtr(template_check(p, k), GWL_STYLE) & WS_VISIBLE) != 0, !hidden);
                    EXPECT_EQ(IsWindowEnabled(template_check(p, k)) != 0,
                              k >= c.fixed[static_cast<std::size_t>(t)]);
                }
            }
            driver::click(driver::control(h, IDCANCEL));
        });
    }
}

// The editor's cameras and name reach the template; a named template is stored once checked, a
// renamed one as typed; Cancel brings nothing back.
TEST_F(VkaDisplay, EditorResultsReachTheTemplates) {
    std::vector<std::uint8_t> record = rights_filled();
    put_packed(record, 1, 4, "B");
    // Template 2's name fills its whole field, without a terminator.
    std::memset(record.data() + list_at(1, ".entries.name", 2), 'L', 32);
    std::vector<std::uint8_t> expected = record;
    put_text(expected, list_at(1, ".entries.name", 1), 32, "a%d");
    put_text(expected, list_at(1, ".entries.name", 2), 32, std::string(31, 'L'));
    expected[list_at(1, ".entries.next", 3)] = 4;
    put_template(expected, 1, 4, 255, {8, 0, 0, 11}, "Park");
    expected[list_at(1, ".count")] = 5;
    show(record, 10, [&](HWND h, frame& f) {
        sub_page& p = sub_of(f, 1);
        show_type(f, 1);
        // Cancel after changing cells and name: nothing comes back.
        on_editor(1, {{{1, 1, 5}}, u"Nope", IDCANCEL});
        double_click_template(p, 3);
        EXPECT_EQ(template_name(p, 3), u"B3");
        EXPECT_EQ(cell_value(template_grid(p, 3), 1, 1), cameras_of(1, 3)[0] + 1);
        EXPECT_FALSE(p.edited());

        on_editor(1, {{{1, 1, 9}, {2, 2, 12}}, u"Park"});
        double_click_template(p, 5);
        EXPECT_EQ(template_name(p, 5), u"Park");
        EXPECT_EQ(cell_value(template_grid(p, 5), 1, 1), 9);
        EXPECT_EQ(cell_value(template_grid(p, 5), 2, 2), 12);
        EXPECT_EQ(IsDlgButtonChecked(p.m_hWnd, sub_page::IDC_CHECKS[5]), static_cast<UINT>(BST_UNCHECKED));
        driver::click(template_check(p, 5));

        on_editor(1, {{}, u"a%d"});
        double_click_template(p, 1);
        // The stored 32 characters open whole; one taken off leaves 31, which pass.
        on_editor(1, {{}, std::nullopt, IDOK, 1});
        double_click_template(p, 2);
        EXPECT_EQ(shown_names.back(), std::u16string(32, u'L'));
        EXPECT_EQ(template_name(p, 2), std::u16string(31, u'L'));
        driver::click(driver::control(h, IDOK));
    });
    expect_same(expected, record);
}

// A name another checked template has is refused with "Retry Input Name" and the editor opens
// again: with the template as it is on the 4-split page, with the name just entered on the 1-split
// page. An unchecked template's name is no duplicate.
TEST_F(VkaDisplay, DuplicateNamesAreAskedAgain) {
    std::vector<std::uint8_t> record = rights_filled();
    record[list_at(1, ".head")] = 0;
    put_template(record, 1, 0, 1, cameras_of(1, 0), "Door");
    put_template(record, 1, 1, 255, cameras_of(1, 1), "Yard");
    put_packed(record, 0, 2, "Cam");
    show(record, 10, [&](HWND h, frame& f) {
        sub_page& four = sub_of(f, 1);
        show_type(f, 1);
        // Template 5 named "Gate" but left unchecked.
        on_editor(1, {{}, u"Gate"});
        double_click_template(four, 5);
        shown_names.clear();
        on_editor(1, {{}, u"Door"});
        on_editor(1, {{}, u"Gate"});
        double_click_template(four, 1);
        ASSERT_EQ(d.message_boxes().size(), 1u);
        const auto& box = d.message_boxes()[0];
        EXPECT_EQ(box.text, u"Retry Input Name");
        EXPECT_EQ(box.buttons(), static_cast<UINT>(MB_OK));
        EXPECT_EQ(box.icon(), 0u);
        EXPECT_EQ(box.caption, theSetupApp().m_pszAppName.str());
        EXPECT_EQ(shown_names, (std::vector<std::u16string>{u"Yard", u"Yard"}));
        EXPECT_EQ(template_name(four, 1), u"Gate");

        sub_page& one = sub_of(f, 0);
        show_type(f, 0);
        shown_names.clear();
        on_editor(0, {{}, u"Cam0"});
        on_editor(0, {{}, std::nullopt, IDCANCEL});
        double_click_template(one, 1);
        EXPECT_EQ(d.message_boxes().size(), 2u);
        EXPECT_EQ(shown_names, (std::vector<std::u16string>{u"Cam1", u"Cam0"}));
        EXPECT_EQ(template_name(one, 1), u"Cam1");
        driver::click(driver::control(h, IDCANCEL));
    });
}

// Each editor on its own: a stored name longer than the typing limit opens whole and may shrink but
// not grow; 31 characters pass OK, 32 give "Name Length Overflow"; a character outside the name set
// empties the box; the 1-split camera cannot change.
TEST_F(VkaDisplay, ArrangementEditorsJudgeTheName) {
    const std::unique_ptr<editor> editors[TYPES] = {
        std::make_unique<zuRSetupVKADisplayScreenDivision1EditDlg>(),
        std::make_unique<zuRSetupVKADisplayScreenDivision4EditDlg>(),
        std::make_unique<zuRSetupVKADisplayScreenDivision9EditDlg>(),
        std::make_unique<zuRSetupVKADisplayScreenDivision8EditDlg>(),
        std::make_unique<zuRSetupVKADisplayScreenDivision16EditDlg>(),
    };
    const char* const pictures[TYPES] = {
        "zuRSetupVKADisplayScreenDivision1EditDlg", "zuRSetupVKADisplayScreenDivision4EditDlg",
        "zuRSetupVKADisplayScreenDivision9EditDlg", "zuRSetupVKADisplayScreenDivision8EditDlg",
        "zuRSetupVKADisplayScreenDivision16EditDlg"};
    for (int t = 0; t < TYPES; ++t) {
        SCOPED_TRACE(t);
        editor& e = *editors[t];
        const int side = SIDES[t];
        for (int row = 1; row <= side; ++row)
            for (int col = 1; col <= side; ++col)
                e.setCell(col, row, (row * side + col) % 16 + 1);
        e.setName(u"Front_Gate");
        d.clear_message_boxes();
        d.on_dialog(EDITOR_IDS[t], [&](HWND h) {
            const HWND name = driver::control(h, editor::IDC_NAME);
            const HWND g = driver::control(h, editor::IDC_GRID);
            EXPECT_EQ(driver::text(name), u"Front_Gate");
            EXPECT_EQ(cell_item_text(g, side, side), decimal_text((side * side + side) % 16 + 1));
            EXPECT_EQ(IsWindowEnabled(g) != 0, t != 0) << "the 1-split camera is fixed";
            driver::grab(h, pictures[t]);
            driver::focus(name);
            driver::press_key(name, Qt::Key_End);
            driver::type(name, u"X");
            EXPECT_EQ(driver::text(name), u"Front_Gate") << "no longer by typing";
            driver::press_key(name, Qt::Key_Backspace);
            EXPECT_EQ(driver::text(name), u"Front_Gat");
            if (t != 0)
                choose_cell(g, 1, 1, 15);
            driver::click(driver::control(h, IDOK));
        });
        ASSERT_EQ(e.DoModal(), IDOK);
        EXPECT_EQ(e.getName(), u"Front_Gat");
        EXPECT_EQ(e.getCell(1, 1), t == 0 ? (side + 1) % 16 + 1 : 16);
        EXPECT_EQ(e.getCell(side, side), (side * side + side) % 16 + 1);

        for (const auto& [name, passes] :
             {std::pair{std::u16string(31, u'a'), true}, {std::u16string(32, u'a'), false}}) {
            e.setName(name);
            d.on_dialog(EDITOR_IDS[t], [&](HWND h) {
                driver::click(driver::control(h, IDOK));
                if (!passes)
                    driver::click(driver::control(h, IDCANCEL));
            });
            EXPECT_EQ(e.DoModal(), passes ? IDOK : IDCANCEL) << name.size();
        }
        ASSERT_EQ(d.message_boxes().size(), 1u);
        EXPECT_EQ(d.message_boxes()[0].text, u"Name Length Overflow");
        EXPECT_EQ(d.message_boxes()[0].type, static_cast<UINT>(MB_OK));

        // Outside the name set: a stored name opens empty, a typed character empties the box.
        e.setName(u"a+b");
        d.on_dialog(EDITOR_IDS[t], [&](HWND h) {
            const HWND name = driver::control(h, editor::IDC_NAME);
            EXPECT_EQ(driver::text(name), u"");
            driver::type(name, u"ab/");
            EXPECT_EQ(driver::text(name), u"");
            driver::type(name, u"c");
            driver::click(driver::control(h, IDOK));
        });
        EXPECT_EQ(e.DoModal(), IDOK);
        EXPECT_EQ(e.getName(), u"c");
    }
}

namespace {

struct sequence {
    std::uint32_t dwell;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> steps; // type, template
    std::string name;
};

void put_le32(std::vector<std::uint8_t>& r, std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        r[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A list as the pages save it: head 0, entry i linking to i + 1; steps' bytes 2 and 3 and the
// entries' unused bytes keep what they held.
void put_sequences(std::vector<std::uint8_t>& r, const std::string& list, const std::vector<sequence>& seqs,
                   std::uint32_t active) {
    r[at((list + ".head").c_str())] = seqs.empty() ? 255 : 0;
    put_le32(r, at((list + ".active").c_str()), active);
    for (std::size_t i = 0; i < seqs.size(); ++i) {
        r[at((list + ".entries.next").c_str(), i)] =
            i + 1 == seqs.size() ? 255 : static_cast<std::uint8_t>(i + 1);
        r[at((list + ".entries.steps_used").c_str(), i)] = static_cast<std::uint8_t>(seqs[i].steps.size());
        put_le32(r, at((list + ".entries.dwell").c_str(), i), seqs[i].dwell);
        const std::size_t steps = at((list + ".entries.steps").c_str(), i);
        for (std::size_t k = 0; k < 16; ++k) {
            const bool used = k < seqs[i].steps.size();
            r[steps + 4 * k] = used ? seqs[i].steps[k].first : 0;
            r[steps + 4 * k + 1] = used ? seqs[i].steps[k].second : 0;
        }
        put_text(r, at((list + ".entries.name").c_str(), i), 32, seqs[i].name);
    }
}

// Packed template lists of these sizes, types A to E.
void put_template_counts(std::vector<std::uint8_t>& r, const std::array<std::size_t, TYPES>& counts) {
    for (int t = 0; t < TYPES; ++t)
        put_packed(r, t, counts[static_cast<std::size_t>(t)], std::string(1, static_cast<char>('A' + t)));
}

seq_page& seq_of(frame& f, frame::page_slot slot) {
    return *dynamic_cast<seq_page*>(f.page(slot));
}
HWND table(frame& f, frame::page_slot slot) {
    return driver::control(f.page(slot)->m_hWnd, seq_page::IDC_GRID);
}
int combo_count(HWND grid, int col, int row) {
    QTableWidget* t = table_of(grid);
    auto* combo = t ? qobject_cast<QComboBox*>(t->cellWidget(row - 1, col - 1)) : nullptr;
    return combo ? combo->count() : -1;
}
// A person's click on the active cell of a row: ticked, then told as a click.
void activate(HWND grid, int row) {
    tick_cell(grid, seq_page::COL_ACTIVE, row, true);
    emit table_of(grid)->cellClicked(row - 1, seq_page::COL_ACTIVE - 1);
    test_support::pump_messages();
}
// An edit that changes nothing: the active row's check taken off and put back.
void retick(HWND grid, int row) {
    tick_cell(grid, seq_page::COL_ACTIVE, row, false);
    activate(grid, row);
}

const char* const SPOT_LISTS[4] = {"spot1_sequences", "spot2_sequences", "spot3_sequences",
                                   "spot4_sequences"};

} // namespace

// Steps of every type show as the item of their template, after the items of the types before it,
// and a load and save returns them unchanged.
TEST_F(VkaDisplay, MainDisplayStepsStandAfterTheTypesBefore) {
    std::vector<std::uint8_t> record = rights_filled();
    put_template_counts(record, {2, 3, 1, 2, 1});
    put_sequences(record, "main_sequences",
                  {{4, {{1, 1}, {2, 2}, {3, 0}, {4, 1}, {5, 0}, {2, 0}}, "Tour"}, {9, {{1, 0}}, "Short"}}, 0);
    const auto before = record;
    show(record, 10, [&](HWND h, frame& f) {
        SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, 2, 0);
        const HWND g = table(f, frame::display_main);
        const struct {
            int col, value;
            const char16_t* item;
        } steps[] = {{4, 2, u"Type A -> A1"}, {5, 5, u"Type B -> B2"}, {6, 6, u"Type C -> C0"},
                     {7, 8, u"Type D -> D1"}, {8, 9, u"Type E -> E0"}, {9, 3, u"Type B -> B0"},
                     {10, 0, u"None"}};
        for (const auto& s : steps) {
            SCOPED_TRACE(s.col);
            EXPECT_EQ(seq_of(f, frame::display_main).grid().cellValue(s.col, 1), s.value);
            EXPECT_EQ(cell_item_text(g, s.col, 1), s.item);
        }
        EXPECT_EQ(combo_count(g, 4, 1), 1 + 2 + 3 + 1 + 2 + 1);
        EXPECT_EQ(cell_item_text(g, seq_page::COL_DWELL, 1), theSetupApp().FormatText(10201, 30).str());
        EXPECT_EQ(cell_item_text(g, seq_page::COL_DWELL, 2), theSetupApp().FormatText(10201, 300).str());
        EXPECT_EQ(table_of(g)->columnCount(), 19);
        retick(g, 1);
        EXPECT_TRUE(seq_of(f, frame::display_main).edited());
        driver::click(driver::control(h, IDOK));
    });
    expect_same(before, record);
}

// Valid packed lists come back byte for byte on every sequence page, 16 steps on 16 channels and at
// most 8 where a page shows 8.
TEST_F(VkaDisplay, ValidSequenceListsComeBackByteForByte) {
    struct list_case {
        frame::page_slot slot;
        const char* list;
        int model;
        std::size_t steps;
        int types;
    };
    const list_case cases[] = {
        {frame::display_main, "main_sequences", 10, 16, 5},
        {frame::display_main, "main_sequences", 11, 8, 5},
        {frame::display_spot1, "spot1_sequences", 10, 16, 2},
        {frame::display_spot2, "spot2_sequences", 11, 8, 2},
        {frame::display_spot3, "spot3_sequences", 11, 16, 2},
        {frame::display_spot4, "spot4_sequences", 10, 16, 2},
    };
    for (const list_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list << ", model " << c.model);
        std::vector<std::uint8_t> record = rights_filled();
        put_template_counts(record, {3, 4, 2, 2, 1});
        std::vector<sequence> seqs;
        for (std::size_t i = 0; i < 3; ++i) {
            sequence s{static_cast<std::uint32_t>(i * 3 % 10), {}, "Seq " + std::to_string(i)};
            for (std::size_t k = 0; k < c.steps - i; ++k) {
                const auto type = static_cast<std::uint8_t>(1 + (k + i) % static_cast<std::size_t>(c.types));
                s.steps.push_back({type, static_cast<std::uint8_t>(k % (type == 5 ? 1 : 2))});
            }
            seqs.push_back(s);
        }
        put_sequences(record, c.list, seqs, 1);
        const auto before = record;
        show(record, c.model, [&](HWND h, frame& f) {
            SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE,
                        static_cast<WPARAM>(c.slot - frame::display_screen + 1), 0);
            EXPECT_EQ(seq_of(f, c.slot).grid().getMaxRows(), 3);
            retick(table(f, c.slot), 2);
            driver::click(driver::control(h, IDOK));
        });
        expect_same(before, record);
    }
}

// Add stops at 15 rows and stores at once; Delete of the only row, of row 0 or past the rows does
// nothing; one click on the active column leaves one active row.
TEST_F(VkaDisplay, AddDeleteAndTheActiveRow) {
    std::vector<std::uint8_t> record = rights_filled();
    put_template_counts(record, {2, 2, 0, 0, 0});
    put_sequences(record, "main_sequences", {{1, {{1, 0}}, "One"}, {2, {{2, 1}}, "Two"}}, 0);
    std::vector<std::uint8_t> added = record;
    added[at("main_sequences.entries.next", 1)] = 2;
    put_sequences(added, "main_sequences", {{1, {{1, 0}}, "One"}, {2, {{2, 1}}, "Two"}, {0, {}, ""}}, 0);
    show(record, 10, [&](HWND h, frame& f) {
        SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, 2, 0);
        seq_page& p = seq_of(f, frame::display_main);
        const HWND g = table(f, frame::display_main);
        // Nothing chosen: the grid reports row 0.
        driver::click(driver::control(p.m_hWnd, seq_page::IDC_DELETE));
        EXPECT_EQ(p.grid().getMaxRows(), 2);
        EXPECT_FALSE(p.edited());
        driver::click(driver::control(p.m_hWnd, seq_page::IDC_ADD));
        EXPECT_EQ(p.grid().getMaxRows(), 3);
        expect_same(added, record);
        EXPECT_EQ(cell_item_text(g, 4, 3), u"None");
        for (int i = 0; i < 14; ++i)
            driver::click(driver::control(p.m_hWnd, seq_page::IDC_ADD));
        EXPECT_EQ(p.grid().getMaxRows(), 15);
        EXPECT_EQ(record[at("main_sequences.entries.next", 14)], 255);
        // Add on a full table selects a row past the last; Delete then removes nothing.
        driver::click(driver::control(p.m_hWnd, seq_page::IDC_DELETE));
        EXPECT_EQ(p.grid().getMaxRows(), 15);
        // Row 2 chosen by a click, then deleted.
        emit table_of(g)->cellClicked(1, 1);
        driver::click(driver::control(p.m_hWnd, seq_page::IDC_DELETE));
        EXPECT_EQ(p.grid().getMaxRows(), 14);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[at("main_sequences.entries.name", 1)])),
                  "");
        EXPECT_EQ(record[at("main_sequences.entries.next", 13)], 255);
        activate(g, 3);
        for (int row = 1; row <= 14; ++row)
            EXPECT_EQ(p.grid().cellValue(seq_page::COL_ACTIVE, row), row == 3 ? 1 : 0) << row;
        driver::click(driver::control(h, IDCANCEL));
    });

    // The only row cannot be deleted.
    put_sequences(record, "main_sequences", {{1, {{1, 0}}, "Only"}}, 0);
    record[at("main_sequences.head")] = 4;
    record[at("main_sequences.entries.next", 4)] = 255;
    const auto before = record;
    show(record, 10, [&](HWND h, frame& f) {
        SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, 2, 0);
        seq_page& p = seq_of(f, frame::display_main);
        emit table_of(table(f, frame::display_main))->cellClicked(0, 1);
        driver::click(driver::control(p.m_hWnd, seq_page::IDC_DELETE));
        EXPECT_EQ(p.grid().getMaxRows(), 1);
        EXPECT_FALSE(p.edited());
        driver::click(driver::control(h, IDOK));
    });
    expect_same(before, record);
}

// The sub-menu buttons check the table first: a sequence without a step among the channels' columns,
// or a table without an active row, gives message 30089 and stays; a table that passes lets the
// frame switch.
TEST_F(VkaDisplay, TheCheckGuardsTheSubMenu) {
    struct check_case {
        const char* name;
        std::vector<sequence> seqs;
        std::uint32_t active;
        int model;
        bool passes;
    };
    const std::vector<check_case> cases{
        {"all_none", {{1, {{1, 0}}, "Fine"}, {1, {}, "Empty"}}, 0, 10, false},
        {"no_active_row", {{1, {{1, 0}}, "Fine"}}, 5, 10, false},
        {"steps_past_the_eighth_are_not_looked_at",
         {{1, {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 1}}, "Ninth"}},
         0,
         11,
         true},
        {"passes", {{1, {{2, 0}}, "Fine"}}, 0, 10, true},
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> record = rights_filled();
        put_template_counts(record, {2, 2, 0, 0, 0});
        put_sequences(record, "main_sequences", c.seqs, c.active);
        d.clear_message_boxes();
        show(record, c.model, [&](HWND h, frame& f) {
            SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, 2, 0);
            driver::click(driver::control(f.page(frame::display_main)->m_hWnd, vka_display_page::IDC_SPOT1));
            EXPECT_EQ(IsWindowVisible(page(f, frame::display_spot1)) != 0, c.passes);
            EXPECT_EQ(IsWindowVisible(page(f, frame::display_main)) != 0, !c.passes);
            driver::click(driver::control(h, IDCANCEL));
        });
        if (c.passes) {
            EXPECT_TRUE(d.message_boxes().empty());
        } else {
            ASSERT_EQ(d.message_boxes().size(), 1u);
            EXPECT_EQ(d.message_boxes()[0].text, text(30089));
            EXPECT_EQ(d.message_boxes()[0].caption, text(10058));
            EXPECT_EQ(d.message_boxes()[0].type, static_cast<UINT>(MB_OK));
        }
    }
}

// On 8 channels the main display shows steps 1 to 8, offers at most 8 templates of a type and maps
// every item back to the template it shows; steps 9 to 16 are stored as none.
TEST_F(VkaDisplay, EightChannelMainDisplay) {
    std::vector<std::uint8_t> record = rights_filled();
    put_template_counts(record, {2, 10, 1, 0, 0});
    std::vector<std::pair<std::uint8_t, std::uint8_t>> twelve(12, {1, 1});
    put_sequences(record, "main_sequences", {{3, twelve, "Long"}}, 0);
    std::vector<std::uint8_t> expected = record;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> saved(8, {1, 1});
    saved[0] = {2, 7};
    saved[1] = {3, 0};
    put_sequences(expected, "main_sequences", {{3, saved, "Long"}}, 0);
    show(record, 11, [&](HWND h, frame& f) {
        SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, 2, 0);
        const HWND g = table(f, frame::display_main);
        EXPECT_EQ(table_of(g)->columnCount(), 11);
        EXPECT_EQ(combo_count(g, 4, 1), 1 + 2 + 8 + 1);
        choose_cell(g, 4, 1, 2 + 8);
        EXPECT_EQ(cell_item_text(g, 4, 1), u"Type B -> B7");
        choose_cell(g, 5, 1, 2 + 8 + 1);
        EXPECT_EQ(cell_item_text(g, 5, 1), u"Type C -> C0");
        const HWND p = f.page(frame::display_main)->m_hWnd;
        EXPECT_FALSE(IsWindowVisible(driver::control(p, vka_display_page::IDC_SPOT3)));
        driver::click(driver::control(h, IDOK));
    });
    expect_same(expected, record);
}

// The four spot pages: each its own list, steps of types A and B after the A count, and spots 1 and
// 2 of the 8-channel model with steps 1 to 8.
TEST_F(VkaDisplay, SpotPagesEditTheirOwnLists) {
    for (int model : {10, 11})
        for (int spot = 0; spot < 4; ++spot) {
            SCOPED_TRACE(testing::Message() << "spot " << spot + 1 << ", model " << model);
            const frame::page_slot slot = static_cast<frame::page_slot>(frame::display_spot1 + spot);
            std::vector<std::uint8_t> record = rights_filled();
            put_template_counts(record, {2, 3, 4, 0, 0});
            for (int s = 0; s < 4; ++s)
                put_sequences(record, SPOT_LISTS[s], {{2, {{1, 1}, {2, 2}}, "Spot"}}, 0);
            std::vector<std::uint8_t> expected = record;
            put_sequences(expected, SPOT_LISTS[spot], {{2, {{1, 1}, {2, 2}, {2, 0}}, "Spot"}}, 0);
            show(record, model, [&](HWND h, frame& f) {
                SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, static_cast<WPARAM>(3 + spot), 0);
                const HWND g = table(f, slot);
                EXPECT_EQ(table_of(g)->columnCount(), model == 11 && spot < 2 ? 11 : 19);
                EXPECT_EQ(combo_count(g, 4, 1), 1 + 2 + 3) << "types A and B only";
                EXPECT_EQ(seq_of(f, slot).grid().cellValue(5, 1), 2 + 2 + 1);
                EXPECT_EQ(cell_item_text(g, 5, 1), u"Type B -> B2");
                choose_cell(g, 6, 1, 3);
                driver::click(driver::control(h, IDOK));
            });
            expect_same(expected, record);
        }
}

// With an empty type A list every step is stored as type B; a type the spot pages do not know shows
// with the base of the step before and is stored as A or B.
TEST_F(VkaDisplay, SpotStepsFollowTheCountOfTypeA) {
    std::vector<std::uint8_t> record = rights_filled();
    put_template_counts(record, {0, 3, 0, 0, 0});
    put_sequences(record, "spot1_sequences", {{2, {{2, 0}, {2, 2}, {1, 1}, {4, 0}}, "Spot"}}, 0);
    std::vector<std::uint8_t> expected = record;
    put_sequences(expected, "spot1_sequences", {{2, {{2, 0}, {2, 2}, {2, 1}, {2, 0}}, "Spot"}}, 0);
    show(record, 10, [&](HWND h, frame& f) {
        SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, 3, 0);
        retick(table(f, frame::display_spot1), 1);
        driver::click(driver::control(h, IDOK));
    });
    expect_same(expected, record);
}

// A page's own sub-menu button checks and stores it (a renamed sequence as typed), then the frame
// reloads it from the record.
TEST_F(VkaDisplay, TheOwnButtonStoresAndReloads) {
    std::vector<std::uint8_t> record = rights_filled();
    put_template_counts(record, {2, 2, 0, 0, 0});
    put_sequences(record, "spot2_sequences", {{2, {{1, 1}}, "Spot"}}, 0);
    std::vector<std::uint8_t> expected = record;
    put_sequences(expected, "spot2_sequences", {{2, {{1, 1}, {2, 1}}, "Porch %d"}}, 0);
    show(record, 10, [&](HWND h, frame& f) {
        SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, 4, 0);
        const HWND g = table(f, frame::display_spot2);
        choose_cell(g, 5, 1, 4);
        type_cell(g, seq_page::COL_NAME, 1, u"Porch %d");
        driver::click(driver::control(f.page(frame::display_spot2)->m_hWnd, vka_display_page::IDC_SPOT2));
        expect_same(expected, record);
        EXPECT_FALSE(seq_of(f, frame::display_spot2).edited()) << "reloaded";
        EXPECT_EQ(cell_item_text(g, 5, 1), u"Type B -> B1");
        driver::click(driver::control(h, IDCANCEL));
    });
}

// Pictures of the screen page on each tab, the main display page and the four spot pages, for both
// models.
TEST_F(VkaDisplay, PagePictures) {
    for (int model : {10, 11}) {
        const std::string suffix = model == 11 ? "_8ch" : "";
        std::vector<std::uint8_t> record = rights_filled();
        put_template_counts(record, {4, 3, 2, 2, 1});
        put_sequences(
            record, "main_sequences",
            {{2, {{1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 0}}, "Lobby tour"}, {6, {{2, 2}, {1, 3}}, "Night"}}, 0);
        for (const char* list : SPOT_LISTS)
            put_sequences(record, list, {{1, {{1, 0}, {2, 0}, {1, 1}}, "Entrance"}}, 0);
        show(record, model, [&](HWND h, frame& f) {
            for (int t = 0; t < (model == 11 ? 4 : 5); ++t) {
                show_type(f, t);
                driver::grab(page(f, frame::display_screen), std::string("zuRSetupVKADisplayScreenDlg") +
                                                                 suffix + "_type" +
                                                                 static_cast<char>('A' + t));
            }
            SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, 2, 0);
            driver::grab(page(f, frame::display_main), "zuRSetupVKADisplayMainSetupDlg" + suffix);
            for (int spot = 0; spot < 4; ++spot) {
                SendMessage(f.m_hWnd, WM_SETUP_SHOW_DISPLAY_PAGE, static_cast<WPARAM>(3 + spot), 0);
                driver::grab(page(f, static_cast<frame::page_slot>(frame::display_spot1 + spot)),
                             "zuRSetupVKADisplaySpot" + std::to_string(spot + 1) + "Dlg" + suffix);
            }
            driver::click(driver::control(h, IDCANCEL));
        });
    }
}

// stpClose while an arrangement editor is open: the editor ends as Cancel, then the frame.
TEST_F(VkaDisplay, CloseWhileAnEditorIsOpenEndsItThenTheFrame) {
    std::vector<std::uint8_t> record = rights_filled();
    put_packed(record, 1, 2, "B");
    const auto before = record;
    bool editor_returned_inside = false;
    const int result = show(record, 10, [&](HWND h, frame& f) {
        d.on_dialog(EDITOR_IDS[1], [](HWND e) {
            SetTimer(e, 92, 1, [](HWND w, UINT, UINT_PTR id, DWORD) {
                KillTimer(w, id);
                CloseCurrentDialog();
            });
        });
        show_type(f, 1);
        double_click_template(sub_of(f, 1), 0);
        editor_returned_inside = IsWindow(h);
        EXPECT_FALSE(sub_of(f, 1).edited());
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(editor_returned_inside) << "the editor ended before the frame";
    EXPECT_TRUE(ui::modal_stack().empty());
    expect_same(before, record);
}
