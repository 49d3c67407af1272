#include "backup.h"

#include "fenrix/wire.h"
#include "win/message.h"
#include "win/trace.h"

#include <cstring>

namespace fenrix {

namespace {

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}
void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void put_id(std::string& out, const char id[4]) {
    out.append(id, 4);
}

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

// AVI main, stream and format headers of a fixed size: the final header overwrites the
// placeholder at the start of the file.
constexpr std::size_t header_bytes = 12 + 12 + 64 + 12 + 64 + 48 + 12 + 64 + 26 + 12;

} // namespace

// --- AVI file ---

avi_writer::~avi_writer() {
    if (file_ != nullptr) {
        finish();
    }
}

bool avi_writer::open(const std::string& path, int width, int height) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        return false;
    }
    width_ = width;
    height_ = height;
    ok_ = std::fwrite(header().data(), 1, header_bytes, file_) == header_bytes;
    return ok_;
}

bool avi_writer::chunk(const char id[4], const std::string& payload, std::uint32_t flags) {
    std::string out;
    put_id(out, id);
    put32(out, static_cast<std::uint32_t>(payload.size()));
    out += payload;
    if (payload.size() % 2 != 0) {
        out.push_back('\0');
    }
    put_id(index_, id);
    put32(index_, flags);
    put32(index_, movi_bytes_);
    put32(index_, static_cast<std::uint32_t>(payload.size()));
    movi_bytes_ += static_cast<std::uint32_t>(out.size());
    ok_ = ok_ && std::fwrite(out.data(), 1, out.size(), file_) == out.size();
    return ok_;
}

bool avi_writer::write_video(const std::string& payload, bool key, std::int64_t ms) {
    if (file_ == nullptr) {
        return false;
    }
    if (first_ms_ < 0) {
        first_ms_ = ms;
    }
    last_ms_ = ms;
    ++video_frames_;
    largest_ = std::max(largest_, static_cast<std::uint32_t>(payload.size()));
    return chunk("00dc", payload, key ? 0x10 : 0);
}

bool avi_writer::write_audio(const std::string& payload) {
    if (file_ == nullptr) {
        return false;
    }
    audio_bytes_ += static_cast<std::uint32_t>(payload.size());
    return chunk("01wb", payload, 0x10);
}

std::string avi_writer::header() const {
    // Frames per second from the span of the frames' times; 10 until there are two.
    std::uint32_t rate = 10;
    if (video_frames_ > 1 && last_ms_ > first_ms_) {
        rate = static_cast<std::uint32_t>(std::max<std::int64_t>(
            1, ((video_frames_ - 1) * 1000 + (last_ms_ - first_ms_) / 2) / (last_ms_ - first_ms_)));
    }
    const std::uint32_t riff =
        static_cast<std::uint32_t>(header_bytes - 8 + movi_bytes_ - 4 + 8 + index_.size());
    std::string h;
    put_id(h, "RIFF");
    put32(h, riff);
    put_id(h, "AVI ");
    put_id(h, "LIST");
    // From "hdrl" to the end of the last stream list: the header less the RIFF head, this list's own
    // head and the movie list's head.
    put32(h, static_cast<std::uint32_t>(header_bytes - 12 - 8 - 12));
    put_id(h, "hdrl");
    put_id(h, "avih");
    put32(h, 56);
    put32(h, 1000000 / rate);
    put32(h, 0);
    put32(h, 0);
    put32(h, 0x10); // has an index
    put32(h, video_frames_);
    put32(h, 0);
    put32(h, 2);
    put32(h, largest_);
    put32(h, static_cast<std::uint32_t>(width_));
    put32(h, static_cast<std::uint32_t>(height_));
    for (int i = 0; i < 4; ++i) {
        put32(h, 0);
    }
    // Video stream.
    put_id(h, "LIST");
    put32(h, 4 + 64 + 48);
    put_id(h, "strl");
    put_id(h, "strh");
    put32(h, 56);
    put_id(h, "vids");
    put_id(h, "FMP4");
    put32(h, 0);
    put32(h, 0);
    put32(h, 0);
    put32(h, 1);    // scale
    put32(h, rate); // rate
    put32(h, 0);
    put32(h, video_frames_);
    put32(h, largest_);
    put32(h, 0xFFFFFFFFu);
    put32(h, 0);
    put16(h, 0);
    put16(h, 0);
    put16(h, static_cast<std::uint16_t>(width_));
    put16(h, static_cast<std::uint16_t>(height_));
    put_id(h, "strf");
    put32(h, 40);
    put32(h, 40);
    put32(h, static_cast<std::uint32_t>(width_));
    put32(h, static_cast<std::uint32_t>(height_));
    put16(h, 1);
    put16(h, 24);
    put_id(h, "FMP4");
    put32(h, static_cast<std::uint32_t>(width_ * height_ * 3));
    for (int i = 0; i < 4; ++i) {
        put32(h, 0);
    }
    // Audio stream: 8 kHz mu-law.
    put_id(h, "LIST");
    put32(h, 4 + 64 + 26);
    put_id(h, "strl");
    put_id(h, "strh");
    put32(h, 56);
    put_id(h, "auds");
    put32(h, 0);
    put32(h, 0);
    put32(h, 0);
    put32(h, 0);
    put32(h, 1);
    put32(h, 8000);
    put32(h, 0);
    put32(h, audio_bytes_);
    put32(h, 8000);
    put32(h, 0xFFFFFFFFu);
    put32(h, 1);
    for (int i = 0; i < 4; ++i) {
        put16(h, 0);
    }
    put_id(h, "strf");
    put32(h, 18);
    put16(h, 7);
    put16(h, 1);
    put32(h, 8000);
    put32(h, 8000);
    put16(h, 1);
    put16(h, 8);
    put16(h, 0);
    put_id(h, "LIST");
    put32(h, movi_bytes_);
    put_id(h, "movi");
    return h;
}

bool avi_writer::finish() {
    if (file_ == nullptr) {
        return false;
    }
    std::string idx;
    put_id(idx, "idx1");
    put32(idx, static_cast<std::uint32_t>(index_.size()));
    idx += index_;
    ok_ = ok_ && std::fwrite(idx.data(), 1, idx.size(), file_) == idx.size();
    const std::string h = header();
    ok_ = ok_ && h.size() == header_bytes && std::fseek(file_, 0, SEEK_SET) == 0 &&
          std::fwrite(h.data(), 1, h.size(), file_) == h.size();
    ok_ = std::fclose(file_) == 0 && ok_;
    file_ = nullptr;
    return ok_;
}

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
        }
        channel& c = channels_[static_cast<std::size_t>(ch)];
        c.selected = item.video != 0;
        c.audio = !live && item.video != 0 && item.audio != 0;
        c.path =
            join_path(field_text(item.folder, sizeof item.folder), field_text(item.name, sizeof item.name));
        video_mask_ |= c.selected ? 1 << ch : 0;
        audio_mask_ |= c.audio ? 1 << ch : 0;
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
    fenrix_wire::writer out;
    if (live_) {
        out.i32(video_mask_).i32(0).i32(0);
        code = link_->request(fenrix_wire::cmd_live, out.take());
    } else {
        start_.timezone = end_.timezone;
        start_.dst = end_.dst;
        out.bytes(&start_, sizeof start_).bytes(&end_, sizeof end_);
        out.i32(video_mask_).i32(1).i32(1).i32(0); // forwards at speed 1
        code = link_->request(fenrix_wire::cmd_search, out.take());
    }
    if (code != FENRIX_OK) {
        link_->close();
        return code;
    }
    link_->set_streaming(true);
    worker_ = std::thread([this] { run(); });
    return FENRIX_OK;
}

void backup_job::stop() {
    stop_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
    if (link_) {
        link_->close();
    }
    close_files();
}

void backup_job::notify(int kind, int ch) {
    if (window_ == nullptr) {
        return;
    }
    PostMessage(window_, FENRIX_WM_DVR_NOTIFY, static_cast<WPARAM>(kind),
                MAKELPARAM(static_cast<WORD>(parent_->handle() & 0xFFFF), static_cast<WORD>(ch)));
}

void backup_job::close_files() {
    for (channel& c : channels_) {
        if (c.file.is_open() && !c.file.finish()) {
            c.failed = true;
        }
    }
}

void backup_job::run() {
    while (!stop_) {
        auto f = link_->next_frame(100);
        if (!f) {
            if (link_->lost()) {
                win::trace("fenrix %d: the backup connection was lost", parent_->handle());
                close_files();
                notify(FENRIX_NOTIFY_BACKUP_FAILED, 0);
                break;
            }
            continue;
        }
        if (f->kind == FENRIX_KIND_END) {
            close_files();
            for (int ch = 0; ch < 16; ++ch) {
                const channel& c = channels_[static_cast<std::size_t>(ch)];
                if (c.selected) {
                    notify(c.failed ? FENRIX_NOTIFY_BACKUP_FAILED : FENRIX_NOTIFY_BACKUP_DONE, ch);
                }
            }
            break;
        }
        if (f->channel > 15) {
            continue;
        }
        channel& c = channels_[f->channel];
        if (!c.selected || c.failed) {
            continue;
        }
        const bool video = f->kind == FENRIX_KIND_KEY || f->kind == FENRIX_KIND_INTER;
        if (video && !c.file.is_open()) {
            // A file starts at the channel's first key frame: what comes before cannot be decoded.
            if (f->kind != FENRIX_KIND_KEY) {
                continue;
            }
            if (!c.file.open(c.path, f->width, f->height)) {
                win::trace("fenrix %d: backup file of channel %d not created", parent_->handle(),
                           int(f->channel));
                c.failed = true;
                notify(FENRIX_NOTIFY_BACKUP_FAILED, f->channel);
                continue;
            }
        }
        bool written = true;
        if (video) {
            written = c.file.write_video(f->payload, f->kind == FENRIX_KIND_KEY,
                                         std::int64_t(f->gmt) * 1000 + f->msec);
        } else if (f->kind == FENRIX_KIND_AUDIO && c.audio && c.file.is_open()) {
            written = c.file.write_audio(f->payload);
        }
        if (!written) {
            c.failed = true;
            notify(FENRIX_NOTIFY_BACKUP_FAILED, f->channel);
        }
    }
    link_->set_streaming(false);
    finished_ = true;
}

} // namespace fenrix
