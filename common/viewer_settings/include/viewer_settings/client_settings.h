#pragma once
// The viewer settings block, stored byte for byte in setup.bin and shared with the other
// deliverables that read that file.

#include "win/windef.h"

#include <bit>
#include <cstddef>
#include <string>
#include <string_view>

#pragma pack(push, 1)
struct client_settings {
    LONG osd_title;
    LONG osd_name;
    LONG osd_date;
    LONG osd_time;
    LONG osd_resolution;
    // 0 overlay, 1 DirectDraw, 2 GDI.
    LONG video_output;
    WORD sequence_interval;
    WORD alarm_popup;
    LONG quality_improve;
    // NUL-terminated, ends with a path separator.
    WCHAR save_folder[2048];
    // NUL-terminated; all zero means no password. Saved as a salted hash.
    WCHAR client_password[64];
};
#pragma pack(pop)
static_assert(sizeof(client_settings) == 4256);
static_assert(offsetof(client_settings, video_output) == 20);
static_assert(offsetof(client_settings, sequence_interval) == 24);
static_assert(offsetof(client_settings, alarm_popup) == 26);
static_assert(offsetof(client_settings, quality_improve) == 28);
static_assert(offsetof(client_settings, save_folder) == 32);
static_assert(offsetof(client_settings, client_password) == 4128);
// The block is copied to and from the file as it lies in memory.
static_assert(std::endian::native == std::endian::little);

namespace viewer {

constexpr std::size_t save_folder_units = 2047;
constexpr std::size_t client_password_units = 63;

// The default save folder of the edition: a folder in the user's home. A folder is bytes, as the file
// system's names are; its wide text keeps every byte (win::file_name_to_u16), whatever the home's name.
std::u16string default_save_folder(WORD company_code);
// The save folder of the settings as the file system names it.
std::string save_folder_bytes(const client_settings& settings);
void set_client_defaults(client_settings& settings, WORD company_code);
// Creates the last level of the save folder; an existing folder or a failure is ignored.
void create_save_folder(const client_settings& settings);

// What the settings' save folder was found to be for the user running the viewer.
enum class save_folder_check {
    usable,       // kept as stored (also the edition's default itself)
    was_empty,    // the user's default took its place
    not_writable, // the user's default took its place
};
// The setup.bin read may be the one beside the programs, every user's: a save folder it names that is
// empty, or that this user cannot write into (another user's, a folder that is gone), gives way to
// this user's default of the edition, whose last level is created. Only the settings in memory change;
// a save keeps them in this user's own setup.bin.
save_folder_check settle_save_folder(client_settings& settings, WORD company_code);

// Stores a text in a field of `units` characters plus terminator, clearing the field first; a
// longer text is cut.
void store_text(WCHAR* field, std::size_t units, std::u16string_view text);
std::u16string field_text(const WCHAR* field, std::size_t capacity);

// Seconds of the auto-sequence interval choice.
int sequence_interval_seconds(WORD index, WORD company_code);
// Seconds of the alarm pop-up choice; 0 = no pop-up.
int alarm_popup_seconds(WORD index, WORD company_code);

} // namespace viewer
