/*
 * Checks which language file a language code and a system language id lead to, what a load takes
 * from such a file, and how the system id follows from the locale environment. The tests on the
 * fixture write small files into a temporary folder, load them into a language_table and look ids
 * up in it. They pass the system id in explicitly, so the locale of the machine does not sway
 * them. The locale test sets the environment itself, and the last test loads a file from the
 * build's module folder.
 */
#include "lang/language_table.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class LangTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(temp_.path().empty()); }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and a
    // load may follow at once. Writing a name again replaces the old content, and binary mode
    // keeps "\r\n" and "\n" as the test spells them.
    void put(const std::string& name, const std::string& content) {
        std::ofstream(dir_ / name, std::ios::binary) << content;
    }
    lang::load_options system(WORD langid) {
        lang::load_options o;
        o.system_langid = langid;
        return o;
    }
    // Must stay declared before dir_ and folder_: members are initialised in declaration order,
    // and both take their path from it.
    test_support::temp_folder temp_{"lang"};
    const std::filesystem::path dir_ = temp_.fs_path();
    const std::string folder_ = temp_.path() + "/";
};

struct choice_case {
    WORD language_code;
    WORD system_langid;
    const char* file;
};

TEST_F(LangTest, FileChoiceByLanguageCodeAndSystemLanguage) {
    for (const char* f : {"LANG_ENG.ini", "LANG_22.ini", "LANG_KOR.ini", "LANG_SPN.ini", "LANG_CHA.ini",
                          "LANG_TAI.ini", "LANG_FRN.ini", "LANG_POR_P.ini", "LANG_GER.ini", "LANG_CZE.ini"})
        put(f, "[LANG]\n");
    // A nonzero code outweighs the system id: {2, 1042} expects English although 1042 alone stands
    // for Korean here, and {25, 1031} expects English although a German file is present. With code
    // 0 the system id decides, and 1046 expects English even though LANG_POR_P.ini exists.
    const choice_case cases[] = {
        {3, 1033, "LANG_22.ini"},
        {22, 1033, "LANG_22.ini"},
        {0, 1041, "LANG_22.ini"},
        {2, 1042, "LANG_ENG.ini"},
        {0, 1046, "LANG_ENG.ini"},
        {0, 3082, "LANG_SPN.ini"},
        {0, 1034, "LANG_SPN.ini"},
        {24, 1033, "LANG_SPN.ini"},
        {1, 1033, "LANG_KOR.ini"},
        {4, 1033, "LANG_CHA.ini"},
        {5, 1033, "LANG_TAI.ini"},
        {23, 1033, "LANG_FRN.ini"},
        {20, 1033, "LANG_POR_P.ini"},
        {13, 1033, "LANG_GER.ini"},
        {19, 1033, "LANG_CZE.ini"},
        {25, 1031, "LANG_ENG.ini"},
        {0, 22, "LANG_22.ini"},
        // Files that are not there fall back to English.
        {6, 1033, "LANG_ENG.ini"},
        {0, 1049, "LANG_ENG.ini"},
        {12, 1033, "LANG_ENG.ini"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(lang::language_file_path(folder_, c.language_code, system(c.system_langid)),
                  folder_ + c.file)
            << "code " << c.language_code << " system " << c.system_langid;
    // A folder given without a separator reaches the same file.
    EXPECT_EQ(lang::language_file_path(dir_.string(), 3, system(1033)), folder_ + "LANG_22.ini");
    // The code is taken as 16 bits.
    EXPECT_EQ(lang::language_code_to_langid(static_cast<WORD>(65539)), 1041);
}

TEST_F(LangTest, BothFilesMissingLeavesTableAndFails) {
    // A name that merely begins like the wanted one must not be taken for it.
    put("LANG_RUS.ini.bak", "[LANG]\n1=x\n");
    lang::language_table table;
    // An entry made beforehand shows that a failed load neither clears the table nor adds to it.
    table.insert(5, u"kept");
    EXPECT_FALSE(lang::load_language_table(folder_, 6, table, system(1033)));
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.text(lang::warning_caption_id), u"");

    // The same code 6 now succeeds through the English file, so the earlier failure needed both
    // files to be absent.
    put("LANG_ENG.ini", "[LANG]\n10058=Warning\n");
    EXPECT_TRUE(lang::load_language_table(folder_, 6, table, system(1033)));
    EXPECT_EQ(table.text(10058), u"Warning");
}

TEST_F(LangTest, ParsingEdgeCases) {
    std::string const long_value(300, 'v');
    // Ids are expected from key lines in any section, while their values are sought in [LANG]
    // only. That is why the lines below [OTHER] yield ids whose text is the failure text. The two
    // spellings of 10058 check that the number counts, not its digits, and that the first line
    // wins.
    put("LANG_ENG.ini", "; comment=1\r\n"
                        "[LANG]\r\n"
                        "\r\n"
                        "010058 = Caption \r\n"
                        "10058=Second\r\n"
                        "7\t \t =  seven\r\n"
                        "20 =" +
                            long_value +
                            "\r\n"
                            "just text\r\n"
                            "[OTHER]\r\n"
                            "30=elsewhere\r\n"
                            "-5=minus\r\n"
                            "12abc=trailing letters\r\n"
                            "99999999999=clamped\r\n"
                            "caf\xc3\xa9=nonumber\r\n");
    lang::language_table table;
    ASSERT_TRUE(lang::load_language_table(folder_, 0, table, system(1033)));
    EXPECT_EQ(table.text(10058), u"Caption");
    EXPECT_EQ(table.text(7), u"seven");
    // The 300 characters are cut to 259.
    EXPECT_EQ(table.text(20), std::u16string(259, u'v'));
    // A key line outside the LANG section, and a line without "=" (the empty key, which the file lacks).
    EXPECT_EQ(table.text(30), u"Language Load Fail");
    EXPECT_EQ(table.text(0), u"Language Load Fail");
    EXPECT_EQ(table.text(-5), u"Language Load Fail");
    EXPECT_EQ(table.text(12), u"Language Load Fail");
    // 99999999999 does not fit an int and is expected to end at the largest one instead of
    // wrapping round.
    EXPECT_EQ(table.text(2147483647), u"Language Load Fail");
    // The ids are 10058, 7, 20, 0, 30, -5, 12 and 2147483647. The second 10058 line adds nothing,
    // and the lines without a number share id 0.
    EXPECT_EQ(table.size(), 8u);
    // An id that no line names gives an empty text, unlike one that is named but has no value in
    // [LANG].
    EXPECT_EQ(table.text(1), u"");
}

TEST_F(LangTest, EmptyKeyTakesTheValueOfAnEmptyKeyLine) {
    // The line without "=" yields the empty key, and the later "=" line supplies that key's value.
    put("LANG_ENG.ini", "[LANG]\nno equals sign\n= blank key\n");
    lang::language_table table;
    ASSERT_TRUE(lang::load_language_table(folder_, 0, table, system(1033)));
    EXPECT_EQ(table.text(0), u"blank key");
}

TEST_F(LangTest, OverLongLineEndsTheReading) {
    put("LANG_ENG.ini", "[LANG]\n1=one\n2=" + std::string(2998, 'x') + "\n3=three\n");
    lang::language_table table;
    EXPECT_TRUE(lang::load_language_table(folder_, 0, table, system(1033)));
    EXPECT_EQ(table.text(1), u"one");
    EXPECT_FALSE(table.contains(2));
    EXPECT_FALSE(table.contains(3));

    // A line of exactly the limit is read; one byte more is not.
    put("LANG_ENG.ini", "[LANG]\n4=" + std::string(2045, 'y') + "\n5=" + std::string(2046, 'z') + "\n");
    // The lines are 2047 and 2048 bytes long without their line ends, so the default limit falls
    // between them. Raising it by one byte lets id 5 in.
    lang::language_table limit;
    EXPECT_TRUE(lang::load_language_table(folder_, 0, limit, system(1033)));
    EXPECT_EQ(limit.text(4), std::u16string(259, u'y'));
    EXPECT_FALSE(limit.contains(5));
    lang::load_options wider = system(1033);
    wider.max_line_bytes = 2048;
    EXPECT_TRUE(lang::load_language_table(folder_, 0, limit, wider));
    EXPECT_TRUE(limit.contains(5));
}

TEST_F(LangTest, SecondLoadAddsOnlyNewIds) {
    put("LANG_ENG.ini", "[LANG]\n1=English one\n");
    put("LANG_GER.ini", "[LANG]\n1=Deutsch eins\n2=Deutsch zwei\n");
    lang::language_table table;
    ASSERT_TRUE(lang::load_language_table(folder_, 0, table, system(1033)));
    EXPECT_EQ(table.text(3), u"");
    ASSERT_TRUE(lang::load_language_table(folder_, 13, table, system(1033)));
    EXPECT_EQ(table.text(1), u"English one");
    EXPECT_EQ(table.text(2), u"Deutsch zwei");
    // The earlier lookup of 3 stored nothing in this default mode, so the size stays at the two
    // loaded ids.
    EXPECT_EQ(table.text(3), u"");
    EXPECT_EQ(table.size(), 2u);
}

TEST_F(LangTest, InsertingLookupKeepsALaterLoadFromAddingTheId) {
    put("LANG_ENG.ini", "[LANG]\n2=two\n");
    // In this mode a failed lookup stores an empty text under the id. The load then finds 2 taken
    // and leaves it alone until clear() removes it.
    lang::language_table table(lang::language_table::miss::insert_empty);
    EXPECT_EQ(table.text(2), u"");
    EXPECT_TRUE(table.contains(2));
    ASSERT_TRUE(lang::load_language_table(folder_, 0, table, system(1033)));
    EXPECT_EQ(table.text(2), u"");
    table.clear();
    ASSERT_TRUE(lang::load_language_table(folder_, 0, table, system(1033)));
    EXPECT_EQ(table.text(2), u"two");
}

TEST(LangSystem, LocaleEnvironmentGivesTheLanguageId) {
    struct {
        const char* lang;
        WORD langid;
    } const cases[] = {{"ja_JP.UTF-8", 1041}, {"ko_KR.UTF-8", 1042}, {"zh_TW.UTF-8", 1028},
                       {"zh_CN.UTF-8", 2052}, {"es_ES.UTF-8", 3082}, {"pt_PT.UTF-8", 2070},
                       {"pt_BR.UTF-8", 1046}, {"C", 1033},           {"", 1033},
                       {"de_DE@euro", 1031}};
    // Either variable could outrank LANG, so both go before the cases run.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (auto const& c : cases) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(lang::system_default_langid(), c.langid) << c.lang;
    }
    // LANG still holds "de_DE@euro" from the last case, which would give 1031; getting 1049 shows
    // that LC_ALL wins.
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    EXPECT_EQ(lang::system_default_langid(), 1049);
    unsetenv("LC_ALL");
}

TEST(LangFile, SuiteEnglishFileLiesInTheModuleFolder) {
    const char* bin = LANG_TEST_BIN_DIR;
    lang::language_table table;
    lang::load_options o;
    o.system_langid = 1033;
    ASSERT_TRUE(lang::load_language_table(bin, 0, table, o));
    EXPECT_EQ(table.text(lang::warning_caption_id), u"Warning");
}

} // namespace
