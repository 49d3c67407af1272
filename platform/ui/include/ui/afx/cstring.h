#pragma once
// The class library's wide string: UTF-16 text with the members the suite's dialogs call.

#include "win/windef.h"

#include <cstdarg>
#include <string>

class CString {
public:
    CString() = default;
    CString(const WCHAR* s) : s_(s ? s : u"") {}
    CString(const WCHAR* s, int n) : s_(s ? std::u16string(s, static_cast<size_t>(n < 0 ? 0 : n)) : u"") {}
    CString(WCHAR ch, int repeat = 1) : s_(static_cast<size_t>(repeat < 0 ? 0 : repeat), ch) {}
    CString(const std::u16string& s) : s_(s) {}
    // Narrow text is UTF-8, the ANSI code page of this build.
    explicit CString(const char* utf8);

    operator LPCWSTR() const { return s_.c_str(); }
    LPCWSTR GetString() const { return s_.c_str(); }
    const std::u16string& str() const { return s_; }
    std::string utf8() const;

    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    WCHAR GetAt(int i) const { return (i >= 0 && i < GetLength()) ? s_[static_cast<size_t>(i)] : WCHAR(0); }
    WCHAR operator[](int i) const { return GetAt(i); }
    void SetAt(int i, WCHAR c) {
        if (i >= 0 && i < GetLength())
            s_[static_cast<size_t>(i)] = c;
    }

    CString& operator=(const WCHAR* s) {
        s_ = s ? s : u"";
        return *this;
    }
    CString& operator=(WCHAR c) {
        s_.assign(1, c);
        return *this;
    }
    CString& operator+=(const CString& o) {
        s_ += o.s_;
        return *this;
    }
    CString& operator+=(const WCHAR* s) {
        if (s)
            s_ += s;
        return *this;
    }
    CString& operator+=(WCHAR c) {
        s_ += c;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
    friend CString operator+(const CString& a, const WCHAR* b) { return CString(a.s_ + (b ? b : u"")); }
    friend CString operator+(const WCHAR* a, const CString& b) { return CString((a ? a : u"") + b.s_); }
    friend CString operator+(const CString& a, WCHAR b) { return CString(a.s_ + b); }

    int Compare(const WCHAR* s) const;
    int CompareNoCase(const WCHAR* s) const;
    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    friend bool operator==(const CString& a, const WCHAR* b) { return a.Compare(b) == 0; }
    friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
    friend bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
    friend bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
    friend bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }

    // printf-style: %s takes a wide string, %S a narrow (UTF-8) one, %c a wide character; the 'l'
    // size takes 32-bit values (LONG), 'll' and 'I64' 64-bit ones, 'I' and 'z' pointer-sized ones.
    void Format(const WCHAR* fmt, ...);
    void FormatV(const WCHAR* fmt, va_list args);
    void AppendFormat(const WCHAR* fmt, ...);

    int Replace(const WCHAR* old_text, const WCHAR* new_text);
    int Replace(WCHAR old_ch, WCHAR new_ch);
    int Remove(WCHAR ch);
    int Insert(int index, const WCHAR* s);
    int Insert(int index, WCHAR ch);
    int Delete(int index, int count = 1);
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim(WCHAR ch);
    CString& TrimLeft(WCHAR ch);
    CString& TrimRight(WCHAR ch);

    int Find(WCHAR ch, int start = 0) const;
    int Find(const WCHAR* s, int start = 0) const;
    int ReverseFind(WCHAR ch) const;
    int FindOneOf(const WCHAR* chars) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString SpanIncluding(const WCHAR* chars) const;
    CString Tokenize(const WCHAR* tokens, int& start) const;

    // Direct access for APIs that fill a buffer: GetBuffer(n) holds n characters and a terminator;
    // ReleaseBuffer takes the length (-1: up to the first terminator).
    LPWSTR GetBuffer(int min_length);
    LPWSTR GetBuffer() { return GetBuffer(GetLength()); }
    LPWSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int new_length = -1);

private:
    std::u16string s_;
};

inline bool operator==(const WCHAR* a, const CString& b) {
    return b == a;
}
