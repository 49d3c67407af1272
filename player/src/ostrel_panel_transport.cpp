/*
 * Turns clicks and picker edits into pause, play, speed and seek calls on the player, and shows
 * the playing time on the position slider and both pickers. A speed change, or a seek during
 * forward play, ends in resume_if_playing, which goes back through on_play to start again from the
 * current second. on_pause enables the time picker and on_play disables it.
 */
#include "ostrel_panel.h"

#include <QString>

void ostrel_panel::on_pause() {
    m_time.EnableWindow(TRUE);
    m_impl.pause(true);
    select(1003);
}

void ostrel_panel::on_play(int direction) {
    // Taken before the pause is lifted, so play starts from the second where it stood.
    const std::int32_t start = m_impl.current_seconds();
    if (m_impl.is_open())
        m_impl.pause(false);
    m_time.EnableWindow(FALSE);
    m_impl.play_from_time(start, direction, speed_step());
    select(direction ? 1004 : 1002);
}

void ostrel_panel::resume_if_playing() {
    if (!m_impl.playing())
        return;
    // Read before the pause is lifted; a state that is neither forward nor backward starts no new
    // play.
    const int state = m_impl.engine_state();
    m_impl.pause(false);
    if (state == playback_engine::forward)
        on_play(1);
    else if (state == playback_engine::backward)
        on_play(0);
}

void ostrel_panel::on_speed_click(int position) {
    // Only the eight positions of the slider's range mean a speed.
    if (position < 1 || position > 8)
        return;
    m_speed_index = position;
    m_impl.set_speed_step(speed_step());
    m_speed_label = u"x " + QString::number(speed_step()).toStdU16String();
    repaint_texts();
    m_speed.Invalidate(FALSE);
    resume_if_playing();
}

void ostrel_panel::on_seek_click(int position) {
    // Noted before the seek: only forward play is restarted below.
    const int state = m_impl.engine_state();
    // A position outside the slider's range becomes its nearest end before it is turned into a
    // time.
    const std::int64_t clamped =
        std::clamp<std::int64_t>(position, m_segments.minimum(), m_segments.maximum());
    const std::uint32_t t = m_segments.position_to_time(clamped);
    m_impl.seek_to_time(static_cast<std::int32_t>(t));
    SYSTEMTIME st{};
    m_xtime.toTime(static_cast<std::int32_t>(t), st, zuXTime::TIME_EXACT);
    m_date.SetTime(&st);
    m_time.SetTime(&st);
    m_impl.flush_rings();
    if (state == playback_engine::forward)
        resume_if_playing();
}

void ostrel_panel::on_date_changed() {
    SYSTEMTIME st{};
    m_date.GetTime(&st);
    m_date.SetTime(&st);
    m_time.SetTime(&st);
    m_impl.seek_to_time(m_impl.current_seconds());
}

void ostrel_panel::on_time_changed() {
    SYSTEMTIME st{};
    m_time.GetTime(&st);
    std::int64_t t = m_xtime.toTime(st, zuXTime::TIME_EXACT);
    // A typed time stays inside the recorded span, whichever way the arrows last went.
    t = std::clamp<std::int64_t>(t, m_segments.first_start(), m_segments.last_end());
    m_impl.seek_to_time(static_cast<std::int32_t>(t));
}

namespace {

// Milliseconds are left out: 10:00:05.200 and 10:00:05.900 count as the same, so show_time does
// not set a picker again within one second.
bool same_second(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

} // namespace

void ostrel_panel::show_time(std::int32_t seconds) {
    // A control is set only when what it shows changes: setting one repaints it and the window
    // behind it, whose repaint shows the time again.
    const int position = static_cast<int>(std::max<std::int64_t>(m_segments.time_to_position(seconds), 0));
    if (m_position.GetPos() != position)
        m_position.SetPos(position);
    SYSTEMTIME st{};
    m_xtime.toTime(seconds, st, zuXTime::TIME_EXACT);
    for (CDateTimeCtrl* picker :
         {static_cast<CDateTimeCtrl*>(&m_date), static_cast<CDateTimeCtrl*>(&m_time)}) {
        SYSTEMTIME shown{};
        // A picker that returns no valid time is set in any case.
        if (picker->GetTime(&shown) != GDT_VALID || !same_second(shown, st))
            picker->SetTime(&st);
    }
}
