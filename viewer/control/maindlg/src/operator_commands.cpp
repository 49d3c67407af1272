// The operator's commands on the selected tile and the connected recorders: pan-tilt-zoom, talk
// and listen, mute, alarm outputs, the automatic sequence, the one-tile shift, printing the wall
// and the snapshot.
#include "maindlg/zumain_dlg.h"

#include "ui/commdlg.h"
#include "ui/gdi.h"
#include "viewer_settings/client_settings.h"
#include "viewer_settings/module_settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace maindlg {

namespace {

using nZuLib::nZuDraw::tile_info;

// Camera, talk, mute and alarm commands pass their recorder questions as a lambda to
// ask_recorders, which runs it on a worker while the window's loop goes on. It returns only once
// that worker is back, so the lambda can write its answers into the caller's locals, and messages
// are shown afterwards. A false return means the questions were refused or given up. Camera and
// alarm commands need play mode 0, print and snapshot play mode 1; a camera command that meets a
// running action is queued rather than refused.
constexpr int ptz_stop = 0;
constexpr int family_four_channel_ptz = 3; // 4-channel models of this family take only "stop"
constexpr int alarm_right_refused = 1014;
constexpr UINT text_no_right = 20131;
constexpr UINT text_ptz_not_supported = 30080;
constexpr UINT text_capture_failed = 30004;
constexpr UINT text_snapshot_not_saved = 30096;
constexpr UINT text_waiting_camera = 30216;
constexpr UINT text_waiting_alarm = 30217;
constexpr UINT text_waiting_sound = 30218;
// The printed wall is this much larger than the wall in the printer's units.
constexpr double print_scale = 1.18;

} // namespace

// --- Pan-tilt-zoom ---------------------------------------------------------------------------------

pelsar::dvr_result zumain_dlg::ptz_control(LONG command, ULONG param1, ULONG param2) {
    if (!connected_)
        return pelsar::dvr_result(pelsar::dvrERROR_NOT_CONNECTED);
    if (modes_.play_mode != 0)
        return pelsar::dvr_result(pelsar::dvrERROR_NOT_LIVE_MODE);
    // No selected record gives an empty result, while a selected tile without a usable recorder or
    // channel gives an error code.
    const tile_info* record = wall_ctl_.selected_record();
    if (record == nullptr)
        return std::nullopt;
    // The key indexes the pool, so its range is checked before pool_.agent() is called with it.
    if (record->dvr_key < 0 || record->dvr_key >= agent_count || record->channel < 0)
        return pelsar::dvr_result(pelsar::dvrERROR_NOT_SCREEN_SELECT);
    if (record->covert != 0)
        return pelsar::dvr_result(pelsar::dvrERROR_CANCEL);
    const int recorder = record->dvr_key;
    zuDVRAgent& a = pool_.agent(recorder);
    // silent() is true while the recorder's loss is held for later handling; such a recorder is
    // not asked again until that is settled.
    if (!a.isConnected() || silent(recorder))
        return pelsar::dvr_result(pelsar::dvrERROR_NOT_SCREEN_SELECT);
    const int model = a.getModel();
    // A stop passes this test on every model, so a movement can be ended even where the other
    // commands are refused.
    if (command != ptz_stop && a.toChannel(model) == 4 && a.toModel(model) == family_four_channel_ptz) {
        message(text_ptz_not_supported);
        return pelsar::dvr_result(pelsar::dvrERROR_CANCEL);
    }
    // A button let go while the press's command still waits for the recorder: its stop follows, never
    // lost, so the camera does not go on moving.
    if (action_running()) {
        // Each command is kept here, but defer_while_asking keeps just one WM_DEFERRED_PTZ. A
        // press and its release during a wait leave two entries in this queue and one message.
        ptz_waiting_.push_back({command, param1, param2});
        defer_while_asking(WM_DEFERRED_PTZ, 0, 0);
        return std::nullopt;
    }
    // Copied before the wait: the window's loop runs meanwhile, and the selection may change under
    // the record pointer.
    const int channel = record->channel;
    bool granted = false;
    int result = -1;
    // The right is asked on the worker too, just before the command, and controlPtz is called only
    // if it is granted.
    ask_recorders(waiting_text(text_waiting_camera, recorder), recorder, [&] {
        granted = a.granted(agent_right::ptz);
        if (granted)
            result = a.controlPtz(channel, static_cast<int>(command), static_cast<int>(param1),
                                  static_cast<int>(param2));
    });
    // result starts at -1, so only a 0 from controlPtz itself counts as success.
    if (granted)
        return pelsar::dvr_result(result == 0 ? pelsar::dvrERROR_NO : pelsar::dvrERROR_CANCEL);
    if (command != ptz_stop)
        message(text_no_right);
    return std::nullopt;
}

// --- Talk, listen and mute -------------------------------------------------------------------------

void zumain_dlg::set_speak(bool on) {
    const tile_info* record = wall_ctl_.selected_record();
    // With nothing selected the key is -1, which is still passed on to the audio link; only the
    // pause at the end is left out.
    const int recorder = record != nullptr ? record->dvr_key : -1;
    audio_link::talk_answers answers;
    // This outer scope makes the question, the switching and the pause one action. ask_recorders
    // raises the depth from 1 to 2 and back, so deferred messages are released only when this
    // function ends, not between the steps.
    const action_scope action(*this);
    if (!ask_recorders(viewer::language_text(text_waiting_sound), recorder,
                       [&] { answers = audio_.ask_talk(on, recorder, module_.company_code); }))
        return;
    // The worker only collected the answers; the switch itself happens here, after the wait.
    switch (audio_.talk(on, recorder, answers)) {
        case audio_link::talk_result::no_right:
            message(text_no_right);
            break;
        case audio_link::talk_result::capture_failed:
            message(text_capture_failed);
            break;
        case audio_link::talk_result::done:
            break;
    }
    if (recorder >= 0 && recorder < agent_count)
        pause_pumping(50);
}

void zumain_dlg::set_mute(bool on) {
    // Noted before the recorders are asked, so the audio link knows the wish even when the wait is
    // refused or given up.
    audio_.note_mute(on);
    const action_scope action(*this);
    // No single recorder is named, hence -1: the whole pool is muted in one question.
    if (ask_recorders(viewer::language_text(text_waiting_sound), -1, [&] { pool_.mute_all(on); }))
        pause_pumping(50);
}

// --- Alarm outputs ---------------------------------------------------------------------------------

BYTE zumain_dlg::set_alarm_out(bool) {
    // Every path returns 0, so the caller learns nothing from the value; a refused right is shown
    // as a message.
    if (!connected_ || modes_.play_mode != 0)
        return 0;
    const tile_info* record = wall_ctl_.selected_record();
    if (record == nullptr || record->dvr_key < 0 || record->dvr_key >= agent_count || record->channel < 0)
        return 0;
    const int recorder = record->dvr_key;
    zuDVRAgent& a = pool_.agent(recorder);
    if (!connected_agent(recorder) || silent(recorder) || a.dvrInfo().alarm_out == 0)
        return 0;
    const int channel = record->channel;
    int result = -1;
    // The outputs' state is the recorder's: read and switched on the worker.
    if (!ask_recorders(waiting_text(text_waiting_alarm, recorder), recorder, [&] {
            int bits = 0;
            // Without the present state there is nothing to toggle from, so a failed read leaves
            // the outputs alone and result at -1.
            if (a.getAlarmStatus(&bits) != 0)
                return;
            if (a.supports(recorder_feature::single_alarm_output)) {
                // One output is switched: the selected channel's, toggled by the agent.
                if (channel >= a.getChannelCount())
                    return;
                // Here the mask names the one output to switch, not the state of all: channel 2
                // gives 1 << 2 = 4.
                bits = 1 << channel;
            } else if (a.toChannel(a.getModel()) == 4) {
                // Four-channel models toggle bit 0 whichever channel is selected.
                bits ^= 1;
            } else if (channel < a.getChannelCount()) {
                // The whole mask is sent back with one bit flipped, so the other outputs keep
                // their state: channel 2 with bits 5 (binary 101) gives 1 (binary 001).
                bits ^= 1 << channel;
            } else {
                return;
            }
            result = a.setAlarmOut(bits);
            // The tiles' relay marks follow the outputs: read here, set by the agent on the window's thread.
            if (result == 0)
                a.updateAlarmStatus();
        }))
        return 0;
    if (result == alarm_right_refused)
        message(text_no_right);
    return 0;
}

// --- Sequence and shift ----------------------------------------------------------------------------

void zumain_dlg::set_auto_sequence(bool on) {
    // The interval comes in seconds and the timer takes milliseconds. Setting a timer id that
    // already runs replaces it, so switching on again starts a fresh interval.
    auto_sequence_ = on;
    if (on)
        SetTimer(sequence_timer, static_cast<UINT>(viewer::sequence_interval_seconds(
                                                       settings_.sequence_interval, module_.company_code) *
                                                   1000));
    else
        KillTimer(sequence_timer);
}

pelsar::dvr_result zumain_dlg::screen_shift() {
    if (connected_)
        wall_ctl_.screen_shift();
    return std::nullopt;
}

// --- Print and snapshot ----------------------------------------------------------------------------

pelsar::dvr_result zumain_dlg::print() {
    if (!connected_)
        return pelsar::dvr_result(pelsar::dvrERROR_NOT_CONNECTED);
    if (modes_.play_mode != 1)
        return pelsar::dvr_result(pelsar::dvrERROR_NOT_SEARCH_MODE);
    print_wall();
    // print_wall reports nothing back, so a print dialog that was cancelled ends here as well.
    return pelsar::dvr_result(pelsar::dvrERROR_NO);
}

void zumain_dlg::print_wall() {
    const std::u16string folder = viewer::field_text(settings_.save_folder, viewer::save_folder_units + 1);
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = m_hWnd;
    // The dialog structure only points into folder, which must therefore outlive the PrintDlg
    // call.
    pd.lpstrInitialDir = folder.c_str(); // the page goes to a file: offered in the save folder
    // PD_RETURNDC makes the dialog hand over a printer device context, which this function owns
    // and deletes at its end.
    pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS;
    if (!PrintDlg(&pd) || pd.hDC == nullptr)
        return;
    HDC printer = pd.hDC;
    DOCINFO doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = u"Print image";
    if (StartDoc(printer, &doc) > 0 && StartPage(printer) > 0) {
        // Frames the printable area; if the capture fails, the page still comes out with this
        // frame alone.
        Rectangle(printer, 0, 0, GetDeviceCaps(printer, HORZRES), GetDeviceCaps(printer, VERTRES));
        RECT client{};
        wall_ctl_.wall().GetClientRect(&client);
        const int w = std::max<int>(1, client.right - client.left);
        const int h = std::max<int>(1, client.bottom - client.top);
        // The capture never writes past the setup library's buffer, whatever the wall's size.
        std::vector<BYTE> pixels(
            std::max<std::size_t>(std::size_t(w) * h * 4, nZuLib::nZuDraw::capture_pixel_limit));
        BYTE header[nZuLib::nZuDraw::capture_header_bytes] = {};
        if (wall_ctl_.draw() && wall_ctl_.draw()->captureTile(-1, header, pixels.data())) {
            BITMAPINFO info{};
            // The captured header starts with a BITMAPINFOHEADER, and only that part is copied.
            std::memcpy(&info.bmiHeader, header, sizeof info.bmiHeader);
            void* bits = nullptr;
            HBITMAP picture = CreateDIBSection(printer, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            const int cw = info.bmiHeader.biWidth;
            // The height is negative in a top-down bitmap, so its absolute value is the row count.
            const int ch = std::abs(info.bmiHeader.biHeight);
            if (picture != nullptr && bits != nullptr && cw > 0 && ch > 0) {
                // Four bytes a pixel: 704 by 576 copies 1,622,016 bytes. The smaller of the two
                // sizes is taken so the read stays inside pixels.
                std::memcpy(bits, pixels.data(), std::min(pixels.size(), std::size_t(cw) * ch * 4));
                HDC memory = CreateCompatibleDC(printer);
                HGDIOBJ old = SelectObject(memory, picture);
                SetStretchBltMode(printer, HALFTONE);
                // The target size comes from the window and the source size from the capture, so
                // the two may differ. A wall 1000 pixels wide is printed 1180 units wide.
                StretchBlt(printer, 0, 0, static_cast<int>(w * print_scale),
                           static_cast<int>(h * print_scale), memory, 0, 0, cw, ch, SRCCOPY);
                // A bitmap still selected into a device context cannot be deleted, so the old one
                // goes back before DeleteObject.
                SelectObject(memory, old);
                DeleteDC(memory);
            }
            // Outside the inner test, so a section that was created but could not be used is freed
            // too.
            if (picture != nullptr)
                DeleteObject(picture);
        }
        EndPage(printer);
        EndDoc(printer);
    }
    DeleteDC(printer);
}

pelsar::dvr_result zumain_dlg::save_snapshot() {
    if (!connected_)
        return pelsar::dvr_result(pelsar::dvrERROR_NOT_CONNECTED);
    if (modes_.play_mode != 1)
        return pelsar::dvr_result(pelsar::dvrERROR_NOT_SEARCH_MODE);
    const std::u16string folder = viewer::field_text(settings_.save_folder, viewer::save_folder_units + 1);
    switch (wall_ctl_.wall().saveSnapshot(-1, folder)) {
        case nZuLib::nZuDraw::snapshot_result::saved:
            return pelsar::dvr_result(pelsar::dvrERROR_NO);
        case nZuLib::nZuDraw::snapshot_result::not_saved:
            // A picture the operator asked for and did not get is never passed over in silence.
            message(text_snapshot_not_saved);
            return pelsar::dvr_result(pelsar::dvrERROR_CANCEL);
        // Returns the same code as a failed save; only the message tells the two apart.
        case nZuLib::nZuDraw::snapshot_result::cancelled:
            break;
    }
    return pelsar::dvr_result(pelsar::dvrERROR_CANCEL);
}

} // namespace maindlg
