/*
 * Routes window messages to C++ member functions and forwards method calls to the window API. A
 * class's message map is a static table whose rows pair a message with a thunk; dispatch starts
 * from a map and follows its base links, and the thunk that fits unpacks wParam and lParam and
 * calls the member. CWnd holds the window handle that its inline methods pass on, and the control
 * classes add no state, only control messages. For data exchange, a CDataExchange object goes
 * through DoDataExchange, where the same DDX and DDV calls serve both directions, and a failure
 * leaves by an exception.
 */
#pragma once
// The class library the suite's windows and dialogs derive from: message maps, CWnd, the control
// wrappers, CDialog, CWinApp and data exchange, as thin layers over the window messages.

#include "ui/afx/cstring.h"
#include "ui/afx/gdi.h"
#include "ui/controls.h"
#include "ui/dialog.h"

#include <exception>

#define afx_msg

// These stand at global scope ahead of the namespace because handler_thunk and dispatch already
// name CCmdTarget there, and CWnd takes a CDataExchange pointer long before that class is defined.
class CCmdTarget;
class CWnd;
class CDataExchange;
class CScrollBar;

namespace ui::afx {

// One message map line: which message (and, for WM_COMMAND and WM_NOTIFY, which code and ids) it
// takes, and the thunk that cracks the parameters and calls the member.
using handler_thunk = bool (*)(CCmdTarget* self, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
// The id range includes both ends: the macros for a single id store it as id_first and id_last
// alike. Rows for plain window messages leave code and ids at 0. A row with a null thunk ends the
// table.
struct message_map_entry {
    UINT message;
    UINT code;
    UINT id_first;
    UINT id_last;
    handler_thunk thunk;
};
struct message_map {
    // A function rather than a map address, so the base map is built when it is first asked for
    // and the order in which source files initialise their statics does not matter.
    const message_map* (*base)();
    const message_map_entry* entries;
};

// Finds the handler of a message along a map and its bases; true if one took it.
bool dispatch(CCmdTarget* target, const message_map* map, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

} // namespace ui::afx

class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    // Copying is barred for everything derived from here too. A copied CWnd would be a second
    // object claiming the same window handle, so pass these objects by pointer or reference.
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

protected:
    // The static version names the map of one fixed class, which is what a derived map links to as
    // its base. The virtual one below gives the map of the object's real class, where a search has
    // to begin.
    static const ui::afx::message_map* GetThisMessageMap();
    virtual const ui::afx::message_map* GetMessageMap() const { return GetThisMessageMap(); }
    friend bool ui::afx::dispatch(CCmdTarget*, const ui::afx::message_map*, UINT, WPARAM, LPARAM, LRESULT&);
};

// Leaves the access level at protected, so members declared after it in a class are protected
// unless a new access specifier follows. A class without this macro shares the map of its base:
// CButton::GetThisMessageMap, for example, is CWnd's.
#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const ::ui::afx::message_map* GetThisMessageMap();                                                \
    const ::ui::afx::message_map* GetMessageMap() const override;

// Opens the entries array and leaves it open, so only ON_ rows may stand between this and
// END_MESSAGE_MAP. The rows bring their own trailing commas. ThisClass is the type the thunks cast
// to; TheBaseClass is used by the closing macro for the link to the base map. Naming a class
// further up than the direct base would skip the handlers of the classes between.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const ::ui::afx::message_map* theClass::GetMessageMap() const {                                          \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const ::ui::afx::message_map* theClass::GetThisMessageMap() {                                            \
        using ThisClass [[maybe_unused]] = theClass;                                                         \
        using TheBaseClass = baseClass;                                                                      \
        static const ::ui::afx::message_map_entry entries[] = {

// Adds the row with the null thunk that ends the table, then ties the table to its base. Both
// statics are local to GetThisMessageMap, so they are built once, on the first call, and the
// returned pointer stays valid until the program ends.
#define END_MESSAGE_MAP()                                                                                    \
    { 0, 0, 0, 0, nullptr }                                                                                  \
    }                                                                                                        \
    ;                                                                                                        \
    static const ::ui::afx::message_map map{&TheBaseClass::GetThisMessageMap, entries};                      \
    return &map;                                                                                             \
    }

// The lambda captures nothing, so it converts to the plain function pointer a row stores, and as
// it sits inside a member function it may call protected and private handlers. It returns true
// whatever the handler does, so a handler cannot decline a message. afx_result keeps the value the
// caller gave it unless the body writes it. The void casts quiet warnings, since a body uses only
// some of these names.
#define AFX_THUNK(body)                                                                                      \
    [](CCmdTarget* afx_self, UINT afx_msg_id, WPARAM wParam, LPARAM lParam, LRESULT& afx_result) -> bool {   \
        auto* self = static_cast<ThisClass*>(afx_self);                                                      \
        (void)self;                                                                                          \
        (void)afx_msg_id;                                                                                    \
        (void)wParam;                                                                                        \
        (void)lParam;                                                                                        \
        (void)afx_result;                                                                                    \
        body;                                                                                                \
        return true;                                                                                         \
    }

// Commands and control notifications.
#define ON_COMMAND(id, fn)                                                                                   \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), AFX_THUNK((self->*(fn))())},
// The low word of wParam is the command id, so one handler can tell its commands apart: for the
// range 100 to 109, command 103 calls fn(103).
#define ON_COMMAND_RANGE(first, last, fn)                                                                    \
    {WM_COMMAND, 0, static_cast<UINT>(first), static_cast<UINT>(last),                                       \
     AFX_THUNK((self->*(fn))(static_cast<UINT>(LOWORD(wParam))))},
// The handler gets no arguments; it has to know its control from the id in the row. Use the range
// form when several controls share a handler.
#define ON_CONTROL(code, id, fn)                                                                             \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),                      \
     AFX_THUNK((self->*(fn))())},
#define ON_CONTROL_RANGE(code, first, last, fn)                                                              \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last),                 \
     AFX_THUNK((self->*(fn))(static_cast<UINT>(LOWORD(wParam))))},
// BN_CLICKED is 0, so this makes the same row as ON_COMMAND for that id. Having both for one id in
// a map gives two rows that match the same message.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
// A button reports focus changes to its parent only if it has the BS_NOTIFY style; without it,
// this row and the BN_KILLFOCUS one are not reached.
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(BN_SETFOCUS, id, fn)
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(BN_KILLFOCUS, id, fn)
// A single-line edit sends EN_CHANGE also when the program sets its text, so a handler that writes
// back to the same edit is entered again. EN_UPDATE comes earlier, before the changed text is
// drawn.
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
// Sent when the user picks an item, not when SetCurSel is called, so code that selects an item
// itself must also do whatever the handler would have done. The edit part may still show the old
// text; read the choice through GetCurSel and GetLBText.
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
// A static control sends clicks to its parent only with the SS_NOTIFY style, and it needs an id of
// its own for the row to single it out.
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_STN_DBLCLK(id, fn) ON_CONTROL(STN_DBLCLK, id, fn)
// The handler receives the address of the result and writes its answer there; its own return value
// is dropped. The cast of the code matters because notification codes are negative numbers, which
// the unsigned field stores wrapped round.
#define ON_NOTIFY(code, id, fn)                                                                              \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),                       \
     AFX_THUNK((self->*(fn))(reinterpret_cast<NMHDR*>(lParam), &afx_result))},
#define ON_NOTIFY_RANGE(code, first, last, fn)                                                               \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last),                  \
     AFX_THUNK((self->*(fn))(static_cast<UINT>(reinterpret_cast<NMHDR*>(lParam)->idFrom),                    \
                             reinterpret_cast<NMHDR*>(lParam), &afx_result))},

// Window messages.
#define ON_MESSAGE(msg, fn)                                                                                  \
    {static_cast<UINT>(msg), 0, 0, 0, AFX_THUNK(afx_result = (self->*(fn))(wParam, lParam))},
// The argument is the timer id given to SetTimer, so a window with several timers has one handler
// that branches on it.
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, AFX_THUNK(self->OnTimer(static_cast<UINT_PTR>(wParam)))},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AFX_THUNK(self->OnDestroy())},
// The message counts as taken, so the default close does not follow by itself: OnClose must
// destroy the window or end the dialog if it is meant to go away.
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AFX_THUNK(self->OnClose())},
// OnPaint has to validate the window, as BeginPaint does. Otherwise the area stays marked as
// needing paint and WM_PAINT keeps coming.
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AFX_THUNK(self->OnPaint())},
// The handler's return value is the message result: nonzero says the background has been erased,
// zero leaves the window marked for erasing.
#define ON_WM_ERASEBKGND()                                                                                   \
    {WM_ERASEBKGND, 0, 0, 0,                                                                                 \
     AFX_THUNK(afx_result = self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))))},
// The thunk subtracts the first colour message to get the control type. WM_CTLCOLORSTATIC is 0x138
// and WM_CTLCOLORMSGBOX 0x132, so a static gives 6, which is CTLCOLOR_STATIC. The returned brush
// handle becomes the message result; the brush must outlive the painting.
#define ON_WM_CTLCOLOR()                                                                                     \
    {WM_CTLCOLORMSGBOX, 0xFFFF, 0, 0,                                                                        \
     AFX_THUNK(afx_result = reinterpret_cast<LRESULT>(self->OnCtlColor(                                      \
                   CDC::FromHandle(reinterpret_cast<HDC>(wParam)),                                           \
                   CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), afx_msg_id - WM_CTLCOLORMSGBOX)))},
// Width and height are unsigned words of the client area. Minimising sends 0 for both, so layout
// code in OnSize must cope with an empty area.
#define ON_WM_SIZE()                                                                                         \
    {WM_SIZE, 0, 0, 0,                                                                                       \
     AFX_THUNK(self->OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),               \
                            HIWORD(static_cast<DWORD_PTR>(lParam))))},
// The structure belongs to the sender and is changed in place; what OnGetMinMaxInfo writes into it
// is the answer, so there is no result to set.
#define ON_WM_GETMINMAXINFO()                                                                                \
    {WM_GETMINMAXINFO, 0, 0, 0, AFX_THUNK(self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)))},
// Uses the signed macros where ON_WM_SIZE uses LOWORD and HIWORD, because positions can be
// negative on a monitor left of or above the main one: a low word of 0xFFF6 must arrive as -10,
// not 65526.
#define ON_WM_MOVE() {WM_MOVE, 0, 0, 0, AFX_THUNK(self->OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))},
// The result decides whether the window comes into being: OnCreate returns 0 to go on and -1 to
// have the creation fail.
#define ON_WM_CREATE()                                                                                       \
    {WM_CREATE, 0, 0, 0, AFX_THUNK(afx_result = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)))},
#define ON_WM_SHOWWINDOW()                                                                                   \
    {WM_SHOWWINDOW, 0, 0, 0,                                                                                 \
     AFX_THUNK(self->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)))},
// For the client mouse messages wParam holds the key and button flags and the point is in client
// coordinates. WM_NCLBUTTONDOWN goes through the same macro but carries a hit-test code and screen
// coordinates.
#define AFX_MOUSE(msg, fn) {msg, 0, 0, 0, AFX_THUNK(self->fn(static_cast<UINT>(wParam), CPoint(lParam)))},
#define ON_WM_LBUTTONDOWN() AFX_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() AFX_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_NCLBUTTONDOWN() AFX_MOUSE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
// The low word of lParam is the repeat count and the high word the key flags. The first argument
// is a virtual-key code for WM_KEYDOWN and WM_KEYUP, but a character for WM_CHAR.
#define AFX_KEY(msg, fn)                                                                                     \
    {msg, 0, 0, 0,                                                                                           \
     AFX_THUNK(self->fn(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),                   \
                        HIWORD(static_cast<DWORD_PTR>(lParam))))},
#define ON_WM_KEYDOWN() AFX_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY(WM_CHAR, OnChar)
// lParam is the handle of a scroll bar control, or null when the window's own bar moved. The
// position is a 16-bit word, so for ranges above 65535 the handler has to ask the scroll bar
// itself for the position.
#define ON_WM_HSCROLL()                                                                                      \
    {WM_HSCROLL, 0, 0, 0,                                                                                    \
     AFX_THUNK(                                                                                              \
         self->OnHScroll(LOWORD(wParam), HIWORD(wParam),                                                     \
                         reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))))},
#define ON_WM_VSCROLL()                                                                                      \
    {WM_VSCROLL, 0, 0, 0,                                                                                    \
     AFX_THUNK(                                                                                              \
         self->OnVScroll(LOWORD(wParam), HIWORD(wParam),                                                     \
                         reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))))},
// Sets the result to TRUE after the handler, which tells the sender the item was drawn. The id is
// 0 when the item belongs to a menu.
#define ON_WM_DRAWITEM()                                                                                     \
    {                                                                                                        \
        WM_DRAWITEM, 0, 0, 0,                                                                                \
            AFX_THUNK(                                                                                       \
                self->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));      \
                afx_result = TRUE)                                                                           \
    }                                                                                                        \
    ,
// The window passed is the one losing the focus. In ON_WM_KILLFOCUS it is the one receiving it.
#define ON_WM_SETFOCUS()                                                                                     \
    {WM_SETFOCUS, 0, 0, 0, AFX_THUNK(self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))},
#define ON_WM_KILLFOCUS()                                                                                    \
    {WM_KILLFOCUS, 0, 0, 0, AFX_THUNK(self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))},
// The point is in screen coordinates. When the menu is asked for from the keyboard lParam is -1
// and names no real place, so the handler must choose a position itself.
#define ON_WM_CONTEXTMENU()                                                                                  \
    {WM_CONTEXTMENU, 0, 0, 0,                                                                                \
     AFX_THUNK(self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(lParam)))},

// Data exchange: thrown by a failing DDX or DDV after its prompt; UpdateData catches it.
class CUserException : public std::exception {
public:
    const char* what() const noexcept override { return "data exchange failed"; }
};

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;

    // Null until a window is attached or created. The inline methods below pass it on without a
    // check, so call them only while the window exists.
    HWND m_hWnd = nullptr;
    // Lets a CWnd stand directly where the window API expects a handle. It applies to objects, not
    // to pointers to them.
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object of a window: its own if it has one, else a wrapper kept while the window lives.
    static CWnd* FromHandle(HWND h);
    static CWnd* FromHandlePermanent(HWND h);
    BOOL Attach(HWND h);
    HWND Detach();
    BOOL SubclassWindow(HWND h);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    virtual BOOL Create(LPCWSTR cls, LPCWSTR name, DWORD style, const RECT& rc, CWnd* parent, UINT id,
                        void* context = nullptr);
    virtual BOOL CreateEx(DWORD exstyle, LPCWSTR cls, LPCWSTR name, DWORD style, const RECT& rc, CWnd* parent,
                          UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp);
    virtual BOOL OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wp, LPARAM lp);
    virtual BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result);
    // A nonzero return means the message has been dealt with and should not be translated or
    // dispatched any further.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // A control's own share of what it tells its parent (WM_DRAWITEM, WM_NOTIFY): the parent offers
    // the message here first; TRUE with a result takes it.
    virtual BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    virtual void PostNcDestroy() {}
    // An override lists its DDX and DDV calls once; the CDataExchange object tells them which way
    // to copy. This base version is empty, so UpdateData on a window without an override moves no
    // data.
    virtual void DoDataExchange(CDataExchange*) {}
    // TRUE copies from the controls into the variables and checks them; FALSE fills the controls
    // from the variables. Test the result after saving, since a failed exchange stops part way.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    LRESULT Default();

    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) {
        ::MoveWindow(m_hWnd, x, y, w, h, repaint);
    }
    // Turns edges into sizes: a rectangle of 10, 20, 110, 70 gives a width of 100 and a height of
    // 50. For a child window the edges must be in the parent's client coordinates, while
    // GetWindowRect gives screen ones.
    void MoveWindow(const RECT* r, BOOL repaint = TRUE) {
        ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
    }
    // A null window becomes a null handle, which is the value of HWND_TOP, so the window moves to
    // the front of its siblings unless flags contains SWP_NOZORDER.
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
        return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
    }
    void GetWindowRect(RECT* r) const { ::GetWindowRect(m_hWnd, r); }
    void GetClientRect(RECT* r) const { ::GetClientRect(m_hWnd, r); }
    void ScreenToClient(POINT* p) const { ::ScreenToClient(m_hWnd, p); }
    void ScreenToClient(RECT* r) const;
    void ClientToScreen(POINT* p) const { ::ClientToScreen(m_hWnd, p); }
    void ClientToScreen(RECT* r) const;
    void SetWindowText(LPCWSTR s) { ::SetWindowText(m_hWnd, s); }
    void GetWindowText(CString& s) const;
    int GetWindowText(LPWSTR buf, int n) const { return ::GetWindowText(m_hWnd, buf, n); }
    int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
    // The result may be a wrapper that lasts only as long as the window, so don't keep the pointer
    // beyond that. The overload below writes the bare handle and makes no CWnd at all.
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    void GetDlgItem(int id, HWND* out) const { *out = ::GetDlgItem(m_hWnd, id); }
    int GetDlgItemText(int id, CString& s) const;
    void SetDlgItemText(int id, LPCWSTR s) { ::SetDlgItemText(m_hWnd, id, s); }
    // Text that is not a number gives 0, the same as a typed 0, so pass ok to tell them apart.
    // With is_signed a field holding -5 returns 0xFFFFFFFB, which the caller casts to int.
    UINT GetDlgItemInt(int id, BOOL* ok = nullptr, BOOL is_signed = TRUE) const {
        return ::GetDlgItemInt(m_hWnd, id, ok, is_signed);
    }
    // Pass FALSE for values above the int range: with the default TRUE, 0xFFFFFFFF is shown as -1.
    void SetDlgItemInt(int id, UINT v, BOOL is_signed = TRUE) { ::SetDlgItemInt(m_hWnd, id, v, is_signed); }
    void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
    LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const {
        return ::SendMessage(m_hWnd, msg, wp, lp);
    }
    BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const {
        return ::PostMessage(m_hWnd, msg, wp, lp);
    }
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0) const {
        return ::SendDlgItemMessage(m_hWnd, id, msg, wp, lp);
    }
    // Without a callback the ticks arrive as WM_TIMER and reach OnTimer; with one, the callback is
    // called instead and the message map sees nothing.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) {
        return ::SetTimer(m_hWnd, id, elapse, proc);
    }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(const RECT* r, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, r, erase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    // The window keeps only the handle, not a copy of the font, so the CFont must live as long as
    // the window uses it. A null pointer selects the system font.
    void SetFont(CFont* f, BOOL redraw = TRUE) {
        ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(f ? f->m_hObject : nullptr), redraw);
    }
    HFONT GetFontHandle() const { return reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    void CenterWindow(CWnd* alternate = nullptr);
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK) const {
        return ::MessageBox(m_hWnd, text, caption, type);
    }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    // The two flags make the four zeros meaningless, so only the order of the windows changes and
    // not the position or size.
    void BringWindowToTop() { ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }
    // The default arguments mark the whole client area for erasing and painting but don't paint
    // yet; add RDW_UPDATENOW to have it done before the call returns.
    BOOL RedrawWindow(const RECT* r = nullptr, void* rgn = nullptr, UINT flags = RDW_INVALIDATE | RDW_ERASE) {
        return ::RedrawWindow(m_hWnd, r, rgn, flags);
    }

protected:
    WNDPROC m_pfnSuper = nullptr;
    bool temporary_ = false;

    // These are free functions, so they need friendship to reach the protected m_pfnSuper and
    // temporary_.
    friend LRESULT afx_window_proc(HWND, UINT, WPARAM, LPARAM);
    friend void afx_attach_pending(HWND);

    DECLARE_MESSAGE_MAP()
};

// The scroll macros cast any CWnd pointer to this type, whatever the object's real class is, so it
// must stay free of data members and virtual functions of its own.
class CScrollBar : public CWnd {};

// Shows the wait cursor for its lifetime.
class CWaitCursor {
public:
    CWaitCursor() { ui::begin_wait_cursor(); }
    ~CWaitCursor() { ui::end_wait_cursor(); }
    // A copy would run end_wait_cursor a second time for a single begin_wait_cursor and upset the
    // pairing.
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() {}
};

class CButton : public CWnd {
public:
    using CWnd::Create;
    // An overload with fewer arguments, not an override. It would hide the general Create but for
    // the using line above. The qualified call goes straight to CWnd's version, even if a derived
    // class overrides that one.
    BOOL Create(LPCWSTR caption, DWORD style, const RECT& rc, CWnd* parent, UINT id) {
        return CWnd::Create(WC_BUTTON, caption, style, rc, parent, id);
    }
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    // Returns a set of bits: the check state together with the pushed and focus flags. Compare
    // GetCheck with the BST_ check values instead.
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL pushed) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(pushed)); }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    // The 0 is IMAGE_BITMAP. The previous bitmap is returned and the caller remains responsible
    // for deleting both, the new one only after the button has stopped using it.
    HBITMAP SetBitmap(HBITMAP b) {
        return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, 0, reinterpret_cast<LPARAM>(b)));
    }
    // An owner-drawn button draws itself when its parent passes WM_DRAWITEM on.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
};

class CStatic : public CWnd {
public:
    using CWnd::Create;
    // Statics created with the default id all share it, so GetDlgItem can't tell them apart; pass
    // an id of its own for a text that is changed later.
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id = 0xFFFF) {
        return CWnd::Create(WC_STATIC, text, style, rc, parent, id);
    }
    HBITMAP SetBitmap(HBITMAP b) {
        return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, 0, reinterpret_cast<LPARAM>(b)));
    }
};

class CEdit : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
        return CWnd::Create(WC_EDIT, u"", style, rc, parent, id);
    }
    // Restricts what the user can type, not text set by the program. The default 0 asks for the
    // control's largest limit.
    void LimitText(int n = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(n)); }
    void SetLimitText(UINT n) { SendMessage(EM_LIMITTEXT, n); }
    UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
    // Positions count characters from 0 and end is exclusive: 2 and 5 select three characters. 0
    // and -1 select everything, and a start of -1 removes the selection.
    void SetSel(int start, int end, BOOL = FALSE) {
        SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    }
    void GetSel(int& start, int& end) const;
    BOOL SetReadOnly(BOOL ro = TRUE) {
        return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(ro)));
    }
    void SetPasswordChar(WCHAR ch) { SendMessage(EM_SETPASSWORDCHAR, ch); }
    // With nothing selected the text goes in at the caret. The 0 in wParam means the user can't
    // undo the change.
    void ReplaceSel(LPCWSTR s, BOOL = FALSE) { SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(s)); }
    BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL m = TRUE) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(m)); }
    void Clear() { SendMessage(WM_CLEAR); }
};

class CComboBox : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
        return CWnd::Create(WC_COMBOBOX, u"", style, rc, parent, id);
    }
    // Returns the index the string received, or a negative value on failure. In a sorted list that
    // need not be the last one, so use the returned index for SetItemData.
    int AddString(LPCWSTR s) {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)));
    }
    // An index of -1 appends. Unlike AddString this doesn't sort, even if the list has the sort
    // style.
    int InsertString(int i, LPCWSTR s) {
        return static_cast<int>(
            SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s)));
    }
    int DeleteString(UINT i) { return static_cast<int>(SendMessage(CB_DELETESTRING, i)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    // Gives -1 when nothing is selected, so check it before using it as an index. SetCurSel(-1)
    // clears the selection.
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int i) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(i))); }
    int GetLBTextLen(int i) const {
        return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i)));
    }
    void GetLBText(int i, CString& s) const;
    // A bad index yields CB_ERR, which turns into all ones here and looks the same as a stored -1.
    DWORD_PTR GetItemData(int i) const {
        return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(i)));
    }
    int SetItemData(int i, DWORD_PTR d) {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(d)));
    }
    // Matches the beginning of an item, ignoring case, so "ab" finds "Abc"; FindStringExact needs
    // the whole text. The search starts after the given index and wraps round, so -1 covers the
    // list from the top.
    int FindString(int start, LPCWSTR s) const {
        return static_cast<int>(
            SendMessage(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
    }
    int FindStringExact(int start, LPCWSTR s) const {
        return static_cast<int>(
            SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
    }
    int SelectString(int start, LPCWSTR s) {
        return static_cast<int>(
            SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
    }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(show)); }
    BOOL LimitText(int n) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(n))); }
    int SetDroppedWidth(UINT w) { return static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, w)); }
    void Clear() { SendMessage(WM_CLEAR); }
};

class CDialog : public CWnd {
public:
    using CWnd::Create;
    CDialog() = default;
    // Only remembers the template and the parent; no window exists until DoModal or Create runs,
    // so controls can't be touched in a derived constructor. Set them up in OnInitDialog.
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr)
        : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

    virtual INT_PTR DoModal();
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Returning TRUE lets the system put the focus on the first control; return FALSE after
    // setting the focus yourself.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // Ends a modal dialog, with nResult as the value its modal loop returns. A modeless dialog has
    // to be closed with DestroyWindow instead.
    void EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void GotoDlgCtrl(CWnd* ctl);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    // Modal and modeless creation from a template made at run time (property sheets).
    INT_PTR DoModalFrom(const ui::dialog_template& t);
    BOOL CreateFrom(const ui::dialog_template& t, CWnd* pParentWnd);

    DECLARE_MESSAGE_MAP()
};

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCWSTR app_name = nullptr);
    ~CWinApp() override;
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // The message loop of the UI thread; returns WM_QUIT's exit code.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);

    CWnd* m_pMainWnd = nullptr;
    // A CString in spite of its prefix, not a bare pointer.
    CString m_pszAppName;
    HINSTANCE m_hInstance = nullptr;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT help_id = 0);

// Carries the state of one UpdateData pass. Fail takes no argument, so it depends on the last
// control recorded here; a custom DDX routine therefore has to call PrepareCtrl or PrepareEditCtrl
// before anything that may fail.
class CDataExchange {
public:
    CDataExchange(CWnd* dlg, BOOL save) : m_bSaveAndValidate(save), m_pDlgWnd(dlg) {}
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Puts the focus on the failing control and stops the exchange.
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
};

// The type of the variable picks the overload, and since these are non-const references nothing is
// converted: a long or a float has no match. Values are stored directly, so those exchanged before
// a failure keep their new contents.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
void DDX_Text(CDataExchange* pDX, int id, BYTE& value);
void DDX_Text(CDataExchange* pDX, int id, short& value);
void DDX_Text(CDataExchange* pDX, int id, double& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);
void DDX_Radio(CDataExchange* pDX, int id, int& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
void DDX_CBString(CDataExchange* pDX, int id, CString& value);
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// The DDV functions get a value but no control id, so each must directly follow the DDX call of
// its control. Otherwise a failure would put the focus on whichever control was prepared last.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int max_chars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int min_value, int max_value);
// Use this for unsigned values: 4000000000 passed to DDV_MinMaxInt would become -294967296 and
// fail a range starting at 0.
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT min_value, UINT max_value);

namespace ui::afx {
// The framework's data-exchange prompts.
inline constexpr const WCHAR* prompt_parse_int = u"Please enter an integer.";
inline constexpr const WCHAR* prompt_parse_uint = u"Please enter a positive integer.";
inline constexpr const WCHAR* prompt_parse_real = u"Please enter a number.";
// %1 stands for the lower limit and %2 for the upper, as in "between 1 and 99".
inline constexpr const WCHAR* prompt_int_range = u"Please enter an integer between %1 and %2.";
inline constexpr const WCHAR* prompt_max_chars = u"Please enter no more than %1 characters.";
} // namespace ui::afx
