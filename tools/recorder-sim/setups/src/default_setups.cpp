/*
 * Builds one setup record per recorder family as a string of the size the wire header gives, all
 * zero at first, so whatever a builder does not write stays zero. A builder takes its layout table
 * from `record_of` and writes through `record_fields`, which looks each field up by name and turns
 * element numbers into positions. Whole-block writes come first where single elements differ,
 * since a later write replaces an earlier one. `default_setup_record` picks the builder for a
 * family and `default_setup_records` runs over all family numbers in a range. `camera_titles_of`
 * reads the same `record_of` entry as the builders, so the place it reports is the place they
 * wrote the titles to.
 */
#include "sim/default_setups.h"

#include "fenrix/wire.h"
#include "qx/qx_record_block.h"
#include "qx/qx_record_layout.h"
#include "setup/record_view.h"
#include "vka/vka_record_layout.h"
#include "vkb/vkb_record.h"
#include "vkd/vkd_record.h"
#include "zel_orb/orb_record.h"
#include "zel_orb/zel_record.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <string_view>

namespace sim {

namespace {

namespace w = fenrix_wire;
using setup::layout_block;

// The SDK's head in front of the records of the families that have one.
constexpr std::size_t sdk_head = 12;

// A family's record: its layout table, where the table's offsets start (behind the SDK's head where
// the family has one) and the field of the cameras' titles.
struct family_record {
    // Only refers to the table, so the table must outlive this. Empty marks a family `record_of`
    // does not know.
    std::span<const layout_block> layout;
    // Added to every offset of the table: a block at offset 100 lies at byte 112 of a record with
    // the SDK's head, and at byte 100 of one without it.
    std::size_t from;
    std::string_view titles;
};

// The one place that ties a family to its table, its start and its title field. A family added to
// `default_setup_record` needs its case here too: with the empty layout of the default case, the
// first field a builder names would end the program.
family_record record_of(int family) {
    switch (family) {
        case w::family_orb4:
            return {ORB_LAYOUT, sdk_head, "cameras.title"};
        case w::family_zel4:
            return {ZEL_LAYOUT, sdk_head, "cameras.title"};
        case w::family_vkb8:
            return {VKB8_LAYOUT, sdk_head, "cameras.title"};
        case w::family_vkb16:
            return {VKB16_LAYOUT, sdk_head, "cameras.title"};
        case w::family_vka16:
            return {vka::record_layout, 0, "titles.name"};
        case w::family_vkd:
            return {VKD_LAYOUT, sdk_head, "cameras.title"};
        case w::family_qx:
            return {qx::record_layout, 0, "cameras.title"};
        default:
            return {{}, 0, {}};
    }
}

// How a value goes into a field: its width, or every byte of every element.
enum class width { u8, le16, le32, fill };

// One entry of the lists `record_fields::set` takes. The value is 64 bits wide so that both -1 and
// large unsigned numbers fit; the write narrows it to the field's width.
struct field_value {
    std::string_view name;
    width how;
    std::int64_t value;
};

// Writes a record's fields by their names in the family's layout table.
class record_fields {
public:
    // The view starts `from` bytes into the string, so the table's offsets can be used as they
    // are. It keeps a pointer into the string's buffer: the string must outlive this object and
    // must not grow or be reassigned while it is in use. `from` must not exceed the string's size,
    // or the subtraction would wrap.
    record_fields(std::span<const layout_block> layout, std::string& bytes, std::size_t from)
        : layout_(layout), view_(bytes.data() + from, bytes.size() - from) {}
    record_fields(const family_record& family, std::string& bytes)
        : record_fields(family.layout, bytes, family.from) {}

    // A name the table lacks is a fault of this file: the tests build every record.
    const layout_block& operator[](std::string_view name) const {
        // Every writer below goes through this lookup, so a misspelt name stops the program at
        // once instead of leaving a field silently at zero.
        const layout_block* b = setup::find_block(layout_, name);
        if (b == nullptr) {
            // The name is a view and need not end in a null, hence the explicit length in the
            // format.
            std::fprintf(stderr, "recorder-sim: the setup layout has no block %.*s\n",
                         static_cast<int>(name.size()), name.data());
            std::abort();
        }
        return *b;
    }
    // Every element, or element i.
    void u8(std::string_view name, unsigned value) {
        // Sets one byte per element, the first; in wider elements the others keep what they had.
        // Use `fill` to cover them all.
        const layout_block& b = (*this)[name];
        for (std::size_t i = 0; i < b.count; ++i)
            view_.set_u8(b.element(i), static_cast<std::uint8_t>(value));
    }
    // `i` counts elements and `at` counts bytes from that element's start. Neither is checked
    // against the block here, so the caller keeps both within it.
    void u8(std::string_view name, std::size_t i, unsigned value, std::size_t at = 0) {
        view_.set_u8((*this)[name].element(i) + at, static_cast<std::uint8_t>(value));
    }
    void le16(std::string_view name, unsigned value) {
        // The value is cut to 16 bits, so it must not exceed 65535; a baud rate of 9600 fits.
        const layout_block& b = (*this)[name];
        for (std::size_t i = 0; i < b.count; ++i)
            view_.set_le16(b.element(i), static_cast<std::uint16_t>(value));
    }
    void le32(std::string_view name, std::int64_t value) {
        // The cast wraps modulo 2 to the 32nd, so -1 is stored as 0xFFFFFFFF, which the end mark
        // of the protocol tables relies on.
        const layout_block& b = (*this)[name];
        for (std::size_t i = 0; i < b.count; ++i)
            view_.set_le32(b.element(i), static_cast<std::uint32_t>(value));
    }
    // `at` is in bytes, not in 32-bit steps: the second number of an element is at 4, the third at
    // 8.
    void le32(std::string_view name, std::size_t i, std::int64_t value, std::size_t at = 0) {
        view_.set_le32((*this)[name].element(i) + at, static_cast<std::uint32_t>(value));
    }
    // Every byte of every element.
    void fill(std::string_view name, unsigned value) {
        // Goes over the full size of each element, not just its first byte, which is what cell
        // grids and digit strings need.
        const layout_block& b = (*this)[name];
        for (std::size_t i = 0; i < b.count; ++i)
            for (std::uint8_t& byte : view_.bytes(b.element(i), b.size))
                byte = static_cast<std::uint8_t>(value);
    }
    // Bytes from element i's start (`at` bytes in).
    void bytes(std::string_view name, std::size_t i, std::span<const std::uint8_t> data, std::size_t at = 0) {
        // `at` plus the data's length must stay within the element, or the copy runs on into what
        // follows it. Nothing is added behind the data, so a shorter piece leaves the rest of the
        // element as it was.
        auto out = view_.bytes((*this)[name].element(i) + at, data.size());
        for (std::size_t k = 0; k < out.size(); ++k)
            out[k] = data[k];
    }
    // Widens the text char by char, which is right for ASCII only: a byte above 127 is not
    // decoded. The text is passed on as a null-ended string, so it would stop at an embedded null.
    // The block's element size goes along as the room the text has.
    void text(std::string_view name, std::size_t i, std::string_view text) {
        const layout_block& b = (*this)[name];
        std::u16string wide(text.begin(), text.end());
        view_.set_text(b.element(i), b.size, CString(wide.c_str()));
    }
    // Gives every element the same text; for a block of one element it is the short way to write
    // that one.
    void text(std::string_view name, std::string_view value) {
        for (std::size_t i = 0; i < (*this)[name].count; ++i)
            text(name, i, value);
    }
    // Every element of each named field.
    void set(std::initializer_list<field_value> values) {
        // Entries are applied in order, so if a name came twice the later value would stand. Each
        // write covers all elements of its block, so values that differ per element have to be
        // written after this.
        for (const field_value& f : values) {
            switch (f.how) {
                case width::u8:
                    u8(f.name, static_cast<unsigned>(f.value));
                    break;
                case width::le16:
                    le16(f.name, static_cast<unsigned>(f.value));
                    break;
                case width::le32:
                    le32(f.name, f.value);
                    break;
                case width::fill:
                    fill(f.name, static_cast<unsigned>(f.value));
                    break;
            }
        }
    }
    setup::record_view& view() { return view_; }

private:
    std::span<const layout_block> layout_;
    setup::record_view view_;
};

// Channels count from 0 and the made-up names from 1: with the single title "Door", channel 0
// gives "Door" and channel 1 gives "CAM 2". An empty title in the list is kept as it is; only
// channels past the list's end get a made-up one.
std::string title_of(const std::vector<std::string>& titles, std::size_t channel) {
    return channel < titles.size() ? titles[channel] : "CAM " + std::to_string(channel + 1);
}

// PTZ protocols a recorder offers, in the order of its table.
constexpr const char* ptz_protocol_names[] = {"NONE", "DOME-A", "DOME-B", "PAN/TILT", "ZOOM LENS"};

const std::uint8_t ip_address[4] = {100, 1, 168, 192}; // stored lowest byte first
const std::uint8_t mac_address[6] = {0x00, 0x1c, 0x42, 0x5d, 0x10, 0x2a};

// What the families of the remote-setup dialogs (ZEL, VKB, VKD) share: mail, users and what the
// recorder says of itself.
void fill_system(record_fields& r, const char* firmware, std::size_t disks_size) {
    // The caller's table must have every field named in this function, under these names and
    // widths, since a missing one aborts. That is why the ORB, VKA and QX builders write their
    // system fields themselves.
    r.le32("mail.port", 25);
    r.text("mail.user", "dvr");
    r.text("mail.password", "");
    r.text("mail.server", "mail.example.com");
    r.set({
        {"mail.default_server", width::u8, 0},
        {"security", width::u8, 1},
        {"network_speed", width::u8, 4},
        {"overwrite", width::u8, 1},
        {"record_time_limit", width::u8, 0},
    });
    // Id, mail address and group of each user. The group is a single digit kept as text so that
    // one table holds all three.
    const char* users[][3] = {{"admin", "admin@example.com", "2"},
                              {"manager", "manager@example.com", "1"},
                              {"operator", "operator@example.com", "0"}};
    for (std::size_t i = 0; i < 3; ++i) {
        r.text("users.id", i, users[i][0]);
        r.text("users.password", i, "1234");
        r.text("users.email", i, users[i][1]);
        // Only the first user, the administrator, has notification on.
        r.u8("users.notification", i, i == 0 ? 1 : 0);
        // Turns the digit into its number, '2' into 2; only the first character is read, so a
        // group of 10 or more would not work.
        r.u8("users.group", i, static_cast<unsigned>(users[i][2][0] - '0'));
    }
    r.text("identity.firmware", firmware);
    r.text("identity.hardware", "HW 2.1");
    r.u8("identity.video_system", 0);
    // The disk count is one byte in the VKD record and two in the ZEL and VKB ones. A 16-bit write
    // into the one-byte field would also overwrite the byte after it.
    if (disks_size == 1)
        r.u8("identity.disks", 1);
    else
        r.le16("identity.disks", 1);
    r.le32("identity.capacity", 1000);
    r.bytes("identity.ip", 0, ip_address);
    r.bytes("identity.mac", 0, mac_address);
}

// A protocol table of 4-byte codes and names, ended by code -1.
void fill_protocols(record_fields& r) {
    // Runs over the table's own length, not over the names: entries 0 to 4 get their index as code
    // and a name, the remaining ones -1 and an empty name. The end mark therefore exists only if
    // the table has more entries than there are names.
    for (std::size_t i = 0; i < r["ptz_protocols.id"].count; ++i) {
        const bool named = i < std::size(ptz_protocol_names);
        r.le32("ptz_protocols.id", i, named ? static_cast<std::int64_t>(i) : -1);
        r.text("ptz_protocols.name", i, named ? ptz_protocol_names[i] : "");
    }
}

// What the ZEL and VKB records share: one schedule for every day, a manager's and a user's rights
// (live, archive, recording, setup, search bits), 5 seconds recorded before an event and 30 after.
void fill_rights_and_event_times(record_fields& r) {
    // 0x1F sets all five right bits for the manager, 0x01 just the first one, live, for the user.
    r.set({
        {"schedule_mode", width::u8, 0},
        {"rights.manager", width::u8, 0x1F},
        {"rights.user", width::u8, 0x01},
    });
    // The record holds each time twice; both places get the same number so that they agree
    // whichever one is read. These are plain seconds, where the VKD record holds list indices.
    for (const char* name : {"pre_event", "pre_event_copy"})
        r.le32(name, 5);
    for (const char* name : {"post_event", "post_event_copy"})
        r.le32(name, 30);
}

void fill_cameras(record_fields& r, std::string_view title_field, const std::vector<std::string>& titles,
                  std::size_t channels) {
    // `channels` must not exceed the number of elements in the title and address blocks. Addresses
    // count from 1, so channel 0 gets address 1 and no two cameras share one.
    for (std::size_t ch = 0; ch < channels; ++ch) {
        r.text(title_field, ch, title_of(titles, ch));
        r.u8("cameras.address", ch, static_cast<unsigned>(ch + 1));
    }
    // The same for every camera, so whole blocks are written. Protocol 0 is the code
    // `fill_protocols` gives to "NONE".
    r.set({
        {"cameras.tint", width::u8, 50},
        {"cameras.colour", width::u8, 50},
        {"cameras.contrast", width::u8, 50},
        {"cameras.brightness", width::u8, 50},
        {"cameras.covert", width::u8, 0},
        {"cameras.protocol", width::u8, 0},
        {"cameras.sensitivity", width::u8, 2},
        {"cameras.area", width::fill, 1},
    });
}

// The string is made at its full size before `r` is built on it and is not resized after. Writing
// starts behind the SDK's head, whose 12 bytes stay zero.
std::string zel_record(const std::vector<std::string>& titles) {
    std::string out(w::setup_size(w::family_zel4), '\0');
    record_fields r(record_of(w::family_zel4), out);
    fill_rights_and_event_times(r);
    // A day block holds 96 cells, 24 hours for each of 4 cameras, camera after camera. Cell 50 is
    // hour 2 of camera index 2, and as a cell takes 4 bytes it starts at byte 200 of the block.
    for (std::size_t day = 0; day < ZEL_DAY_BLOCKS; ++day)
        for (std::size_t cell = 0; cell < 96; ++cell) {
            // Each camera its own alarm input (high nibble) and one of the two audio inputs (low).
            const auto own = static_cast<std::uint8_t>(cell / 24);
            // For camera index 3 the last byte is 3 << 4 | 1 = 0x31: alarm input 3, audio input 1.
            // For index 2 it is 0x20, as the remainder by 2 shares the two audio inputs out in
            // turn.
            const std::uint8_t entry[4] = {2, 30, 2, static_cast<std::uint8_t>(own << 4 | (own % 2))};
            r.bytes("days.cells", day, entry, cell * 4);
            r.bytes("days.alarm_cells", day, entry, cell * 4);
        }
    r.fill("days.continuous", 1);
    fill_cameras(r, record_of(w::family_zel4).titles, titles, 4);
    r.set({
        {"ptz.baud", width::le32, 9600},
        {"alarm_inputs.operation", width::u8, 1},
        {"alarm_out.duration", width::le32, 5},
        {"buzzer.duration", width::le32, 5},
        {"check_interval", width::le32, 1},
        {"temperature", width::le32, 50},
    });
    // The 2 is the size in bytes of this record's disk count.
    fill_system(r, "ZEL04.1.2.0.1.1.0", 2);
    fill_protocols(r);
    return out;
}

// One builder for both VKB models, which share their field names. Family and channel count both
// follow from `sixteen` and have to match: 16 channels written with the 8-channel table would run
// past its blocks.
std::string vkb_record(const std::vector<std::string>& titles, bool sixteen) {
    const int family = sixteen ? w::family_vkb16 : w::family_vkb8;
    std::string out(w::setup_size(family), '\0');
    const std::size_t channels = sixteen ? 16 : 8;
    record_fields r(record_of(family), out);
    r.u8("record_mode", 1);
    fill_rights_and_event_times(r);
    // Each camera records its own audio and alarm input (audio in the low nibble, alarm in the high).
    const auto entry_of = [](std::size_t ch) {
        // The index is at most 15, so it fits a nibble: channel 5 gives 0x55 as last byte, channel
        // 15 gives 0xFF.
        const auto own = static_cast<std::uint8_t>(ch);
        return std::array<std::uint8_t, 4>{2, 30, 2, static_cast<std::uint8_t>(own << 4 | own)};
    };
    // Every schedule set gets the same cells. They lie camera after camera, `VKB_HOURS` to each,
    // so the division gives the camera and `cell * 4` the byte where the cell's entry starts.
    for (std::size_t set = 0; set < VKB_SCHEDULE_SETS; ++set)
        for (std::size_t cell = 0; cell < channels * VKB_HOURS; ++cell) {
            const auto entry = entry_of(cell / VKB_HOURS);
            r.bytes("sets.cells", set, entry, cell * 4);
            r.bytes("sets.alarm_cells", set, entry, cell * 4);
        }
    r.fill("sets.continuous", 1);
    // One entry per channel, the same as in its schedule. The temporary array lives until the call
    // returns, so passing a view of it is fine.
    for (std::size_t ch = 0; ch < channels; ++ch)
        r.bytes("panic", ch, entry_of(ch));
    fill_cameras(r, record_of(family).titles, titles, channels);
    r.set({
        {"ptz.baud", width::le32, 9600},
        {"alarm_inputs.operation", width::u8, 1},
        {"relays.duration", width::le32, 5},
        {"buzzer.duration", width::le32, 5},
        {"check_interval", width::le32, 1},
        {"temperature", width::le32, 50},
    });
    fill_system(r, sixteen ? "VKB16.1.2.0.1.1.0" : "VKB08.1.2.0.1.1.0", 2);
    fill_protocols(r);
    r.le32("screen_saver.from_hour", 22);
    r.le32("screen_saver.to_hour", 6);
    return out;
}

std::string vkd_record(const std::vector<std::string>& titles) {
    std::string out(w::setup_size(w::family_vkd), '\0');
    record_fields r(record_of(w::family_vkd), out);
    // Both event times are index 4 yet mean different times, because each points into a list of
    // its own. Putting seconds here, as in the ZEL and VKB records, would choose another list
    // entry or none.
    r.set({
        {"schedule_mode", width::u8, 0},
        {"record_mode", width::u8, 1},
        // List indices: 5 seconds before an event, 30 after.
        {"pre_event", width::le32, 4},
        {"post_event", width::le32, 4},
        {"simple.quality", width::u8, 2},
        {"simple.size", width::u8, 1},
        {"simple.rate", width::u8, 5},
        {"simple.schedule", width::fill, 1},
    });
    for (std::size_t ch = 0; ch < VKD_CHANNELS; ++ch) {
        // Each camera records its own audio and alarm input.
        const auto own = static_cast<std::uint8_t>(ch);
        // Copied into the record byte for byte below, so its members must follow the record's
        // order and fill exactly 8 bytes. The two `own` values are the audio and the alarm input.
        const RecordEntryVKD entry{1, 5, 2, own, own, 0, {0, 0}};
        const auto* entry_bytes = reinterpret_cast<const std::uint8_t*>(&entry);
        // A channel's element holds its hours one after another at 8 bytes each. The daily plan
        // has 24 of them; the weekly one has 7 * 24 = 168, the last starting at byte 1336.
        for (std::size_t hour = 0; hour < 24; ++hour)
            r.bytes("daily", ch, std::span(entry_bytes, 8), hour * 8);
        for (std::size_t hour = 0; hour < 7 * 24; ++hour)
            r.bytes("weekly", ch, std::span(entry_bytes, 8), hour * 8);
        // A single entry per channel with no hours, so it goes to the element's start.
        r.bytes("manual", ch, std::span(entry_bytes, 8));
    }
    fill_cameras(r, record_of(w::family_vkd).titles, titles, VKD_CHANNELS);
    // The `by_` fields hold characters, so "off" is the digit '0' (byte 48) and has to be written:
    // the zero bytes the string starts with are not that digit. `alarm_inputs.operation` is 32
    // bits wide here and one byte in the ZEL and VKB records.
    r.set({
        {"ptz.baud", width::le32, 9600},
        {"alarm_inputs.operation", width::le32, 1},
        {"alarm_out.duration", width::le32, 5},
        {"buzzer.duration", width::le32, 5},
        {"alarm_out.by_input", width::fill, '0'},
        {"alarm_out.by_vloss", width::fill, '0'},
        {"alarm_out.by_motion", width::fill, '0'},
        {"buzzer.by_input", width::fill, '0'},
        {"buzzer.by_vloss", width::fill, '0'},
        {"buzzer.by_motion", width::fill, '0'},
        {"mail.by_input", width::fill, '0'},
        {"mail.by_vloss", width::fill, '0'},
        {"mail.by_motion", width::fill, '0'},
        {"check_interval", width::le32, 1},
        {"mail.frequency", width::le32, 9}, // the lowest of 9 .. 29
    });
    // The 1 makes the disk count a one-byte write, as this record has it.
    fill_system(r, "VKD16.1.2.0.1.1.0", 1);
    fill_protocols(r);
    return out;
}

std::string orb_record(const std::vector<std::string>& titles) {
    std::string out(w::setup_size(w::family_orb4), '\0');
    record_fields r(record_of(w::family_orb4), out);
    // Written field by field, since this family's names are grouped under `record.`,
    // `event_record.` and `system.` and the shared helpers would not find theirs.
    r.set({
        {"record.size", width::u8, 2},
        {"record.rate", width::u8, 30},
        {"record.quality", width::le32, 2},
        {"record.timer_on", width::u8, 1},
        {"record.timer_start", width::u8, 0},
        {"record.timer_stop", width::u8, 23},
        {"timer_schedules", width::fill, 1},
        {"event_record.sensitivity", width::u8, 2},
        {"event_record.pre_motion", width::u8, 5},
        {"event_record.post_motion", width::u8, 30},
        {"event_record.alarm_stop", width::u8, 23},
        {"event_record.pre_alarm", width::u8, 5},
        {"event_record.post_alarm", width::u8, 30},
        {"motion_areas", width::fill, 1},
    });
    for (std::size_t ch = 0; ch < ORB_CAMERAS; ++ch) {
        r.text(record_of(w::family_orb4).titles, ch, title_of(titles, ch));
        r.u8("cameras.ptz_address", ch, static_cast<unsigned>(ch + 1));
    }
    // The baud rate and the relay time are 16 bits wide here, not 32 as in the ZEL, VKB and VKD
    // records.
    r.set({
        {"cameras.baud", width::le16, 9600},
        {"cameras.brightness", width::u8, 50},
        {"cameras.contrast", width::u8, 50},
        {"cameras.colour", width::u8, 50},
        {"cameras.tint", width::u8, 50},
        {"alarms.relay_duration", width::le16, 5},
        {"system.overwrite", width::u8, 1},
        {"system.network_speed", width::u8, 4},
    });
    // The block's elements all get the same password.
    r.text("system.passwords", "1234");
    r.text("system.sw_version", "ORB04.1.2.0.1.1.0");
    r.text("system.hw_version", "HW 2.1");
    r.le16("system.disks", 1);
    r.le32("system.disk_size", 1000);
    r.bytes("system.ip", 0, ip_address);
    r.bytes("system.mac", 0, mac_address);
    // Code and name share one element here: the code at its start, the name `ORB_PROTOCOL_NAME_AT`
    // bytes in. The name is copied as plain one-byte characters because `text` writes from the
    // element's start and would land on the code. No end is written after the name; the zeros
    // already there follow it. Entries without a name get the end mark as code.
    for (std::size_t i = 0; i < ORB_PROTOCOLS; ++i) {
        const bool named = i < std::size(ptz_protocol_names);
        r.le32("ptz_protocols", i, named ? static_cast<std::int64_t>(i) : ORB_PROTOCOL_END);
        if (named)
            r.bytes("ptz_protocols", i,
                    std::span(reinterpret_cast<const std::uint8_t*>(ptz_protocol_names[i]),
                              std::string_view(ptz_protocol_names[i]).size()),
                    ORB_PROTOCOL_NAME_AT);
    }
    return out;
}

// An empty chained slot table: the head and every slot's next byte 255.
void empty_chain(record_fields& r, std::string_view head, std::string_view next) {
    // The head holds the index of the first slot in use and each slot's next byte that of the
    // following one; 255 is no slot. Both writes cover whole blocks, so this resets every chain
    // kept under the two names and undoes links made before.
    r.u8(head, 255);
    r.u8(next, 255);
}

std::string vka_record(const std::vector<std::string>& titles) {
    // This table counts from the record's first byte, as the family has no SDK's head.
    std::string out(w::setup_size(w::family_vka16), '\0');
    record_fields r(record_of(w::family_vka16), out);
    for (std::size_t ch = 0; ch < vka::CHANNELS; ++ch) {
        r.text(record_of(w::family_vka16).titles, ch, title_of(titles, ch));
        r.text("titles.desc", ch, "Camera " + std::to_string(ch + 1));
        r.u8("ptz.id", ch, static_cast<unsigned>(ch + 1));
    }
    r.set({
        {"colors.brightness", width::u8, 50},
        {"colors.contrast", width::u8, 50},
        {"colors.tint", width::u8, 50},
        {"colors.color", width::u8, 50},
        {"osd.main_title", width::u8, 1},
        {"osd.main_time", width::u8, 1},
        {"osd.spot_title", width::u8, 1},
        {"osd.spot_time", width::u8, 1},
        {"network_speed", width::le32, 4},
    });
    // Must come before the loop that fills the slots: run after it, these calls would wipe the
    // links again. The slots past the third keep their 255.
    empty_chain(r, "group_head", "groups.next");
    empty_chain(r, "user_head", "users.next");
    // Three groups, each of its own rights, and a user in each.
    const char* groups[] = {"ADMIN", "MANAGER", "USER"};
    const char* users[][3] = {{"admin", "admin@example.com", "Administrator"},
                              {"manager", "manager@example.com", "Site manager"},
                              {"operator", "operator@example.com", "Operator"}};
    for (std::size_t g = 0; g < 3; ++g) {
        // Links the slots in order: 0 to 1, 1 to 2, and 2 to 255, which ends the chain. Groups and
        // users use the same links because there are as many of each.
        const auto next = g + 1 < 3 ? static_cast<unsigned>(g + 1) : 255u;
        r.u8("groups.next", g, next);
        r.u8("groups.idx", g, static_cast<unsigned>(g));
        r.u8("groups.uidx", g, static_cast<unsigned>(g));
        r.u8("users.next", g, next);
        r.u8("users.idx", g, static_cast<unsigned>(g));
        // Ties user g to group g, so the administrator is in "ADMIN" and the operator in "USER".
        r.u8("users.gidx", g, static_cast<unsigned>(g));
        r.text("users.name", g, users[g][0]);
        r.text("users.password", g, "1234");
        r.text("users.email", g, users[g][1]);
        r.text("users.desc", g, users[g][2]);
        r.text("groups.name", g, groups[g]);
        r.text("groups.desc", g, std::string(groups[g]) + " group");
        // The setup and system rights go to the first group alone; searching and archiving below
        // also to the second, and remote logon to all three.
        const unsigned all = g == 0 ? 1 : 0;
        for (const char* right :
             {"groups.setup_alarm_evt_rec", "groups.setup_cam_dis_aud", "groups.setup_user",
              "groups.setup_network", "groups.setup_system", "groups.sys_shutdown", "groups.sys_startup"})
            r.u8(right, g, all);
        r.u8("groups.search_archive", g, g < 2 ? 1 : 0);
        r.u8("groups.archive_auth", g, g < 2 ? 1 : 0);
        r.u8("groups.remote_logon", g, 1);
    }
    // Both chains start at slot 0. Without these two writes the heads would stay at 255 and the
    // lists would read as empty although their slots are filled.
    r.u8("group_head", 0);
    r.u8("user_head", 0);
    for (std::size_t i = 0; i < vka::CHANNELS; ++i) {
        r.text("sensor_events.desc", i, "Sensor " + std::to_string(i + 1));
        r.u8("motion_events.sensitivity", i, 3);
    }
    r.set({
        {"motion_areas", width::fill, 1},
        {"storage_events.filesystem", width::u8, 1},
        {"storage_events.smart", width::u8, 1},
        {"storage_events.smart_period", width::le16, 1},
    });
    // No actions are set up, but the tables still need their 255s: a head left at zero would point
    // to slot 0.
    empty_chain(r, "mail_head", "mail_actions.next");
    empty_chain(r, "remote_head", "remote_actions.next");
    empty_chain(r, "popup_head", "popup_actions.next");
    empty_chain(r, "buzzer_head", "buzzer_actions.next");
    empty_chain(r, "log_head", "log_actions.next");
    // Builds names such as "templates_a.head" and "templates_a.entries.next". The joined strings
    // are temporaries that last until `empty_chain` returns, which is long enough for the views it
    // takes.
    for (const char* t : {"templates_a", "templates_b", "templates_c", "templates_d", "templates_e"}) {
        const std::string name(t);
        empty_chain(r, name + ".head", name + ".entries.next");
    }
    for (const char* s :
         {"main_sequences", "spot1_sequences", "spot2_sequences", "spot3_sequences", "spot4_sequences"}) {
        const std::string name(s);
        empty_chain(r, name + ".head", name + ".entries.next");
    }
    // Each camera follows its own sensor and user event; cameras 1 to 4 record the four audio inputs,
    // the others none (the lists' value 4).
    for (std::size_t ch = 0; ch < vka::CHANNELS; ++ch) {
        // Indices from 0, as the slots are: the fourth camera is linked to sensor 3 and user event
        // 3.
        r.u8("record.links.sensor", ch, static_cast<unsigned>(ch));
        r.u8("record.links.event", ch, static_cast<unsigned>(ch));
        for (const char* audio : {"record.normal_params.audio", "record.intensive_params.audio"})
            for (std::size_t set = 0; set < r[audio].count; ++set)
                r.u8(audio, set, ch < 4 ? static_cast<unsigned>(ch) : 4u, ch);
    }
    // Every channel's timer plane on around the clock.
    for (std::size_t s = 0; s < 8; ++s)
        for (std::size_t ch = 0; ch < vka::CHANNELS; ++ch)
            for (std::size_t h = 0; h < 24; ++h)
                r.u8("record.normal_schedules.cells", s, 1, ch * 96 + h);
    // List indices: 3 seconds before an event, 30 after.
    r.set({
        {"record.normal_params.pre_event", width::u8, 3},
        {"record.normal_params.post_event", width::u8, 4},
        {"record.normal_params.resolution", width::fill, 1},
        {"record.normal_params.rate", width::fill, 5},
        {"record.normal_params.quality", width::fill, 2},
        {"record.intensive_params.resolution", width::fill, 1},
        {"record.intensive_params.rate", width::fill, 5},
        {"record.intensive_params.quality", width::fill, 2},
        {"record.panic_params.resolution", width::fill, 1},
        {"record.panic_params.rate", width::fill, 5},
        {"record.panic_params.quality", width::fill, 2},
        {"ptz.baud", width::u8, 2},
    });
    // Uses the same protocol block names as the ZEL, VKB and VKD records, so the shared helper
    // serves here too.
    fill_protocols(r);
    // Switches on every byte of the block, for all its elements alike.
    r.fill("rights", 1);
    return out;
}

std::string qx_record(const std::vector<std::string>& titles) {
    std::string out(w::setup_size(w::family_qx), '\0');
    // Covers the fields outside the record block; the block has a table of its own and is written
    // through a second `record_fields` on the same string further down.
    record_fields r(record_of(w::family_qx), out);
    for (std::size_t ch = 0; ch < 16; ++ch) {
        r.text(record_of(w::family_qx).titles, ch, title_of(titles, ch));
        r.le32("ptz.address", ch, static_cast<std::int64_t>(ch + 1));
        r.text("alarm_inputs.name", ch, "Sensor " + std::to_string(ch + 1));
    }
    // A camera's colour element is four 32-bit numbers, at bytes 0, 4, 8 and 12, each set to 50.
    // The form of `le32` without an index would set only the first of them.
    for (std::size_t ch = 0; ch < 16; ++ch)
        for (std::size_t k = 0; k < 4; ++k)
            r.le32("cameras.colour", ch, 50, 4 * k);
    r.le32("ptz.baud", 9600);
    r.text("smtp.user", "dvr");
    r.text("smtp.server", "mail.example.com");
    r.le32("smtp.port", 25);
    r.text("smtp.test_address", "admin@example.com");
    r.text("smtp.sender", "dvr@example.com");
    // Has to equal the number of users written below; change the two together.
    r.le32("user_count", 3);
    // The third column is the group's name: this record ties a user to a group by text, not by
    // index.
    const char* users[][3] = {{"admin", "admin@example.com", "ADMIN"},
                              {"manager", "manager@example.com", "MANAGER"},
                              {"operator", "operator@example.com", "USER"}};
    for (std::size_t i = 0; i < 3; ++i) {
        r.text("users.id", i, users[i][0]);
        r.text("users.password", i, "1234");
        r.text("users.email", i, users[i][1]);
        r.text("users.group", i, users[i][2]);
    }
    r.set({
        {"logout_minutes", width::le32, 10},
        {"hdd_event.check_interval", width::le32, 1},
        {"motion.sensitivity", width::le32, 50},
    });
    // The area is 22 * 12 = 264 cells per channel, one character each, '1' for on. Only these
    // bytes are written, so anything an element holds behind them stays zero, which `fill` would
    // not leave.
    for (std::size_t ch = 0; ch < 16; ++ch)
        for (std::size_t cell = 0; cell < 22 * 12; ++cell)
            r.u8("motion.area", ch, '1', cell);
    r.set({
        {"alarm_outputs.duration", width::le32, 5},
        {"buzzer.duration", width::le32, 5},
        {"alarm_outputs.digits", width::fill, '0'},
        {"buzzer.digits", width::fill, '0'},
        {"email_notify.digits", width::fill, '0'},
    });
    // Names only: this table takes no codes and no end mark, and the slots after the fifth stay
    // zero. It must have room for all the names.
    for (std::size_t i = 0; i < std::size(ptz_protocol_names); ++i)
        r.text("ptz_protocols", i, ptz_protocol_names[i]);

    // The record block: one schedule for every day; 3 seconds before an event (a list index), 15 after
    // (seconds); every channel records 352 x 240 at 15 pictures a second in normal quality, without
    // sound, around the clock, and at 30 a second on an alarm.
    record_fields b(qx::record_block_layout, out, qx::RECORD_BLOCK_OFFSET);
    // The offsets behind these names count from the record block's start, so `r` could not write
    // them. Size, rate, quality, audio and mode are characters, one per byte, hence the quotes:
    // 'A' is the rate of 30 pictures a second and 'B' that of 15. The first three fields are plain
    // 32-bit numbers.
    b.set({
        {"schedule_mode", width::le32, 0},
        {"pre_event", width::le32, 3},
        {"post_event", width::le32, 15},
        {"schedules.size", width::fill, 'B'},
        {"schedules.rate", width::fill, 'B'},
        {"schedules.quality", width::fill, 'B'},
        {"schedules.audio", width::fill, '0'},
        {"schedules.mode", width::fill, '1'},
        {"alarm_schedules.size", width::fill, 'B'},
        {"alarm_schedules.rate", width::fill, 'A'},
        {"alarm_schedules.quality", width::fill, 'C'},
        {"alarm_schedules.audio", width::fill, '0'},
        {"alarm_schedules.mode", width::fill, '1'},
        {"panic.size", width::fill, 'B'},
        {"panic.rate", width::fill, 'A'},
        {"panic.quality", width::fill, 'C'},
        {"panic.audio", width::fill, '0'},
    });
    return out;
}

} // namespace

// The cases must match those of `record_of`. An unknown family gives an empty string, which
// callers can tell from a record by its size.
std::string default_setup_record(int family, const std::vector<std::string>& titles) {
    switch (family) {
        case w::family_orb4:
            return orb_record(titles);
        case w::family_zel4:
            return zel_record(titles);
        case w::family_vkb8:
            return vkb_record(titles, false);
        case w::family_vkb16:
            return vkb_record(titles, true);
        case w::family_vka16:
            return vka_record(titles);
        case w::family_vkd:
            return vkd_record(titles);
        case w::family_qx:
            return qx_record(titles);
        default:
            return {};
    }
}

// Gives the place of the titles in the whole record, head included, by adding the table's start to
// the block's offset: offset 100 behind the 12-byte head becomes 112. Size is the room of one
// title, stride the step from one to the next.
camera_title_source camera_titles_of(int model) {
    const std::int32_t family = w::setup_family_of(model);
    const family_record record = record_of(family);
    // Does not use `record_fields`, whose lookup aborts on a missing name: a model without a known
    // family is a normal case here and gets an empty source.
    const layout_block* b = record.layout.empty() ? nullptr : setup::find_block(record.layout, record.titles);
    if (b == nullptr)
        return {};
    return {family, record.from + b->offset, b->size, b->stride, b->count};
}

// Counts through the family numbers, so it needs ORB's to be the lowest, QX's the highest and the
// others in between. A new family outside that range would be left out, and a number inside it
// without a builder would get an empty record.
std::map<int, std::string> default_setup_records(const std::vector<std::string>& titles) {
    std::map<int, std::string> out;
    for (int family = w::family_orb4; family <= w::family_qx; ++family)
        out[family] = default_setup_record(family, titles);
    return out;
}

} // namespace sim
