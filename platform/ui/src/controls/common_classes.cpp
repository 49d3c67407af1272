/*
 * Registers the common control classes by calling each control's own register function, declared
 * here by hand, so signatures must match their definitions; InitCommonControls only attaches the
 * UI thread and reports success.
 */
#include "ui/commctrl.h"
#include "view.h"

namespace ui::detail {

void register_tab_class();
void register_trackbar_class();
void register_progress_class();
void register_updown_class();
void register_datetime_class();
void register_listview_class();
void register_treeview_class();
void register_animate_class();

void register_common_classes() {
    register_tab_class();
    register_trackbar_class();
    register_progress_class();
    register_updown_class();
    register_datetime_class();
    register_listview_class();
    register_treeview_class();
    register_animate_class();
}

} // namespace ui::detail

BOOL InitCommonControls() {
    ui::attach_ui_thread();
    return TRUE;
}
