/*
 * Picks a language file and fills a table of texts from it. A configured code, or the user's
 * locale when the code is 0, becomes a language id, the id becomes a file name, and English stands
 * in when that file is absent. The load then reads the content twice: its own walk over the lines
 * yields the keys and their order, while the profile parser yields the value for each key. Ids
 * already in the table are kept, so several loads into one table add up and the earliest wins.
 */
#include "lang/language_table.h"

#include "win/atomic_file.h"
#include "win/profile.h"
#include "win/strconv.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace lang {

std::u16string language_table::text(text_id id) {
    auto const it = texts_.find(id);
    if (it != texts_.end())
        return it->second;
    // The empty entry counts as present: contains() turns true, size() grows and a later insert()
    // of this id returns false.
    if (on_miss_ == miss::insert_empty)
        texts_.emplace(id, std::u16string());
    return {};
}

std::u16string language_table::text(text_id id) const {
    auto const it = texts_.find(id);
    return it != texts_.end() ? it->second : std::u16string();
}

bool language_table::insert(text_id id, std::u16string text) {
    // emplace leaves an existing entry as it is and reports false.
    return texts_.emplace(id, std::move(text)).second;
}

WORD language_code_to_langid(WORD language_code) {
    switch (language_code) {
        case 1:
            return 1042;
        case 3:
            return 1041;
        case 4:
            return 2052;
        case 5:
            return 1028;
        case 6:
            return 1049;
        case 7:
        case 23:
            return 1036;
        case 9:
        case 24:
            return 3082;
        case 12:
            return 1040;
        case 13:
            return 1031;
        case 15:
            return 1045;
        case 19:
            return 1029;
        case 20:
            return 2070;
        case 21:
            return 1038;
        // 22 is passed through unchanged; langid_to_file_name gives it the same file as 1041,
        // which code 3 yields.
        case 22:
            return 22;
        default:
            return 1033;
    }
}

const char* langid_to_file_name(WORD langid) {
    switch (langid) {
        case 22:
        case 1041:
            return "LANG_22.ini";
        case 1028:
            return "LANG_TAI.ini";
        case 1029:
            return "LANG_CZE.ini";
        case 1031:
            return "LANG_GER.ini";
        case 1034:
        case 3082:
            return "LANG_SPN.ini";
        case 1036:
            return "LANG_FRN.ini";
        case 1038:
            return "LANG_HUN.ini";
        case 1040:
            return "LANG_ITA.ini";
        case 1042:
            return "LANG_KOR.ini";
        case 1045:
            return "LANG_POL.ini";
        case 1049:
            return "LANG_RUS.ini";
        case 2052:
            return "LANG_CHA.ini";
        case 2070:
            return "LANG_POR_P.ini";
        // Also reached by ids that system_default_langid can return but that have no file of their
        // own, such as 1046 and 3076.
        default:
            return "LANG_ENG.ini";
    }
}

WORD system_default_langid() {
    const char* locale = nullptr;
    // The first variable that is set and not empty decides alone; an unknown language in it does
    // not lead on to the next one.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && *v != 0) {
            locale = v;
            break;
        }
    }
    if (locale == nullptr)
        return 1033;
    std::string const l(locale);
    // "pt_BR.UTF-8" splits into language "pt" and region "BR"; "C" has no region and matches no
    // row, so it ends as 1033.
    std::string const language = l.substr(0, l.find_first_of("_.@"));
    std::string const region =
        l.find('_') == std::string::npos ? std::string() : l.substr(l.find('_') + 1, 2);
    struct entry {
        const char* language;
        const char* region; // empty: any region
        WORD langid;
    };
    // The first match wins, so rows with a region must stand before the open row of their
    // language: zh_TW gives 1028, zh_CN falls through to 2052.
    static const entry table[] = {
        {"ko", "", 1042},   {"ja", "", 1041}, {"zh", "TW", 1028}, {"zh", "HK", 3076},
        {"zh", "", 2052},   {"ru", "", 1049}, {"fr", "", 1036},   {"es", "", 3082},
        {"it", "", 1040},   {"de", "", 1031}, {"pl", "", 1045},   {"cs", "", 1029},
        {"pt", "BR", 1046}, {"pt", "", 2070}, {"hu", "", 1038},   {"en", "", 1033},
    };
    for (auto const& e : table)
        if (language == e.language && (*e.region == 0 || region == e.region))
            return e.langid;
    return 1033;
}

namespace {

std::string join(const std::string& folder, const char* name) {
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// A directory of that name does not count as a language file.
bool is_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::string language_file_path(const std::string& folder, WORD language_code, const load_options& options) {
    WORD const langid = language_code != 0 ? language_code_to_langid(language_code)
                                           : options.system_langid.value_or(system_default_langid());
    std::string path = join(folder, langid_to_file_name(langid));
    if (is_file(path))
        return path;
    path = join(folder, "LANG_ENG.ini");
    return is_file(path) ? path : std::string();
}

text_id key_text_to_id(std::u16string_view key) {
    std::size_t i = 0;
    while (i < key.size() && (key[i] == u' ' || key[i] == u'\t' || key[i] == u'\n' || key[i] == u'\r' ||
                              key[i] == u'\v' || key[i] == u'\f'))
        ++i;
    bool negative = false;
    if (i < key.size() && (key[i] == u'-' || key[i] == u'+'))
        negative = key[i++] == u'-';
    long long v = 0;
    for (; i < key.size() && key[i] >= u'0' && key[i] <= u'9'; ++i) {
        v = v * 10 + (key[i] - u'0');
        // Clamping at every digit keeps v * 10 from overflowing on long keys. The limit is one
        // above INT_MAX so that "-2147483648" still yields INT_MIN; a positive value is brought
        // down to INT_MAX at the end.
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<text_id>(-v);
    return static_cast<text_id>(v > INT_MAX ? INT_MAX : v);
}

bool load_language_table(const std::string& folder, WORD language_code, language_table& table,
                         const load_options& options) {
    std::string const path = language_file_path(folder, language_code, options);
    if (path.empty())
        return false;
    std::string content;
    if (!win::read_file_contents(path, content))
        return false;
    // The texts are the LANG section's values as the profile reader sees the same file.
    win::profile const profile = win::profile::parse(content);
    constexpr std::size_t max_text_units = 259;

    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t nl = content.find('\n', pos);
        std::size_t const end = nl == std::string::npos ? content.size() : nl;
        std::string_view line(content.data() + pos, end - pos);
        pos = nl == std::string::npos ? content.size() : nl + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Only the reading stops here: entries added so far stay and the load still returns true.
        if (line.size() > options.max_line_bytes)
            break;

        std::u16string const text = win::utf8_to_u16(line);
        // Section headers are skipped without being remembered, so keys of other sections are
        // taken as well. Their value is still looked up in LANG, and load_fail_text is stored when
        // it is not there.
        if (text.empty() || text.front() == u';' || (text.front() == u'[' && text.back() == u']'))
            continue;
        std::u16string key = text.substr(0, text.find(u'='));
        // A line without "=" has an empty key and so stands for id 0.
        if (text.find(u'=') == std::u16string::npos)
            key.clear();
        // The trim serves the profile lookup, which goes by the key's text; the id would be the
        // same, since "12 " already parses as 12.
        for (char16_t const c : {u'\t', u' ', u'\t', u' '})
            while (!key.empty() && key.back() == c)
                key.pop_back();

        text_id const id = key_text_to_id(key);
        // Different spellings can share an id: after "7=", a line "07=" is skipped.
        if (table.contains(id))
            continue;
        std::u16string value = load_fail_text;
        if (auto v = profile.value("LANG", win::u16_to_utf8(key)))
            value = win::utf8_to_u16(*v);
        if (value.size() > max_text_units)
            value.resize(max_text_units);
        table.insert(id, std::move(value));
    }
    return true;
}

} // namespace lang
