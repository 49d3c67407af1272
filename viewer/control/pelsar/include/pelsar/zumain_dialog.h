#pragma once
// The contract between the viewer control `zumain` and its main dialog: what the control asks of
// the dialog, and what the dialog may ask of the control (firing events, its window).

#include "com/types.h"
#include "viewer_settings/web_connect_info.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pelsar {

// The code an operation writes into the caller's sErrMsg; nullopt leaves it as it was.
using dvr_result = std::optional<LONG>;

// The control as the main dialog and the video wall see it.
class zumain_control {
public:
    virtual HWND getWindow() = 0;
    virtual HRESULT fire_dvrOnMouse(LONG msg, LONG wparam, LONG lparam) = 0;
    virtual HRESULT fire_dvrOnMoveTlCursor(LONG wparam, LONG lparam) = 0;
    virtual HRESULT fire_dvrOnPlayTime(LONG wparam, LONG lparam) = 0;
    virtual HRESULT fire_dvrOnGroupDisconnect(ULONG group) = 0;
    virtual HRESULT fire_dvrOnSearchStop() = 0;
    virtual HRESULT fire_dvrOnHddSizeEvent(ULONG use_size, ULONG total_size) = 0;
    virtual HRESULT fire_dvrOnBackwardEnable(BYTE enable) = 0;
    // Always fired with 0 and 0.
    virtual HRESULT fire_dvrOnTimezoneChanged() = 0;
    virtual HRESULT fire_dvrOnAlarmPopup() = 0;
    virtual HRESULT fire_dvrOnEvent(LONG msg, LONG wparam, LONG lparam) = 0;
    virtual HRESULT fire_dvrOnLogViewerEnable(LONG enable, LONG l1, LONG l2) = 0;
    virtual HRESULT fire_dvrOnAutoSequenceStop(LONG enable, LONG l1, LONG l2) = 0;
    // The control's dvrSpeed property, put through the control's own interface.
    virtual HRESULT put_dvrSpeed(SHORT value) = 0;
    // The video wall's entry points.
    virtual void onDisplayMouse(UINT message, WPARAM wparam, LPARAM lparam) = 0;
    virtual void onTileSelected(LONG position) = 0;

protected:
    ~zumain_control() = default;
};

// The main viewer dialog, as the control drives it.
class zumain_dialog {
public:
    virtual ~zumain_dialog() = default;

    // Start and stop.
    virtual void set_web_connect_info(const viewer::web_connect_info& info) = 0;
    virtual void show() = 0;
    virtual void set_control(zumain_control* control) = 0;
    // Clears the initialised flag and stops the agents; the dialog is destroyed afterwards.
    virtual void stop() = 0;

    // Properties.
    virtual void set_screen_division(LONG division) = 0;
    virtual void set_camera(LONG camera) = 0;
    virtual void set_speak(bool on) = 0;
    virtual void set_mute(bool on) = 0;
    virtual void set_connected(bool on) = 0;
    virtual void set_auto_sequence(bool on) = 0;
    virtual void set_full_screen(bool on, HWND control_window) = 0;
    virtual void set_focus_value(SHORT value) = 0;
    virtual void set_zoom_value(SHORT value) = 0;
    virtual void set_speed(SHORT value) = 0;
    virtual void set_play_mode(LONG mode) = 0;
    virtual void set_search_direction(LONG direction) = 0;
    virtual BYTE set_alarm_out(bool on) = 0;
    // The Local Setup login: true when it passes.
    virtual bool login() = 0;
    virtual LONG get_play_mode() = 0;
    // The division the wall shows now: the search layout sets its own by the recorder's channels.
    virtual LONG get_screen_division() = 0;
    // The camera position the wall shows selected now (what set_camera puts), -1 for none: a connect
    // lays the wall out afresh, so a panel lights the camera the operator sees.
    virtual LONG get_camera() = 0;

    // Methods.
    virtual dvr_result ptz_control(LONG command, ULONG param1, ULONG param2) = 0;
    virtual dvr_result seek(SHORT year, SHORT month, SHORT day, SHORT hour, SHORT minute, SHORT second) = 0;
    // The address book; a change the book reports is followed by the dialog's own refresh.
    virtual dvr_result add_local_setup(std::u16string_view item, std::u16string_view host, USHORT port,
                                       std::u16string_view id, std::u16string_view password,
                                       USHORT channels) = 0;
    virtual dvr_result exist_local_setup(std::u16string_view item, bool& exists) = 0;
    virtual dvr_result exist_local_setups(std::u16string_view host, USHORT port, std::u16string_view id,
                                          std::u16string_view password, USHORT channels, bool& exists) = 0;
    virtual dvr_result remove_local_setup(std::u16string_view item) = 0;
    virtual dvr_result remove_local_setups(std::u16string_view host, USHORT port, std::u16string_view id,
                                           std::u16string_view password, USHORT channels) = 0;
    virtual dvr_result remove_all() = 0;
    virtual dvr_result get_index(std::u16string_view item, SHORT& index) = 0;
    virtual dvr_result get_indexs(std::u16string_view host, USHORT port, std::u16string_view id,
                                  std::u16string_view password, USHORT channels, SHORT& index) = 0;
    virtual dvr_result show_remote_setup() = 0;
    virtual dvr_result show_local_setup() = 0;
    virtual dvr_result show_event_viewer() = 0;
    virtual dvr_result show_archive() = 0;
    virtual dvr_result show_log_search() = 0;
    virtual dvr_result show_live_backup() = 0;
    virtual dvr_result get_group_count(SHORT& count) = 0;
    virtual dvr_result get_group_name(SHORT index, std::u16string& name) = 0;
    virtual dvr_result connect_group(SHORT index) = 0;
    virtual dvr_result is_connect(bool& connected) = 0;
    virtual dvr_result live_start() = 0;
    virtual dvr_result live_stop() = 0;
    virtual dvr_result show_connection_status() = 0;
    virtual dvr_result search_start() = 0;
    virtual dvr_result search_stop() = 0;
    virtual dvr_result print() = 0;
    virtual dvr_result disconnect() = 0;
    virtual dvr_result save_snapshot() = 0;
    // Writes at most `capacity` bytes of the day's record map into `buffer`.
    virtual dvr_result get_rec_info(BYTE* buffer, std::size_t capacity, LONG day) = 0;
    virtual dvr_result screen_shift() = 0;
    virtual dvr_result get_selected_dvr_time(ULONG& time) = 0;
    virtual void resize(const RECT& client) = 0;
    // Answers the result code (4096 on success).
    virtual LONG get_timezone(LONG& timezone, LONG& dst) = 0;
    virtual dvr_result get_rec_info_size(LONG& channels, LONG& time_slots) = 0;
    virtual dvr_result show_firmware_upgrade() = 0;
};

// Creates the main dialog for a control being started: its placement (x, y, width, height) and
// parent window. The viewer module installs its main dialog; a factory answering null leaves dvrStart
// without effect.
using main_dialog_factory =
    std::function<std::unique_ptr<zumain_dialog>(const float placement[4], HWND parent)>;

} // namespace pelsar
