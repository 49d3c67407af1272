#pragma once
// Language table: text ids to UTF-16 texts, loaded from the LANG_*.ini file beside a module. One
// loader serves every module of the suite; the small ways in which modules differ are options.

#include "win/windef.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace lang {

using text_id = std::int32_t;

// Caption of warning and error message boxes.
constexpr text_id warning_caption_id = 10058;

// The text a key that the LANG section lacks yields.
inline constexpr char16_t load_fail_text[] = u"Language Load Fail";

class language_table {
public:
    // Some modules' lookups leave an empty entry for an id they did not find; that entry then
    // keeps a later load from adding the id.
    enum class miss { leave, insert_empty };

    explicit language_table(miss on_miss = miss::leave) : on_miss_(on_miss) {}

    // The text of `id`, empty when absent.
    std::u16string text(text_id id);
    std::u16string text(text_id id) const;
    // Adds the pair unless the id is present; true when added.
    bool insert(text_id id, std::u16string text);
    bool contains(text_id id) const { return texts_.count(id) != 0; }
    std::size_t size() const { return texts_.size(); }
    void clear() { texts_.clear(); }

private:
    std::map<text_id, std::u16string> texts_;
    miss on_miss_;
};

struct load_options {
    // A line longer than this many bytes (before its line end) ends the reading.
    std::size_t max_line_bytes = 2047;
    // The system language id used for language code 0; when unset, taken from the environment.
    std::optional<WORD> system_langid;
};

// The Windows language id for a configured language code (taken as 16 bits).
WORD language_code_to_langid(WORD language_code);
// The file name for a language id, such as "LANG_ENG.ini".
const char* langid_to_file_name(WORD langid);
// The language id of the user's locale (LC_ALL, LC_MESSAGES, LANG), 1033 when none is set or known.
WORD system_default_langid();

// The path of the file that a load would read: the chosen one, else LANG_ENG.ini; empty when
// neither exists. `folder` may or may not end with a separator.
std::string language_file_path(const std::string& folder, WORD language_code,
                               const load_options& options = {});

// Fills `table` from the language file in `folder` chosen by `language_code` (0 = system language);
// adds only ids not yet present. False when no file could be found or opened.
bool load_language_table(const std::string& folder, WORD language_code, language_table& table,
                         const load_options& options = {});

// The id a key text stands for: leading blanks skipped, optional sign, digits up to the first
// other character (0 when none); clamped to 32 bits.
text_id key_text_to_id(std::u16string_view key);

} // namespace lang
