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

constexpr std::u16string_view protected_password_marker = u"$ag1$";
// The longest recorder password (in UTF-8 bytes) whose protected form fits the file's text field.
constexpr std::size_t max_protected_password_bytes = 41;

bool is_protected_password(std::u16string_view stored);
// The protected form; nullopt when the key is not available or the password too long to fit.
std::optional<std::u16string> protect_password(std::u16string_view plain);
// The password of a protected form; a text without the marker is an old plain entry and is
// returned as is. nullopt when the form cannot be opened (other key, damaged).
std::optional<std::u16string> unprotect_password(std::u16string_view stored);

constexpr std::u16string_view hashed_password_marker = u"$pb1$";

bool is_hashed_client_password(std::u16string_view stored);
// The hashed form (53 units, fits the 63 of the field).
std::u16string hash_client_password(std::u16string_view plain);
// Whether `typed` is the password; `stored` may be hashed or an old plain value. Compared in
// constant time.
bool verify_client_password(std::u16string_view stored, std::u16string_view typed);

} // namespace viewer
