// Writes the per-year zone rule table to the file given, or to standard output.

#include "year_table.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string table = xtime_tables::make_year_table();
    FILE* f = argc > 1 ? std::fopen(argv[1], "wb") : stdout;
    if (f == nullptr) {
        std::fprintf(stderr, "xtime-tables: cannot write %s\n", argv[1]);
        return 1;
    }
    bool ok = std::fwrite(table.data(), 1, table.size(), f) == table.size();
    if (f != stdout)
        ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : 1;
}
