/*
 * Registers the dialog template under IDD_GRID_HOST, the id the grid_host constructor hands to
 * CDialog, and routes the two change messages to the handlers that append their parameters to
 * grid_notes and strip_notes.
 */
#include "grid_host.h"

namespace grid_test {
namespace {
// A namespace-scope object, so the template is registered during static initialisation, ahead of
// the tests.
const ui::dialog_template_registration host_template{{IDD_GRID_HOST,
                                                      WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                                      0,
                                                      0,
                                                      0,
                                                      420,
                                                      220,
                                                      u"Grid host",
                                                      u"MS Shell Dlg",
                                                      8,
                                                      {}}};
} // namespace

BEGIN_MESSAGE_MAP(grid_host, CDialog)
ON_MESSAGE(WM_SETUP_GRID_CHANGED, &grid_host::OnGridChanged)
ON_MESSAGE(WM_SETUP_STRIP_CHANGED, &grid_host::OnStripChanged)
END_MESSAGE_MAP()

} // namespace grid_test
