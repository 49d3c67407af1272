#include "search_backup.h"

#include "win/trace.h"

#include "md5/file_signature.h"
#include "win/message.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD fourcc_imm5 = avi_backup::fourcc("IMM5");
using avi_backup::first_sample;
using avi_backup::flags_offset;

// Text fields of the request are not trusted to be terminated.
std::size_t bounded_length(const char* text, std::size_t field) {
    const void* end = std::memchr(text, 0, field);
    return end == nullptr ? field : static_cast<std::size_t>(static_cast<const char*>(end) - text);
}

} // namespace

bool signBackupFile(const char* path) {
    return md5::sign_file(path);
}

dvrBackupWriter::dvrBackupWriter() : sample_(sample_buffer_size) {}

dvrBackupWriter::~dvrBackupWriter() {
    try {
        finish(true);
    } catch (...) {
        win::trace("backup: finishing at session end failed\n");
    }
}

bool dvrBackupWriter::sendsG726(int productCode) {
    return productCode == 162 || productCode == 163 || productCode == 182 || productCode == 183;
}

std::string dvrBackupWriter::joinedPath(const channelSlot& slot) const {
    std::size_t folder = bounded_length(slot.folder, sizeof slot.folder);
    std::size_t name = bounded_length(slot.file_name, sizeof slot.file_name);
    if (folder == 0 || folder == sizeof slot.folder || name == 0 || name == sizeof slot.file_name) {
        return {};
    }
    std::string_view n(slot.file_name, name);
    // The name stays inside the chosen folder.
    if (n.find('/') != std::string_view::npos || n.find('\\') != std::string_view::npos ||
        n.find("..") != std::string_view::npos) {
        return {};
    }
    std::string path(slot.folder, folder);
    path += '/';
    path += n;
    return path.size() <= max_joined_path ? path : std::string();
}

std::string dvrBackupWriter::filePath(int channel) const {
    if (channel < 0 || channel >= channel_count) {
        return {};
    }
    return joinedPath(slots_[channel]);
}

void dvrBackupWriter::tellFailuresTo(HWND window, int id) {
    std::lock_guard<std::mutex> guard(lock_);
    window_ = window;
    id_ = id;
}

void dvrBackupWriter::applyRequest(const _sZRV_SEARCHBACKUP& request) {
    std::lock_guard<std::mutex> guard(lock_);
    for (int c = 0; c < channel_count; ++c) {
        if (slots_[c].open && slots_[c].builder) {
            // A file of an earlier request still open is completed, not abandoned; its end never came.
            if (const int error = closeChannel(c, true)) {
                failChannel(c, error);
            }
        }
    }
    chosen_ = 0;
    failed_ = 0;
    std::uint32_t unusable = 0;
    for (int c = 0; c < channel_count; ++c) {
        const _sZRV_BACKUP_CHANNEL& entry = request.channel[c];
        channelSlot& slot = slots_[c];
        opened_[c] = false;
        slot.open = false;
        std::memset(slot.folder, 0, sizeof slot.folder);
        std::memset(slot.file_name, 0, sizeof slot.file_name);
        std::size_t folder = bounded_length(entry.folder, sizeof entry.folder);
        std::size_t name = bounded_length(entry.file_name, sizeof entry.file_name);
        if (folder < sizeof slot.folder) {
            std::memcpy(slot.folder, entry.folder, folder);
        }
        if (name < sizeof slot.file_name) {
            std::memcpy(slot.file_name, entry.file_name, name);
        }
        slot.selected = entry.video_on != 0;
        if (slot.selected) {
            chosen_ |= 1u << c;
        }
        if (slot.selected && joinedPath(slot).empty()) {
            win::trace("backup: channel %d has no usable folder and file name, skipped\n", c + 1);
            slot.selected = false;
            unusable |= 1u << c;
        }
    }
    for (int c = 0; c < channel_count; ++c) {
        if (unusable & (1u << c)) {
            failChannel(c, EINVAL);
        }
    }
}

bool dvrBackupWriter::openChannel(int c, const _sZRV_FRAME_HEADER& header) {
    channelSlot& slot = slots_[c];
    picture p = pictureOf(header.resolution, slot.shown_width, slot.shown_height);
    slot.shown_width = p.shown_width;
    slot.shown_height = p.shown_height;
    slot.video = avi_backup::video_format(fourcc_imm5, p);
    slot.audio = {};
    slot.padding.start(p.rate);
    if (!slot.builder) {
        slot.builder = std::make_unique<aviBuilder>();
    }
    std::string path = joinedPath(slot);
    if (!slot.builder->open(path.c_str(), slot.video, slot.audio, zone_, dst_)) {
        // Nothing more of this channel (a folder missing or read-only, a full disk): the other channels
        // go on, and the caller hears of it now.
        const int error = slot.builder->error();
        failChannel(c, error != 0 ? error : EIO);
        return false;
    }
    slot.open = true;
    slot.checked = std::chrono::steady_clock::now();
    opened_[c] = true;
    return true;
}

int dvrBackupWriter::writeFrame(const BYTE* payload, std::size_t length, int productCode,
                                const _sZRV_FRAME_HEADER& header) {
    std::lock_guard<std::mutex> guard(lock_);
    const int c = header.channel;
    if (c >= channel_count || !slots_[c].selected) {
        return 1;
    }
    if (header.payload_size != length || length > sample_buffer_size - frame_header_size ||
        (length > 0 && payload == nullptr)) {
        win::trace("backup: frame of channel %d skipped: size %u, %zu received\n", c + 1,
                   static_cast<unsigned>(header.payload_size), length);
        return 1;
    }
    channelSlot& slot = slots_[c];
    const BYTE kind = header.frame_kind;
    BYTE* sample = sample_.data();
    std::size_t sample_length;
    if (kind == kind_audio) {
        if (length > 0) {
            std::memcpy(sample, payload, length);
        }
        sample_length = length;
    } else {
        std::memcpy(sample, &header, frame_header_size);
        if (length > 0) {
            std::memcpy(sample + frame_header_size, payload, length);
        }
        sample_length = frame_header_size + length;
    }
    if (!slot.open) {
        if (kind != kind_key || !openChannel(c, header)) {
            return 1;
        }
        sample[flags_offset] = first_sample;
    } else {
        const auto now = std::chrono::steady_clock::now();
        if (now - slot.checked >= path_check_period) {
            slot.checked = now;
            // Writes to a file whose folder was removed or moved succeed, and reach nothing the caller
            // will find where it asked.
            if (!slot.builder->stillAtPath()) {
                win::trace("backup: the file of channel %d is no longer at its path\n", c + 1);
                failChannel(c, ENOENT);
                return 1;
            }
        }
        if (kind != kind_audio) {
            sample[flags_offset] = 0;
        }
    }
    aviBuilder& avi = *slot.builder;

    if (kind == kind_audio) {
        if (length > 0) {
            if (sendsG726(productCode)) {
                std::vector<BYTE> samples(g726::decoder::max_samples(length));
                std::size_t n = decoder_.decode(payload, length, samples.data());
                avi_backup::write_samples(avi, kind, samples.data(), n, nullptr, 0, 0);
            } else {
                avi_backup::write_samples(avi, kind, sample, length, nullptr, 0, 0);
            }
        }
    } else if ((kind == kind_key && length > 0) || kind == kind_inter) {
        // The empty pairs before it keep the picture at its own time in the file.
        const std::uint32_t padding = slot.padding.before_picture(avi_backup::frame_time_ms(header));
        char text[aviBuilder::text_sample_size];
        const std::size_t n =
            kind == kind_key
                ? avi_backup::overlay_text(text, c + 1, slot.shown_width, slot.shown_height,
                                           static_cast<std::int32_t>(header.gmt_time), {zone_, dst_})
                : 0;
        avi_backup::write_samples(avi, kind, sample, sample_length, kind == kind_key ? text : nullptr, n,
                                  padding);
    } else if (kind == kind_empty) {
        avi_backup::write_samples(avi, kind, nullptr, 0, nullptr, 0, 0);
        slot.padding.empty_pair();
    }
    if (avi.failed()) {
        // The file ends with what was written before the failed write; on a full disk every file
        // of the backup would fail next, so all end now, while the failed write's room remains.
        const bool disk_full = avi.diskFull();
        const int error = avi.error() != 0 ? avi.error() : EIO;
        for (int other = 0; other < channel_count; ++other) {
            if (other == c || disk_full) {
                failChannel(other, error);
            }
        }
    }
    return 0;
}

void dvrBackupWriter::failChannel(int c, int error) {
    channelSlot& slot = slots_[c];
    if (opened_[c] && slot.selected) {
        closeChannel(c, true); // what it holds is kept, and says it ended early
    }
    slot.selected = false;
    slot.open = false;
    opened_[c] = false;
    const std::uint32_t bit = 1u << c;
    if ((chosen_ & bit) == 0 || (failed_ & bit) != 0) {
        return;
    }
    failed_ |= bit;
    win::trace("backup: channel %d not saved whole (%d)\n", c + 1, error);
    if (window_ != nullptr) {
        const auto reason = static_cast<WPARAM>(static_cast<unsigned>(error) & 0xFFFF);
        PostMessage(window_, WM_DVR_NOTIFY, WM_DVR_NOTIFY_BACKUP_FAILED | reason << 16,
                    static_cast<LPARAM>((id_ & 0xFFFF) | c << 16));
    }
}

int dvrBackupWriter::closeChannel(int c, bool ended_early) {
    channelSlot& slot = slots_[c];
    const std::string path = joinedPath(slot);
    // Signed as it is closed: its header says whole (or ended early) only once the signed trailer is on
    // the disk, so an end at any moment of the close never leaves a file whole but unsigned. A file
    // ended early is whole and signed; its header says it ended early. A file whose close failed stays
    // marked as being written, unsigned.
    const aviBuilder::closed closed =
        slot.builder ? slot.builder->closeSigned(ended_early) : aviBuilder::closed::failed;
    int error = 0;
    if (closed != aviBuilder::closed::failed) {
        slot.builder.reset();
    } else {
        error = slot.builder && slot.builder->error() != 0 ? slot.builder->error() : EIO;
        win::trace("backup: %s was not completed and is left unsigned\n", path.c_str());
    }
    // The slot becomes idle, so late frames open no new file.
    slot.selected = false;
    slot.open = false;
    opened_[c] = false;
    return error;
}

void dvrBackupWriter::finish(bool ended_early) {
    std::lock_guard<std::mutex> guard(lock_);
    finishLocked(ended_early);
}

void dvrBackupWriter::finishLocked(bool ended_early) {
    for (int c = 0; c < channel_count; ++c) {
        if (opened_[c] && slots_[c].selected) {
            if (const int error = closeChannel(c, ended_early)) {
                failChannel(c, error);
            }
        }
        // Every slot becomes idle, so late frames open no new file.
        slots_[c].selected = false;
        slots_[c].open = false;
        opened_[c] = false;
    }
    // The backup is over: a later fault of the session is none of its channels'.
    chosen_ = 0;
    failed_ = 0;
}

void dvrBackupWriter::endOnFault(int error) {
    std::lock_guard<std::mutex> guard(lock_);
    for (int c = 0; c < channel_count; ++c) {
        if ((chosen_ & ~failed_ & (1u << c)) != 0) {
            failChannel(c, error);
        }
    }
    finishLocked(true);
}

bool dvrBackupWriter::nothingLeft() const {
    std::lock_guard<std::mutex> guard(lock_);
    return chosen_ != 0 && (chosen_ & ~failed_) == 0;
}

void dvrBackupWriter::backupEnded(HWND window, int id) {
    // The files are complete before the window hears of the end: it reads them at once.
    finish();
    if (window != nullptr) {
        PostMessage(window, WM_DVR_NOTIFY, WM_DVR_NOTIFY_BACKUP_END, static_cast<LPARAM>(id & 0xFFFF));
    }
}
