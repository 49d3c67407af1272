#pragma once
// The player's main window: a borderless dialog drawn from ostrel.skn with the transport buttons,
// the speed and position sliders, the date and time pickers, the video area and three painted
// texts. Every operator action becomes one call on the controller.
#include "CPosLogMgr.h"
#include "ostrel_impl.h"
#include "time_segment_list.h"

#include "skin/date_time_picker.h"
#include "skin/hover_button.h"
#include "skin/logo.h"
#include "skin/panel.h"
#include "skin/radio_group.h"
#include "skin/slider.h"
#include "xtime/zuXTime.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr UINT IDD_OSTREL = 1000;
constexpr int IDC_POSITION_SLIDER = 1101;
constexpr int IDC_SPEED_SLIDER = 1201;
constexpr int IDC_DATE_PICKER = 1301;
constexpr int IDC_TIME_PICKER = 1302;
constexpr int IDC_VIDEO_AREA = 1401;
constexpr int first_button = 1001;
constexpr int last_button = 1014;
// Posted by the window's repaint to itself: the display thread shows pictures again.
constexpr UINT WM_RELEASE_PICTURES = WM_USER + 302;

class ostrel_panel : public panel {
public:
    static constexpr int speed_values[10] = {1, 2, 3, 5, 10, 15, 30, 60, 120, 200};

    explicit ostrel_panel(CWnd* parent = nullptr);
    ~ostrel_panel() override;

    // A non-empty text is the path of a file to open once the window is up.
    void set_command_line(const std::u16string& text);
    // Where the program's pictures, config.ini and language files are (ends with a separator).
    void set_folder(const std::string& folder) { m_folder = folder; }

    // Commands and views, also for tests.
    bool open_file(const std::u16string& path, bool from_command_line);
    void on_file_open();
    void on_play(int direction);
    void on_pause();
    void on_maximize();
    void on_restore();
    void resume_if_playing();
    void on_speed_click(int position);
    void on_seek_click(int position);
    void on_date_changed();
    void on_time_changed();
    void on_screen_shot();
    void on_print();
    // Print's picture: the window's picture area as a bottom-up 24-bit picture; false when the area
    // is empty or cannot be copied.
    bool capture_print_area(BITMAPINFO& info, std::vector<BYTE>& bits);
    // Prints the picture on one page of `printer`; a document the printer refuses shows 30124.
    bool print_picture(HDC printer, const BITMAPINFO& info, const BYTE* bits);

    ostrel_impl& controller() { return m_impl; }
    suit::hover_button* button(int id);
    const time_segment_list& segments() const { return m_segments; }
    const std::u16string& file_name() const { return m_name; }
    const std::u16string& total_text() const { return m_total; }
    const std::u16string& speed_label() const { return m_speed_label; }
    int speed_index() const { return m_speed_index; }
    int speed_step() const { return speed_values[m_speed_index - 1]; }
    bool maximized() const { return m_maximized; }
    bool skin_loaded() const { return m_skin_loaded; }
    // The skin file is there but damaged: the window told so and ended at once.
    bool skin_damaged() const { return m_skin_damaged; }
    bool opened_once() const { return m_opened_once; }
    // The last watermark check's answer (watermark_check.h), -2 when none ran.
    int watermark_result() const { return m_watermark_result; }
    // The open file holds less than its writer was asked for (its header says so).
    bool file_incomplete() const { return m_incomplete; }
    // Closes the file and ends the window, as Close does.
    void close_player();
    // Why `path` cannot be opened as a backup file, judged before any of it is read (what it is and
    // its size): the box's text, empty when it may be one.
    static std::u16string unusable_file(const std::string& path);
    int arrow_direction() const { return m_arrow_direction; }
    const std::u16string& pos_file() const { return m_pos_file; }
    const RECT& video_rect() const { return m_video_rect; }
    suit::slider& position_slider() { return m_position; }
    suit::slider& speed_slider() { return m_speed; }
    suit::date_time_picker& date_picker() { return m_date; }
    suit::date_time_picker& time_picker() { return m_time; }
    CToolTipCtrl& tooltips() { return m_tips; }
    HWND video_area() const { return m_video_area.m_hWnd; }
    // The point-of-sale fields of a file name: the texts between its first and second and its
    // second and third "_" (empty when missing).
    static void pos_fields(const std::u16string& name, std::u16string& a, std::u16string& b);
    // The file the open flow reads the initial folder from (setup.bin's save folder).
    static std::u16string setup_bin_folder(const std::string& path);
    // The font the window's texts (file name, total, speed) are drawn in; the caller deletes it.
    static HFONT create_text_font();

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void apply_skin_layout();
    void enable_controls(bool on);
    void show_buttons_by_company();
    void show_time(std::int32_t seconds);
    void draw_texts(HDC dc);
    void draw_skin_text(HDC dc, int record, const std::u16string& text);
    void repaint_texts();
    void select(int id);
    void on_button(int id);
    void on_close();
    void snap(WINDOWPOS* pos);
    DWORD read_video_flag(const std::u16string& path);

    std::string m_folder;
    std::map<int, suit::hover_button*> m_buttons;
    std::array<std::unique_ptr<suit::hover_button>, last_button - first_button + 1> m_button_objects;
    radio_group<suit::hover_button> m_radio{0};
    suit::slider m_position;
    suit::slider m_speed;
    suit::date_time_picker m_date;
    suit::date_time_picker m_time;
    screen_panel m_video_area;
    ostrel_impl m_impl;
    CToolTipCtrl m_tips;
    zuXTime m_xtime;
    time_segment_list m_segments;
    CPosLogMgr m_pos;
    logo m_logo;
    skin_block m_skin_block;
    bool m_skin_loaded = false;
    bool m_skin_damaged = false;
    std::u16string m_path;
    std::u16string m_name;
    std::u16string m_total;
    std::u16string m_speed_label = u"x 1";
    std::u16string m_pos_file;
    int m_speed_index = 1;
    bool m_maximized = false;
    bool m_command_line = false;
    bool m_opened_once = false;
    bool m_incomplete = false;
    int m_watermark_result = -2;
    int m_arrow_direction = 1;
    RECT m_video_rect{};
    HICON m_icon = nullptr;
};
