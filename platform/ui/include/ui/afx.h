#pragma once
// The class library in one include: strings, windows, controls, dialogs, data exchange, drawing.

#include "ui/afx/cstring.h"
#include "ui/afx/gdi.h"
#include "ui/afx/wnd.h"
