/*
 * Implements a mutable UTF-16 string on one std::u16string, s_, with QString used for UTF-8
 * conversion and case mapping. The formatting methods share format_v, which parses the wide format
 * itself and hands only numbers and pointers to snprintf. Positions and lengths count UTF-16
 * units. Code that writes through the pointer from GetBuffer or GetBufferSetLength calls
 * ReleaseBuffer afterwards, so that the length matches the text again.
 */
#include "ui/afx/cstring.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cwctype>

namespace {

bool is_space(WCHAR c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

std::u16string narrow_to_wide(const char* s) {
    return s ? QString::fromUtf8(s).toStdU16String() : u"";
}

// Widths count UTF-16 units. A body of 2 in a width of 5 gets 3 spaces, after it if left is set
// and before it otherwise; a body longer than the width is appended whole.
void pad(std::u16string& out, const std::u16string& body, int width, bool left) {
    int fill = width - static_cast<int>(body.size());
    if (fill > 0 && !left)
        out.append(static_cast<size_t>(fill), u' ');
    out += body;
    if (fill > 0 && left)
        out.append(static_cast<size_t>(fill), u' ');
}

// Consumes ap in the order of the conversions, so the arguments must match the format; va_arg
// cannot check them. Characters and strings are laid out here because the narrow snprintf cannot
// take UTF-16. The caller keeps charge of va_start and va_end.
std::u16string format_v(const WCHAR* fmt, va_list ap) {
    std::u16string out;
    if (!fmt)
        return out;
    for (const WCHAR* p = fmt; *p;) {
        if (*p != u'%') {
            out += *p++;
            continue;
        }
        ++p;
        if (*p == u'%') {
            out += u'%';
            ++p;
            continue;
        }
        // The conversion is rebuilt in narrow characters for snprintf. The size prefix stays out
        // of it and is tracked in size, as integers are widened before printing.
        std::string spec = "%";
        bool left = false;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
            left |= *p == u'-';
            spec += static_cast<char>(*p++);
        }
        int width = 0;
        if (*p == u'*') {
            width = va_arg(ap, int);
            // A negative width argument means left alignment, as in printf: -8 becomes width 8
            // with the '-' flag.
            if (width < 0) {
                left = true;
                width = -width;
                spec += '-';
            }
            spec += std::to_string(width);
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9') {
                width = width * 10 + (*p - u'0');
                spec += static_cast<char>(*p++);
            }
        }
        // -1 means that no precision was given, which differs from a bare dot: "%.s" has precision
        // 0 and prints nothing of the string.
        int precision = -1;
        if (*p == u'.') {
            spec += '.';
            ++p;
            precision = 0;
            if (*p == u'*') {
                precision = va_arg(ap, int);
                spec += std::to_string(std::max(precision, 0));
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9') {
                    precision = precision * 10 + (*p - u'0');
                    spec += static_cast<char>(*p++);
                }
            }
        }
        enum { normal, wide64, ptrsize, shortsize } size = normal;
        if (p[0] == u'l' && p[1] == u'l') {
            size = wide64;
            p += 2;
        } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            size = wide64;
            p += 3;
        } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
            p += 3;
        } else if (*p == u'I' || *p == u'z') {
            size = ptrsize;
            ++p;
        } else if (*p == u'l' || *p == u'w') {
            ++p; // LONG is 32 bits here, as the callers' values are
        } else if (*p == u'h') {
            size = shortsize;
            ++p;
        }
        // A format that ends inside a conversion gives 0 here and leaves p on the terminator, so
        // the outer loop ends. "100%" thus comes out as "100%", through the default case.
        WCHAR conv = *p ? *p++ : u'\0';
        char buf[512];
        switch (conv) {
            case u'd':
            case u'i':
            case u'u':
            case u'x':
            case u'X':
            case u'o': {
                bool is_signed = conv == u'd' || conv == u'i';
                std::string f = spec + "ll" + static_cast<char>(conv);
                long long v = 0;
                // Read at the size the caller passed, then widen with the right sign. A short
                // arrives promoted to int and is cut back, so 70000 under %hd prints 4464. An
                // unsigned 0xFFFFFFFF stays 4294967295; read as int it would widen to -1 and print
                // as a 64-bit number.
                if (size == wide64)
                    v = va_arg(ap, long long);
                else if (size == ptrsize)
                    v = static_cast<long long>(va_arg(ap, std::intptr_t));
                else if (is_signed)
                    v = size == shortsize ? static_cast<short>(va_arg(ap, int)) : va_arg(ap, int);
                else
                    v = size == shortsize ? static_cast<unsigned short>(va_arg(ap, unsigned))
                                          : static_cast<long long>(va_arg(ap, unsigned));
                std::snprintf(buf, sizeof buf, f.c_str(), v);
                out += narrow_to_wide(buf);
                break;
            }
            case u'f':
            case u'F':
            case u'e':
            case u'E':
            case u'g':
            case u'G': {
                std::string f = spec + static_cast<char>(conv);
                std::snprintf(buf, sizeof buf, f.c_str(), va_arg(ap, double));
                out += narrow_to_wide(buf);
                break;
            }
            case u'p': {
                std::snprintf(buf, sizeof buf, "%p", va_arg(ap, void*));
                out += narrow_to_wide(buf);
                break;
            }
            case u'c':
            case u'C': {
                auto ch = static_cast<WCHAR>(va_arg(ap, int));
                pad(out, std::u16string(1, ch), width, left);
                break;
            }
            case u's':
            case u'S': {
                std::u16string body;
                if (conv == u's') {
                    const WCHAR* s = va_arg(ap, const WCHAR*);
                    body = s ? s : u"(null)";
                } else {
                    const char* s = va_arg(ap, const char*);
                    body = s ? narrow_to_wide(s) : u"(null)";
                }
                // Precision caps the units kept, so "%.3s" of "abcdef" gives "abc". The argument
                // has been read to its terminator by then, so it needs one even when a precision
                // is given.
                if (precision >= 0 && static_cast<size_t>(precision) < body.size())
                    body.resize(static_cast<size_t>(precision));
                pad(out, body, width, left);
                break;
            }
            default:
                // An unknown conversion is copied as written instead of reading an argument.
                out += narrow_to_wide(spec.c_str());
                if (conv)
                    out += conv;
                break;
        }
    }
    return out;
}

} // namespace

CString::CString(const char* utf8) : s_(narrow_to_wide(utf8)) {}

std::string CString::utf8() const {
    return QString::fromStdU16String(s_).toStdString();
}

// Orders by code unit value: "Z" comes before "a" here, while CompareNoCase puts it after. Null
// counts as empty in both.
int CString::Compare(const WCHAR* s) const {
    int r = s_.compare(s ? s : u"");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const WCHAR* s) const {
    int r = QString::fromStdU16String(s_).compare(QString::fromUtf16(s ? s : u""), Qt::CaseInsensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The result is built in full before s_ is replaced, so an argument may point into this string's
// own text. The same holds for Format and AppendFormat.
void CString::FormatV(const WCHAR* fmt, va_list args) {
    s_ = format_v(fmt, args);
}

void CString::Format(const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    s_ = format_v(fmt, ap);
    va_end(ap);
}

void CString::AppendFormat(const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    s_ += format_v(fmt, ap);
    va_end(ap);
}

int CString::Replace(const WCHAR* old_text, const WCHAR* new_text) {
    if (!old_text || !*old_text)
        return 0;
    // Copies are taken first because either pointer may lie in s_, which the loop changes.
    std::u16string from(old_text), to(new_text ? new_text : u"");
    int n = 0;
    // The search resumes after the inserted text, so a replacement that contains the old text
    // still ends: "a" to "aa" turns "aba" into "aabaa" with n at 2.
    for (size_t pos = 0; (pos = s_.find(from, pos)) != std::u16string::npos; pos += to.size(), ++n)
        s_.replace(pos, from.size(), to);
    return n;
}

int CString::Replace(WCHAR old_ch, WCHAR new_ch) {
    int n = 0;
    for (auto& c : s_) {
        if (c == old_ch) {
            c = new_ch;
            ++n;
        }
    }
    return n;
}

int CString::Remove(WCHAR ch) {
    auto n = std::erase(s_, ch);
    return static_cast<int>(n);
}

int CString::Insert(int index, const WCHAR* s) {
    // A negative index inserts at the front and one past the end appends.
    index = std::clamp(index, 0, GetLength());
    s_.insert(static_cast<size_t>(index), s ? s : u"");
    return GetLength();
}

int CString::Insert(int index, WCHAR ch) {
    WCHAR s[2] = {ch, 0};
    return Insert(index, s);
}

int CString::Delete(int index, int count) {
    if (index < 0 || count <= 0 || index >= GetLength())
        return GetLength();
    // erase stops at the end of the text, so count may be too large: deleting 10 from index 3 of
    // "abcde" leaves "abc".
    s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

// Case mapping can change the length, as when ß becomes SS, so positions taken earlier may no
// longer fit.
CString& CString::MakeUpper() {
    s_ = QString::fromStdU16String(s_).toUpper().toStdU16String();
    return *this;
}

CString& CString::MakeLower() {
    s_ = QString::fromStdU16String(s_).toLower().toStdU16String();
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(s_.begin(), s_.end());
    return *this;
}

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < s_.size() && is_space(s_[i]))
        ++i;
    s_.erase(0, i);
    return *this;
}

CString& CString::TrimRight() {
    while (!s_.empty() && is_space(s_.back()))
        s_.pop_back();
    return *this;
}

CString& CString::Trim() {
    return TrimRight().TrimLeft();
}

CString& CString::TrimLeft(WCHAR ch) {
    size_t i = 0;
    while (i < s_.size() && s_[i] == ch)
        ++i;
    s_.erase(0, i);
    return *this;
}

CString& CString::TrimRight(WCHAR ch) {
    while (!s_.empty() && s_.back() == ch)
        s_.pop_back();
    return *this;
}

CString& CString::Trim(WCHAR ch) {
    return TrimRight(ch).TrimLeft(ch);
}

int CString::Find(WCHAR ch, int start) const {
    if (start < 0 || start >= GetLength())
        return -1;
    auto pos = s_.find(ch, static_cast<size_t>(start));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const WCHAR* s, int start) const {
    // Unlike the single-character search, start may equal the length, where only an empty s is
    // found.
    if (!s || start < 0 || start > GetLength())
        return -1;
    auto pos = s_.find(s, static_cast<size_t>(start));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(WCHAR ch) const {
    auto pos = s_.rfind(ch);
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const WCHAR* chars) const {
    if (!chars)
        return -1;
    auto pos = s_.find_first_of(chars);
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

CString CString::Left(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(s_.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(s_.substr(s_.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const {
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const {
    first = std::clamp(first, 0, GetLength());
    // Clamping against what remains after first avoids adding the two, which could overflow:
    // Mid(4, 10) of "abcdef" gives "ef".
    count = std::clamp(count, 0, GetLength() - first);
    return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::SpanIncluding(const WCHAR* chars) const {
    if (!chars)
        return CString();
    auto pos = s_.find_first_not_of(chars);
    return CString(pos == std::u16string::npos ? s_ : s_.substr(0, pos));
}

// Begin with start at 0 and repeat until it becomes -1. Runs of separators are skipped, so "a,,b"
// with "," gives "a" and start 2, then "b" and start 5, then an empty string and start -1.
CString CString::Tokenize(const WCHAR* tokens, int& start) const {
    if (start < 0 || start >= GetLength() || !tokens) {
        start = -1;
        return CString();
    }
    auto b = s_.find_first_not_of(tokens, static_cast<size_t>(start));
    if (b == std::u16string::npos) {
        start = -1;
        return CString();
    }
    auto e = s_.find_first_of(tokens, b);
    if (e == std::u16string::npos)
        e = s_.size();
    start = static_cast<int>(e) + 1;
    return CString(s_.substr(b, e - b));
}

// Only grows the string, filling the new units with zeros. The pointer lasts until s_ is next
// resized.
LPWSTR CString::GetBuffer(int min_length) {
    if (min_length > GetLength())
        s_.resize(static_cast<size_t>(min_length));
    return s_.data();
}

LPWSTR CString::GetBufferSetLength(int length) {
    s_.resize(static_cast<size_t>(std::max(length, 0)));
    return s_.data();
}

// A negative length means that the text ends at the first zero unit. A length beyond the buffer
// leaves the string as it is.
void CString::ReleaseBuffer(int new_length) {
    if (new_length < 0) {
        auto end = s_.find(u'\0');
        if (end != std::u16string::npos)
            s_.resize(end);
    } else if (static_cast<size_t>(new_length) <= s_.size()) {
        s_.resize(static_cast<size_t>(new_length));
    }
}
