#include "viewer_settings/setup_file.h"

#include "viewer_settings/password_protect.h"
#include "win/atomic_file.h"
#include "win/strconv.h"
#include "win/trace.h"
#include "win/user_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace viewer {

namespace {

// Reads little-endian values and length-prefixed texts; every read checks what is left.
class reader {
public:
    explicit reader(std::string_view data) : data_(data) {}

    bool bytes(void* out, std::size_t n) {
        if (n > data_.size() - pos_)
            return false;
        std::memcpy(out, data_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    template <typename T> bool value(T& out) {
        unsigned char raw[sizeof(T)];
        if (!bytes(raw, sizeof raw))
            return false;
        std::make_unsigned_t<T> v = 0;
        for (std::size_t i = sizeof(T); i-- > 0;)
            v = static_cast<std::make_unsigned_t<T>>((v << 8) | raw[i]);
        out = static_cast<T>(v);
        return true;
    }
    // A text keeps its units up to the first NUL and at most what the field holds.
    bool text(std::u16string& out) {
        WORD n = 0;
        if (!value(n) || n > data_.size() - pos_)
            return false;
        out = stored_field_text(data_.substr(pos_, n));
        pos_ += n;
        return true;
    }
    // A field's bytes as stored, at most what the field holds.
    bool field(std::string& out) {
        WORD n = 0;
        if (!value(n) || n > data_.size() - pos_)
            return false;
        out.assign(data_.substr(pos_, std::min<std::size_t>(n, setup_text_units * 2)));
        pos_ += n;
        return true;
    }
    bool at_end() const { return pos_ == data_.size(); }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

class writer {
public:
    template <typename T> void value(T v) {
        auto u = static_cast<std::make_unsigned_t<T>>(v);
        for (std::size_t i = 0; i < sizeof(T); ++i, u = static_cast<std::make_unsigned_t<T>>(u >> 8))
            out_.push_back(static_cast<char>(u & 0xFF));
    }
    void bytes(const void* p, std::size_t n) { out_.append(static_cast<const char*>(p), n); }
    void text(std::u16string_view t) {
        if (t.size() > setup_text_units)
            t = t.substr(0, setup_text_units);
        value(static_cast<WORD>(t.size() * 2));
        for (char16_t c : t)
            value(static_cast<WORD>(c));
    }
    void field(std::string_view bytes) {
        value(static_cast<WORD>(bytes.size()));
        out_.append(bytes);
    }
    const std::string& data() const { return out_; }

private:
    std::string out_;
};

// The recorder passwords of the file as stored, recorder by recorder, when they are kept rather
// than opened.
using stored_passwords = std::vector<std::string>;

bool read_dvr(reader& r, _DVR_INFO& d, stored_passwords* kept) {
    std::string password;
    bool ok = r.text(d.host) && r.value(d.port) && r.text(d.name) && r.text(d.user_id) && r.field(password) &&
              r.bytes(d.cameras.data(), d.cameras.size());
    for (LONG* v : {&d.spare, &d.event_system, &d.event_alarm, &d.event_video, &d.event_record, &d.alarm_out,
                    &d.audio_out, &d.monitor_audio, &d.retry_count, &d.stream_kind})
        ok = ok && r.value(*v);
    if (!ok)
        return false;
    if (kept != nullptr) {
        kept->push_back(std::move(password));
    } else if (auto plain = unprotect_password(password)) {
        d.password = std::move(*plain);
    } else {
        // The person is told and asked for the password when connecting.
        win::trace("settings: a stored password of %zu bytes cannot be opened", password.size());
        d.password.clear();
        d.unopened_password = std::move(password);
    }
    return true;
}

setup_read read_groups(reader& r, std::vector<_GROUP_INFO>& groups, stored_passwords* kept) {
    groups.clear();
    WORD count = 0;
    if (!r.value(count))
        return r.at_end() ? setup_read::whole : setup_read::cut_short;
    for (WORD g = 0; g < count; ++g) {
        _GROUP_INFO group;
        WORD dvrs = 0;
        bool ok = r.text(group.name);
        for (auto& slot : group.camera_map)
            ok = ok && r.value(slot.dvr) && r.value(slot.camera);
        ok = ok && r.value(dvrs);
        if (!ok)
            return setup_read::cut_short;
        for (WORD i = 0; i < dvrs; ++i) {
            _DVR_INFO d;
            if (!read_dvr(r, d, kept)) {
                groups.push_back(std::move(group));
                return setup_read::cut_short;
            }
            group.dvrs.push_back(std::move(d));
        }
        groups.push_back(std::move(group));
    }
    // Nothing follows the last recorder: bytes that do mean a damaged count, whose groups after it
    // would be lost by a book written back from what was read.
    return r.at_end() ? setup_read::whole : setup_read::cut_short;
}

// Reads the version and the settings block; false when they are not whole and ours.
setup_read read_head(reader& r, client_settings& settings) {
    std::u16string version;
    if (!r.text(version) || version != setup_version_text)
        return setup_read::other_version;
    client_settings block;
    if (!r.bytes(&block, sizeof block))
        return setup_read::cut_short;
    settings = block;
    return setup_read::whole;
}

// The address book of the file at `path` with its passwords as stored, into `groups`: none of a
// missing file or of one that holds the settings alone. Whole when the file was read whole.
setup_read stored_groups(const std::string& path, std::optional<std::vector<_GROUP_INFO>>& groups,
                         stored_passwords& kept) {
    groups.reset();
    std::string content;
    const setup_read read = read_setup_bytes(path, content);
    if (read != setup_read::whole)
        return read;
    reader r(content);
    client_settings ignored{};
    if (const setup_read head = read_head(r, ignored); head != setup_read::whole || r.at_end())
        return head;
    groups.emplace();
    return read_groups(r, *groups, &kept);
}

// The stored form of a recorder's password: a kept protected form as it is, anything else
// protected now. nullopt when it cannot be protected.
std::optional<std::string> password_field(const _DVR_INFO& d, const std::string* kept) {
    if (kept == nullptr && d.password.empty() && !d.unopened_password.empty())
        return d.unopened_password;
    if (kept == nullptr)
        return protect_password(d.password);
    if (is_protected_password(*kept))
        return *kept;
    // An earlier form or an old plain entry is written in the current form; one that cannot be
    // opened here (another key) stays as it is.
    auto plain = unprotect_password(*kept);
    if (!plain)
        return *kept;
    return protect_password(*plain);
}

// False when a password cannot be protected: nothing is to be written then.
bool write_groups(writer& w, const std::vector<_GROUP_INFO>& groups, const stored_passwords* kept) {
    w.value(static_cast<WORD>(groups.size() > 0xFFFF ? 0xFFFF : groups.size()));
    std::size_t k = 0;
    for (std::size_t g = 0; g < groups.size() && g < 0xFFFF; ++g) {
        auto const& group = groups[g];
        w.text(group.name);
        for (auto const& slot : group.camera_map) {
            w.value(slot.dvr);
            w.value(slot.camera);
        }
        std::size_t const n = group.dvrs.size() > 0xFFFF ? 0xFFFF : group.dvrs.size();
        w.value(static_cast<WORD>(n));
        for (std::size_t i = 0; i < n; ++i, ++k) {
            auto const& d = group.dvrs[i];
            w.text(d.host);
            w.value(d.port);
            w.text(d.name);
            w.text(d.user_id);
            auto const stored =
                password_field(d, kept != nullptr && k < kept->size() ? &(*kept)[k] : nullptr);
            if (!stored) {
                // Never written in the clear, and never dropped without a word.
                win::trace("settings: the password of a recorder cannot be protected");
                return false;
            }
            w.field(*stored);
            w.bytes(d.cameras.data(), d.cameras.size());
            for (LONG v : {d.spare, d.event_system, d.event_alarm, d.event_video, d.event_record, d.alarm_out,
                           d.audio_out, d.monitor_audio, d.retry_count, d.stream_kind})
                w.value(v);
        }
    }
    return true;
}

} // namespace

std::u16string stored_field_text(std::string_view bytes) {
    std::u16string t;
    for (std::size_t i = 0; i + 1 < bytes.size() && t.size() < setup_text_units; i += 2) {
        auto const unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == 0)
            break;
        t.push_back(unit);
    }
    return t;
}

std::string setup_file_path(const std::string& module_folder) {
    if (!module_folder.empty() && module_folder.back() != '/')
        return module_folder + "/setup.bin";
    return module_folder + "setup.bin";
}

std::string user_setup_file_path() {
    return setup_file_path(win::user_config_folder());
}

std::string setup_file_to_read(const std::string& module_folder) {
    std::string own = user_setup_file_path();
    struct stat st {};
    // A file of the user's that cannot be read is still theirs: it is not passed over for another.
    if (::lstat(own.c_str(), &st) == 0)
        return own;
    return setup_file_path(module_folder);
}

setup_read read_setup_bytes(const std::string& path, std::string& bytes) {
    switch (win::read_regular_file(path, max_setup_bytes, bytes)) {
        case win::file_read::ok:
            return setup_read::whole;
        case win::file_read::cannot_open:
            return errno == ENOENT ? setup_read::missing : setup_read::unreadable;
        case win::file_read::not_regular:
            return setup_read::not_a_file;
        case win::file_read::too_large:
            return setup_read::too_large;
        case win::file_read::failed:
            break;
    }
    return setup_read::unreadable;
}

std::u16string unread_setup_text(const std::string& path, setup_read read, int error,
                                 std::u16string_view line_break) {
    std::string why;
    switch (read) {
        case setup_read::cut_short:
            why = " is damaged: the groups after the damage could not be read.";
            break;
        case setup_read::other_version:
            why = " cannot be read: it is damaged or of another version, so no group could be read.";
            break;
        case setup_read::not_a_file:
            why = " cannot be read: it is no regular file (a pipe, a device or a folder), so no group could "
                  "be read.";
            break;
        case setup_read::too_large:
            why = " cannot be read: it is larger than an address book can be (" +
                  std::to_string(max_setup_bytes >> 20) + " MiB), so no group could be read.";
            break;
        case setup_read::unreadable:
        case setup_read::missing:
        case setup_read::whole:
            why = std::string(" cannot be read (") + std::strerror(error) + "), so no group could be read.";
            break;
    }
    return win::utf8_to_u16("The address book " + path + why) + std::u16string(line_break) +
           u"The file is left as it is.";
}

setup_read parse_setup(std::string_view bytes, client_settings& settings, std::vector<_GROUP_INFO>* groups) {
    reader r(bytes);
    setup_read const head = read_head(r, settings);
    if (head != setup_read::whole) {
        if (head == setup_read::cut_short && groups != nullptr)
            groups->clear();
        return head;
    }
    if (groups == nullptr)
        return setup_read::whole;
    return read_groups(r, *groups, nullptr);
}

std::u16string read_save_folder(const std::string& path) {
    std::string content;
    if (read_setup_bytes(path, content) != setup_read::whole)
        return {};
    reader r(content);
    WORD skip = 0;
    if (!r.value(skip))
        return {};
    const std::size_t at = 2 + std::size_t{skip} + offsetof(client_settings, save_folder);
    WCHAR folder[std::size(client_settings{}.save_folder)] = {};
    if (content.size() < at || content.size() - at < sizeof folder)
        return {};
    std::memcpy(folder, content.data() + at, sizeof folder);
    return field_text(folder, std::size(folder));
}

setup_read load_setup_file(const std::string& path, client_settings& settings,
                           std::vector<_GROUP_INFO>* groups) {
    std::string content;
    if (const setup_read read = read_setup_bytes(path, content); read != setup_read::whole)
        return read;
    return parse_setup(content, settings, groups);
}

setup_saved save_setup_file(const std::string& path, client_settings& settings,
                            const std::vector<_GROUP_INFO>* groups, int mode, const std::string& kept_from) {
    std::u16string const password = field_text(settings.client_password, client_password_units + 1);
    if (!password.empty() && !is_hashed_client_password(password))
        store_text(settings.client_password, client_password_units, hash_client_password(password));

    writer w;
    w.text(setup_version_text);
    w.bytes(&settings, sizeof settings);
    stored_passwords kept_passwords;
    if (groups != nullptr) {
        if (!write_groups(w, *groups, nullptr))
            return {setup_saved::outcome::no_key, 0};
    } else {
        // Web mode never drops the operator's address book, nor any part of a damaged one.
        std::optional<std::vector<_GROUP_INFO>> kept;
        const setup_read read = stored_groups(kept_from.empty() ? path : kept_from, kept, kept_passwords);
        if (read != setup_read::whole && read != setup_read::missing)
            return {setup_saved::outcome::book_unread, errno, read};
        if (kept && !write_groups(w, *kept, &kept_passwords))
            return {setup_saved::outcome::no_key, 0};
    }
    if (!win::replace_file_contents(path, w.data(), mode)) {
        const int error = errno;
        win::trace("settings: cannot write %s", path.c_str());
        return {setup_saved::outcome::not_written, error};
    }
    return {};
}

setup_saved save_user_setup_file(client_settings& settings, const std::vector<_GROUP_INFO>* groups,
                                 const std::string& module_folder) {
    // A folder that cannot be written is told as such, before the password key it would have held.
    if (!win::make_user_config_folder() || ::access(win::user_config_folder().c_str(), W_OK | X_OK) != 0)
        return {setup_saved::outcome::not_written, errno};
    // Web mode keeps the book this user reads: their own, or before they have one, the one beside
    // the programs.
    const std::string kept_from = module_folder.empty() ? std::string() : setup_file_to_read(module_folder);
    return save_setup_file(user_setup_file_path(), settings, groups, 0600, kept_from);
}

void build_web_group(std::vector<_GROUP_INFO>& groups, const web_connect_info& info) {
    groups.resize(1);
    _GROUP_INFO& group = groups.front();
    group.name = u"Web";
    for (auto& slot : group.camera_map)
        slot = camera_slot{-1, -1};
    group.dvrs.resize(1);
    _DVR_INFO& d = group.dvrs.front();
    d.name = u"WebDVR";
    d.host = info.host;
    d.port = info.port;
    d.user_id = info.user_id;
    d.password = info.password;
    d.cameras.fill(0);
    int const count = info.camera_count > wall_positions ? wall_positions : info.camera_count;
    for (int p = 0; p < count; ++p) {
        d.cameras[static_cast<std::size_t>(p)] = static_cast<BYTE>(p + 1);
        group.camera_map[static_cast<std::size_t>(p)] = camera_slot{0, static_cast<SHORT>(p + 1)};
    }
    d.event_system = d.event_alarm = d.event_video = d.event_record = 1;
    d.alarm_out = d.audio_out = 1;
    d.monitor_audio = 0;
    d.retry_count = 3;
}

} // namespace viewer
