// The agent's notification handlers: the recorders' notifications and events into the event ring
// and the event viewer, camera titles, covert, no-video, date-format, alarm and relay marks on the
// tiles, and the recorder closing the connection. All but the alarm-status worker run on the main
// dialog's thread.
#include "agent/zuDVRAgent.h"

#include "agent/agent_notify_owner.h"
#include "viewer_settings/module_settings.h"
#include "wall/zuDisplayEx.h"
#include "wall/zuIDraw.h"
#include "win/strconv.h"
#include "win/trace.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Upper bound on the records waiting in the ring. writeEvent drops the oldest one when the count
// has reached it, so a reader that falls behind loses old events, not new ones.
constexpr DWORD ring_records = 256;
// One ring slot is a 4-byte event key followed by the raw bytes of the record. The assert pins the
// slot at 108 bytes, which leaves 104 for dvr_log_record; a change to that struct stops the build
// instead of silently shifting the layout.
constexpr std::size_t ring_record_size = 4 + sizeof(dvr_log_record);
static_assert(ring_record_size == 108);

// Event categories of the H.264 live status.
constexpr std::uint16_t category_alarm_in = 14;
constexpr std::uint16_t category_motion = 15;
constexpr std::uint16_t category_video_loss = 17;

// Reason texts of a recorder that closed the connection, by the high and low word of the value.
std::u16string closed_reason(std::int32_t value) {
    // Both tables are indexed by the low word minus one, so the range checks below must follow
    // their lengths. For example, 0x00010003 has high word 1 and low word 3 and picks first[2],
    // text 30023.
    static const lang::text_id first[] = {30021, 30022, 30023, 30024, 30076, 30119, 30135, 30136, 30144};
    static const lang::text_id second[] = {30025, 30026, 30027};
    // The cast to unsigned makes the shift fill with zeros, so a negative value still yields a
    // plain 16-bit high word.
    const int high = static_cast<int>((static_cast<std::uint32_t>(value) >> 16) & 0xFFFF);
    const int low = value & 0xFFFF;
    if (high == 1 && low >= 1 && low <= 9) {
        return viewer::language_text(first[low - 1]);
    }
    if (high == 2 && low >= 1 && low <= 3) {
        return viewer::language_text(second[low - 1]);
    }
    // An unlisted pair gives an empty text; processNotify still hands it to show_warning.
    return {};
}

// The covert byte as this login may see it.
std::uint8_t apply_covert_rule(std::uint8_t covert, WORD authority, int group) {
    // Clears the byte according to the authority setting: 1 does so for group 1, 2 for groups 1
    // and 2, 3 for every group. Under authority 2 a login of group 3 therefore keeps the byte as
    // the recorder sent it.
    switch (authority) {
        case 1:
            return group == 1 ? 0 : covert;
        case 2:
            return group == 1 || group == 2 ? 0 : covert;
        case 3:
            return 0;
        default:
            return covert;
    }
}

} // namespace

void zuDVRAgent::writeEvent(mutex_holder& ring, dvr_log_record& event) {
    // The viewer reads the recorder's model code from byte 31 of the record.
    event.detail3 = static_cast<std::uint8_t>(getModel());
    const auto key = static_cast<std::uint32_t>(eventKey());
    // The copy below writes 108 bytes, so a ring created with another record size is left alone.
    // The viewer still gets the event in that case.
    if (ring.ring != nullptr && ring.ring->record_size == ring_record_size) {
        // Held from the count to the write advance, so that making room, copying and publishing
        // are one step to whoever takes the same lock. It ends with this block, before the viewer
        // is called.
        ring_lock guard(ring);
        ring_buffer* r = ring.ring;
        if (ring_buffer_count(r) >= ring_records) {
            ring_buffer::read_advance(r, 1);
        }
        // The slot is filled first and the write position moved last, so the ring never counts a
        // half-written record.
        BYTE* at = r->at(r->write);
        std::memcpy(at, &key, 4);
        std::memcpy(at + 4, &event, sizeof event);
        ring_buffer::write_advance(r, 1);
    }
    // The viewer gets the same key that went into the ring, which ties the two copies of an event
    // together.
    if (m_notifyOwner != nullptr) {
        m_notifyOwner->add_event_to_viewer(static_cast<int>(key), event);
    }
}

// Handles as many notifications as were waiting when the count was read. The first nonzero SDK
// result, from here or from fetchEvents, ends the round and is returned.
int zuDVRAgent::processNotify(mutex_holder& ring) {
    int count = 0;
    if (const int r = dvrGetNotifyCount(m_handle, &count); r != 0) {
        return r;
    }
    for (int n = 0; n < count; ++n) {
        dvr_notify note{};
        if (const int r = dvrGetNotify(m_handle, &note); r != 0) {
            return r;
        }
        switch (note.code) {
            case FENRIX_NOTE_CLOSED: {
                // The connection is closed before the owner is told, so the group check and the
                // warning run with this agent already closed. The reason is still at hand because
                // note is a local copy.
                close();
                const std::u16string reason = closed_reason(note.value1);
                if (m_notifyOwner != nullptr) {
                    m_notifyOwner->check_group_disconnected(1);
                    m_notifyOwner->show_warning(reason);
                }
                // Nothing more comes from a closed connection.
                return 0;
            }
            case FENRIX_NOTE_EVENTS:
                if (const int r = fetchEvents(ring); r != 0) {
                    return r;
                }
                break;
            case FENRIX_NOTE_SETUP_DROPPED:
                // Posting only queues the message, so the round goes on without waiting for the
                // window. The agent's index in the first parameter tells the window which recorder
                // it concerns.
                if (m_notifyWindow != nullptr) {
                    PostMessage(m_notifyWindow, WM_AGENT_SETUP_DROPPED, static_cast<WPARAM>(m_index), 0);
                }
                break;
            case FENRIX_NOTE_CAMERA:
            case FENRIX_NOTE_CAMERA_TITLE:
                updateCameraInfo();
                break;
            case FENRIX_NOTE_ALARM:
                // The relay marks are queried only in play mode 0; in another mode the
                // notification is passed over.
                if (m_owner != nullptr && m_owner->get_play_mode() == 0) {
                    startAlarmStatus();
                }
                break;
            case FENRIX_NOTE_TIMEZONE:
                if (m_notifyOwner != nullptr) {
                    m_notifyOwner->on_timezone_changed(m_index);
                }
                m_time.setTimezone(note.value1, note.value2);
                break;
            case FENRIX_NOTE_NOVIDEO: {
                unsigned char status[16] = {};
                // With the no-video setting off, getNoVideoStatus returns 1 and the tiles keep the
                // status they had.
                if (getNoVideoStatus(status) == 0) {
                    forChannelTiles(
                        [&](int c, nZuLib::nZuDraw::tile_info& t) { t.no_video_status = status[c]; });
                }
                break;
            }
            case FENRIX_NOTE_DATE_FORMAT:
                // The two values go in crosswise: value1 into element 1 and value2 into element 0,
                // each cut to its low 16 bits.
                forChannelTiles([&](int, nZuLib::nZuDraw::tile_info& t) {
                    t.date_format[1] = static_cast<int16_t>(note.value1 & 0xFFFF);
                    t.date_format[0] = static_cast<int16_t>(note.value2 & 0xFFFF);
                });
                break;
            default:
                break;
        }
    }
    return 0;
}

// Calls apply(channel, tile) for each of this recorder's channels that has a tile on the wall, and
// does nothing when an owner, the wall or the drawing object is absent. The calls finish before it
// returns, so callers may capture locals by reference.
template <class F> void zuDVRAgent::forChannelTiles(F apply) {
    if (m_owner == nullptr || m_notifyOwner == nullptr) {
        return;
    }
    zuDisplayEx* wall = m_owner->get_display();
    nZuLib::nZuDraw::zuIDraw* draw = m_owner->get_draw();
    if (wall == nullptr || draw == nullptr) {
        return;
    }
    const int tiles = m_notifyOwner->current_tile_count();
    // The limit of 16 also keeps the channel inside the 16-byte status array that the no-video
    // case indexes with it.
    for (int c = 0; c < 16 && c < tiles; ++c) {
        // A negative position means the channel has no tile now; such channels are skipped.
        const int position = wall->findTile(m_index, c, false);
        if (nZuLib::nZuDraw::tile_info* t = position >= 0 ? draw->getTileInfo(position) : nullptr) {
            apply(c, *t);
        }
    }
}

// Decides by the recorder's entry settings whether a fetched event is written. The category is
// read in two ways: as a plain number for model family 5, as a set of bits for the others.
bool zuDVRAgent::eventAccepted(const dvr_log_record& e) {
    const _DVR_INFO& d = m_entry;
    if (dvrToModel(getModel()) == 5) {
        const int category = e.category;
        if (category > 24) {
            return false;
        }
        if (category == 14) {
            return d.event_alarm != 0;
        }
        // This range takes in motion (15) and video loss (17), the numbers onLiveStatusChange also
        // writes.
        if (category >= 15 && category <= 17) {
            return d.event_video != 0;
        }
        if (category == 23 || category == 24) {
            return d.event_record != 0;
        }
        // What remains, 0 to 13 and 18 to 22, counts as system events.
        return d.event_system != 0;
    }
    // Bit 2 is set whatever the settings say. With only event_alarm on, wanted is 2 | 4 = 6:
    // category 4 passes, while 8 gives 8 & 6 = 0 and is rejected.
    const int wanted = 2 | (d.event_system ? 1 : 0) | (d.event_alarm ? 4 : 0) | (d.event_video ? 8 : 0) |
                       (d.event_record ? 16 : 0);
    return (e.category & wanted) != 0;
}

int zuDVRAgent::fetchEvents(mutex_holder& ring) {
    int count = 0;
    if (const int r = dvrGetEventCount(m_handle, &count); r != 0) {
        return r;
    }
    for (int n = 0; n < count; ++n) {
        dvr_log_record event{};
        if (const int r = dvrGetEvent(m_handle, &event); r != 0) {
            return r;
        }
        // The pop-up and the viewer read the recorder's model code from byte 31.
        event.detail3 = static_cast<std::uint8_t>(getModel());
        // The owner hears of each event before the filter, so an event the settings keep out of
        // the ring can still raise its alarm handling.
        if (m_notifyOwner != nullptr) {
            m_notifyOwner->on_alarm_event(m_index, event);
        }
        // A rejected event is skipped; the rest of this round is still fetched.
        if (eventAccepted(event)) {
            writeEvent(ring, event);
        }
    }
    return 0;
}

// Returns 1 even for a channel number that onLiveStatusChange ignores.
int zuDVRAgent::handleLiveStatus(mutex_holder& ring, int channel, int videoLoss, int motion, int alarmIn,
                                 int alarmOut) {
    onLiveStatusChange(ring, channel, videoLoss, motion, alarmIn, alarmOut);
    return 1;
}

// Turns a status report into events by comparing it with the session's memory, so only changes are
// written. Motion going from 0 to 1 on channel 3 gives one record with category 15, value 3 and
// detail 1; the same report again gives none. These records go straight to writeEvent, without
// eventAccepted.
void zuDVRAgent::onLiveStatusChange(mutex_holder& ring, int channel, int videoLoss, int motion, int alarmIn,
                                    int alarmOut) {
    // The channel indexes liveMemory below, so it has to be in range first.
    if (channel < 0 || channel >= 16) {
        return;
    }
    struct change {
        int bit;
        int memory;
        std::uint16_t category;
    };
    const change changes[] = {{videoLoss ? 1 : 0, live_video_loss, category_video_loss},
                              {motion ? 1 : 0, live_motion, category_motion},
                              {alarmIn ? 1 : 0, live_alarm_in, category_alarm_in}};
    // The bits this session was told last: a new session's first status is news.
    const std::shared_ptr<agent_session> s = session();
    for (const change& c : changes) {
        // A reference into the session, so the assignment below updates its memory. The shared
        // pointer s keeps that session alive while the loop runs.
        int& remembered = s->liveMemory[c.memory][channel];
        if (remembered == c.bit) {
            continue;
        }
        remembered = c.bit;
        // Not asked of the recorder: this runs on the dialog's thread, which a recorder slow to
        // answer would hold for the query's whole deadline.
        _sZRV_DTIME now{};
        recorderNow(now);
        dvr_log_record event{};
        event.time = now;
        event.value = channel;
        event.category = c.category;
        event.sub_category = static_cast<std::uint16_t>(channel);
        event.detail = static_cast<std::uint16_t>(c.bit);
        writeEvent(ring, event);
    }
    // A relay change moves the mark on the tile but writes no event record.
    int& out = s->liveMemory[live_alarm_out][channel];
    const int bit = alarmOut ? 1 : 0;
    if (out != bit) {
        out = bit;
        if (zuDisplayEx* wall = m_owner != nullptr ? m_owner->get_display() : nullptr) {
            wall->setRelayMark(m_index, channel, bit);
        }
    }
}

void zuDVRAgent::startAlarmStatus() {
    if (m_alarmThread.threadId() != 0) {
        return; // the previous query is still running; it reads the newest state
    }
    // Reached when no query is running; the join clears away the previous, finished thread before
    // the object is started again.
    m_alarmThread.join();
    // The worker gets the bare agent pointer, so the agent must outlive the thread.
    m_alarmThread.start(
        [](GThread*, void* data) { return alarmStatusThread(static_cast<zuDVRAgent*>(data)); }, this);
}

int zuDVRAgent::alarmStatusThread(zuDVRAgent* agent) {
    agent->updateAlarmStatus();
    return 0;
}

void zuDVRAgent::updateAlarmStatus() {
    // The query runs here; the marks are set on the main dialog's thread, where the wall reads them.
    int channels = 0;
    int bits = 0;
    bool whole = false;
    if (!link().alarmMarks(bits, channels, whole)) {
        return;
    }
    // Bits 0 to 15 carry the relay bits, 16 to 23 the channel count and 24 the whole flag, so one
    // message parameter holds the answer. Bits 5 with 16 channels pack to 0x00100005.
    // applyAlarmMarks unpacks the same layout; change both together.
    const WPARAM packed = static_cast<WPARAM>(bits & 0xFFFF) | static_cast<WPARAM>(channels & 0xFF) << 16 |
                          static_cast<WPARAM>(whole ? 1 : 0) << 24;
    PostMessage(m_hwnd, WM_AGENT_ALARM_MARKS, packed, 0);
}

void zuDVRAgent::applyAlarmMarks(WPARAM packed) {
    zuDisplayEx* wall = m_owner != nullptr ? m_owner->get_display() : nullptr;
    if (wall == nullptr) {
        return;
    }
    const int bits = static_cast<int>(packed & 0xFFFF);
    const int channels = static_cast<int>((packed >> 16) & 0xFF);
    // With the whole flag set, one state applies to all of the recorder's tiles, and it is on only
    // when bits is exactly 1.
    if ((packed >> 24) & 1) {
        wall->setRelayMarkAll(m_index, bits == 1 ? 1 : 0);
        return;
    }
    // Off bits are applied too, which clears old marks: bits 5 with 4 channels marks channels 0
    // and 2 and unmarks 1 and 3.
    for (int c = 0; c < channels; ++c) {
        wall->setRelayMark(m_index, c, (bits >> c) & 1);
    }
}

bool zuDVRAgent::readCameraInfo(dvr_camera_info& block) {
    block = {};
    if (!link().cameraInfo(block)) {
        return false;
    }
    // The covert bytes are rewritten in the block itself, so callers get them already adjusted to
    // this login and must not apply the rule again.
    const int group = getAccountGroup();
    for (int c = 0; c < block.count; ++c) {
        block.camera[c].covert =
            apply_covert_rule(block.camera[c].covert, m_settings.covert_authority, group);
    }
    return true;
}

void zuDVRAgent::updateCameraInfo() {
    dvr_camera_info block{};
    // If the query fails, the tiles keep their present titles and covert marks.
    if (!readCameraInfo(block)) {
        return;
    }
    zuDisplayEx* wall = m_owner != nullptr ? m_owner->get_display() : nullptr;
    nZuLib::nZuDraw::zuIDraw* draw = m_owner != nullptr ? m_owner->get_draw() : nullptr;
    if (wall == nullptr || draw == nullptr) {
        return;
    }
    for (int c = 0; c < block.count; ++c) {
        const dvr_camera_entry& e = block.camera[c];
        const int position = wall->findTile(m_index, c, false);
        nZuLib::nZuDraw::tile_info* t = position >= 0 ? draw->getTileInfo(position) : nullptr;
        if (t == nullptr) {
            continue;
        }
        // The length is bounded by the field, as a title that fills it may have no terminating
        // zero.
        const std::string_view raw(e.title, strnlen(e.title, sizeof e.title));
        std::string title;
        for (std::size_t at = 0; at < raw.size(); ++at) {
            // H.264 recorders send a space of a title as "%20".
            if (link().titlesEscapeSpaces() && raw.compare(at, 3, "%20") == 0) {
                title += ' ';
                // Two characters are skipped here and the third by the loop's own step, so
                // "Gate%20A" becomes "Gate A". Near the end compare sees fewer than three
                // characters, so a trailing "%2" is copied as it is.
                at += 2;
            } else {
                title += raw[at];
            }
        }
        t->camera_title = win::peer_text_to_u16(title);
        t->covert = e.covert;
    }
}
