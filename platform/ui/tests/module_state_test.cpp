// Two modules with dialogs in one process share one window layer: a modal dialog of one disables
// the other's window, messages posted from any thread reach the windows of both, and each module
// keeps its own application object and its own resources under the same ids.
#include "ui/afx.h"
#include "ui/afx/module_state.h"
#include "ui/testing/driver.h"
#include "win/module.h"

#include <QtCore/qnamespace.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "test_support/build_paths.h"

namespace {

struct module_api {
    std::u16string name;
    HWND (*open_window)() = nullptr;
    void (*close_window)() = nullptr;
    void (*window_seen)(WCHAR* out, int size) = nullptr;
    INT_PTR (*ask)(HWND owner) = nullptr;
    const WCHAR* (*question_app)() = nullptr;
    const WCHAR* (*app_name)() = nullptr;
    HWND (*open_panel)(HWND parent, void (*note)(const char16_t* who, WPARAM key)) = nullptr;
    void (*close_panel)() = nullptr;
    HWND (*open_own_dialog_unswitched)() = nullptr;
    void (*close_own_dialog)() = nullptr;

    std::u16string seen() const {
        WCHAR buffer[256];
        window_seen(buffer, 256);
        return buffer;
    }
};

template <class F> void find(void* module, const char* name, F& entry) {
    entry = reinterpret_cast<F>(::dlsym(module, name));
}

// The module stays loaded for the life of the process, as a container keeps its servers.
module_api load(const char* path, std::u16string name) {
    module_api api;
    api.name = std::move(name);
    void* module = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return api;
    find(module, "module_open_window", api.open_window);
    find(module, "module_close_window", api.close_window);
    find(module, "module_window_seen", api.window_seen);
    find(module, "module_ask", api.ask);
    find(module, "module_question_app", api.question_app);
    find(module, "module_app_name", api.app_name);
    find(module, "module_open_panel", api.open_panel);
    find(module, "module_close_panel", api.close_panel);
    find(module, "module_open_own_dialog_unswitched", api.open_own_dialog_unswitched);
    find(module, "module_close_own_dialog", api.close_own_dialog);
    return api;
}

std::u16string text_of(HWND h) {
    WCHAR buffer[128] = {};
    GetWindowText(h, buffer, 128);
    return buffer;
}

class TwoModules : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        alpha = load(ALPHA_MODULE, u"Alpha");
        beta = load(BETA_MODULE, u"Beta");
    }
    void SetUp() override {
        for (const module_api* m : {&alpha, &beta}) {
            ASSERT_TRUE(m->open_window && m->close_window && m->window_seen && m->ask && m->question_app &&
                        m->app_name && m->open_panel && m->close_panel && m->open_own_dialog_unswitched &&
                        m->close_own_dialog)
                << ::dlerror();
        }
    }
    static module_api alpha;
    static module_api beta;
};
module_api TwoModules::alpha;
module_api TwoModules::beta;

TEST_F(TwoModules, EachKeepsItsApplicationObjectAndItsResources) {
    EXPECT_EQ(std::u16string(alpha.app_name()), u"Alpha");
    EXPECT_EQ(std::u16string(beta.app_name()), u"Beta");
    // The test program has no application object of its own; the modules' do not leak into it.
    EXPECT_EQ(AfxGetApp(), nullptr);
    HWND a = alpha.open_window();
    HWND b = beta.open_window();
    ASSERT_TRUE(a && b);
    // Both windows come from template 100, each from its own module's.
    EXPECT_EQ(text_of(a), u"Alpha window");
    EXPECT_EQ(text_of(b), u"Beta window");
    ui::testing::driver::grab(a, "module_window_alpha");
    ui::testing::driver::grab(b, "module_window_beta");
    alpha.close_window();
    beta.close_window();
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsWindow(b));
}

// A tool that reads where a dialog's controls lie lists a module's templates by the module: each module
// its own, with its own captions, though both use the same ids.
TEST_F(TwoModules, EachModuleListsItsOwnTemplates) {
    for (const module_api* m : {&alpha, &beta}) {
        SCOPED_TRACE(std::string(m->name.begin(), m->name.end()));
        const HMODULE module = win::module_handle(reinterpret_cast<const void*>(m->app_name));
        ASSERT_TRUE(module);
        const std::vector<const ui::dialog_template*> listed = ui::dialog_templates_of(module);
        std::vector<UINT> ids;
        for (const ui::dialog_template* t : listed)
            ids.push_back(t->id);
        EXPECT_EQ(ids, (std::vector<UINT>{100, 101, 102, 103}));
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(std::u16string(listed.front()->caption), m->name + u" window");
    }
}

// A module's dialog opened while the other module's state is current (by a call into the module that
// does not switch, as a function it handed out is called): it is made from its own module's template,
// though the current module holds one of the same number with other controls.
TEST_F(TwoModules, AModulesDialogComesFromItsOwnTemplateWhateverStateIsCurrent) {
    struct direction {
        module_api* opening;
        module_api* current;
        int control;
        const char16_t* control_class;
    };
    for (const direction& d :
         {direction{&alpha, &beta, 1101, WC_EDIT}, direction{&beta, &alpha, 1102, WC_BUTTON}}) {
        SCOPED_TRACE(std::string(d.opening->name.begin(), d.opening->name.end()) + " opens");
        HWND dialog = nullptr;
        {
            AFX_MANAGE_STATE(ui::module_state_of(reinterpret_cast<const void*>(d.current->app_name)));
            dialog = d.opening->open_own_dialog_unswitched();
        }
        EXPECT_NE(dialog, nullptr) << "the dialog's code did not find its own control";
        if (dialog) {
            EXPECT_EQ(text_of(dialog), d.opening->name + u" dialog");
            WCHAR name[64] = {};
            GetClassName(GetDlgItem(dialog, d.control), name, 64);
            EXPECT_EQ(std::u16string(name), d.control_class);
        }
        d.opening->close_own_dialog();
    }
}

TEST_F(TwoModules, AModalDialogOfOneDisablesTheOthersWindowWhilePostedMessagesReachBoth) {
    struct direction {
        module_api* asking;
        module_api* other;
    };
    for (const direction& d : {direction{&alpha, &beta}, direction{&beta, &alpha}}) {
        SCOPED_TRACE(std::string(d.asking->name.begin(), d.asking->name.end()) + " asks");
        HWND mine = d.asking->open_window();
        HWND theirs = d.other->open_window();
        ASSERT_TRUE(mine && theirs);
        bool theirs_enabled = true;
        bool mine_enabled = false;
        std::u16string caption;
        std::thread poster;
        int ticket = ui::add_dialog_watcher([&](HWND dlg, UINT) {
            theirs_enabled = IsWindowEnabled(theirs);
            mine_enabled = IsWindowEnabled(mine);
            caption = text_of(dlg);
            std::string lower = d.asking == &alpha ? "alpha" : "beta";
            ui::testing::driver::grab(dlg, "module_question_" + lower);
            // As a worker thread would: a message to each module's window, then the answer.
            poster = std::thread([=] {
                PostMessage(mine, WM_APP + 1, 0, 0);
                PostMessage(theirs, WM_APP + 1, 0, 0);
                PostMessage(dlg, WM_COMMAND, IDOK, 0);
            });
        });
        INT_PTR answer = d.asking->ask(theirs);
        ui::remove_dialog_watcher(ticket);
        if (poster.joinable())
            poster.join();

        EXPECT_EQ(answer, IDOK);
        EXPECT_EQ(caption, d.asking->name + u" question");
        EXPECT_FALSE(theirs_enabled);
        EXPECT_TRUE(mine_enabled);
        EXPECT_TRUE(IsWindowEnabled(theirs));
        // Each window's message ran in its own module, with that module's application object.
        EXPECT_EQ(d.asking->seen(), d.asking->name);
        EXPECT_EQ(d.other->seen(), d.other->name);
        EXPECT_EQ(std::u16string(d.asking->question_app()), d.asking->name);
        d.asking->close_window();
        d.other->close_window();
    }
}

// What the program's window and a hosted module's panel saw of the keys, in order.
std::vector<std::pair<std::u16string, WPARAM>> g_keys_seen;
void note_key(const char16_t* who, WPARAM key) {
    g_keys_seen.emplace_back(who, key);
}

constexpr UINT IDD_HOST = 9400;
const ui::dialog_template_registration host_template{
    {IDD_HOST, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 140, 50, u"Host", u"MS Shell Dlg", 8, {}}};

// The program's window that hosts the panel: Enter, Escape and Space are its own, as a container's
// that leaves full screen with them, whichever of its windows has the focus.
class host_window : public CDialog {
public:
    host_window() : CDialog(IDD_HOST) {}
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message != WM_KEYDOWN)
            return CDialog::PreTranslateMessage(msg);
        note_key(u"Program", msg->wParam);
        return msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_SPACE;
    }
};

// A key pressed in a hosted module's panel passes the program's windows first, then the module's:
// the program's main window sees Escape while the panel's edit has the focus.
TEST_F(TwoModules, APersonsKeyPassesTheProgramsWindowsBeforeAHostedModules) {
    host_window host;
    ASSERT_TRUE(host.Create(IDD_HOST));
    HWND field = alpha.open_panel(host.m_hWnd, note_key);
    ASSERT_NE(field, nullptr);
    // The panel's place is in its parent's client coordinates: its edit shows inside the host.
    RECT outer{}, inner{};
    GetWindowRect(host.m_hWnd, &outer);
    GetWindowRect(field, &inner);
    EXPECT_TRUE(inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
                inner.bottom <= outer.bottom);
    ui::testing::driver::grab(host.m_hWnd, "host_window_module_panel");
    const struct {
        Qt::Key key;
        std::vector<std::pair<std::u16string, WPARAM>> seen;
    } rows[] = {
        {Qt::Key_Escape, {{u"Program", VK_ESCAPE}}},
        {Qt::Key_Return, {{u"Program", VK_RETURN}}},
        {Qt::Key_Space, {{u"Program", VK_SPACE}}},
        {Qt::Key_A, {{u"Program", 'A'}, {u"Alpha", 'A'}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        g_keys_seen.clear();
        ui::testing::driver::focus(field);
        ui::testing::driver::press_key(field, row.key);
        EXPECT_EQ(g_keys_seen, row.seen);
    }
    alpha.close_panel();
}

// An edit of the program's own code that notes the keys it filters.
class noting_edit : public CEdit {
public:
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN)
            note_key(u"Made in Alpha", msg->wParam);
        return FALSE;
    }
};

// A window belongs to the module that made it, whatever code its object is of: an edit of the
// program's class made while Alpha's state is current (as a call into Alpha that builds its panel
// from a class the program lends it) is Alpha's, so the program's own host window sees its keys first.
TEST_F(TwoModules, AWindowIsTheModulesThatMadeItForItsKeys) {
    host_window host;
    ASSERT_TRUE(host.Create(IDD_HOST));
    noting_edit edit;
    {
        AFX_MANAGE_STATE(ui::module_state_of(reinterpret_cast<const void*>(alpha.open_window)));
        ASSERT_NE(AfxGetModuleState(), AfxGetAppModuleState());
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 10, 120, 34}, &host, 1));
    }
    const struct {
        Qt::Key key;
        std::vector<std::pair<std::u16string, WPARAM>> seen;
    } rows[] = {
        {Qt::Key_Escape, {{u"Program", VK_ESCAPE}}},
        {Qt::Key_B, {{u"Program", 'B'}, {u"Made in Alpha", 'B'}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        g_keys_seen.clear();
        ui::testing::driver::focus(edit.m_hWnd);
        ui::testing::driver::press_key(edit.m_hWnd, row.key);
        EXPECT_EQ(g_keys_seen, row.seen);
    }
    edit.DestroyWindow();
}

TEST(ModuleState, AScopeSwitchesTheCurrentStateAndRestoresIt) {
    AFX_MODULE_STATE* program = AfxGetAppModuleState();
    EXPECT_EQ(AfxGetModuleState(), program);
    EXPECT_EQ(AfxGetStaticModuleState(), program);
    AFX_MODULE_STATE other;
    {
        AFX_MANAGE_STATE(&other);
        EXPECT_EQ(AfxGetModuleState(), &other);
        EXPECT_EQ(AfxGetApp(), nullptr);
    }
    EXPECT_EQ(AfxGetModuleState(), program);
    CWinApp app(u"Program");
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(program->m_pCurrentWinApp, &app);
    EXPECT_EQ(AfxGetInstanceHandle(), program->m_hCurrentInstanceHandle);
}

} // namespace
