#include "ptz_panel.h"

#include "ui/dialog.h"

namespace app {

namespace {

const ui::dialog_template_registration ptz_template{
    {IDD_PTZ_PANEL, WS_POPUP | DS_SETFONT, 0, 0, 0, 79, 208, u"", u"MS Shell Dlg", 8, {}}};

} // namespace

ptz_panel::ptz_panel() : panel(IDD_PTZ_PANEL, nullptr) {}

BOOL ptz_panel::OnInitDialog() {
    panel::OnInitDialog();
    ShowWindow(SW_HIDE);
    return TRUE;
}

} // namespace app
