#pragma once
// The key the setup.bin fuzz target and its seed generator share: the seeds' passwords are sealed
// with it, so the fuzz target opens them. Used for fuzzing only; no program reads it.

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace setup_fuzz {

inline constexpr unsigned char key[32] = {0x3d, 0x91, 0x0e, 0x57, 0xa2, 0x6b, 0xf4, 0x18, 0x80, 0xc5, 0x2e,
                                          0x79, 0xd3, 0x04, 0x6a, 0xbf, 0x15, 0xe8, 0x42, 0x9c, 0x67, 0x31,
                                          0xda, 0x0b, 0x8e, 0x53, 0xf0, 0x26, 0xa9, 0x7c, 0x1f, 0xc4};

// Writes the key where the settings look for it under `config_home` ($XDG_CONFIG_HOME).
inline bool write_key(const std::filesystem::path& config_home) {
    const std::filesystem::path folder = config_home / "durvel";
    std::error_code e;
    std::filesystem::create_directories(folder, e);
    const std::string path = (folder / "secret.key").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(key, 1, sizeof key, f) == sizeof key;
    return std::fclose(f) == 0 && ok && ::chmod(path.c_str(), 0600) == 0;
}

} // namespace setup_fuzz
