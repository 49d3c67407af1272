// skin-gen: makes a skin file from pictures and a layout table.
//   skin-gen OUT.skn LAYOUT.txt PICTURE...
// The pictures become entries 0, 1, ... in the order given and the layout table the last entry.
#include "skin_gen/skin_writer.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace {

// Returns false only when the file cannot be opened. An empty file gives true and an empty out,
// and whatever out held before is replaced.
bool read_file(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: skin-gen OUT.skn LAYOUT.txt PICTURE...\n";
        return 2;
    }
    std::vector<std::uint8_t> table_bytes;
    if (!read_file(argv[2], table_bytes)) {
        std::cerr << "skin-gen: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::vector<skin_layout_record> records;
    std::string error;
    // The table is parsed before the output is opened, so a bad line ends the program with 1 and
    // an existing OUT.skn keeps its content.
    if (!skin_gen::parse_layout_table(std::string(table_bytes.begin(), table_bytes.end()), records, error)) {
        std::cerr << "skin-gen: " << argv[2] << ": " << error << "\n";
        return 1;
    }
    std::vector<skin_gen::entry> entries;
    for (int i = 3; i < argc; ++i) {
        // Kind 1 marks a picture. Its bytes go into the skin exactly as they lie in the file,
        // without being decoded here.
        skin_gen::entry e{1, {}};
        if (!read_file(argv[i], e.payload)) {
            std::cerr << "skin-gen: cannot read " << argv[i] << "\n";
            return 1;
        }
        entries.push_back(std::move(e));
    }
    // The table goes in after the pictures so that argv[3] stays entry 0: with two pictures the
    // table is entry 2.
    entries.push_back({0, skin_gen::layout_payload(records)});
    auto bytes = skin_gen::build(entries);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one test covers both the open
    // and the write.
    if (!out) {
        std::cerr << "skin-gen: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
