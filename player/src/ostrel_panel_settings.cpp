#include "ostrel_panel.h"

#include "settings/client_settings.h"

#include <fstream>

std::u16string ostrel_panel::setup_bin_folder(const std::string& path) {
    // A 16-bit length n, n bytes skipped whatever n is, then the viewer's settings block. Only its
    // save folder is read: the block also holds the local password.
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return {};
    unsigned char length[2] = {};
    if (!f.read(reinterpret_cast<char*>(length), 2))
        return {};
    const std::streamoff skip = length[0] | (length[1] << 8);
    f.seekg(skip + static_cast<std::streamoff>(offsetof(client_settings, save_folder)), std::ios::cur);
    WCHAR folder[std::size(client_settings{}.save_folder)] = {};
    if (!f.read(reinterpret_cast<char*>(folder), sizeof folder))
        return {};
    return viewer::field_text(folder, std::size(folder));
}
