/*
 * Checks the two ways passwords are kept: recorder passwords are encrypted with a per-user key
 * file and can be opened again, while the client password is hashed and can only be verified. The
 * key's place follows XDG_CONFIG_HOME, so tests change that variable to act as another user or to
 * make key creation fail. Older stored values, plain UTF-16 text and the base64 form, are built
 * here by helpers that do not use the code under test, apart from the key file it made.
 */
#include "viewer_settings/password_protect.h"

#include "test_folder.h"

#include "win/strconv.h"

#include <openssl/evp.h>

#include <sys/stat.h>

namespace {

using PasswordTest = TempFolderTest;

// A text as an old file's field holds it: UTF-16 units, little-endian.
std::string field_of(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        // The low byte goes first: U+00E9 becomes the bytes E9 00, and U+4E2D becomes 2D 4E.
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

std::string base64(const std::vector<unsigned char>& data) {
    // Base64 gives four characters for each started group of three bytes, and EVP_EncodeBlock also
    // writes a closing NUL, hence the extra byte. For 30 bytes the buffer is 41 long and is then
    // cut to the 40 returned.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    out.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                                        data.data(), static_cast<int>(data.size()))));
    return out;
}

// The form earlier versions wrote, made here with OpenSSL: "$ag1$" and base64 of the nonce, the
// AES-256-GCM ciphertext and the tag.
std::u16string base64_form(const std::string& key, const std::string& plain) {
    // The layout is a 12-byte nonce, the ciphertext (as long as the plain text in GCM) and a
    // 16-byte tag. "pw" gives 12 + 2 + 16 = 30 bytes.
    std::vector<unsigned char> data(12 + plain.size() + 16);
    for (std::size_t i = 0; i < 12; ++i)
        data[i] = static_cast<unsigned char>(i * 7 + 1);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    // The order matters: the tag can be fetched only after the final call. That call adds no bytes
    // in GCM, so the tag's place follows from plain.size() alone. The && chain stops at the first
    // step that fails.
    bool ok =
        EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.data()), data.data()) == 1 &&
        EVP_EncryptUpdate(ctx, data.data() + 12, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx, data.data() + 12 + len, &len) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, data.data() + 12 + plain.size()) == 1;
    EVP_CIPHER_CTX_free(ctx);
    EXPECT_TRUE(ok);
    std::string const text = "$ag1$" + base64(data);
    return std::u16string(text.begin(), text.end());
}

TEST_F(PasswordTest, KeyFileIsCreatedOnceForTheUserOnly) {
    EXPECT_EQ(viewer::secret_key_path(), (dir_ / "xdg" / "durvel" / "secret.key").string());
    // Asking for the path must not create the key; the first protect_password call below does.
    EXPECT_FALSE(std::filesystem::exists(viewer::secret_key_path()));
    auto const a = viewer::protect_password(u"pw");
    ASSERT_TRUE(a.has_value());
    struct stat st {};
    ASSERT_EQ(stat(viewer::secret_key_path().c_str(), &st), 0);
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

// The field holds the marker, nonce, tag and ciphertext as raw bytes, padded so every password
// the recorders take has one size of form.
TEST_F(PasswordTest, ProtectedFormsAreRawFieldBytesThatRoundTripAndRejectTampering) {
    // A form takes 5 bytes of marker, 12 of nonce, 16 of tag and a ciphertext padded to a multiple
    // of 32, with at least one byte beyond the password. So 31 bytes give 33 + 32 = 65, 32 bytes
    // give 33 + 64 = 97, and 159 give 33 + 160 = 193. Sizes count UTF-8 bytes, not UTF-16 units.
    struct {
        std::u16string plain;
        std::size_t field; // 0: does not fit
    } const cases[] = {
        {u"", 0 + 0},
        {u"a", 65},
        {u"\u00e9\u4e2d\U0001F600", 65},
        {std::u16string(31, u'x'), 65},
        {std::u16string(32, u'y'), 97},
        {std::u16string(15, u'\u00e9') + u"x", 65}, // 31 bytes in UTF-8
        {std::u16string(159, u'z'), 193},
        {std::u16string(160, u'z'), 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.plain.size());
        auto const stored = viewer::protect_password(c.plain);
        // The empty password also has 0 in its row, but there it means an empty stored form, not a
        // refusal.
        if (!c.plain.empty() && c.field == 0) {
            EXPECT_FALSE(stored.has_value());
            continue;
        }
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->size(), c.field);
        EXPECT_EQ(viewer::is_protected_password(*stored), !c.plain.empty());
        EXPECT_EQ(viewer::unprotect_password(*stored), c.plain);
        if (c.plain.empty())
            continue;
        EXPECT_EQ(stored->substr(0, 5), "$ag2$");
        // Shorter passwords are skipped because one or two bytes could turn up by chance in the
        // random-looking form.
        if (c.plain.size() >= 8) {
            EXPECT_EQ(stored->find(win::u16_to_utf8(c.plain)), std::string::npos);
        }
        // The three places hit different parts: byte 5 is the first of the nonce, byte 20 lies in
        // the tag, and the last byte belongs to the ciphertext.
        for (std::size_t at : {std::size_t{5}, std::size_t{20}, stored->size() - 1}) {
            std::string tampered = *stored;
            tampered[at] = static_cast<char>(tampered[at] ^ 0x01);
            EXPECT_FALSE(viewer::unprotect_password(tampered).has_value()) << "byte " << at;
        }
        EXPECT_FALSE(viewer::unprotect_password(stored->substr(0, stored->size() - 1)).has_value());
        // Taking off 32 bytes removes a whole padding step. A 97-byte form becomes 65 bytes, a
        // length that is valid in itself, so a length check alone would not refuse it.
        EXPECT_FALSE(viewer::unprotect_password(stored->substr(0, stored->size() - 32)).has_value());
    }
    // A bare marker is a broken protected form and must not be read as an old plain password.
    EXPECT_FALSE(viewer::unprotect_password("$ag2$").has_value());
    EXPECT_EQ(viewer::unprotect_password(field_of(u"legacy plain")), u"legacy plain");
    // The length 12 is given because the literal would otherwise end at its inner NUL. The old
    // field's text ends there, so "after" is dropped.
    EXPECT_EQ(viewer::unprotect_password(field_of(std::u16string(u"legacy\0after", 12))), u"legacy");
}

TEST_F(PasswordTest, TheEarlierBase64FormStillOpens) {
    // The key file must exist before its bytes are read for base64_form.
    ASSERT_TRUE(viewer::password_key_available());
    for (std::u16string_view plain :
         {u"pw", u"\u00e9t\u00e9 2024", u"forty-one bytes of an old password, kept!"}) {
        SCOPED_TRACE(win::u16_to_utf8(plain));
        std::u16string const old = base64_form(contents("xdg/durvel/secret.key"), win::u16_to_utf8(plain));
        EXPECT_EQ(viewer::unprotect_password(field_of(old)), std::u16string(plain));
        std::u16string damaged = old;
        // Index 10 is past the five-unit marker, at a character that encodes nonce bytes. Another
        // valid base64 letter goes in, so decoding still works and the refusal has to come from
        // the tag check.
        damaged[10] = damaged[10] == u'A' ? u'B' : u'A';
        EXPECT_FALSE(viewer::unprotect_password(field_of(damaged)).has_value());
    }
    EXPECT_FALSE(viewer::unprotect_password(field_of(u"$ag1$")).has_value());
    EXPECT_FALSE(viewer::unprotect_password(field_of(u"$ag1$\u00e9\u00e9\u00e9\u00e9")).has_value());
}

// With no way to make a key file, no password is protected and the caller learns it.
TEST_F(PasswordTest, AKeyThatCannotBeCreatedIsReported) {
    put("not-a-folder", "x");
    // A path that runs through a regular file can never become a folder, so creating the key fails
    // whatever rights the test runs with.
    setenv("XDG_CONFIG_HOME", (dir_ / "not-a-folder" / "xdg").c_str(), 1);
    EXPECT_FALSE(viewer::password_key_available());
    EXPECT_FALSE(viewer::protect_password(u"pw").has_value());
    EXPECT_EQ(viewer::protect_password(u""), std::string()) << "an empty password needs no key";
}

TEST(RecorderPassword, TheSdksThirtyOneBytesAreTheLimit) {
    EXPECT_TRUE(viewer::recorder_password_fits(u""));
    EXPECT_TRUE(viewer::recorder_password_fits(std::u16string(31, u'x')));
    EXPECT_FALSE(viewer::recorder_password_fits(std::u16string(32, u'x')));
    // Fifteen two-byte letters and one "x" make 31 bytes and fit; sixteen two-byte letters make 32
    // and do not, though both texts have 16 units.
    EXPECT_TRUE(viewer::recorder_password_fits(std::u16string(15, u'\u00e9') + u"x"));
    EXPECT_FALSE(viewer::recorder_password_fits(std::u16string(16, u'\u00e9')));
}

TEST_F(PasswordTest, AnotherUsersKeyCannotOpenTheForm) {
    auto const stored = viewer::protect_password(u"secret");
    ASSERT_TRUE(stored.has_value());
    std::filesystem::create_directory(dir_ / "other");
    // The key path now leads to a folder that holds no key, so the form cannot be opened.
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
    // The same password hashes differently each time, so stored hashes cannot be compared with
    // each other; use verify_client_password.
    EXPECT_NE(viewer::hash_client_password(u"Local pw \u00e9"), hashed);
    EXPECT_TRUE(viewer::verify_client_password(hashed, u"Local pw \u00e9"));
    EXPECT_FALSE(viewer::verify_client_password(hashed, u"Local pw e"));
    EXPECT_FALSE(viewer::verify_client_password(hashed, u""));
    // A hash that has lost its end must be refused, not matched on the part that is left.
    EXPECT_FALSE(viewer::verify_client_password(hashed.substr(0, 40), u"Local pw \u00e9"));

    // An old plain value is still accepted until it is saved again.
    EXPECT_TRUE(viewer::verify_client_password(u"1234", u"1234"));
    EXPECT_FALSE(viewer::verify_client_password(u"1234", u"12345"));
    EXPECT_TRUE(viewer::verify_client_password(u"", u""));
}

} // namespace
