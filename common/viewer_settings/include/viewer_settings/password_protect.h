#pragma once
// Passwords in setup.bin are never stored in the clear. Recorder passwords must be given back to
// the recorder, so they are enciphered (AES-256-GCM) under a random key that only the user can
// read; the Local Setup password only needs checking, so it is kept as a salted PBKDF2 hash.

#include <optional>
#include <string>
#include <string_view>

namespace viewer {

// $XDG_CONFIG_HOME/durvel/secret.key, or ~/.config/durvel/secret.key.
std::string secret_key_path();

// The longest recorder password the SDK takes, in UTF-8 bytes; longer ones are refused where
// they enter.
constexpr std::size_t max_recorder_password_bytes = 31;
bool recorder_password_fits(std::u16string_view plain);

// The protected form is the raw bytes of the password's setup.bin field: this marker, the nonce,
// the tag and the ciphertext of the password padded with zeros to a multiple of 32 bytes.
constexpr std::string_view protected_password_marker = "$ag2$";

// Whether the key is there or can be created now; false means no password can be saved.
bool password_key_available();
bool is_protected_password(std::string_view field);
// The field's bytes (empty for an empty password); nullopt when the key is not available or the
// password is too long for the field.
std::optional<std::string> protect_password(std::u16string_view plain);
// The password of a stored field: the protected form, the earlier base64 form "$ag1$..." or an
// old plain entry (UTF-16 text, returned as is). nullopt when the form cannot be opened (other
// key, damaged).
std::optional<std::u16string> unprotect_password(std::string_view field);

constexpr std::u16string_view hashed_password_marker = u"$pb1$";

bool is_hashed_client_password(std::u16string_view stored);
// The hashed form (53 units, fits the 63 of the field).
std::u16string hash_client_password(std::u16string_view plain);
// Whether `typed` is the password; `stored` may be hashed or an old plain value. Compared in
// constant time.
bool verify_client_password(std::u16string_view stored, std::u16string_view typed);

} // namespace viewer
