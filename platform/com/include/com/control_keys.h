#pragma once
// A shown control that takes keys of its own before its dialog does: its site answers the dialog
// manager's WM_GETDLGCODE with the control's answer for the key (the DLGC_ bits), as the control's
// own window would.

#include "com/interfaces.h"
#include "win/dialog_codes.h"

#pragma GCC visibility push(default)

DURVEL_DECLARE_IID(IID_IControlKeys);

struct IControlKeys : IUnknown {
    virtual HRESULT GetDlgCode(WPARAM key, LRESULT* code) = 0;

protected:
    ~IControlKeys() = default;
};

#pragma GCC visibility pop
