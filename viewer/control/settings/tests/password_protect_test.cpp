/*
 * Checks that stored passwords open again, that damaged or foreign ones are refused, and that the
 * key file has the right place, size and mode. The PasswordTest cases run with XDG_CONFIG_HOME
 * inside a temporary folder, so the key they create goes away with it. ClientPassword covers the
 * one-way hash and uses no folder.
 */
#include "settings/password_protect.h"

#include "test_folder.h"

#include <sys/stat.h>

namespace {

using PasswordTest = TempFolderTest;

TEST_F(PasswordTest, KeyFileIsCreatedOnceForTheUserOnly) {
    EXPECT_EQ(viewer::secret_key_path(), (dir_ / "xdg" / "durvel" / "secret.key").string());
    EXPECT_FALSE(std::filesystem::exists(viewer::secret_key_path()));
    auto const a = viewer::protect_password(u"pw");
    ASSERT_TRUE(a.has_value());
    struct stat st {};
    ASSERT_EQ(stat(viewer::secret_key_path().c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(stat((dir_ / "xdg" / "durvel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string const key = contents("xdg/durvel/secret.key");

    // A second use keeps the key; each protection uses a fresh nonce.
    auto const b = viewer::protect_password(u"pw");
    ASSERT_TRUE(b.has_value());
    EXPECT_NE(*a, *b);
    EXPECT_EQ(contents("xdg/durvel/secret.key"), key);
    EXPECT_EQ(viewer::unprotect_password(*a), u"pw");
    EXPECT_EQ(viewer::unprotect_password(*b), u"pw");

    // A key file others could read is closed to them before use.
    ASSERT_EQ(chmod(viewer::secret_key_path().c_str(), 0644), 0);
    EXPECT_EQ(viewer::unprotect_password(*a), u"pw");
    ASSERT_EQ(stat(viewer::secret_key_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PasswordTest, ProtectedFormsRoundTripAndRejectTampering) {
    // The limit is not on UTF-16 units: 41 ASCII letters fit and 42 do not, yet 21 accented
    // letters are refused too. Those take 2 bytes each in UTF-8, so they also come to 42.
    struct {
        std::u16string plain;
        bool fits;
    } const cases[] = {
        {u"", true},
        {u"a", true},
        {u"\u00e9\u4e2d\U0001F600", true},
        {std::u16string(31, u'x'), true},
        {std::u16string(41, u'y'), true},
        {std::u16string(42, u'z'), false},
        {std::u16string(21, u'\u00e9'), false},
    };
    for (auto const& c : cases) {
        auto const stored = viewer::protect_password(c.plain);
        ASSERT_EQ(stored.has_value(), c.fits) << c.plain.size();
        if (!stored)
            continue;
        EXPECT_LE(stored->size(), 99u);
        // An empty password gives a value that does not count as protected, and it still opens as
        // empty.
        EXPECT_EQ(viewer::is_protected_password(*stored), !c.plain.empty());
        EXPECT_EQ(viewer::unprotect_password(*stored), c.plain);
        if (c.plain.empty())
            continue;
        // A one-letter password could turn up in the stored text by chance, so the search is left
        // to longer ones.
        if (c.plain.size() >= 8) {
            EXPECT_EQ(stored->find(c.plain), std::u16string::npos);
        }
        // The prefix $ag1$ fills indexes 0 to 4, so index 8 lies in the data after it. Choosing B
        // when an A is there, and A otherwise, makes sure the text really changes.
        std::u16string tampered = *stored;
        tampered[8] = tampered[8] == u'A' ? u'B' : u'A';
        EXPECT_FALSE(viewer::unprotect_password(tampered).has_value());
        EXPECT_FALSE(viewer::unprotect_password(stored->substr(0, stored->size() - 4)).has_value());
    }
    // The prefix with nothing behind it, or with non-ASCII letters behind it, is refused. Text
    // without the prefix comes back as it is.
    EXPECT_FALSE(viewer::unprotect_password(u"$ag1$").has_value());
    EXPECT_FALSE(viewer::unprotect_password(u"$ag1$\u00e9\u00e9\u00e9\u00e9").has_value());
    EXPECT_EQ(viewer::unprotect_password(u"legacy plain"), u"legacy plain");
}

TEST_F(PasswordTest, AnotherUsersKeyCannotOpenTheForm) {
    auto const stored = viewer::protect_password(u"secret");
    ASSERT_TRUE(stored.has_value());
    std::filesystem::create_directory(dir_ / "other");
    // The folder is switched after protecting, so the key that made the form is no longer found.
    setenv("XDG_CONFIG_HOME", (dir_ / "other").c_str(), 1);
    EXPECT_FALSE(viewer::unprotect_password(*stored).has_value());
    // Opening does not create a key; only protecting does.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "other" / "durvel" / "secret.key"));
}

TEST(ClientPassword, HashFitsTheFieldAndVerifies) {
    std::u16string const hashed = viewer::hash_client_password(u"Local pw \u00e9");
    EXPECT_TRUE(viewer::is_hashed_client_password(hashed));
    EXPECT_LE(hashed.size(), 63u);
    EXPECT_EQ(hashed.find(u"Local"), std::u16string::npos);
    // Hashing the same password twice gives two different texts, so a check has to go through
    // verify_client_password and not compare hashes.
    EXPECT_NE(viewer::hash_client_password(u"Local pw \u00e9"), hashed);
    EXPECT_TRUE(viewer::verify_client_password(hashed, u"Local pw \u00e9"));
    EXPECT_FALSE(viewer::verify_client_password(hashed, u"Local pw e"));
    EXPECT_FALSE(viewer::verify_client_password(hashed, u""));
    EXPECT_FALSE(viewer::verify_client_password(hashed.substr(0, 40), u"Local pw \u00e9"));

    // An old plain value is still accepted until it is saved again.
    EXPECT_TRUE(viewer::verify_client_password(u"1234", u"1234"));
    EXPECT_FALSE(viewer::verify_client_password(u"1234", u"12345"));
    EXPECT_TRUE(viewer::verify_client_password(u"", u""));
}

} // namespace
