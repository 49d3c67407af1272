// A module of its own for the module-state tests, built twice (MODULE_NAME "Alpha" and "Beta"):
// an application object, a window and a question under template ids the other module uses
// too, and exported entries that switch to the module's state as every entry of a module does; and a
// dialog whose template has other controls in each module, opened by a call that does not switch.
#include "ui/afx.h"
#include "ui/afx/module_state.h"

#include <memory>
#include <string>
#include <vector>

#define MODULE_TEXT2(x) u##x
#define MODULE_TEXT(x) MODULE_TEXT2(x)
#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr UINT IDD_WINDOW = 100;
constexpr UINT IDD_QUESTION = 101;
constexpr UINT IDC_NOTE = 1000;
constexpr DWORD visible = WS_CHILD | WS_VISIBLE;

const ui::dialog_template_registration window_template{
    {IDD_WINDOW,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
     0,
     0,
     0,
     180,
     24,
     MODULE_TEXT(MODULE_NAME " window"),
     u"MS Shell Dlg",
     8,
     {{IDC_NOTE, WC_STATIC, visible, 0, MODULE_TEXT("Messages of the " MODULE_NAME " module"), 7, 7, 166,
       10}}}};

const ui::dialog_template_registration question_template{
    {IDD_QUESTION,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     180,
     56,
     MODULE_TEXT(MODULE_NAME " question"),
     u"MS Shell Dlg",
     8,
     {{IDC_NOTE, WC_STATIC, visible, 0, MODULE_TEXT("Asked by the " MODULE_NAME " module"), 7, 7, 166, 10},
      {IDOK, WC_BUTTON, visible | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 66, 35, 50, 14}}}};

constexpr UINT IDD_PANEL = 102;
constexpr int IDC_FIELD = 1001;

const ui::dialog_template_registration panel_template{
    {IDD_PANEL,
     WS_CHILD | WS_VISIBLE | DS_CONTROL,
     0,
     0,
     0,
     120,
     30,
     u"",
     u"MS Shell Dlg",
     8,
     {{IDC_FIELD, WC_EDIT, visible | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, u"", 7, 7, 100, 14}}}};

// A module's panel inside a window of the program, such as a hosted control's dialog: its own
// pre-translation tells what reaches it and keeps Enter, Escape and Space from its edit.
class module_panel : public CDialog {
public:
    using note_fn = void (*)(const char16_t* who, WPARAM key);
    explicit module_panel(note_fn note) : CDialog(IDD_PANEL), note_(note) {}
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message != WM_KEYDOWN)
            return CDialog::PreTranslateMessage(msg);
        note_(MODULE_TEXT(MODULE_NAME), msg->wParam);
        return msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_SPACE;
    }

private:
    note_fn note_;
};
std::unique_ptr<module_panel> g_panel;

// Dialog 103 holds a control of its own in each module: an edit in Alpha, a button in Beta.
constexpr UINT IDD_OWN = 103;
constexpr bool alpha_module = MODULE_NAME[0] == 'A';
constexpr int IDC_OWN = alpha_module ? 1101 : 1102;
const ui::dialog_template_registration own_template{
    {IDD_OWN,
     WS_POPUP | WS_CAPTION | WS_VISIBLE,
     0,
     0,
     0,
     160,
     40,
     MODULE_TEXT(MODULE_NAME " dialog"),
     u"MS Shell Dlg",
     8,
     {{IDC_OWN, alpha_module ? WC_EDIT : WC_BUTTON, visible | WS_TABSTOP, 0,
       MODULE_TEXT(MODULE_NAME " field"), 7, 7, 100, 14}}}};

// A dialog whose code needs its own template's control.
class own_dialog : public CDialog {
public:
    own_dialog() : CDialog(IDD_OWN) {}
    BOOL OnInitDialog() override {
        field_found = GetDlgItem(IDC_OWN) != nullptr;
        return CDialog::OnInitDialog();
    }
    bool field_found = false;
};
std::unique_ptr<own_dialog> g_own;

class module_app : public CWinApp {
public:
    module_app() : CWinApp(MODULE_TEXT(MODULE_NAME)) {}
};
module_app the_app;

CString current_app_name() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pszAppName : CString(u"(none)");
}

// The module's window: notes, for each message posted to it, whose application was current.
class module_window : public CDialog {
public:
    module_window() : CDialog(IDD_WINDOW) {}
    std::vector<std::u16string> seen;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_APP + 1) {
            seen.push_back(current_app_name().str());
            return 0;
        }
        return CDialog::WindowProc(msg, wp, lp);
    }
};
std::unique_ptr<module_window> g_window;

// The module's question: notes whose application was current while it started.
class module_question : public CDialog {
public:
    explicit module_question(CWnd* owner) : CDialog(IDD_QUESTION, owner) {}
    BOOL OnInitDialog() override {
        app_at_start = current_app_name().str();
        return CDialog::OnInitDialog();
    }
    std::u16string app_at_start;
};
std::u16string g_question_app;

} // namespace

MODULE_EXPORT HWND module_open_window() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    g_window = std::make_unique<module_window>();
    return g_window->Create(IDD_WINDOW) ? g_window->m_hWnd : nullptr;
}

MODULE_EXPORT void module_close_window() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    g_window.reset();
}

// What the window noted: the application names, one a message, joined by '|'.
MODULE_EXPORT void module_window_seen(WCHAR* out, int size) {
    std::u16string all;
    if (g_window) {
        for (const auto& s : g_window->seen)
            all += (all.empty() ? u"" : u"|") + s;
    }
    all = all.substr(0, static_cast<std::size_t>(size - 1));
    std::copy(all.begin(), all.end(), out);
    out[all.size()] = 0;
}

MODULE_EXPORT INT_PTR module_ask(HWND owner) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    module_question question(CWnd::FromHandle(owner));
    INT_PTR r = question.DoModal();
    g_question_app = question.app_at_start;
    return r;
}

MODULE_EXPORT const WCHAR* module_question_app() {
    return g_question_app.c_str();
}

MODULE_EXPORT const WCHAR* module_app_name() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    static std::u16string name;
    name = current_app_name().str();
    return name.c_str();
}

// Opens the module's panel inside a window of another module; the panel's edit is the answer.
MODULE_EXPORT HWND module_open_panel(HWND parent, void (*note)(const char16_t* who, WPARAM key)) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    g_panel = std::make_unique<module_panel>(note);
    if (!g_panel->Create(IDD_PANEL, CWnd::FromHandle(parent)))
        return nullptr;
    return ::GetDlgItem(g_panel->m_hWnd, IDC_FIELD);
}

MODULE_EXPORT void module_close_panel() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    g_panel.reset();
}

// Opens the module's dialog under whatever state the caller has current: a call into the module that is
// none of its entries (a function or object it handed out, as a hosted page's or an event sink's) does
// not switch to the module's state. The answer: the dialog, or null when its code missed its control.
MODULE_EXPORT HWND module_open_own_dialog_unswitched() {
    g_own = std::make_unique<own_dialog>();
    if (!g_own->Create(IDD_OWN))
        return nullptr;
    return g_own->field_found ? g_own->m_hWnd : nullptr;
}

MODULE_EXPORT void module_close_own_dialog() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    g_own.reset();
}
