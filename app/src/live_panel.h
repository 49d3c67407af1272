#pragma once
// The live panel (template 2000): the recorder group to connect, screen division and camera, auto
// sequence, sound, talk, PTZ, the viewer's tool windows; the skin background with an optional logo,
// the HDD usage, a version text and a date-and-time clock.

#include "module_buttons.h"
#include "panel.h"

#include "skin/logo.h"

#include <string>
#include <string_view>

namespace app {

inline constexpr UINT IDD_LIVE_PANEL = 2000;
inline constexpr int IDC_GROUP_LIST = 2052;

class live_panel : public panel {
public:
    live_panel();

    void fill_groups();
    void connect_item(std::u16string_view item_id);
    void connect_address(std::u16string_view address, USHORT port, std::u16string_view user_id,
                         std::u16string_view password, USHORT channels);
    void take_over(LPARAM value);
    void set_auto_switch(BOOL checked);

    // Percentage of the last HDD report: 0 for nothing used, else rounded to the nearest whole.
    static int hdd_percent(ULONG used, ULONG total);
    int last_hdd_percent() const { return hdd_percent_; }
    int connected_group() const { return connected_group_; }
    hover_button* button(int id) const { return buttons_.find(id); }
    CComboBox& group_list() { return groups_; }
    memory_dc& second_surface() { return video_surface_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg LRESULT OnTileSelected(WPARAM, LPARAM);
    afx_msg LRESULT OnGroupDisconnected(WPARAM, LPARAM);
    afx_msg LRESULT OnSkinSet(WPARAM, LPARAM);
    afx_msg LRESULT OnButton(WPARAM, LPARAM);
    afx_msg LRESULT OnHddUsage(WPARAM, LPARAM);
    afx_msg LRESULT OnWebConnect(WPARAM, LPARAM);
    afx_msg LRESULT OnFirstConnect(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void update_buttons(bool connected, bool enabled);
    void enable(int id, bool on);
    void enable_range(int first, int last, bool on);
    void check_only_camera(int camera);
    void check_only_division(int code);
    void click(int id);
    void connect();
    void disconnect();
    bool is_connected();
    void draw_outlined(HDC dc, int x, int y, const std::u16string& text);
    void draw_hdd(HDC dc);
    void draw_clock(HDC dc);
    void draw_version(HDC dc);
    void paint_background(HDC dc);

    std::u16string version_text_;
    int hdd_enabled_ = 0;
    int version_enabled_ = 0;
    int hdd_percent_ = 0;
    button_map buttons_;
    CComboBox groups_;
    int connected_group_ = -1;
    button_group focus_zoom_;
    button_group divisions_;
    logo logo_;
    memory_dc video_surface_;
};

} // namespace app
