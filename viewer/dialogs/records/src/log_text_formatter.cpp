/*
 * Turns the numeric fields of a recorder's log record into display strings by choosing a
 * language-table id and filling its placeholders. Two independent mappings exist, the system-log
 * reading and the event reading. The record-taking wrappers unpack the fields and forward to them,
 * so the id choices live in one place per reading. Combinations a mapping doesn't know give an
 * empty string instead of an error. The date column works in two stages: the locale's format is
 * first rewritten as a picture of y, M and d runs, and that picture is then filled from the
 * record's time.
 */
#include "dialogs_records/log_text_formatter.h"

#include "lang/text_format.h"
#include "win/strconv.h"

#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace {

// Returns the table text as stored, without the formatter, so a "%%" in it stays two characters.
// Switching an id between this and formatted() therefore changes what is shown.
std::u16string text_of(const log_text_context& ctx, lang::text_id id) {
    return ctx.table.text(id);
}

// Runs the formatter even with no arguments, which turns a "%%" in the table text into "%".
std::u16string formatted(const log_text_context& ctx, lang::text_id id,
                         std::initializer_list<lang::format_arg> args = {}) {
    return lang::format_text(text_of(ctx, id), args);
}

// The user-level word of a login code; `other` for codes beyond the three levels.
std::u16string_view level_word(std::uint16_t code, std::u16string_view other) {
    // The returned view points at a literal or at the caller's `other`, so `other` has to outlive
    // the use of the result.
    switch (code) {
        case 0:
            return u"USER";
        case 1:
            return u"MANAGER";
        case 2:
            return u"ADMIN";
        default:
            return other;
    }
}

// The index of `value` in `codes`, or -1.
template <std::size_t N> int index_of(std::uint16_t value, const std::uint16_t (&codes)[N]) {
    // Compares whole values, not bits: a combined value such as 12 doesn't match the entries 4 or
    // 8. Callers use the result as an offset into ids, so the order of their code lists decides
    // which text is shown.
    for (std::size_t i = 0; i < N; ++i)
        if (codes[i] == value)
            return static_cast<int>(i);
    return -1;
}

// Type 1: the sub-code picks the text, and the code matters for sub-codes 1, 512 and 16384 alone.
// Only sub-codes from 1024 up put the channel in the text.
std::u16string system_type_1(const log_text_context& ctx, std::int32_t ch, std::uint16_t sub,
                             std::uint16_t code) {
    switch (sub) {
        case 1:
            // Edition 65 fills the level with an empty word whatever the code, so even an unknown
            // code doesn't show "invalid user" there.
            return formatted(
                ctx, 20588,
                {ctx.company_code == 65 ? std::u16string_view() : level_word(code, u"invalid user")});
        case 2:
            return text_of(ctx, 20594);
        case 4:
            return text_of(ctx, 20208);
        case 8:
            return text_of(ctx, 20272);
        case 16:
            return formatted(ctx, 20592);
        case 32:
            return formatted(ctx, 20593);
        case 64:
            return text_of(ctx, 20273);
        case 128:
            return text_of(ctx, 20274);
        case 512: {
            // Parallel arrays, because the ids don't follow the code order: code 16 is index 2 and
            // gives 20200. A code added here needs its id at the same index below, or the lookup
            // reads the wrong id or past the end.
            static constexpr std::uint16_t codes[] = {4, 8, 16, 32, 64, 128, 256, 512, 8192};
            static constexpr lang::text_id ids[] = {20202, 20201, 20200, 20203, 20204,
                                                    20275, 20205, 20207, 20644};
            const int i = index_of(code, codes);
            return i < 0 ? std::u16string() : text_of(ctx, ids[i]);
        }
        case 1024:
            return formatted(ctx, 20260, {ch});
        case 2048:
            return formatted(ctx, 20261, {ch});
        case 4096:
            return formatted(ctx, 20309, {ch});
        case 8192:
            return formatted(ctx, 20310, {ch});
        case 16384: {
            // These ids are consecutive, so the index is added directly: code 2048 is index 1 and
            // gives 20596.
            static constexpr std::uint16_t codes[] = {1024, 2048, 4096};
            const int i = index_of(code, codes);
            return i < 0 ? std::u16string() : formatted(ctx, 20595 + i, {ch});
        }
        default:
            return {};
    }
}

// Type 16: the four sensor codes of two sub-codes; code 2 also shows the extra value.
std::u16string system_type_16(const log_text_context& ctx, std::int32_t ch, std::uint16_t sub,
                              std::uint16_t code, std::uint8_t extra) {
    // Handled before the sensor codes because this sub-code ignores `code`; edition 65 shows
    // nothing for it.
    if (sub == 32768)
        return ctx.company_code == 65 ? std::u16string() : formatted(ctx, 30015, {ch});
    if (sub != 1 && sub != 2)
        return {};
    static constexpr std::uint16_t codes[] = {1, 2, 4, 8};
    const int i = index_of(code, codes);
    if (i < 0)
        return {};
    // Each sub-code owns four consecutive ids. Sub-code 2 with code 4 is index 2, so 30011 + 2 =
    // 30013.
    const lang::text_id id = (sub == 1 ? 30007 : 30011) + i;
    return code == 2 ? formatted(ctx, id, {ch, extra}) : formatted(ctx, id, {ch});
}

std::u16string four_numbers(const log_text_context& ctx, lang::text_id id, std::uint16_t sub,
                            std::uint16_t code) {
    // Splits both 16-bit values into bytes, high byte first: sub 0x0102 and code 0x0304 show as 1,
    // 2, 3, 4.
    return formatted(ctx, id, {sub >> 8, sub & 0xFF, code >> 8, code & 0xFF});
}

// Types 8 and 9 share one shape: five codes with a model-23 range of their own, and code 2 of a
// model-23 recorder shows its bare text except in edition 71.
std::u16string event_alarm_pair(const log_text_context& ctx, std::uint8_t code, int model,
                                lang::text_id model23_first, lang::text_id other_first,
                                std::u16string_view text) {
    // Without this bound a larger code would run into the next type's ids: for type 8, 20671 + 5
    // is 20676, the first id of type 9.
    if (code > 4)
        return {};
    // The record text goes in as an argument to a fixed "%s", so percent signs inside it aren't
    // read as placeholders.
    if (model == 23 && code == 2 && ctx.company_code != 71)
        return lang::format_text(u"%s", {text});
    return formatted(ctx, (model == 23 ? model23_first : other_first) + code, {text});
}

} // namespace

// The type is matched as a whole value, so a combination of two type bits such as 17 describes
// nothing. `channel` arrives already 1-based and is printed unchanged; `extra` matters to type 16
// alone.
std::u16string systemLogText(const log_text_context& ctx, std::uint16_t type, std::int32_t channel,
                             std::uint16_t sub, std::uint16_t code, std::uint8_t extra) {
    const std::int32_t ch = channel;
    switch (type) {
        case 1:
            return system_type_1(ctx, ch, sub, code);
        case 2:
            return sub == 2 ? formatted(ctx, 20320, {level_word(code, u"")}) : std::u16string();
        case 4: {
            // Sub-code 8 is index 3 and gives 20256 + 3 = 20259.
            static constexpr std::uint16_t subs[] = {1, 2, 4, 8};
            const int i = index_of(sub, subs);
            return i < 0 ? std::u16string() : formatted(ctx, 20256 + i, {ch});
        }
        case 8: {
            static constexpr std::uint16_t subs[] = {4, 8, 16};
            // Listed one by one because 20587 doesn't follow the first two ids.
            static constexpr lang::text_id ids[] = {20262, 20263, 20587};
            const int i = index_of(sub, subs);
            return i < 0 ? std::u16string() : formatted(ctx, ids[i], {ch});
        }
        case 16:
            return system_type_16(ctx, ch, sub, code, extra);
        case 32:
            return sub == 1 || sub == 2 ? formatted(ctx, 20270 + (sub - 1), {ch}) : std::u16string();
        case 4096:
            return sub == 1 || sub == 2 ? formatted(ctx, 20610 + (sub - 1), {ch}) : std::u16string();
        case 8192:
            return four_numbers(ctx, 20616, sub, code);
        case 16384: {
            // Sub-code 8 takes no level word, so it is answered here and left out of the list
            // below. That gap matters: 16 sits at index 3 and maps to 20642, and inserting 8 would
            // shift the ids of 16 and 32.
            if (sub == 8)
                return text_of(ctx, 20206);
            static constexpr std::uint16_t subs[] = {1, 2, 4, 16, 32};
            const int i = index_of(sub, subs);
            return i < 0 ? std::u16string() : formatted(ctx, 20639 + i, {level_word(code, u"")});
        }
        case 32768:
            return four_numbers(ctx, 20693, sub, code);
        default:
            return {};
    }
}

// The addition is done in int, so sub-code 255 gives 256 and doesn't wrap to 0, the value reserved
// for "no channel".
int eventChannel(std::uint8_t type, std::uint8_t sub) {
    switch (type) {
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 23:
        case 24:
            return sub + 1;
        default:
            return 0;
    }
}

std::u16string eventLogText(const log_text_context& ctx, std::uint8_t type, std::uint8_t sub,
                            std::uint8_t code, std::int32_t, std::int32_t, const char (&raw)[64], int model) {
    // The field may fill all 64 bytes without a terminator, so the length is bounded by its size.
    const std::u16string text = win::peer_text_to_u16(std::string_view(raw, strnlen(raw, sizeof raw)));
    const int ch = eventChannel(type, sub);
    // A pair of texts keyed by codes 0 and 1.
    auto pair = [&](lang::text_id first, lang::text_id second,
                    std::initializer_list<lang::format_arg> args) -> std::u16string {
        // Codes beyond the pair give an empty text and don't fall back to the second one.
        if (code > 1)
            return {};
        return formatted(ctx, code == 0 ? first : second, args);
    };
    switch (type) {
        case 0:
            return formatted(ctx, 30058);
        case 1:
            return formatted(ctx, 30059);
        case 2:
            return formatted(ctx, 20273);
        case 3:
            return formatted(ctx, 30060);
        case 4:
        case 5:
        case 6:
            // Type 6 reaches 20320, the id the system reading uses for type 2 with a level word. A
            // change to that table text shows in both readings.
            return formatted(ctx, 20318 + (type - 4), {text});
        case 7:
            // These two models show the record text alone, without a table text around it.
            if (model == 10 || model == 11)
                return lang::format_text(u"%s", {text});
            return formatted(ctx, 20321, {text});
        case 8:
            return event_alarm_pair(ctx, code, model, 20671, 20322, text);
        case 9:
            return event_alarm_pair(ctx, code, model, 20676, 20327, text);
        case 10:
        case 11: {
            // Code 5 has an id outside the ranges below and the same for every model, so it must
            // be answered before codes above 4 are refused.
            if (code == 5)
                return formatted(ctx, type == 10 ? 20388 : 20389, {text});
            if (code > 4)
                return {};
            // Type 10 on model 23 with code 3 gives 20681 + 3 = 20684; on other models it gives
            // 20332 + 3 = 20335.
            const lang::text_id first =
                type == 10 ? (model == 23 ? 20681 : 20332) : (model == 23 ? 20686 : 20337);
            return formatted(ctx, first + code, {text});
        }
        case 12: {
            // Zero marks a code without a text. Each branch tests just its upper bound, so they
            // must stay in ascending order. Code 10 lands in the third range and gives 20600 + 2 =
            // 20602; code 7 alone depends on the model.
            lang::text_id id = 0;
            if (code <= 6)
                id = 20342 + code;
            else if (code == 7)
                id = model == 23 ? 20691 : 20349;
            else if (code <= 13)
                id = 20600 + (code - 8);
            else if (code <= 21)
                id = 20649 + (code - 14);
            return id ? formatted(ctx, id, {text}) : std::u16string();
        }
        case 13: {
            // Same scheme as type 12, with code 8 as a lone id between two ranges. Code 30 gives
            // 20606 + 2 = 20608, and codes from 40 up leave the id at zero.
            lang::text_id id = 0;
            if (code <= 7)
                id = 20350 + code;
            else if (code == 8)
                id = 30056;
            else if (code <= 27)
                id = 20358 + (code - 9);
            else if (code <= 31)
                id = 20606 + (code - 28);
            else if (code <= 39)
                id = 20657 + (code - 32);
            return id ? formatted(ctx, id, {text}) : std::u16string();
        }
        case 14:
            return pair(20283, 20284, {ch});
        case 15:
            return pair(20377, 20378, {ch});
        case 16:
            // The code isn't checked here, so each value of it shows the same text.
            return formatted(ctx, 20285, {ch});
        case 17:
            return pair(20286, 20287, {ch});
        case 18:
            return pair(20379, 20380, {ch});
        case 19:
            return pair(20381, 20382, {});
        case 20:
            // Unlike the other pairs, code 0 takes the higher id.
            return pair(20465, 20464, {});
        case 21:
            return pair(20383, 20384, {});
        case 22:
            return pair(20385, 20386, {});
        case 23:
            // Code 4 ends at 20293; 20294 already belongs to type 24.
            return code <= 4 ? formatted(ctx, 20289 + code, {ch}) : std::u16string();
        case 24:
            return code <= 4 ? formatted(ctx, 20294 + code, {ch}) : std::u16string();
        case 25:
            return code <= 5 ? formatted(ctx, 20665 + code, {text}) : std::u16string();
        default:
            return {};
    }
}

std::u16string record_text(const dvr_log_record& record) {
    return win::peer_text_to_u16(std::string_view(record.text, strnlen(record.text, sizeof record.text)));
}

std::u16string system_log_description(const log_text_context& ctx, const dvr_log_record& r) {
    // The record's number is 0-based and the texts show it 1-based, so value 4 reads as channel 5.
    // Category and sub-code pass at their full 16 bits, unlike in the event reading.
    return systemLogText(ctx, r.category, r.value + 1, r.sub_category, r.detail, r.detail2);
}

std::u16string event_log_description(const log_text_context& ctx, const dvr_log_record& r, int model) {
    // The event reading uses the low bytes: category 0x010E is type 14, and detail 0x0100 is code
    // 0.
    return eventLogText(ctx, static_cast<std::uint8_t>(r.category), static_cast<std::uint8_t>(r.sub_category),
                        static_cast<std::uint8_t>(r.detail), r.value2, r.value3, r.text, model);
}

namespace {

bool leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The range of dates the system's date values hold.
bool valid_date(int y, int m, int d) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes the day table. An all-zero time fails here as
    // well, by its year.
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    return d <= days[m - 1] + (m == 2 && leap(y) ? 1 : 0);
}

std::u16string format_date(const date_layout& layout, int y, int m, int d) {
    std::u16string out;
    const std::u16string& p = layout.picture;
    // No increment here: the body advances by the length of the run, so a token such as "yyyy" is
    // consumed at once.
    for (std::size_t i = 0; i < p.size();) {
        std::size_t run = 1;
        while (i + run < p.size() && p[i + run] == p[i])
            ++run;
        const char16_t c = p[i];
        // Three or more y print the whole year, one or two its last two digits, so 2009 becomes
        // "09".
        if (c == u'y')
            out += run >= 3 ? lang::format_text(u"%d", {y}) : lang::format_text(u"%02d", {y % 100});
        else if (c == u'M')
            out += lang::format_text(run >= 2 ? u"%02d" : u"%d", {m});
        else if (c == u'd')
            out += lang::format_text(run >= 2 ? u"%02d" : u"%d", {d});
        else
            out.append(run, c);
        i += run;
    }
    return out;
}

} // namespace

date_layout user_date_layout() {
    // Kept when the locale can't be opened or has no date format.
    std::string fmt = "%m/%d/%y";
    // The empty name selects the locale from the environment. It lives in an object of its own, so
    // the process-wide locale isn't changed.
    if (locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr))) {
        // The format string belongs to the locale object, so it is copied before freelocale.
        if (const char* f = nl_langinfo_l(D_FMT, loc); f && *f)
            fmt = f;
        freelocale(loc);
    }
    date_layout out;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        // Copies ordinary characters and a lone "%" at the very end. Going through unsigned char
        // keeps bytes above 0x7F from being sign-extended.
        if (fmt[i] != '%' || i + 1 == fmt.size()) {
            out.picture += static_cast<char16_t>(static_cast<unsigned char>(fmt[i]));
            continue;
        }
        // Steps onto the conversion letter, so the loop doesn't copy it as text. "%d.%m.%Y"
        // becomes "dd.MM.yyyy".
        switch (fmt[++i]) {
            case 'd':
                out.picture += u"dd";
                break;
            case 'e':
                out.picture += u"d";
                break;
            case 'm':
                out.picture += u"MM";
                break;
            case 'y': // four digits, as the system's short dates show them
            case 'Y':
                out.picture += u"yyyy";
                break;
            case 'F':
                out.picture += u"yyyy-MM-dd";
                break;
            case 'D':
                out.picture += u"MM/dd/yyyy";
                break;
            default:
                break;
        }
    }
    // Reached when the format held nothing but conversions not listed above.
    if (out.picture.empty())
        out.picture = u"MM/dd/yyyy";
    return out;
}

// Only the date is validated; the time is printed as it came, even hour 99. Omitting `layout`
// reads the locale again on each call, so a caller with many rows can fetch it once and pass it.
std::u16string date_time_column(const _sDVR_DTIME& t, const date_layout& layout) {
    std::u16string date = valid_date(t.year, t.month, t.day) ? format_date(layout, t.year, t.month, t.day)
                                                             : std::u16string(u"Invalid DateTime");
    return date + lang::format_text(u" %02d:%02d:%02d", {t.hour, t.minute, t.second});
}

std::u16string system_log_channel_column(std::int32_t number) {
    // Numbers 0 to 15 show as 1 to 16. The range is tested before adding one, so extreme values
    // don't overflow.
    return number >= 0 && number <= 15 ? lang::format_text(u"%d", {number + 1}) : std::u16string(u" .");
}

std::u16string event_channel_column(std::uint8_t type, std::uint8_t sub) {
    const int ch = eventChannel(type, sub);
    // Real channels start at 1, so 0 can stand for "none".
    return ch != 0 ? lang::format_text(u"%d", {ch}) : std::u16string(u" .");
}
