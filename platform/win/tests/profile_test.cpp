/*
 * Checks reading and writing of INI files through the private profile calls, in byte and wide
 * form, and through the parsed profile object. Most tests put exact bytes in a temporary file,
 * make a call, then compare the returned text, the returned count or the whole file afterwards.
 * The counts matter as much as the text, since callers use them to notice truncation and to walk
 * lists of names. Write tests compare every byte, because an edit must leave comments, blank lines
 * and line ends elsewhere alone.
 */
#include "win/profile.h"
#include "win/strconv.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// Gives each test its own folder and an INI path inside it. The file does not exist until put or a
// write call creates it, so a test can start from a missing file.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        path_ = (dir_ / "test.ini").string();
    }

    // Binary mode keeps \r\n and \n exactly as given, which the byte comparisons of the write
    // tests rely on.
    void put(const std::string& content) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << content;
    }
    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Reads one value through a buffer of the given size. The buffer starts full of 0x7f, so the
    // text ends where the call put its terminator and not at a zero that was there before.
    std::string get(const char* section, const char* key, const char* def = "DEF", DWORD size = 256,
                    DWORD* result = nullptr) {
        std::string buf(size, '\x7f');
        DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, path_.c_str());
        if (result != nullptr)
            *result = n;
        return std::string(buf.c_str());
    }

    // Must stay declared before dir_, whose initializer reads it; members are built in declaration
    // order.
    test_support::temp_folder temp_{"profile"};
    const std::filesystem::path dir_ = temp_.fs_path();
    std::string path_;
};

// One file and one lookup in it. An expected "DEF" means the key was not found, since that is the
// default the test passes.
struct lookup_case {
    const char* name;
    const char* file;
    const char* section;
    const char* key;
    const char* expected;
};

// Each file exercises one rule that a caller depends on.
const lookup_case lookup_cases[] = {
    {"plain", "[A]\nk=v\n", "A", "k", "v"},
    {"section case", "[Option]\nk=v\n", "OPTION", "k", "v"},
    {"key case", "[A]\nCompany_Code=7\n", "a", "COMPANY_CODE", "7"},
    {"first key wins", "[A]\nk=one\nk=two\n", "A", "k", "one"},
    {"first key across repeated section", "[A]\nx=1\n[B]\nk=b\n[A]\nk=late\n", "A", "k", "late"},
    {"first of repeated section wins", "[A]\nk=early\n[A]\nk=late\n", "A", "k", "early"},
    {"spaces trimmed", "[A]\n  k  =   spaced value \t\n", "A", "k", "spaced value"},
    {"crlf", "[A]\r\nk=v\r\n", "A", "k", "v"},
    {"no final newline", "[A]\nk=v", "A", "k", "v"},
    {"quotes stripped", "[A]\nk=\" quoted \"\n", "A", "k", " quoted "},
    {"unmatched quote kept", "[A]\nk=\"open\n", "A", "k", "\"open"},
    {"semicolon inside value kept", "[A]\nk=a ; b\n", "A", "k", "a ; b"},
    {"comment line skipped", "[A]\n;k=commented\nk=real\n", "A", "k", "real"},
    {"indented comment", "[A]\n   ;k=commented\n", "A", "k", "DEF"},
    {"empty value", "[A]\nk=\n", "A", "k", ""},
    {"line without equals has no value", "[A]\nk\n", "A", "k", "DEF"},
    {"empty key name", "[A]\n=text\n", "A", "", "text"},
    {"equals in value", "[A]\nk=a=b\n", "A", "k", "a=b"},
    {"spaces inside section brackets", "[ A ]\nk=v\n", "A", "k", "v"},
    {"key before any section", "k=v\n[A]\n", "A", "k", "DEF"},
    {"other section", "[B]\nk=v\n", "A", "k", "DEF"},
    {"missing section", "", "A", "k", "DEF"},
    {"utf8 bytes kept", "[A]\nk=caf\xc3\xa9\n", "A", "k", "caf\xc3\xa9"},
};

// Makes the test framework print the case's name on failure instead of the raw bytes of the
// struct.
void PrintTo(const lookup_case& c, std::ostream* os) {
    *os << c.name;
}

class ProfileLookup : public ProfileTest, public ::testing::WithParamInterface<lookup_case> {};

TEST_P(ProfileLookup, ValueAsCallersExpect) {
    put(GetParam().file);
    DWORD n = 0;
    std::string v = get(GetParam().section, GetParam().key, "DEF", 256, &n);
    EXPECT_EQ(v, GetParam().expected);
    // The count leaves out the terminator, so it equals the length of the text.
    EXPECT_EQ(n, v.size());
}

// Test names may hold only letters, digits and underscores, so "key before any section" becomes
// key_before_any_section. Two names that differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Files, ProfileLookup, ::testing::ValuesIn(lookup_cases), [](const auto& info) {
    std::string n = info.param.name;
    for (auto& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

TEST_F(ProfileTest, MissingFileGivesDefaultWithTrailingBlanksRemoved) {
    EXPECT_EQ(get("A", "k", "dflt  "), "dflt");
    EXPECT_EQ(get("A", "k", nullptr), "");
    EXPECT_EQ(GetPrivateProfileIntA("A", "k", 42, path_.c_str()), 42u);
}

TEST_F(ProfileTest, TruncatedCopiesReturnWindowsCounts) {
    put("[A]\nk=abcdef\nl=x\n[B]\n[CC]\n");
    DWORD n = 0;
    // Size 4 leaves room for three characters and the terminator, so the count is 3, that is size
    // - 1. The default is cut in the same way. Size 7 is the smallest that holds all of "abcdef".
    EXPECT_EQ(get("A", "k", "", 4, &n), "abc");
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(get("A", "missing", "123456", 4, &n), "123");
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(get("A", "k", "", 7, &n), "abcdef");
    EXPECT_EQ(n, 6u);

    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    // A null section lists the section names, each with its own terminator, and one more ends the
    // list. A, B and CC take 2 + 2 + 3 = 7 units; the closing terminator is not counted.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, path_.c_str()), 7u);
    EXPECT_EQ(std::string(buf, 8), std::string("A\0B\0CC\0\0", 8));
    // "A\0B\0CC\0\0" needs 8 units; with 6 it is cut and the result is nSize - 2.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buf, 6, path_.c_str()), 4u);
    EXPECT_EQ(std::string(buf, 6), std::string("A\0B\0\0\0", 6));

    std::memset(buf, 'x', sizeof buf);
    // A null key lists the key names of the section: k and l take 2 + 2 = 4 units.
    EXPECT_EQ(GetPrivateProfileStringA("a", nullptr, "", buf, sizeof buf, path_.c_str()), 4u);
    EXPECT_EQ(std::string(buf, 5), std::string("k\0l\0\0", 5));
    std::memset(buf, 'x', sizeof buf);
    // Even the shortest list must end in two terminators, so size 3 leaves one unit for k and the
    // result is 3 - 2 = 1.
    EXPECT_EQ(GetPrivateProfileStringA("A", nullptr, "", buf, 3, path_.c_str()), 1u);
    EXPECT_EQ(std::string(buf, 3), std::string("k\0\0", 3));

    EXPECT_EQ(GetPrivateProfileStringA("A", "k", "", buf, 0, path_.c_str()), 0u);
}

struct int_case {
    const char* value;
    UINT expected;
};

// A value is read as an optional sign and leading digits, after blanks and quotes are removed.
// Text without leading digits gives 0, not the default. Results wrap at 32 bits: -3 comes back as
// 4294967293, and 4294967297, which is 2^32 + 1, as 1.
TEST_F(ProfileTest, IntegersStopAtFirstNonDigit) {
    const int_case cases[] = {
        {"71", 71},     {"071", 71},  {"71abc", 71}, {"abc", 0},       {"  12  ", 12},
        {"-3", 0u - 3}, {"+5", 5},    {"0x10", 0},   {"65539", 65539}, {"4294967297", 1},
        {"", 99},       {"\"8\"", 8}, {"1 2", 1},
    };
    for (auto const& c : cases) {
        put(std::string("[A]\nk=") + c.value + "\n");
        EXPECT_EQ(GetPrivateProfileIntA("A", "k", 99, path_.c_str()), c.expected) << c.value;
    }
    // A key without an equals sign has no value, so the default is used here.
    put("[A]\nk\n");
    EXPECT_EQ(GetPrivateProfileIntA("A", "k", 99, path_.c_str()), 99u);
}

TEST_F(ProfileTest, WritesKeepTheRestOfTheFile) {
    put("; header\r\n[A]\r\nKey = old ; note\r\nother=1\r\n\r\n[B]\r\nx=2\r\n");
    // Replacing a value rewrites its whole line: the spaces around the equals sign and the ";
    // note" go, while the file's own spelling "Key" and its \r\n stay.
    ASSERT_TRUE(WritePrivateProfileStringA("a", "KEY", "new", path_.c_str()));
    EXPECT_EQ(contents(), "; header\r\n[A]\r\nKey=new\r\nother=1\r\n\r\n[B]\r\nx=2\r\n");

    // A new key goes after the section's last key and before the blank line, so the gap between
    // sections survives.
    ASSERT_TRUE(WritePrivateProfileStringA("A", "added", "3", path_.c_str()));
    EXPECT_EQ(contents(), "; header\r\n[A]\r\nKey=new\r\nother=1\r\nadded=3\r\n\r\n[B]\r\nx=2\r\n");

    // A null value deletes the key's line.
    ASSERT_TRUE(WritePrivateProfileStringA("A", "other", nullptr, path_.c_str()));
    EXPECT_EQ(contents(), "; header\r\n[A]\r\nKey=new\r\nadded=3\r\n\r\n[B]\r\nx=2\r\n");

    // An unknown section is added at the end of the file, with the line ends the file already
    // uses.
    ASSERT_TRUE(WritePrivateProfileStringA("C", "y", "4", path_.c_str()));
    EXPECT_EQ(contents(), "; header\r\n[A]\r\nKey=new\r\nadded=3\r\n\r\n[B]\r\nx=2\r\n[C]\r\ny=4\r\n");

    // A null key removes the whole section, header included, and the name matches whatever its
    // case.
    ASSERT_TRUE(WritePrivateProfileStringA("b", nullptr, nullptr, path_.c_str()));
    EXPECT_EQ(contents(), "; header\r\n[A]\r\nKey=new\r\nadded=3\r\n\r\n[C]\r\ny=4\r\n");
    EXPECT_EQ(get("C", "y"), "4");
}

TEST_F(ProfileTest, WriteCreatesFileAndRefusesLineBreaks) {
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", path_.c_str()));
    EXPECT_EQ(contents(), "[S]\nk=v\n");
    // These characters would change the file's structure: a line break could start a new section,
    // an equals sign would end the key early, and a bracket would end the section name. The call
    // fails and the file stays as it was.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v\n[Evil]", path_.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("S", "a=b", "v", path_.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("S]", "k", "v", path_.c_str()));
    EXPECT_EQ(contents(), "[S]\nk=v\n");
    // A file without a final line end gets one before the new line.
    put("[S]\nk=v");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "m", "w", path_.c_str()));
    EXPECT_EQ(contents(), "[S]\nk=v\nm=w\n");
}

TEST_F(ProfileTest, WriteKeepsPermissionsAndFailsWithoutTouchingTheFile) {
    put("[S]\nk=v\n");
    ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
    // The file must keep mode 0600 after a write, however its new content gets there; otherwise a
    // private file could become readable by others.
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "w", path_.c_str()));
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::string missing = (dir_ / "no_such_dir" / "x.ini").string();
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", missing.c_str()));
    // One entry means only test.ini is left: neither the successful nor the failed write leaves a
    // temporary file in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()),
              1);
}

TEST_F(ProfileTest, WideFormsConvertAtTheBoundary) {
    put("[Lang]\n10058=Warnung \xc3\xbc\n");
    std::u16string const file = win::utf8_to_u16(path_);
    WCHAR buf[260];
    // Wide counts are in UTF-16 units: the last letter of the value takes two bytes in the file
    // but one unit here.
    DWORD n = GetPrivateProfileStringW(u"LANG", u"10058", u"Language Load Fail", buf, 260, file.c_str());
    EXPECT_EQ(std::u16string(buf, n), u"Warnung \u00fc");
    n = GetPrivateProfileStringW(u"LANG", u"1", u"Language Load Fail", buf, 5, file.c_str());
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::u16string(buf), u"Lang");
    // The key exists but its text has no leading digits, so the result is 0 and not the default 5.
    EXPECT_EQ(GetPrivateProfileIntW(u"lang", u"10058", 5, file.c_str()), 0u);

    ASSERT_TRUE(WritePrivateProfileStringW(u"Lang", u"1", u"\u00e9t\u00e9", file.c_str()));
    EXPECT_EQ(contents(), "[Lang]\n10058=Warnung \xc3\xbc\n1=\xc3\xa9t\xc3\xa9\n");
    n = GetPrivateProfileStringW(nullptr, nullptr, u"", buf, 260, file.c_str());
    // "Lang" and its terminator make 5; comparing n + 1 units also covers the terminator that
    // closes the list.
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"Lang\0\0", 6));
}

// Keys match as text, not as numbers, so 010058 and 10058 stay separate. A line without an equals
// sign is listed among the key names but has no value.
TEST(ProfileParse, ParsedFileAnswersLikeTheReader) {
    auto p = win::profile::parse("[LANG]\n010058 = x\n10058=y\nnovalue\n");
    EXPECT_EQ(p.value("lang", "010058"), "x");
    EXPECT_EQ(p.value("lang", "10058"), "y");
    EXPECT_EQ(p.value("lang", "novalue"), std::nullopt);
    EXPECT_EQ(p.key_names("LANG"), (std::vector<std::string>{"010058", "10058", "novalue"}));
    EXPECT_FALSE(win::profile::load("/nonexistent/dir/file.ini").has_value());
}

} // namespace
