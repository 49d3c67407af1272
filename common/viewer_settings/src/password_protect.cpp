/*
 * Protects the two kinds of password kept in setup.bin. A recorder password is sealed with
 * AES-256-GCM under a key file of the user and can be opened again; the Local Setup password is
 * turned into a salted PBKDF2 hash that can only be compared. Saving may create the key file,
 * while opening only reads it, since a new key could not open an old password. Stored texts are
 * told apart by their marker, and a text without one is taken as an old plain password.
 */
#include "viewer_settings/password_protect.h"

#include "viewer_settings/setup_file.h"
#include "win/trace.h"
#include "win/strconv.h"
#include "win/user_folder.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace viewer {

namespace {

constexpr std::size_t key_bytes = 32;
constexpr std::size_t nonce_bytes = 12;
constexpr std::size_t tag_bytes = 16;
constexpr std::size_t salt_bytes = 12;
constexpr std::size_t hash_bytes = 24;
// The count is not stored with the hash, so changing it would make every existing hash fail to
// verify. The same holds for the salt and hash sizes above.
constexpr int pbkdf2_iterations = 600000;
// What a text field of setup.bin holds.
constexpr std::size_t field_bytes = setup_text_units * 2;
// The plain text is padded to a multiple of this, so the form does not tell a password's length.
constexpr std::size_t pad_bytes = 32;
constexpr std::u16string_view base64_marker = u"$ag1$";

using key_type = std::array<unsigned char, key_bytes>;

// Wipes the key from memory when it goes out of use.
struct key_holder {
    key_type key{};
    // OPENSSL_cleanse is used because a plain memset of memory about to be freed may be optimised
    // away.
    ~key_holder() { OPENSSL_cleanse(key.data(), key.size()); }
};

bool read_key(const std::string& path, key_type& key) {
    // O_NOFOLLOW refuses a symbolic link as the key file. The checks below use the open
    // descriptor, so they describe the very file that is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // The key must be a regular file of exactly 32 bytes owned by the effective user; anything
    // else is treated as no key.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              st.st_size == static_cast<off_t>(key_bytes);
    // A key file that others may read is closed to them before it is used.
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (ok && done < key_bytes) {
        ssize_t const n = ::read(fd, key.data() + done, key_bytes - done);
        // Short reads are continued; an error or an early end of file fails, so a partly filled
        // key is never reported as good.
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
    // The temporary file lies in the same folder because a hard link cannot cross file systems.
    std::string tmp = folder + "/secret.key.XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return false;
    // The contents are flushed to disk before the link below gives them their final name.
    bool ok = ::fchmod(fd, 0600) == 0 &&
              ::write(fd, fresh.key.data(), fresh.key.size()) == static_cast<ssize_t>(fresh.key.size()) &&
              ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // link() fails with EEXIST when a key is already there, which counts as success: that key
    // stays and the fresh one is dropped. Removing the temporary name afterwards leaves the linked
    // file in place.
    if (ok && ::link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST)
        ok = false;
    ::unlink(tmp.c_str());
    return ok;
}

// Reads the key and, when `create` is set, makes one if that fails. A key file that exists but is
// refused by read_key() is not replaced: create_key() leaves it alone and the second read fails
// too.
bool get_key(key_type& key, bool create) {
    std::string const path = secret_key_path();
    if (read_key(path, key))
        return true;
    if (!create)
        return false;
    std::string const folder = win::user_config_folder();
    if (!win::make_user_config_folder() || !create_key(folder, path)) {
        win::trace("settings: cannot create the key file in %s", folder.c_str());
        return false;
    }
    // Reads back from the file instead of using the generated bytes, because another process may
    // have put its key there first.
    return read_key(path, key);
}

std::string base64_encode(const unsigned char* data, std::size_t size) {
    // EVP_EncodeBlock also writes a terminating NUL, hence the extra byte: 12 bytes give 16
    // characters plus one. The resize then drops it.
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
    // EVP_DecodeBlock counts the "=" padding as decoded bytes. "QQ==" reports 3, and taking off 2
    // leaves the one real byte.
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
    return win::user_config_folder() + "/secret.key";
}

bool recorder_password_fits(std::u16string_view plain) {
    // The limit is in UTF-8 bytes, not characters: 31 ASCII letters fit, but 16 letters of two
    // bytes each make 32 and do not.
    return win::u16_to_utf8(plain).size() <= max_recorder_password_bytes;
}

bool password_key_available() {
    key_holder k;
    // Asking may create the key file as a side effect; the copy read here is wiped on return.
    return get_key(k.key, true);
}

namespace {

// 5 marker bytes, 12 of nonce and 16 of tag put the ciphertext at offset 33.
constexpr std::size_t sealed_head = protected_password_marker.size() + nonce_bytes + tag_bytes;

// AES-256-GCM of `size` bytes at `in` into `out`; false on any failure.
bool seal(const key_type& key, const unsigned char* nonce, const unsigned char* in, std::size_t size,
          unsigned char* out, unsigned char* tag) {
    cipher_ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    return ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
           EVP_EncryptUpdate(ctx.get(), out, &len, in, static_cast<int>(size)) == 1 &&
           EVP_EncryptFinal_ex(ctx.get(), out + len, &len) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag_bytes), tag) == 1;
}

bool open_sealed(const key_type& key, const unsigned char* nonce, const unsigned char* in, std::size_t size,
                 const unsigned char* tag, unsigned char* out) {
    // The control call takes a non-const pointer, so the tag is copied first.
    std::array<unsigned char, tag_bytes> t{};
    std::copy(tag, tag + tag_bytes, t.begin());
    cipher_ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    // The plain text is written to `out` before the tag is checked in the final step, so callers
    // must not use `out` when this returns false.
    return ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
           EVP_DecryptUpdate(ctx.get(), out, &len, in, static_cast<int>(size)) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag_bytes), t.data()) == 1 &&
           EVP_DecryptFinal_ex(ctx.get(), out + len, &len) == 1;
}

// The earlier form: the marker, then base64 of nonce, ciphertext and tag, as UTF-16 text.
std::optional<std::u16string> open_base64_form(std::u16string_view stored) {
    auto const text = ascii(stored.substr(base64_marker.size()));
    if (!text)
        return std::nullopt;
    auto const data = base64_decode(*text);
    if (!data || data->size() < nonce_bytes + tag_bytes)
        return std::nullopt;
    key_holder k;
    if (!get_key(k.key, false))
        return std::nullopt;
    std::size_t const size = data->size() - nonce_bytes - tag_bytes;
    // One byte more than needed, so the buffer is not empty even when the ciphertext is.
    std::vector<unsigned char> plain(size + 1);
    // In this form the tag comes after the ciphertext; in the current form it comes before it.
    bool const ok = open_sealed(k.key, data->data(), data->data() + nonce_bytes, size,
                                data->data() + nonce_bytes + size, plain.data());
    std::u16string result;
    if (ok)
        result = win::utf8_to_u16(std::string_view(reinterpret_cast<const char*>(plain.data()), size));
    OPENSSL_cleanse(plain.data(), plain.size());
    if (!ok)
        return std::nullopt;
    return result;
}

} // namespace

bool is_protected_password(std::string_view field) {
    return field.substr(0, protected_password_marker.size()) == protected_password_marker;
}

std::optional<std::string> protect_password(std::u16string_view plain) {
    if (plain.empty())
        return std::string();
    std::string bytes = win::u16_to_utf8(plain);
    // Rounds up so that at least one zero follows the text, which unprotect_password() needs to
    // find its end: 31 bytes pad to 32, and 32 bytes pad to 64.
    std::size_t const padded = (bytes.size() / pad_bytes + 1) * pad_bytes;
    // The field holds 198 bytes. With the 33 of the head, padding up to 160 fits (193), but 192
    // does not (225).
    if (sealed_head + padded > field_bytes) {
        OPENSSL_cleanse(bytes.data(), bytes.size());
        return std::nullopt;
    }
    std::vector<unsigned char> text(padded, 0);
    std::copy(bytes.begin(), bytes.end(), text.begin());
    OPENSSL_cleanse(bytes.data(), bytes.size());
    key_holder k;
    std::string out(sealed_head + padded, '\0');
    auto* const o = reinterpret_cast<unsigned char*>(out.data());
    std::copy(protected_password_marker.begin(), protected_password_marker.end(), out.begin());
    unsigned char* const nonce = o + protected_password_marker.size();
    // A fresh random nonce for each call, as GCM must not repeat one under the same key; sealing
    // the same password twice therefore gives different fields. The tag is written directly after
    // the nonce.
    bool const ok = get_key(k.key, true) && RAND_bytes(nonce, static_cast<int>(nonce_bytes)) == 1 &&
                    seal(k.key, nonce, text.data(), text.size(), o + sealed_head, nonce + nonce_bytes);
    OPENSSL_cleanse(text.data(), text.size());
    if (!ok)
        return std::nullopt;
    return out;
}

std::optional<std::u16string> unprotect_password(std::string_view field) {
    if (!is_protected_password(field)) {
        // Both older forms are UTF-16 text, so the field is decoded before the base64 marker is
        // looked for.
        std::u16string const text = stored_field_text(field);
        if (text.substr(0, base64_marker.size()) == base64_marker)
            return open_base64_form(text);
        return text;
    }
    // The sizes accepted are those protect_password() can produce: the 33 byte head plus one or
    // more whole blocks of 32, within the field. The smallest is 65 bytes.
    if (field.size() > field_bytes || field.size() < sealed_head + pad_bytes ||
        (field.size() - sealed_head) % pad_bytes != 0)
        return std::nullopt;
    key_holder k;
    if (!get_key(k.key, false))
        return std::nullopt;
    auto const* const f = reinterpret_cast<const unsigned char*>(field.data());
    const unsigned char* const nonce = f + protected_password_marker.size();
    std::size_t const size = field.size() - sealed_head;
    std::vector<unsigned char> plain(size);
    bool const ok = open_sealed(k.key, nonce, f + sealed_head, size, nonce + nonce_bytes, plain.data());
    std::u16string result;
    if (ok) {
        // The password ends at the first padding zero.
        auto const end = std::find(plain.begin(), plain.end(), 0);
        result = win::utf8_to_u16(std::string_view(reinterpret_cast<const char*>(plain.data()),
                                                   static_cast<std::size_t>(end - plain.begin())));
    }
    OPENSSL_cleanse(plain.data(), plain.size());
    if (!ok)
        return std::nullopt;
    return result;
}

// A text shorter than the marker simply compares unequal, as substr() cuts the count to what is
// there.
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
    // An empty result means that no salt or hash could be made; callers must not take it for a
    // stored password.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
        !derive(bytes, salt.data(), hash.data()))
        return {};
    // 5 marker units, 16 for the salt and 32 for the hash make the 53 units. Both sizes are
    // multiples of 3, so the base64 has no padding and verify_client_password() can split it at a
    // fixed place.
    return std::u16string(hashed_password_marker) + widen(base64_encode(salt.data(), salt.size())) +
           widen(base64_encode(hash.data(), hash.size()));
}

bool verify_client_password(std::u16string_view stored, std::u16string_view typed) {
    if (!is_hashed_client_password(stored)) {
        // An old plain value: compared without an early exit on the first difference.
        std::string const a = win::u16_to_utf8(stored), b = win::u16_to_utf8(typed);
        return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
    }
    auto const text = ascii(stored.substr(hashed_password_marker.size()));
    constexpr std::size_t salt_text = 4 * ((salt_bytes + 2) / 3);
    // Exactly 48 characters must follow the marker; a cut or extended hash never matches.
    if (!text || text->size() != salt_text + 4 * ((hash_bytes + 2) / 3))
        return false;
    auto const salt = base64_decode(std::string_view(*text).substr(0, salt_text));
    auto const expected = base64_decode(std::string_view(*text).substr(salt_text));
    if (!salt || !expected || salt->size() != salt_bytes || expected->size() != hash_bytes)
        return false;
    std::array<unsigned char, hash_bytes> hash{};
    // Hashes the typed password with the stored salt, so equal passwords give equal hashes; if the
    // derivation fails, the password is refused.
    if (!derive(win::u16_to_utf8(typed), salt->data(), hash.data()))
        return false;
    return CRYPTO_memcmp(hash.data(), expected->data(), hash_bytes) == 0;
}

} // namespace viewer
