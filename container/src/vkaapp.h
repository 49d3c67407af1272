#pragma once
// The container's wrapper of the application control in dialog control 1002: one call per member
// of the control that the container uses, each by DISPID with its argument types.

#include "ui/afx/wnd.h"

#include "com/interfaces.h"

class vkaapp : public CWnd {
public:
    // The control's dispatch interface (borrowed); null when the control could not be made.
    IDispatch* dispatch() const;

    // False when the control could not take the skin (a missing or damaged file).
    bool put_dvrApplySuit(LPCWSTR path);
    void put_dvrApplyOstrel(LPCWSTR program);
    void dvrStart(LONG* sErrMsg);
    void dvrStop(LONG* sErrMsg);
    void dvrResize(LONG x, LONG y, LONG width, LONG height);
    void get_dvrContainerPos(LONG left, LONG right, LONG top, LONG bottom);

protected:
    // A failed call is traced and answered; the container examines only the skin's: without a skin
    // its window would have no buttons.
    HRESULT InvokeHelper(DISPID id, WORD flags, VARTYPE return_type, void* result, const char* param_types,
                         ...);
};
