#pragma once
// Texts of the recorder's log and event records for the rows of the log search and the event
// viewer: the description in the system-log and in the event reading, the channel column and the
// date-time column. Pure functions; every word comes from the language table.

#include "fenrix.h"
#include "lang/language_table.h"
#include "win/windef.h"

#include <cstddef>
#include <cstdint>
#include <string>

// One item of the main dialog's event ring: the recorder's notify key and its event record, whose
// byte 31 carries the recorder's model code.
#pragma pack(push, 1)
struct dvr_event_record {
    std::uint32_t key;
    dvr_log_record record;
};
#pragma pack(pop)
static_assert(sizeof(dvr_event_record) == 108);
static_assert(offsetof(dvr_event_record, record) == 4);

// The offsets both readings rely on.
static_assert(sizeof(dvr_log_record) == 104);
static_assert(offsetof(dvr_log_record, value) == 20 && offsetof(dvr_log_record, category) == 24);
static_assert(offsetof(dvr_log_record, sub_category) == 26 && offsetof(dvr_log_record, detail) == 28);
static_assert(offsetof(dvr_log_record, detail2) == 30 && offsetof(dvr_log_record, detail3) == 31);
static_assert(offsetof(dvr_log_record, value2) == 32 && offsetof(dvr_log_record, value3) == 36);
static_assert(offsetof(dvr_log_record, text) == 40 && sizeof(dvr_log_record::text) == 64);
static_assert(sizeof(_sDVR_DTIME) == 20 && offsetof(_sDVR_DTIME, second) == 16);

// Where the texts come from: the module's language table and the edition.
struct log_text_context {
    const lang::language_table& table;
    WORD company_code = 0;
};

// The order and width of a short date, in the tokens of the system's date pictures: "yyyy", "yy",
// "MM", "M", "dd", "d"; everything else is copied.
struct date_layout {
    std::u16string picture;
};
// The short-date layout of the user's locale (LC_TIME), as the date columns show it.
date_layout user_date_layout();

// The description in the system-log reading; `channel` is the record's number field plus one.
std::u16string systemLogText(const log_text_context& ctx, std::uint16_t type, std::int32_t channel,
                             std::uint16_t subCode, std::uint16_t code, std::uint8_t extra);
// The description in the event reading. `text` is the record's 64-byte text field; the two values
// travel with the record but show nowhere.
std::u16string eventLogText(const log_text_context& ctx, std::uint8_t type, std::uint8_t subCode,
                            std::uint8_t code, std::int32_t value32, std::int32_t value36,
                            const char (&text)[64], int model);
// The 1-based channel of an event record, 0 when its type has none.
int eventChannel(std::uint8_t type, std::uint8_t subCode);

// The record's text: at most its 64 bytes, UTF-8 when valid, Latin-1 otherwise.
std::u16string record_text(const dvr_log_record& record);

// Whole-row helpers.
std::u16string system_log_description(const log_text_context& ctx, const dvr_log_record& record);
std::u16string event_log_description(const log_text_context& ctx, const dvr_log_record& record, int model);

// Columns.
std::u16string date_time_column(const _sDVR_DTIME& time, const date_layout& layout = user_date_layout());
std::u16string system_log_channel_column(std::int32_t number);
std::u16string event_channel_column(std::uint8_t type, std::uint8_t subCode);
