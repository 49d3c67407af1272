#pragma once
// setup.bin: the version text, the viewer settings block and the address book.

#include "viewer_settings/client_settings.h"
#include "viewer_settings/dvr_info.h"
#include "viewer_settings/web_connect_info.h"

#include <string>
#include <string_view>
#include <vector>

namespace viewer {

inline constexpr char16_t setup_version_text[] = u"2.7";
// Every text field of the file holds at most this many UTF-16 units.
constexpr std::size_t setup_text_units = 99;

// The text of a stored text field: its UTF-16 units (little-endian) up to the first NUL, at most
// setup_text_units of them.
std::u16string stored_field_text(std::string_view bytes);

// The module folder followed by "setup.bin".
std::string setup_file_path(const std::string& module_folder);

// Each user keeps their own setup.bin in the suite's folder of their own files. The one beside the
// programs is an administrator's address book for every user: the programs only read it.

// This user's own setup.bin.
std::string user_setup_file_path();
// The setup.bin the programs read for this user: their own once it exists, else the one beside the
// programs in `module_folder`.
std::string setup_file_to_read(const std::string& module_folder);

// A setup.bin is small: a larger file is none, and is never read into memory.
inline constexpr std::size_t max_setup_bytes = 16u << 20;

enum class setup_read {
    missing,       // no file of that name
    not_a_file,    // a FIFO, a device, a folder: never read, nothing applied
    too_large,     // more than max_setup_bytes: never read, nothing applied
    unreadable,    // the file could not be opened or read (errno says why): nothing applied
    other_version, // not ours or another version: nothing applied
    cut_short,     // what was whole was applied, the record cut short and the rest dropped
    whole,
};

// The whole of the setup.bin at `path` when it is a regular file of at most max_setup_bytes: whole
// when it was read, else missing, not_a_file, too_large or unreadable (errno says why). A FIFO never
// blocks the caller. `bytes` changes only when it was read.
setup_read read_setup_bytes(const std::string& path, std::string& bytes);

// What a person is told of the setup.bin at `path` that was not read whole (`read` is neither missing
// nor whole; `error` the errno of an unreadable one): the file and what is wrong with it, then, after
// `line_break`, that it is left as it is. Plain words: no text of the suite's own says this.
std::u16string unread_setup_text(const std::string& path, setup_read read, int error,
                                 std::u16string_view line_break = u"\r\n");

// Reads `bytes` as setup.bin. The settings block is applied only when the version matches and
// the block is whole. With `groups`, they are replaced by the groups read (a group whose header
// is cut is dropped; a recorder cut short is dropped and its group keeps the recorders before it).
// Without `groups` (web mode) only the version and the settings block are read.
setup_read parse_setup(std::string_view bytes, client_settings& settings, std::vector<_GROUP_INFO>* groups);
// parse_setup of the file at `path` read through read_setup_bytes: a file that cannot be read as a
// setup.bin answers why and applies nothing.
setup_read load_setup_file(const std::string& path, client_settings& settings,
                           std::vector<_GROUP_INFO>* groups);

// The save folder stored in the file at `path`, for the backup player: the version text is skipped
// whatever it holds, and of the settings block only the save folder is read (the block also holds
// the Local Setup password). Empty when the file or the field cannot be read.
std::u16string read_save_folder(const std::string& path);

// How a save ended; false when nothing was written.
struct setup_saved {
    enum class outcome {
        saved,
        no_key,      // a recorder password cannot be protected: the key is missing and cannot be made
        not_written, // the file system refused (error holds its errno)
        book_unread, // web mode: the address book to keep was not read whole (book says why)
    };
    outcome result = outcome::saved;
    int error = 0;
    setup_read book = setup_read::whole;
    explicit operator bool() const { return result == outcome::saved; }
};

// Writes the file in one step (a failed write leaves the old file whole) with `mode`. Recorder
// passwords are written protected (one this user cannot open as it was stored) and a plain Local
// Setup password is replaced by its hash in `settings` before it is written. Without `groups` (web
// mode) the groups already in the file are kept, or those of the file `kept_from` when it is given;
// when that file is there but cannot be read whole, nothing is written, so no group of it is lost.
setup_saved save_setup_file(const std::string& path, client_settings& settings,
                            const std::vector<_GROUP_INFO>* groups, int mode = 0600,
                            const std::string& kept_from = {});
// Writes this user's own setup.bin, making the user's folder first when it is missing. Without
// `groups` (web mode) the groups this user reads (setup_file_to_read of `module_folder`) are kept.
setup_saved save_user_setup_file(client_settings& settings, const std::vector<_GROUP_INFO>* groups,
                                 const std::string& module_folder = {});

// Makes the group array the one web group "Web" with its recorder "WebDVR". A group and recorder
// already there keep what the web data does not set (`spare`, `stream_kind`).
void build_web_group(std::vector<_GROUP_INFO>& groups, const web_connect_info& info);

} // namespace viewer
