#pragma once
// What the four camera pages share: the sub-menu that asks the frame for another camera page, the
// grid of one row per channel (sized down to 8 rows for the 8-channel model), and the grid's events.

#include "CShadeButtonST.h"
#include "com/host.h"
#include "grid/zuSpread.h"
#include "vka/vka_page.h"

#include <array>
#include <string>

class vka_camera_page : public vka_page {
public:
    static constexpr int IDC_SUB_TITLE = 1043;
    static constexpr int IDC_SUB_COLOR = 1041;
    static constexpr int IDC_SUB_PTZ = 1042;
    static constexpr int IDC_SUB_COVER = 1244;
    static constexpr int IDC_SUB_MENU = 1243;

    vka_camera_page(UINT templateId, int gridId, int gridCols);
    ~vka_camera_page() override;

    zuSpread& grid() { return m_grid; }
    // The page's grid events, as the grid reports them.
    const com::event_sink_map& gridEvents() const { return m_sinks; }
    // Title, colour, PTZ, covert/OSD.
    const CShadeButtonST& subMenuButton(int i) const { return m_subMenu[static_cast<std::size_t>(i)]; }

protected:
    // Base set-up, the grid attached and its events routed; the page's own steps follow.
    BOOL OnInitDialog() override;
    // To the page's own column count and 8 rows for the 8-channel model; 16 rows keep the template's.
    void sizeGridForModel(bool redraw);
    void setSubMenuTexts(int groupId);
    void setHeader(int col, const CString& text);
    // Grid events (column, row) the page acts on.
    virtual void OnGridEdited(LONG, LONG) {}
    virtual void OnGridValueChanged(LONG, LONG) {}

    afx_msg void OnSubTitle();
    afx_msg void OnSubColor();
    afx_msg void OnSubPtz();
    afx_msg void OnSubCover();
    afx_msg void OnDestroy();

    std::array<CShadeButtonST, 4> m_subMenu;
    zuSpread m_grid;
    com::event_sink_map m_sinks;

private:
    void showCameraPage(int page);
    int m_gridId;
    int m_gridCols;

    DECLARE_MESSAGE_MAP()
};

// A number as the pages show it in cells and statics ("%d").
inline std::u16string decimal_text(int v) {
    const std::string digits = std::to_string(v);
    return std::u16string(digits.begin(), digits.end());
}

// Where a template puts its grid, in dialog units.
struct grid_place {
    short x, y, cx, cy;
};

// The camera pages' template: the sub-menu, the content group box and the grid control whose
// persisted settings give its columns and their cell kinds.
ui::dialog_template CameraPageTemplate(UINT id, int subMenuGroupId, int contentGroupId, const WCHAR* contentText,
                                       int contentWidth, int gridId, grid_place grid, const WCHAR* gridSettings);
