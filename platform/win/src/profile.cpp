/*
 * Reads and writes INI-style settings files behind the private-profile functions, in byte and
 * UTF-16 form. A read loads the file anew, parses it into sections and entries, and copies the
 * answer into the caller's buffer, so nothing is cached between calls. A write edits the raw lines
 * instead, so comments, blank lines and line ends outside the change stay as they were. Both paths
 * use classify() and therefore agree on what a section or key line is. The wide functions convert
 * their arguments to UTF-8 and go through the same helpers.
 */
#include "win/profile.h"

#include "win/atomic_file.h"
#include "win/strconv.h"

#include <algorithm>
#include <cstring>

namespace {

// Spelled out instead of calling isspace(), which depends on the locale and must not be given a
// negative char, as a byte of UTF-8 text can be.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

// The result points into the storage behind s and must not outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// ASCII only and independent of the locale: bytes from 0x80 up pass unchanged, so UTF-8 names stay
// intact, but accented letters must match exactly.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The lookup key of a section and key name; a line break cannot occur in either.
std::string folded(std::string_view section, std::string_view key) {
    std::string f;
    f.reserve(section.size() + key.size() + 1);
    for (char c : section)
        f.push_back(lower(c));
    // Without a separator, section "ab" with key "c" and section "a" with key "bc" would share one
    // lookup key.
    f.push_back('\n');
    for (char c : key)
        f.push_back(lower(c));
    return f;
}

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// Removes one matching pair of quotes. The length check keeps a lone quote from counting as both
// opening and closing. Since the caller trims first, quotes are the way to keep outer blanks: k =
// " x " gives the value with both blanks.
std::string_view strip_quotes(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// One line of a file as written, for the writer: its text (without the line end) and its end.
struct raw_line {
    std::string text;
    std::string end;
};

// Joining text and end of all lines gives back the content byte for byte, which the writer relies
// on. "a\r\nb" becomes "a" with the end "\r\n" and "b" with an empty end.
std::vector<raw_line> split_lines(const std::string& content) {
    std::vector<raw_line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t nl = content.find('\n', pos);
        raw_line l;
        if (nl == std::string::npos) {
            l.text = content.substr(pos);
            pos = content.size();
        } else {
            l.text = content.substr(pos, nl - pos);
            l.end = "\n";
            pos = nl + 1;
        }
        if (!l.text.empty() && l.text.back() == '\r') {
            l.text.pop_back();
            l.end = "\r" + l.end;
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

enum class line_kind { other, section, key };

// Classifies a line; for a section line `name` is the section, for a key line the key.
line_kind classify(std::string_view text, std::string& name, std::optional<std::string>* value = nullptr) {
    // Leaves name alone for a blank or comment line. A semicolon starts a comment only at the
    // front of a line, so "k=1 ; x" has the value "1 ; x".
    std::string_view t = trim(text);
    if (t.empty() || t.front() == ';')
        return line_kind::other;
    if (t.front() == '[') {
        std::string_view inner = t.substr(1);
        std::size_t close = inner.find(']');
        // Text after the bracket is ignored, and a header without a closing bracket still counts:
        // "[abc" opens section "abc".
        if (close != std::string_view::npos)
            inner = inner.substr(0, close);
        name = std::string(trim(inner));
        return line_kind::section;
    }
    std::size_t eq = t.find('=');
    // A line without '=' is a key that has no value, which differs from "k=" with its empty value:
    // the string reader answers the default for the first and an empty string for the second.
    if (eq == std::string_view::npos) {
        name = std::string(t);
        if (value != nullptr)
            value->reset();
    } else {
        name = std::string(trim(t.substr(0, eq)));
        if (value != nullptr)
            *value = std::string(strip_quotes(trim(t.substr(eq + 1))));
    }
    return line_kind::key;
}

bool has_line_break(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Sets a key, deletes it when value is null, or deletes the whole section when key is null. The
// steps are to check the arguments, split the file into lines, find the places to change, edit the
// lines and write all of them back.
bool write_profile(const char* section, const char* key, const char* value, const char* file) {
    if (section == nullptr || file == nullptr)
        return false;
    // A line break or a misplaced delimiter would change the file's structure, not just the value.
    if (has_line_break(section) || std::strchr(section, ']') != nullptr)
        return false;
    // A key "a=b" would be read back as key "a", and a blank one could not be listed.
    if (key != nullptr && (has_line_break(key) || std::strchr(key, '=') != nullptr || trim(key).empty()))
        return false;
    if (value != nullptr && has_line_break(value))
        return false;

    std::string content;
    if (!win::read_file_contents(file, content))
        content.clear();
    std::vector<raw_line> lines = split_lines(content);
    // New lines take the line end of the file's first line, so a file with "\r\n" keeps that
    // style.
    std::string eol = "\n";
    if (!lines.empty() && !lines.front().end.empty())
        eol = lines.front().end;

    // Locate the first occurrence of the section and the key inside it.
    std::ptrdiff_t sec_begin = -1, sec_end = -1, key_line = -1, last_key = -1;
    // For the lines "[a]", "x=1", an empty one and "[b]", a search for section a gives sec_begin
    // 0, last_key 1 and sec_end 3. A new key then goes in at index 2, before the empty line.
    bool in_section = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        line_kind k = classify(lines[i].text, name);
        if (k == line_kind::section) {
            // Any header ends the section, even one that repeats its name, so only the first
            // occurrence is edited.
            if (in_section) {
                sec_end = static_cast<std::ptrdiff_t>(i);
                break;
            }
            if (sec_begin < 0 && same_name(name, trim(section))) {
                in_section = true;
                sec_begin = static_cast<std::ptrdiff_t>(i);
                // Starting at the header lets a section without keys take its first key directly
                // below it.
                last_key = sec_begin;
            }
        } else if (in_section && k == line_kind::key) {
            last_key = static_cast<std::ptrdiff_t>(i);
            if (key != nullptr && key_line < 0 && same_name(name, trim(key)))
                key_line = static_cast<std::ptrdiff_t>(i);
        }
    }
    // No header followed, so the section runs to the end of the file.
    if (in_section && sec_end < 0)
        sec_end = static_cast<std::ptrdiff_t>(lines.size());

    auto const at = [&](std::ptrdiff_t i) { return lines.begin() + i; };
    if (key == nullptr) {
        // Deleting what is not there succeeds and leaves the file unwritten; the same holds for a
        // missing key below.
        if (sec_begin < 0)
            return true;
        lines.erase(at(sec_begin), at(sec_end));
    } else if (value == nullptr) {
        if (key_line < 0)
            return true;
        lines.erase(at(key_line));
    } else {
        std::string const text = std::string(trim(key)) + "=" + value;
        if (key_line >= 0) {
            // Keep the key's spelling as the file has it.
            std::string name;
            classify(lines[static_cast<std::size_t>(key_line)].text, name);
            lines[static_cast<std::size_t>(key_line)].text = name + "=" + value;
        } else if (sec_begin >= 0) {
            // The last line of a file may lack a line end; without adding one, the new key would
            // run on from it as "x=1y=2". The reference must be used before the insert, which can
            // move the lines.
            auto& prev = lines[static_cast<std::size_t>(last_key)];
            if (prev.end.empty())
                prev.end = eol;
            lines.insert(at(last_key + 1), raw_line{text, eol});
        } else {
            // A missing section is appended at the end, after closing an unfinished last line for
            // the same reason.
            if (!lines.empty() && lines.back().end.empty())
                lines.back().end = eol;
            lines.push_back(raw_line{"[" + std::string(trim(section)) + "]", eol});
            lines.push_back(raw_line{text, eol});
        }
    }
    std::string out;
    for (auto const& l : lines)
        out += l.text + l.end;
    return win::replace_file_contents(file, out);
}

// Builds the NUL-separated list form with the Windows cut rule.
template <typename Char>
DWORD copy_list(const std::vector<std::basic_string<Char>>& names, Char* buf, DWORD size) {
    // The size counts characters of type Char, not bytes. The names "a" and "b" take five: each
    // name with its NUL and one more NUL to end the list. The result does not count that last one,
    // so it is 4.
    if (buf == nullptr || size == 0)
        return 0;
    if (size == 1) {
        buf[0] = 0;
        return 0;
    }
    std::basic_string<Char> all;
    for (auto const& n : names) {
        all += n;
        all.push_back(0);
    }
    // An empty list is still written as two NULs, so a caller that walks the list finds its end.
    if (all.size() + 1 <= size) {
        std::copy(all.begin(), all.end(), buf);
        buf[all.size()] = 0;
        if (all.empty() && size > 1)
            buf[1] = 0;
        return static_cast<DWORD>(all.size());
    }
    // Too small a buffer is filled as far as it goes and ends in two NULs. With "a" and "b" in a
    // buffer of 4, the first two characters are copied and the result is 2. Here size is at least
    // 2, so the subtraction cannot wrap.
    std::copy(all.begin(), all.begin() + (size - 2), buf);
    buf[size - 2] = 0;
    buf[size - 1] = 0;
    return size - 2;
}

// Cuts the value to leave room for the NUL, which the result does not count: "hello" in a buffer
// of 4 becomes "hel" and returns 3.
template <typename Char> DWORD copy_value(const std::basic_string<Char>& value, Char* buf, DWORD size) {
    if (buf == nullptr || size == 0)
        return 0;
    std::size_t const n = std::min<std::size_t>(value.size(), size - 1);
    std::copy(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(n), buf);
    buf[n] = 0;
    return static_cast<DWORD>(n);
}

// Drops trailing spaces from the default, but not tabs; a null default becomes an empty string.
std::string default_text(const char* def) {
    std::string d = def != nullptr ? def : "";
    while (!d.empty() && d.back() == ' ')
        d.pop_back();
    return d;
}

// Empty for a null name as well as for a file that cannot be read; the readers treat both as a
// file without entries.
std::optional<win::profile> load_or_empty(const char* file) {
    if (file == nullptr)
        return std::nullopt;
    return win::profile::load(file);
}

// The text the reader answers for one key: the value, else the default.
std::string lookup(const char* section, const char* key, const char* def, const char* file) {
    auto p = load_or_empty(file);
    if (p) {
        // A key with an empty value stops here and answers an empty string; only a missing key or
        // one without '=' reaches the default.
        if (auto v = p->value(section, key))
            return *v;
    }
    return default_text(def);
}

std::vector<std::string> list_names(const char* section, const char* file) {
    auto p = load_or_empty(file);
    if (!p)
        return {};
    return section == nullptr ? p->section_names() : p->key_names(section);
}

// Keeps null apart from an empty string, because a null section or key selects a different
// operation.
std::optional<std::string> narrow(LPCWSTR s) {
    if (s == nullptr)
        return std::nullopt;
    return win::u16_to_utf8(std::u16string_view(s, win::wcslen16(s)));
}

// The pointer is valid only while the optional lives, so callers keep the optional in a local
// variable.
const char* c_str_or_null(const std::optional<std::string>& s) {
    return s ? s->c_str() : nullptr;
}

// The default stands in for a missing or empty value, not for one that is no number: "abc" gives
// 0. A negative default comes back as its unsigned equivalent.
UINT int_value(const char* section, const char* key, INT def, const char* file) {
    if (section == nullptr || key == nullptr)
        return static_cast<UINT>(def);
    auto p = load_or_empty(file);
    if (!p)
        return static_cast<UINT>(def);
    auto v = p->value(section, key);
    if (!v || v->empty())
        return static_cast<UINT>(def);
    return win::profile_int(*v);
}

} // namespace

namespace win {

profile profile::parse(std::string_view text) {
    profile p;
    std::string section;
    // A flag is needed because "[]" opens a section whose name is empty.
    bool have_section = false;
    std::size_t pos = 0;
    // Runs once more when pos equals the size, so text ending in a line break yields a final empty
    // line, which classify() passes over. Setting pos beyond the size ends the loop.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? text.size() - pos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        std::string name;
        std::optional<std::string> value;
        switch (classify(line, name, &value)) {
            case line_kind::section:
                section = name;
                have_section = true;
                p.sections_.push_back(name);
                break;
            case line_kind::key:
                // Keys before the first section belong to no section and cannot be looked up.
                if (have_section) {
                    // The index is taken before the entry is added, so it points at that entry. A
                    // repeated key leaves the earlier index in place, so the first one in the file
                    // wins, also across sections of the same name.
                    p.first_.emplace(folded(section, name), p.entries_.size());
                    p.entries_.push_back(entry{section, std::move(name), std::move(value)});
                }
                break;
            case line_kind::other:
                break;
        }
    }
    return p;
}

// An empty file that can be read gives a profile without entries, not an empty optional.
std::optional<profile> profile::load(const std::string& path) {
    std::string content;
    if (!win::read_file_contents(path, content))
        return std::nullopt;
    return parse(content);
}

// Empty both when the key is missing and when its line has no '='.
std::optional<std::string> profile::value(std::string_view section, std::string_view key) const {
    auto const it = first_.find(folded(trim(section), trim(key)));
    if (it == first_.end())
        return std::nullopt;
    return entries_[it->second].value;
}

// Names that differ only in ASCII case are listed once, in the order and spelling of their first
// occurrence.
std::vector<std::string> profile::section_names() const {
    std::vector<std::string> out;
    for (auto const& s : sections_)
        if (std::none_of(out.begin(), out.end(), [&](const std::string& o) { return same_name(o, s); }))
            out.push_back(s);
    return out;
}

// Gathers the keys of all sections with this name, without repeats. A line such as "=x" has an
// empty key and is skipped, since an empty name would end the list early for the caller.
std::vector<std::string> profile::key_names(std::string_view section) const {
    std::vector<std::string> out;
    std::string_view const s = trim(section);
    for (auto const& e : entries_)
        if (same_name(e.section, s) && !e.key.empty() &&
            std::none_of(out.begin(), out.end(), [&](const std::string& o) { return same_name(o, e.key); }))
            out.push_back(e.key);
    return out;
}

// Reads an optional sign and the digits up to the first other character: "12abc" gives 12 and
// "abc" gives 0.
UINT profile_int(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    UINT v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // Unsigned arithmetic wraps on overflow instead of being undefined: with a 32-bit UINT,
        // 4294967297 gives 1.
        v = v * 10u + static_cast<UINT>(c - '0');
    }
    // The negative is formed in unsigned arithmetic, so "-5" gives the bits of the signed value
    // -5.
    return negative ? 0u - v : v;
}

} // namespace win

// A null section lists the section names, whatever the key; a null key lists the keys of the
// section. The default plays no part in either list.
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName) {
    if (lpAppName == nullptr || lpKeyName == nullptr)
        return copy_list(list_names(lpAppName, lpFileName), lpReturnedString, nSize);
    return copy_value(lookup(lpAppName, lpKeyName, lpDefault, lpFileName), lpReturnedString, nSize);
}

// Text is converted to UTF-16 before it is copied, so the buffer size, the cut and the result all
// count UTF-16 units.
DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                               LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
    auto const app = narrow(lpAppName), key = narrow(lpKeyName), def = narrow(lpDefault),
               file = narrow(lpFileName);
    if (!app || !key) {
        std::vector<std::u16string> names;
        for (auto const& n : list_names(c_str_or_null(app), c_str_or_null(file)))
            names.push_back(win::utf8_to_u16(n));
        return copy_list(names, lpReturnedString, nSize);
    }
    std::string const v = lookup(app->c_str(), key->c_str(), c_str_or_null(def), c_str_or_null(file));
    return copy_value(win::utf8_to_u16(v), lpReturnedString, nSize);
}

UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
    return int_value(lpAppName, lpKeyName, nDefault, lpFileName);
}

UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
    auto const app = narrow(lpAppName), key = narrow(lpKeyName), file = narrow(lpFileName);
    return int_value(c_str_or_null(app), c_str_or_null(key), nDefault, c_str_or_null(file));
}

// A null string deletes the key and a null key deletes the section, as write_profile() decides.
BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
    return write_profile(lpAppName, lpKeyName, lpString, lpFileName) ? TRUE : FALSE;
}

BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
    auto const app = narrow(lpAppName), key = narrow(lpKeyName), value = narrow(lpString),
               file = narrow(lpFileName);
    return write_profile(c_str_or_null(app), c_str_or_null(key), c_str_or_null(value), c_str_or_null(file))
               ? TRUE
               : FALSE;
}
