// The agent's live and playback threads: one frame per round from the SDK, brought into the back
// end's colour form and drawn with its texts into the tile that shows the channel; audio to the
// owner's sound device when the selected tile is this recorder's; live frames to the save sink.
#include "agent/frame_path.h"
#include "agent/tile_caption.h"
#include "agent/zuDVRAgent.h"
#include "audio/zuDXSound.h"
#include "wall/zuDisplayEx.h"
#include "wall/zuIDraw.h"
#include "win/trace.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

using agent_frames::colour_for_output;
using agent_frames::frame_facts;
using agent_frames::frame_plan;
using agent_frames::picture_bytes;
using agent_frames::raw_bytes;
using nZuLib::nZuDraw::tile_info;

namespace {

constexpr COLORREF white = 0xFFFFFF;
constexpr COLORREF yellow = 0xFFFF;
constexpr int text_units = 256;
constexpr int covert_width = 320;
constexpr int covert_height = 240;
// A playback frame further than this from the reference (in the SDK's units) starts a new one.
constexpr std::int64_t jump_units = 62;
constexpr int company_resolution_names = 63;
constexpr int company_covert_playback = 32;

bool is_video(const dvr_frame_info& f) {
    return f.kind == FENRIX_KIND_INTER || f.kind == FENRIX_KIND_KEY;
}

// A second of local time as one comparable number.
std::int64_t second_key(const _sDVR_DTIME& t) {
    return ((((std::int64_t(t.year) * 13 + t.month) * 32 + t.day) * 24 + t.hour) * 60 + t.minute) * 60 +
           t.second;
}

std::u16string ascii(const char* text) {
    std::u16string out;
    for (const char* p = text; *p != '\0'; ++p) {
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    }
    return out;
}

// With `record`, only while the tile at the position still holds it.
void set_line(nZuLib::nZuDraw::zuIDraw& draw, int position, int line, const std::u16string& text,
              COLORREF colour, const nZuLib::nZuDraw::tile_info* record = nullptr) {
    // The wall takes what fits a line; a text buffer never holds more than 255 units.
    char16_t buffer[text_units] = {};
    const std::size_t n = std::min<std::size_t>(text.size(), text_units - 1);
    std::memcpy(buffer, text.data(), n * sizeof(char16_t));
    draw.setTextFor(record, position, line, buffer, colour);
}

template <class Buffer> void ensure(Buffer& buffer, std::size_t bytes) {
    if (buffer.size() < bytes) {
        buffer.assign(bytes, 0);
    }
}

} // namespace

struct zuDVRAgent::text_memory {
    std::int64_t last[wall_positions];
    // The mark and state lines of the recorder's tiles change with the UI thread's events, not with
    // the frames: they are set again at most this often instead of for each of the recorder's
    // hundreds of frames a second (each takes the wall lock 16 times).
    static constexpr auto marks_period = std::chrono::milliseconds(40);
    std::chrono::steady_clock::time_point marks_due{};
    bool marksDue() {
        const auto now = std::chrono::steady_clock::now();
        if (now < marks_due) {
            return false;
        }
        marks_due = now + marks_period;
        return true;
    }
    text_memory() {
        for (auto& k : last) {
            k = -1;
        }
    }
};

// --- starting and stopping ---

void zuDVRAgent::setLiveSink(agent_live_sink* sink) {
    m_liveSink.store(sink);
    link().fetchEveryLiveFrame(sink != nullptr);
}

int zuDVRAgent::playLiveStream(int videoMask, int audioChoice, int flag) {
    std::lock_guard<std::recursive_mutex> hold(m_lifeLock);
    if (videoMask == -1) {
        videoMask = m_lastLiveMask;
    } else {
        m_lastLiveMask = videoMask;
    }
    if (link().playLive(videoMask, audioChoice, flag) != 0) {
        return -1;
    }
    m_stopRequest = false;
    if (!liveRunning()) {
        m_liveThread.start(&zuDVRAgent::liveThreadEntry, this);
    }
    // A saving under way goes on with the pictures, on this session too.
    resumeLiveBackup();
    return 0;
}

int zuDVRAgent::playSearchStream(const _sDVR_DTIME& startIn, const _sDVR_DTIME& endIn, int mask, int,
                                 int direction, int speed, int extra) {
    std::lock_guard<std::recursive_mutex> hold(m_lifeLock);
    if (mask == -1) {
        mask = m_lastSearchMask;
    } else if (m_owner == nullptr || m_owner->get_draw() == nullptr || !m_owner->get_draw()->isSingle()) {
        m_lastSearchMask = mask;
    }
    _sDVR_DTIME start = startIn;
    _sDVR_DTIME end = endIn;
    start.timezone = end.timezone;
    start.dst = end.dst;
    const std::int32_t startSeconds = m_time.toTime(start, zuXTime::TIME_EXACT);
    const int r = link().playSearch(start, end, startSeconds, mask, direction, speed, extra);
    if (r != 0) {
        return r;
    }
    m_stopRequest = false;
    m_playbackAudio = speed;
    if (!searchRunning()) {
        m_searchThread.start(&zuDVRAgent::searchThreadEntry, this);
    }
    return 0;
}

int zuDVRAgent::stopLiveStream() {
    return stop(stop_scope::live);
}

int zuDVRAgent::stopSearchStream() {
    return stop(stop_scope::search);
}

void zuDVRAgent::setChannelSwitch(int channel, bool on) {
    if (channel >= 0 && channel < 16) {
        m_channelSwitch[channel].store(on);
    }
}

int zuDVRAgent::liveThreadEntry(GThread* thread, void* data) {
    return static_cast<zuDVRAgent*>(data)->liveThread(thread);
}

int zuDVRAgent::searchThreadEntry(GThread* thread, void* data) {
    return static_cast<zuDVRAgent*>(data)->searchThread(thread);
}

// --- the frame path ---

const BYTE* zuDVRAgent::preparePicture(dvr_frame_info& info, BYTE* a, BYTE* b, int output, bool live) {
    const frame_plan plan = agent_frames::plan_frame(frame_facts{
        link().planarPictures(), live, output, getModel(), info.resolution, info.width, info.height});
    if (!plan.draw) {
        return nullptr;
    }
    const int w = info.width;
    const int h = info.height;
    // The network SDK hands out 4:2:0 whatever the output; the GDI back end draws RGB.
    const bool rgb = output == 2;
    const std::size_t need =
        static_cast<std::size_t>(w) * h * (rgb ? 3 : 1) + (rgb ? 0 : std::size_t(w) * h / 2);
    if (w <= 0 || h <= 0 || need > picture_bytes) {
        return nullptr;
    }
    if (link().planarPictures() && rgb) {
        // Converted straight into B: the picture is drawn from there, no copy back.
        agent_frames::yuv420_to_rgb24(a, b, w, h, plan.field);
        if (plan.field) {
            info.height = static_cast<std::uint16_t>(h / 2);
        }
        return b;
    }
    if (plan.field) {
        // The top field is the upper half of the rows: drawn as they lie, at half the height.
        info.height = static_cast<std::uint16_t>(h / 2);
        return a;
    }
    if (plan.weave) {
        return dvrInterlace(m_index, a, w, h, b) == 0 ? b : nullptr;
    }
    return a;
}

void zuDVRAgent::showPicture(zuAgentOwner& owner, dvr_frame_info& info, BYTE* a, BYTE* b, int output,
                             bool live, text_memory& memory) {
    zuDisplayEx* display = owner.get_display();
    if (display == nullptr || display->findTile(m_index, info.channel, true) < 0) {
        return;
    }
    if (const BYTE* picture = preparePicture(info, a, b, output, live)) {
        drawFrame(owner, info, picture, live, memory);
    }
}

void zuDVRAgent::updateTileText(zuAgentOwner& owner) {
    nZuLib::nZuDraw::zuIDraw* draw = owner.get_draw();
    zuDisplayEx* display = owner.get_display();
    if (draw == nullptr || display == nullptr) {
        return;
    }
    const std::uint64_t tiles = display->tileMaskOf(m_index, false);
    const bool search = owner.get_play_mode() == 1;
    for (int p = 0; p < wall_positions; ++p) {
        if ((tiles >> p & 1u) == 0) {
            continue;
        }
        if (search) {
            const std::u16string text = display->hasNoData(p)     ? owner.no_data_text()
                                        : display->hasVideoEnd(p) ? std::u16string(u"End Video")
                                                                  : std::u16string(u" ");
            set_line(*draw, p, 4, text, white);
        } else {
            std::u16string text = display->hasAlarmMark(p) ? u"A " : u" ";
            text += u" ";
            text += display->hasRelayMark(p) ? u"R " : u" ";
            set_line(*draw, p, 2, text, yellow);
        }
    }
}

void zuDVRAgent::showEndVideo(zuAgentOwner& owner) {
    nZuLib::nZuDraw::zuIDraw* draw = owner.get_draw();
    zuDisplayEx* display = owner.get_display();
    if (draw == nullptr || display == nullptr) {
        return;
    }
    const std::uint64_t tiles = display->tileMaskOf(m_index, false);
    for (int p = 0; p < wall_positions; ++p) {
        if ((tiles >> p & 1u) != 0) {
            set_line(*draw, p, 4, u"End Video", white);
        }
    }
}

void zuDVRAgent::drawFrame(zuAgentOwner& owner, const dvr_frame_info& info, const BYTE* picture, bool live,
                           text_memory& memory) {
    nZuLib::nZuDraw::zuIDraw* draw = owner.get_draw();
    zuDisplayEx* display = owner.get_display();
    if (draw == nullptr || display == nullptr) {
        return;
    }
    const int tile = display->findTile(m_index, info.channel, true);
    if (tile < 0) {
        return;
    }
    link().selectQuality(info.channel);
    // The window's thread may move the tiles meanwhile: what follows goes to this camera's tile
    // only, never to the one moved to the place found (a page switched to cameras of no recorder
    // would show this camera's last picture, without its name, for good).
    tile_info* record = draw->getTileInfo(tile);
    if (record == nullptr || record->dvr_key != m_index || record->channel != info.channel) {
        return;
    }
    const bool covert =
        display->isCovert(tile) &&
        (live || (m_settings.company_code == company_covert_playback && compareModel(getModel(), 5) != 0));
    const std::int64_t key = second_key(info.time);
    const bool rebuild = memory.last[tile] != key;
    if (rebuild) {
        memory.last[tile] = key;
        if (!live) {
            const agent_play_time t{m_index,        info.time.year,   info.time.month, info.time.day,
                                    info.time.hour, info.time.minute, info.time.second};
            PostMessage(owner.get_window(), WM_AGENT_PLAY_TIME, pack_play_time(t),
                        static_cast<LPARAM>(info.gmt));
        }
        const unsigned osd = owner.get_osd_flags();
        char buffer[64];
        if ((osd & (osd_name | osd_title)) != 0) {
            std::u16string text;
            if (!covert && record != nullptr)
                text = agent_caption::tile_caption((osd & osd_name) != 0 ? record->recorder_name.get() : u"",
                                                   (osd & osd_title) != 0 ? record->camera_title.get() : u"",
                                                   nZuLib::nZuDraw::text_line_units - 1);
            set_line(*draw, tile, 0, text, white, record);
        }
        if ((osd & (osd_date | osd_time)) != 0) {
            std::u16string text;
            if (!covert) {
                if ((osd & osd_date) != 0) {
                    std::snprintf(buffer, sizeof buffer, "%04d:%02d:%02d", info.time.year, info.time.month,
                                  info.time.day);
                    text = ascii(buffer);
                }
                text += u"-";
                if ((osd & osd_time) != 0) {
                    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", info.time.hour, info.time.minute,
                                  info.time.second);
                    text += ascii(buffer);
                }
            }
            set_line(*draw, tile, 1, text, white, record);
        }
        if ((osd & osd_resolution) != 0) {
            std::u16string text;
            if (!covert) {
                int w = info.width;
                if (m_settings.company_code == company_resolution_names) {
                    w = w == 352 ? 360 : w == 702 ? 720 : w;
                }
                // Live layouts other than the square grids of up to 16 tiles leave no room for it.
                if (live && !draw->isFullScreen() && draw->getDivision() >= 5) {
                    std::snprintf(buffer, sizeof buffer, " ");
                } else {
                    std::snprintf(buffer, sizeof buffer, "%dx%d ", w, info.height);
                }
                text = ascii(buffer);
            }
            set_line(*draw, tile, 3, text, white, record);
        }
        if (covert) {
            const bool second = m_settings.covert_display == 0;
            if (const BYTE* picture = owner.get_covert_picture(second)) {
                draw->drawPictureFor(record, tile, covert_width, covert_height, picture, info.bits_per_pixel);
            }
            if (live) {
                set_line(*draw, tile, 4, second ? m_settings.covert_name : u"", white, record);
            }
        }
    }
    if (!live && record != nullptr) {
        record->no_data = 0;
        record->video_end = 0;
        record->no_video_status = 0;
    }
    if (!covert) {
        draw->drawPictureFor(record, tile, info.width, info.height, picture, info.bits_per_pixel);
    }
}

// --- sound and saving ---

bool zuDVRAgent::audioWanted(zuAgentOwner& owner, const dvr_frame_info& info, bool live) {
    if (owner.is_mute() || info.size == 0 || info.size > picture_bytes) {
        return false;
    }
    const int selected = owner.get_selected_source();
    // A live MPEG-4 recorder's sound is one stream, and a playback's sound is the played recorder's:
    // either plays while a tile of the recorder is selected, whatever channel the sound frames name.
    // A live H.264 recorder sends each channel's own.
    if (!live || link().supports(recorder_feature::one_sound_stream)) {
        if (selected < 0 || (selected >> 8) != m_index) {
            return false;
        }
    } else if (selected != agent_source(m_index, info.channel)) {
        return false;
    }
    if (!live) {
        nZuLib::nZuDraw::zuIDraw* draw = owner.get_draw();
        return m_playbackAudio == 1 && owner.get_play_mode() == 1 && draw != nullptr &&
               draw->getDivision() == 1;
    }
    return true;
}

int zuDVRAgent::decodeAudio(const dvr_frame_info& info, const BYTE* block, std::vector<BYTE>& decoded,
                            g723_decoder& decoder) {
    const int length = static_cast<int>(info.size);
    ensure(decoded, static_cast<std::size_t>(g723_decoder::maxOutput(length)));
    return decoder.decode(decoded.data(), block, length);
}

// --- the threads ---

int zuDVRAgent::beginRound(stream_buffers& buffers, bool live, int& output) {
    ensure(buffers.a, picture_bytes);
    ensure(buffers.b, picture_bytes);
    ensure(buffers.raw, raw_bytes);
    if (!buffers.audio) {
        buffers.audio = std::make_unique<g723_decoder>();
    }
    zuAgentOwner* owner = m_owner;
    if (m_life == life::idle || m_stopRequest || owner == nullptr) {
        gthread_sleep(500);
        return -1;
    }
    output = owner->get_video_output();
    const int colour = colour_for_output(output, live);
    if (colour < 0) {
        gthread_sleep(1);
    }
    return colour;
}

int zuDVRAgent::liveThread(GThread* thread) {
    text_memory memory;
    for (;;) {
        thread->checkCancel();
        int output = 0;
        const int colour = beginRound(m_live, true, output);
        if (colour < 0) {
            continue;
        }
        zuAgentOwner* owner = m_owner;
        dvr_frame_info video{};
        dvr_frame_info raw{};
        const int fetched = link().fetchLive(video, raw, colour);
        if (fetched != 0) {
            // The network SDK answers at once when its queue is empty, and a lost fenrix link
            // answers at once too: a short pause keeps either from spinning.
            if (const unsigned pause = link().idlePauseMs(fetched)) {
                gthread_sleep(pause);
            }
            continue;
        }
        if (video.channel > 15 || raw.channel > 15) {
            continue; // nothing of this recorder is indexed past channel 15, saving included
        }
        m_lastLiveArrival = static_cast<std::int64_t>(std::time(nullptr));
        // What came is what the saving's files are judged against.
        if (is_video(raw) && raw.size != 0) {
            m_liveWatch.note_picture(raw.channel);
        }
        // G.726 sound is decoded once, for saving and for playing alike. Sound that came too late to be
        // played (fetched for saving while the library catches up) has a playing size of 0.
        const BYTE* decoded = nullptr;
        int decodedLength = 0;
        agent_live_sink* sink = m_liveSink.load();
        dvr_frame_info heard = video;
        if (heard.kind == FENRIX_KIND_AUDIO && heard.size == 0) {
            heard.size = raw.size;
        }
        const bool audio = heard.kind == FENRIX_KIND_AUDIO && heard.size != 0 && heard.size <= picture_bytes;
        const bool wanted = audio && video.size != 0 && audioWanted(*owner, video, true);
        if (audio && link().decodesSound() && (sink != nullptr || wanted)) {
            decodedLength = decodeAudio(heard, m_live.a.data(), m_live.decoded, *m_live.audio);
            decoded = m_live.decoded.data();
        }
        if (sink != nullptr) {
            link().saveLive(*sink, raw, decoded, decodedLength);
        }
        if (is_video(video)) {
            // Size 0: a frame fetched for saving only, with no picture to show.
            if (!owner->is_initialised() || !m_channelSwitch[video.channel] || m_index > 8 ||
                video.width > 720 || video.size == 0) {
                continue;
            }
            if (memory.marksDue()) {
                updateTileText(*owner);
            }
            showPicture(*owner, video, m_live.a.data(), m_live.b.data(), output, true, memory);
        } else if (wanted) {
            if (nZuLib::nZuVfw::zuDXSound* sound = owner->get_sound()) {
                decoded != nullptr ? sound->play(decoded, decodedLength, 1)
                                   : sound->play(m_live.a.data(), static_cast<int>(video.size), 1);
            }
        }
    }
}

int zuDVRAgent::searchThread(GThread* thread) {
    text_memory memory;
    int hasData[16] = {};
    bool markerSeen = false;
    std::int64_t reference = 0;
    bool newReference = true;
    for (;;) {
        thread->checkCancel();
        int output = 0;
        const int colour = beginRound(m_search, false, output);
        if (colour < 0) {
            continue;
        }
        zuAgentOwner* owner = m_owner;
        dvr_frame_info info{};
        if (link().fetchPlayback(info, colour) != 0) {
            gthread_sleep(1);
            continue;
        }
        if (info.channel > 15) {
            continue; // the has-data flags are indexed by it
        }
        if (info.kind == FENRIX_KIND_AUDIO && info.size != 0) {
            nZuLib::nZuVfw::zuDXSound* sound = owner->get_sound();
            if (sound != nullptr && audioWanted(*owner, info, false)) {
                if (link().decodesSound()) {
                    const int n = decodeAudio(info, m_search.a.data(), m_search.decoded, *m_search.audio);
                    sound->play(m_search.decoded.data(), n, 1);
                } else {
                    sound->play(m_search.a.data(), static_cast<int>(info.size), 1);
                }
            }
            continue;
        }
        if (is_video(info) && info.size != 0) {
            if (m_stopRequest) {
                gthread_sleep(1);
                continue;
            }
            const std::int64_t t = link().frameTime(info);
            if (newReference) {
                reference = t;
                newReference = false;
            }
            const bool jump =
                owner->get_search_direction() == 1 ? t > reference + jump_units : t < reference - jump_units;
            if (jump) {
                if (markerSeen) {
                    zuDisplayEx* display = owner->get_display();
                    for (int ch = 0; ch < 16 && display != nullptr; ++ch) {
                        if (owner->is_busy() || !owner->is_search_active()) {
                            break;
                        }
                        if (hasData[ch] == 0) {
                            display->markNoData(m_index, ch);
                        }
                    }
                }
                newReference = true;
            }
            if (!owner->is_initialised()) {
                return 0;
            }
            if (!owner->is_search_active()) {
                continue;
            }
            if (memory.marksDue()) {
                updateTileText(*owner);
            }
            showPicture(*owner, info, m_search.a.data(), m_search.b.data(), output, false, memory);
            hasData[info.channel] = 1;
            continue;
        }
        switch (info.kind) {
            case FENRIX_KIND_DATA_BEGIN:
                markerSeen = true;
                hasData[info.channel] = 1;
                break;
            case FENRIX_KIND_NO_DATA:
                hasData[info.channel] = 0;
                break;
            case FENRIX_KIND_RESET:
                markerSeen = true;
                std::fill(std::begin(hasData), std::end(hasData), 0);
                break;
            case FENRIX_KIND_END:
                showEndVideo(*owner);
                std::fill(std::begin(hasData), std::end(hasData), 0);
                if (markerSeen) {
                    if (!m_stopRequest) {
                        PostMessage(owner->get_window(), WM_AGENT_STOP_SEARCH, static_cast<WPARAM>(m_index),
                                    0);
                    }
                    return 0;
                }
                if (owner->get_search_state() == 1) {
                    PostMessage(owner->get_window(), WM_AGENT_STOP_SEARCH, static_cast<WPARAM>(m_index), 0);
                }
                break;
            default:
                break;
        }
    }
}
