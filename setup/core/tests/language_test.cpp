// The application object's language table: which file a language code reads, how the loader reads
// it, and what a lookup of an absent id leaves behind.
#include "setup/CzuRemoteSetupApp.h"

#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace {

// Every file names itself in text 1.
const char* const language_files[] = {"LANG_ENG.ini", "LANG_22.ini", "LANG_KOR.ini", "LANG_GER.ini"};

std::u16string folder_of(const test_support::temp_folder& f) {
    return win::utf8_to_u16(f.path());
}

void put_language(const test_support::temp_folder& f, const std::string& name) {
    f.put(name, "[LANG]\n1=" + name + "\n");
}

// Sets the user's locale for one scope, as the system language.
class locale_scope {
public:
    explicit locale_scope(const char* locale) {
        if (const char* old = std::getenv("LC_ALL"))
            old_ = old;
        ::setenv("LC_ALL", locale, 1);
    }
    ~locale_scope() {
        if (old_)
            ::setenv("LC_ALL", old_->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }

private:
    std::optional<std::string> old_;
};

class LanguageTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        for (const char* name : language_files)
            put_language(folder, name);
    }
    // The file a language code loads, by the name it gives in text 1.
    std::u16string loaded_by(int code) {
        lang::language_table table;
        EXPECT_TRUE(CzuRemoteSetupApp::LoadLanguageTable(folder_of(folder), 0, code, table));
        return table.text(1);
    }
    test_support::temp_folder folder{"morvex_lang"};
};

} // namespace

TEST_F(LanguageTable, LanguageCodeChoosesTheFile) {
    struct code_case {
        int code;
        const char16_t* file;
    };
    const code_case cases[] = {{2, u"LANG_ENG.ini"},     {3, u"LANG_22.ini"},   {22, u"LANG_22.ini"},
                               {1, u"LANG_KOR.ini"},     {13, u"LANG_GER.ini"}, {25, u"LANG_ENG.ini"},
                               {0x10003, u"LANG_22.ini"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(loaded_by(c.code), c.file);
    }
}

TEST_F(LanguageTable, CodeZeroFollowsTheSystemLanguage) {
    {
        locale_scope japanese("ja_JP.UTF-8"); // 1041
        EXPECT_EQ(loaded_by(0), u"LANG_22.ini");
    }
    {
        locale_scope brazilian("pt_BR.UTF-8"); // 1046, which has no file of its own
        EXPECT_EQ(loaded_by(0), u"LANG_ENG.ini");
    }
}

TEST_F(LanguageTable, AMissingFileFallsBackToEnglishAndNoFileLoadsNothing) {
    std::filesystem::remove(folder / "LANG_KOR.ini");
    EXPECT_EQ(loaded_by(1), u"LANG_ENG.ini");

    test_support::temp_folder empty("morvex_lang_none");
    lang::language_table table{lang::language_table::miss::insert_empty};
    EXPECT_FALSE(CzuRemoteSetupApp::LoadLanguageTable(folder_of(empty), 0, 2, table));
    EXPECT_EQ(table.size(), 0u);
}

TEST_F(LanguageTable, TheLibrarysOwnFileWinsAndTheSharedOneFillsTheRest) {
    folder.put("LANG_ENG.ini", "[LANG]\n1=shared\n20201=Setup changed: camera\n");
    std::filesystem::create_directories(folder / "setup");
    folder.put("setup/LANG_ENG.ini", "[LANG]\n20201=Record Setup\n30=own only\n");
    lang::language_table table;
    ASSERT_TRUE(CzuRemoteSetupApp::LoadLanguageTable(folder_of(folder), 0, 2, table));
    EXPECT_EQ(table.text(20201), u"Record Setup");
    EXPECT_EQ(table.text(1), u"shared");
    EXPECT_EQ(table.text(30), u"own only");

    // Either file alone loads.
    test_support::temp_folder own_only("morvex_lang_own");
    std::filesystem::create_directories(own_only / "setup");
    own_only.put("setup/LANG_ENG.ini", "[LANG]\n5=five\n");
    lang::language_table own_table;
    EXPECT_TRUE(CzuRemoteSetupApp::LoadLanguageTable(folder_of(own_only), 0, 2, own_table));
    EXPECT_EQ(own_table.text(5), u"five");
}

// A person's language beside the library's English file: each folder reads the chosen language's file,
// or English when it has none, and every file of the chosen language comes before any English one.
TEST_F(LanguageTable, TheChosenLanguageWinsOverTheLibrarysEnglish) {
    std::filesystem::create_directories(folder / "setup");
    folder.put("setup/LANG_ENG.ini", "[LANG]\n20201=Record Setup\n10002=OK\n30=own only\n");
    folder.put("LANG_GER.ini", "[LANG]\n20201=Aufnahme\n10002=OK (de)\n");
    folder.put("LANG_KOR.ini", "[LANG]\n10002=OK (ko)\n");
    folder.put("setup/LANG_KOR.ini", "[LANG]\n20201=Record (ko)\n");
    const struct {
        const char* name;
        int code;
        std::map<int, std::u16string> texts; // empty text: the id is not in the table
    } rows[] = {
        {"the shared German file wins, the library's English fills the rest",
         13,
         {{20201, u"Aufnahme"}, {10002, u"OK (de)"}, {30, u"own only"}}},
        {"the library's own file of the language comes first, no English is read",
         1,
         {{20201, u"Record (ko)"}, {10002, u"OK (ko)"}, {30, u""}}},
        {"English reads the library's file first",
         2,
         {{20201, u"Record Setup"}, {10002, u"OK"}, {1, u"LANG_ENG.ini"}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        lang::language_table table;
        ASSERT_TRUE(CzuRemoteSetupApp::LoadLanguageTable(folder_of(folder), 0, r.code, table));
        for (const auto& [id, text] : r.texts) {
            EXPECT_EQ(table.contains(id), !text.empty()) << id;
            EXPECT_EQ(table.text(id), text) << id;
        }
    }
}

TEST(DeployedTexts, TheSetupCaptionsDoNotReadAsTheViewersLogLines) {
    lang::language_table table;
    ASSERT_TRUE(CzuRemoteSetupApp::LoadLanguageTable(win::utf8_to_u16(MORVEX_LANG_FOLDER), 0, 2, table));
    EXPECT_EQ(table.text(20201), u"Record Setup");
    EXPECT_EQ(table.text(20207), u"System Setup");
    // The shared file still gives every id the library's file lacks.
    EXPECT_EQ(table.text(10002), u"OK");
}

TEST_F(LanguageTable, TheLoaderReadsKeysAndTheProfileGivesTheirTexts) {
    folder.put("LANG_ENG.ini", "; a comment\n"
                               "[LANG]\n"
                               "\n"
                               "100=first\n"
                               "100=second\n"
                               "  200 \t=padded key\n"
                               "[OTHER]\n"
                               "300=elsewhere\n");
    lang::language_table table;
    ASSERT_TRUE(CzuRemoteSetupApp::LoadLanguageTable(folder_of(folder), 0, 2, table));
    EXPECT_EQ(table.text(100), u"first");
    // A key the LANG section lacks reads as the profile reader's default.
    EXPECT_EQ(table.text(300), u"Language Load Fail");
    EXPECT_TRUE(table.contains(200));
    // Comments, sections and the empty line add nothing.
    EXPECT_EQ(table.size(), 3u);
}

TEST_F(LanguageTable, ALineOf2048BytesEndsTheReading) {
    const std::string long_value(2047 - 4, 'x');
    folder.put("LANG_ENG.ini", "[LANG]\n1=one\n2=" + std::string(2047 - 2, 'y') +
                                   "\n3=" + std::string(2048 - 2, 'z') + "\n4=four\n");
    lang::language_table table;
    ASSERT_TRUE(CzuRemoteSetupApp::LoadLanguageTable(folder_of(folder), 0, 2, table));
    EXPECT_TRUE(table.contains(1));
    EXPECT_TRUE(table.contains(2)) << "a line of 2047 bytes is read";
    EXPECT_EQ(table.text(2).size(), 259u) << "a text keeps 259 characters";
    EXPECT_FALSE(table.contains(3));
    EXPECT_FALSE(table.contains(4));
}

TEST_F(LanguageTable, TheApplicationEntersAnAbsentIdWithAnEmptyText) {
    CzuRemoteSetupApp& app = theSetupApp();
    ASSERT_TRUE(app.Open(folder_of(folder), 0, 2, nullptr));
    EXPECT_EQ(app.GetText(1).str(), u"LANG_ENG.ini");
    EXPECT_FALSE(app.texts.contains(77));
    EXPECT_TRUE(app.GetText(77).IsEmpty());
    EXPECT_TRUE(app.texts.contains(77));

    // A language change reloads from the same folder; a later dialog reads the new texts.
    EXPECT_TRUE(app.SetLanguageCode(13));
    EXPECT_EQ(app.GetText(1).str(), u"LANG_GER.ini");
    EXPECT_FALSE(app.texts.contains(77));

    // The company code a dialog tests is whatever was set last.
    app.companyCode = 65;
    EXPECT_EQ(theSetupApp().companyCode, 65);

    test_support::temp_folder empty("morvex_lang_none");
    EXPECT_FALSE(app.Open(folder_of(empty), 0, 2, nullptr));
    EXPECT_TRUE(app.opened) << "the library opens without texts";
    EXPECT_TRUE(app.GetText(1).IsEmpty());
}

// Several families add to the library's own file: an id given twice would hide its second text.
TEST(DeployedTexts, TheLibrarysOwnFileGivesEachIdOnce) {
    std::ifstream in(std::filesystem::path(MORVEX_LANG_FOLDER) / CzuRemoteSetupApp::own_language_subfolder /
                     "LANG_ENG.ini");
    ASSERT_TRUE(in.is_open());
    std::map<long, int> seen;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] >= '0' && line[0] <= '9')
            ++seen[std::stol(line)];
    EXPECT_GT(seen.size(), 100u);
    for (const auto& [id, count] : seen)
        EXPECT_EQ(count, 1) << "id " << id;
}

TEST(LanguageFormat, ALanguageTextTakesOneIntegerAndShowsAnyOtherPercent) {
    CzuRemoteSetupApp& app = theSetupApp();
    app.texts.clear();
    app.texts.insert(500, u"Channel %d of %s at 100%");
    app.texts.insert(501, u"%n%x%p");
    EXPECT_EQ(app.FormatText(500, 7).str(), u"Channel 7 of %s at 100%");
    EXPECT_EQ(app.FormatText(501, 255).str(), u"%nff%p");
}
