#include "backup.h"

#include "fenrix/wire.h"
#include "win/message.h"
#include "win/trace.h"

#include <cstdint>
#include <cstring>

namespace fenrix {

namespace {

// The text of a fixed field, up to its first NUL.
std::string field_text(const char* field, std::size_t size) {
    return std::string(field, ::strnlen(field, size));
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') {
        return folder + name;
    }
    return folder + "/" + name;
}

} // namespace

// --- backup jobs ---

backup_job::backup_job(std::shared_ptr<session> parent, HWND window, bool live, const unsigned char* entries)
    : parent_(std::move(parent)), window_(window), live_(live) {
    const std::size_t step = live ? sizeof(dvr_backup_item) : sizeof(dvr_backup_entry);
    for (int ch = 0; ch < 16; ++ch) {
        const unsigned char* at = entries + step * static_cast<std::size_t>(ch);
        dvr_backup_item item{};
        std::memcpy(&item, live ? at : at + offsetof(dvr_backup_entry, item), sizeof item);
        if (!live && item.video != 0) {
            // The range is that of the last chosen channel.
            std::memcpy(&start_, at, sizeof start_);
            std::memcpy(&end_, at + sizeof(_sDVR_DTIME), sizeof end_);
            start_.timezone = end_.timezone;
            start_.dst = end_.dst;
        }
        channel& c = channels_[static_cast<std::size_t>(ch)];
        c.selected = item.video != 0;
        c.audio = !live && item.video != 0 && item.audio != 0;
        c.path =
            join_path(field_text(item.folder, sizeof item.folder), field_text(item.name, sizeof item.name));
        video_mask_ |= c.selected ? 1 << ch : 0;
    }
}

backup_job::~backup_job() {
    stop();
}

int backup_job::start() {
    if (video_mask_ == 0) {
        return FENRIX_ERR_FAILED;
    }
    const session::login who = parent_->credentials();
    link_ = std::make_shared<session>(parent_->handle(), nullptr, 5000);
    int code = link_->open(who.host.c_str(), who.port, who.user.c_str(), who.password.c_str());
    if (code != FENRIX_OK) {
        link_->close();
        return code;
    }
    if (live_) {
        fenrix_wire::writer out;
        out.i32(video_mask_).i32(0).i32(0);
        code = link_->request(fenrix_wire::cmd_live, out.take());
    } else {
        current_ = next_channel(-1);
        code = play_channel(current_);
    }
    if (code != FENRIX_OK) {
        link_->close();
        return code;
    }
    link_->set_streaming(true);
    worker_ = std::thread([this] { run(); });
    return FENRIX_OK;
}

int backup_job::play_channel(int ch) {
    fenrix_wire::writer out;
    out.bytes(&start_, sizeof start_).bytes(&end_, sizeof end_);
    out.i32(1 << ch).i32(1).i32(1).i32(0); // forwards at speed 1
    return link_->request(fenrix_wire::cmd_search, out.take());
}

int backup_job::next_channel(int ch) const {
    for (int next = ch + 1; next < 16; ++next) {
        if (channels_[static_cast<std::size_t>(next)].selected) {
            return next;
        }
    }
    return -1;
}

void backup_job::stop() {
    stop_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
    if (link_) {
        link_->close();
    }
    // A live backup ends by its stop; a search backup stopped before its range's end holds less than
    // was asked for, and its file says so.
    close_files(!live_);
}

void backup_job::notify(int kind, int ch, int error) {
    if (window_ == nullptr) {
        return;
    }
    // The error number rides above the handle and channel words: a caller reading only those sees the
    // notice as it always was.
    static_assert(sizeof(LPARAM) >= 8, "the error number needs the upper half of lParam");
    const auto word = static_cast<std::uint64_t>(
        MAKELPARAM(static_cast<WORD>(parent_->handle() & 0xFFFF), static_cast<WORD>(ch)));
    const auto reason = static_cast<std::uint64_t>(static_cast<unsigned>(error) & 0xFFFF);
    PostMessage(window_, FENRIX_WM_DVR_NOTIFY, static_cast<WPARAM>(kind),
                static_cast<LPARAM>((word & 0xFFFFFFFFu) | reason << FENRIX_ERROR_SHIFT));
}

void backup_job::close_files(bool ended_early) {
    for (channel& c : channels_) {
        if (c.file.is_open()) {
            close_file(c, ended_early);
        }
    }
}

void backup_job::close_file(channel& c, bool ended_early) {
    // Signed as it is closed: its header says whole (or ended early) only once the signed trailer is on
    // the disk, so an end at any moment of the close leaves the file either whole and signed, or still
    // marked as being written, never whole but unsigned. A file a fault ended early is whole and signed
    // too; its header says it ended early.
    const aviBuilder::closed closed = c.file.closeSigned(ended_early);
    if (closed == aviBuilder::closed::failed) {
        win::trace("fenrix %d: backup file %s not completed", parent_->handle(), c.path.c_str());
        c.failed = true;
    } else if (closed == aviBuilder::closed::ended_early) {
        win::trace("fenrix %d: backup file %s ended early", parent_->handle(), c.path.c_str());
        c.failed = true;
    }
}

void backup_job::end_on_failure(int ch) {
    channel& failed = channels_[static_cast<std::size_t>(ch)];
    if (!failed.file.diskFull()) {
        close_file(failed, true);
        failed.failed = true;
        notify(FENRIX_NOTIFY_BACKUP_FAILED, ch, failed.file.error());
        return;
    }
    // A full disk fails every file next: all are completed now, and every channel's saving ends.
    win::trace("fenrix %d: the disk is full, the backup ends", parent_->handle());
    const int error = failed.file.error();
    bool told[16] = {};
    for (int other = 0; other < 16; ++other) {
        told[other] = channels_[static_cast<std::size_t>(other)].failed && other != ch;
    }
    close_files(true);
    for (int other = 0; other < 16; ++other) {
        channel& c = channels_[static_cast<std::size_t>(other)];
        if (c.selected && !told[other]) {
            c.failed = true;
            notify(FENRIX_NOTIFY_BACKUP_FAILED, other, error);
        }
    }
}

bool backup_job::write(channel& c, const pushed_frame& f) {
    const bool video = f.kind == FENRIX_KIND_KEY || f.kind == FENRIX_KIND_INTER;
    if (f.kind == FENRIX_KIND_AUDIO) {
        if (c.audio && c.file.is_open() && !f.payload.empty()) {
            sample_.assign(f.payload.begin(), f.payload.end());
            c.file.write(avi_backup::kind_audio, sample_.data(), sample_.size());
        }
        return true;
    }
    if (!video) {
        return true;
    }
    // The frame header the recorder's pictures carry in a backup file.
    _sZRV_FRAME_HEADER h{};
    h.channel = f.channel;
    h.stream_type = f.stream_type;
    h.payload_size = static_cast<DWORD>(f.payload.size());
    h.frame_kind = f.kind;
    h.count_5ms = static_cast<BYTE>(f.msec / 5);
    h.resolution =
        static_cast<BYTE>(avi_backup::resolution_code(f.width, f.height, parent_->model(), f.channel));
    h.rate = f.rate;
    h.gmt_time = f.gmt;
    h.reserved1 = static_cast<DWORD>(std::uint64_t(f.gmt) * 1000 + f.msec);
    if (!c.file.is_open()) {
        // A file starts at the channel's first key frame: what comes before cannot be decoded. It
        // records the zone the recorder reported, in which its texts show the frames' times.
        if (f.kind != FENRIX_KIND_KEY) {
            return true;
        }
        if (!c.file.open(c.path, h.resolution, false, link_->zone())) {
            win::trace("fenrix %d: backup file of channel %d not created", parent_->handle(), int(f.channel));
            return false;
        }
    }
    sample_.resize(sizeof h + f.payload.size());
    std::memcpy(sample_.data(), &h, sizeof h);
    std::memcpy(sample_.data() + sizeof h, f.payload.data(), f.payload.size());
    c.file.write(f.kind, sample_.data(), sample_.size());
    return true;
}

bool backup_job::still_at_path(channel& c) {
    if (live_ || !c.file.is_open()) {
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - c.checked < std::chrono::seconds(1)) {
        return true;
    }
    c.checked = now;
    return c.file.stillAtPath();
}

void backup_job::run() {
    while (!stop_) {
        auto f = link_->next_frame(100);
        if (!f) {
            if (link_->lost()) {
                win::trace("fenrix %d: the backup connection was lost", parent_->handle());
                // What came before the loss is kept, and the files say they ended early.
                close_files(true);
                notify(FENRIX_NOTIFY_BACKUP_FAILED, live_ ? 0 : current_);
                break;
            }
            continue;
        }
        if (f->kind == FENRIX_KIND_END && !live_) {
            // The channel's range is written: its file is complete, then the next channel's range.
            close_files(false);
            const channel& done = channels_[static_cast<std::size_t>(current_)];
            notify(done.failed ? FENRIX_NOTIFY_BACKUP_FAILED : FENRIX_NOTIFY_BACKUP_DONE, current_);
            const int next = done.failed ? -1 : next_channel(current_);
            if (next < 0) {
                break;
            }
            current_ = next;
            if (play_channel(current_) != FENRIX_OK) {
                win::trace("fenrix %d: the recorder refused the range of channel %d", parent_->handle(),
                           next);
                notify(FENRIX_NOTIFY_BACKUP_FAILED, current_);
                break;
            }
            continue;
        }
        if (f->channel > 15 || (!live_ && f->channel != current_)) {
            continue;
        }
        channel& c = channels_[f->channel];
        if (!c.selected || c.failed) {
            continue;
        }
        if (!still_at_path(c)) {
            win::trace("fenrix %d: backup file %s is no longer at its path", parent_->handle(),
                       c.path.c_str());
            close_file(c, true);
            c.failed = true;
            notify(FENRIX_NOTIFY_BACKUP_FAILED, f->channel);
            link_->request(fenrix_wire::cmd_stop, {});
            break;
        }
        if (!write(c, *f)) {
            c.failed = true;
            notify(FENRIX_NOTIFY_BACKUP_FAILED, f->channel, c.file.error());
            if (!live_) {
                // The backup has failed for its caller: the channels after this one are not written.
                link_->request(fenrix_wire::cmd_stop, {});
                break;
            }
        } else if (c.file.failed()) {
            end_on_failure(f->channel);
            if (!live_) {
                link_->request(fenrix_wire::cmd_stop, {});
                break;
            }
        }
    }
    link_->set_streaming(false);
    finished_ = true;
}

} // namespace fenrix
