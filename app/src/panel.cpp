/*
 * Gives each panel its tooltip, lets it swap its view of the shared skin, and hands mouse and
 * destroy messages on to the default handling. The tooltip is created in OnInitDialog, so add_tool
 * does nothing before that. A skin may be set before the window exists, but then no pm_skin_set is
 * sent.
 */
#include "panel.h"

#include "module_values.h"

namespace app {

BEGIN_MESSAGE_MAP(panel, CDialog)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_DESTROY()
END_MESSAGE_MAP()

panel::panel(UINT template_id, CWnd* parent) : CDialog(template_id, parent), template_id_(template_id) {}

panel::~panel() {
    skin_.free_images();
}

BOOL panel::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!tooltip_.m_hWnd)
        tooltip_.Create(this, 0);
    return TRUE;
}

void panel::show(int command) {
    if (m_hWnd)
        ShowWindow(command);
}

void panel::set_skin(const skin_block* skin) {
    skin_.free_images();
    // With null the old images are still dropped and an existing window is still told, so a
    // panel's layout has to cope with having no skin.
    if (skin)
        skin_.index(skin);
    if (m_hWnd)
        SendMessage(pm_skin_set);
}

void panel::set_links(proxy_link* proxy, vkasvc* viewer) {
    proxy_ = proxy;
    viewer_ = viewer;
}

void panel::add_tool(int control_id, unsigned text_id) {
    if (!tooltip_.m_hWnd)
        return;
    if (CWnd* control = GetDlgItem(control_id); control && control->m_hWnd) {
        const std::u16string text = language_text(text_id);
        tooltip_.AddTool(control, text.c_str());
    }
}

void panel::OnMouseMove(UINT, CPoint point) {
    if (tooltip_.m_hWnd) {
        // Tool 1 covers the pixel under the cursor, so its tip follows the pointer.
        const RECT spot{point.x, point.y, point.x + 1, point.y + 1};
        tooltip_.SetToolRect(this, 1, &spot);
    }
    Default();
}

void panel::OnLButtonDown(UINT, CPoint) {
    Default();
}

void panel::OnLButtonUp(UINT, CPoint) {
    Default();
}

void panel::OnDestroy() {
    Default();
}

} // namespace app
