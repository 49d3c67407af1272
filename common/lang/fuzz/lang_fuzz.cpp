// Feeds arbitrary bytes to the language loader as a language file.
#include "lang/language_table.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Made once per process; each input then overwrites the same file.
    static const std::string folder = [] {
        std::string tmpl = "/tmp/lang_fuzz_XXXXXX";
        return std::string(mkdtemp(tmpl.data())) + "/";
    }();
    {
        // The inner block closes the stream, so the bytes are on file before the loader opens it.
        std::ofstream out(folder + "LANG_ENG.ini", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    lang::language_table table;
    lang::load_options options;
    // A fixed id keeps the chosen file independent of the machine's locale.
    options.system_langid = 1033;
    lang::load_language_table(folder, 0, table, options);
    return 0;
}
