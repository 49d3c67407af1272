/*
 * Turns passwords into marked text for a settings field and checks or recovers them later. The
 * reversible form depends on a key file shared by protect_password and unprotect_password: both
 * load it through get_key, but only protecting may create it. Its bytes are nonce, ciphertext and
 * tag, in base64 behind the marker. The one-way form needs no key file, as the salt is stored in
 * front of the hash and derive is run again to check a typed password. In both forms the marker
 * decides how a stored text is read.
 */
#include "settings/password_protect.h"

#include "win/trace.h"
#include "win/strconv.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace viewer {

namespace {

constexpr std::size_t key_bytes = 32;
constexpr std::size_t nonce_bytes = 12;
constexpr std::size_t tag_bytes = 16;
// Salt and hash sizes are multiples of 3, so their base64 has no padding: 12 bytes give 16
// characters and 24 give 32, which with the 5 of the marker makes 53.
constexpr std::size_t salt_bytes = 12;
constexpr std::size_t hash_bytes = 24;
constexpr int pbkdf2_iterations = 600000;
// The 41-byte limit follows from this: 12 + 41 + 16 = 69 bytes give 92 characters, 97 with the
// marker. One byte more gives 96, or 101 with the marker.
constexpr std::size_t field_units = 99;

using key_type = std::array<unsigned char, key_bytes>;

// Wipes the key from memory when it goes out of use.
struct key_holder {
    key_type key{};
    ~key_holder() { OPENSSL_cleanse(key.data(), key.size()); }
};

std::string config_home() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty value is passed over, so the key's place does not depend on the working
    // directory; HOME comes next, then the user database.
    if (xdg != nullptr && *xdg == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    std::string h = home != nullptr ? home : "";
    if (h.empty())
        if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
            h = pw->pw_dir;
    return h + "/.config";
}

// Makes the last path component only, hence get_key calls it for the parent first. An existing
// entry counts as success and keeps its mode.
bool make_folder(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) == 0 || errno == EEXIST)
        return true;
    return false;
}

bool read_key(const std::string& path, key_type& key) {
    // A symbolic link in place of the key file is refused, and the checks below use the open
    // descriptor, so they apply to the very file that is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              st.st_size == static_cast<off_t>(key_bytes);
    // A key file that others may read is closed to them before it is used.
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    // A read may return fewer bytes than asked for; the end of the file or an error before all 32
    // have arrived fails the load.
    while (ok && done < key_bytes) {
        ssize_t const n = ::read(fd, key.data() + done, key_bytes - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

// Writes a new key beside the final name and links it into place, so a concurrent creator's
// key is never overwritten and no reader sees a partial file.
bool create_key(const std::string& folder, const std::string& path) {
    key_holder fresh;
    if (RAND_bytes(fresh.key.data(), static_cast<int>(fresh.key.size())) != 1)
        return false;
    // The temporary file is in the target folder because a hard link cannot cross file systems;
    // mkstemp replaces the X's in the string itself.
    std::string tmp = folder + "/secret.key.XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return false;
    // Synced before it is linked, so the final name does not appear ahead of the key's bytes on
    // disk.
    bool ok = ::fchmod(fd, 0600) == 0 &&
              ::write(fd, fresh.key.data(), fresh.key.size()) == static_cast<ssize_t>(fresh.key.size()) &&
              ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // EEXIST counts as success: the key already there stays and this one is dropped. That also
    // holds for a file read_key rejects, so a damaged key file is not replaced and get_key still
    // fails.
    if (ok && ::link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST)
        ok = false;
    ::unlink(tmp.c_str());
    return ok;
}

bool get_key(key_type& key, bool create) {
    std::string const path = secret_key_path();
    if (read_key(path, key))
        return true;
    // Unprotecting stops here, since a new key could not open a text sealed under another one.
    if (!create)
        return false;
    std::string const home = config_home();
    std::string const folder = home + "/durvel";
    if (!make_folder(home, 0700) || !make_folder(folder, 0700) || !create_key(folder, path)) {
        win::trace("settings: cannot create the key file in %s", folder.c_str());
        return false;
    }
    // Read back from the file rather than taken from create_key, as another process may have
    // linked its key first.
    return read_key(path, key);
}

std::string base64_encode(const unsigned char* data, std::size_t size) {
    // The extra character is for the NUL that EVP_EncodeBlock appends; the resize drops it.
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    int const n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

std::optional<std::vector<unsigned char>> base64_decode(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    std::vector<unsigned char> out(text.size() / 4 * 3);
    int const n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padding as decoded zero bytes. For 40 bytes the text has 56
    // characters ending in two '=', n is 42, and taking off 2 restores 40.
    std::size_t pad = 0;
    if (text.back() == '=')
        ++pad;
    if (text.size() >= 2 && text[text.size() - 2] == '=')
        ++pad;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

// Only ASCII belongs in the stored forms; anything else is not one of ours.
std::optional<std::string> ascii(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c == 0 || c > 0x7E)
            return std::nullopt;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::u16string widen(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

using cipher_ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

std::string secret_key_path() {
    return config_home() + "/durvel/secret.key";
}

bool is_protected_password(std::u16string_view stored) {
    return stored.substr(0, protected_password_marker.size()) == protected_password_marker;
}

std::optional<std::u16string> protect_password(std::u16string_view plain) {
    // An empty password stays empty and needs no key; unprotect_password returns it unchanged, as
    // it has no marker.
    if (plain.empty())
        return std::u16string();
    std::string const bytes = win::u16_to_utf8(plain);
    if (bytes.size() > max_protected_password_bytes)
        return std::nullopt;
    key_holder k;
    if (!get_key(k.key, true))
        return std::nullopt;
    std::vector<unsigned char> out(nonce_bytes + bytes.size() + tag_bytes);
    // A new nonce for each call: repeating one under the same key would break GCM. It also makes
    // two protections of one password differ.
    if (RAND_bytes(out.data(), static_cast<int>(nonce_bytes)) != 1)
        return std::nullopt;
    cipher_ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    // GCM ciphertext is as long as the plain text, so for 41 bytes the nonce is at 0, the
    // ciphertext at 12 and the tag at 53. The tag can be fetched only after the final step.
    bool ok = ctx &&
              EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k.key.data(), out.data()) == 1 &&
              EVP_EncryptUpdate(ctx.get(), out.data() + nonce_bytes, &len,
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), out.data() + nonce_bytes + len, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag_bytes),
                                  out.data() + nonce_bytes + bytes.size()) == 1;
    if (!ok)
        return std::nullopt;
    std::u16string result =
        std::u16string(protected_password_marker) + widen(base64_encode(out.data(), out.size()));
    if (result.size() > field_units)
        return std::nullopt;
    return result;
}

std::optional<std::u16string> unprotect_password(std::u16string_view stored) {
    if (!is_protected_password(stored))
        return std::u16string(stored);
    auto const text = ascii(stored.substr(protected_password_marker.size()));
    if (!text)
        return std::nullopt;
    auto const data = base64_decode(*text);
    // Exactly 28 bytes is accepted, as an empty ciphertext; anything shorter would make the size
    // below wrap around.
    if (!data || data->size() < nonce_bytes + tag_bytes)
        return std::nullopt;
    key_holder k;
    if (!get_key(k.key, false))
        return std::nullopt;
    std::size_t const size = data->size() - nonce_bytes - tag_bytes;
    std::vector<unsigned char> plain(size + 1);
    std::vector<unsigned char> tag(data->end() - static_cast<std::ptrdiff_t>(tag_bytes), data->end());
    cipher_ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    // The tag must be set before EVP_DecryptFinal_ex, the step that verifies it. Until that
    // succeeds the bytes in plain are unverified, so the result is built only when ok holds.
    bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k.key.data(), data->data()) == 1 &&
        EVP_DecryptUpdate(ctx.get(), plain.data(), &len, data->data() + nonce_bytes,
                          static_cast<int>(size)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag_bytes), tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), plain.data() + len, &len) == 1;
    std::u16string result;
    if (ok)
        result = win::utf8_to_u16(std::string_view(reinterpret_cast<const char*>(plain.data()), size));
    // Runs on failure too, since the update step may already have written decrypted bytes.
    OPENSSL_cleanse(plain.data(), plain.size());
    if (!ok)
        return std::nullopt;
    return result;
}

bool is_hashed_client_password(std::u16string_view stored) {
    return stored.substr(0, hashed_password_marker.size()) == hashed_password_marker;
}

namespace {

bool derive(std::string_view password, const unsigned char* salt, unsigned char* out) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt,
                             static_cast<int>(salt_bytes), pbkdf2_iterations, EVP_sha256(),
                             static_cast<int>(hash_bytes), out) == 1;
}

} // namespace

std::u16string hash_client_password(std::u16string_view plain) {
    std::array<unsigned char, salt_bytes> salt{};
    std::array<unsigned char, hash_bytes> hash{};
    std::string const bytes = win::u16_to_utf8(plain);
    // An empty result signals failure; a real one always begins with the marker.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
        !derive(bytes, salt.data(), hash.data()))
        return {};
    return std::u16string(hashed_password_marker) + widen(base64_encode(salt.data(), salt.size())) +
           widen(base64_encode(hash.data(), hash.size()));
}

bool verify_client_password(std::u16string_view stored, std::u16string_view typed) {
    if (!is_hashed_client_password(stored)) {
        // An old plain value: compared without an early exit on the first difference.
        std::string const a = win::u16_to_utf8(stored), b = win::u16_to_utf8(typed);
        // The sizes must match first, because CRYPTO_memcmp reads the same count from both.
        return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
    }
    auto const text = ascii(stored.substr(hashed_password_marker.size()));
    // There is no separator between the parts: the first 16 characters are the salt and the other
    // 32 the hash, so the total must be 48 before the text is split.
    constexpr std::size_t salt_text = 4 * ((salt_bytes + 2) / 3);
    if (!text || text->size() != salt_text + 4 * ((hash_bytes + 2) / 3))
        return false;
    auto const salt = base64_decode(std::string_view(*text).substr(0, salt_text));
    auto const expected = base64_decode(std::string_view(*text).substr(salt_text));
    // Text of the right length can still decode to fewer bytes if it holds '=', and derive and the
    // comparison read fixed sizes.
    if (!salt || !expected || salt->size() != salt_bytes || expected->size() != hash_bytes)
        return false;
    std::array<unsigned char, hash_bytes> hash{};
    if (!derive(win::u16_to_utf8(typed), salt->data(), hash.data()))
        return false;
    return CRYPTO_memcmp(hash.data(), expected->data(), hash_bytes) == 0;
}

} // namespace viewer
