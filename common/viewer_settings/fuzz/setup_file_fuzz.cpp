// Feeds arbitrary bytes to the setup.bin reader, in normal and in web mode.
#include "setup_fuzz_key.h"
#include "viewer_settings/setup_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Protected passwords look for a key; keep that away from the user's own, and give it the
    // key the seeds were sealed with so that their passwords are opened.
    static const bool env = [] {
        std::string tmpl = "/tmp/setup_fuzz_XXXXXX";
        const char* home = mkdtemp(tmpl.data());
        return home != nullptr && setenv("XDG_CONFIG_HOME", home, 1) == 0 && setup_fuzz::write_key(home);
    }();
    (void)env;
    std::string_view const bytes(reinterpret_cast<const char*>(data), size);
    client_settings settings{};
    std::vector<_GROUP_INFO> groups;
    viewer::parse_setup(bytes, settings, &groups);
    viewer::parse_setup(bytes, settings, nullptr);
    // The same bytes behind a whole head reach the address book records at once.
    static const char head[] = {6, 0, '2', 0, '.', 0, '7', 0};
    std::string whole(head, sizeof head);
    whole.append(sizeof(client_settings), '\0');
    whole.append(bytes);
    viewer::parse_setup(whole, settings, &groups);
    return 0;
}
