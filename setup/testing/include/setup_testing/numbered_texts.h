#pragma once
// The setup library's language table as the tests read it: id n gives "T<n>", so a caption shows
// which text id it came from; ids a test removes give the empty text a missing id gives.

#include "lang/language_table.h"

#include <initializer_list>
#include <string>

namespace setup_testing {

class numbered_texts {
public:
    // Replaces the library's table for the object's lifetime; `removed` ids read empty.
    explicit numbered_texts(std::initializer_list<int> removed = {});
    ~numbered_texts();
    numbered_texts(const numbered_texts&) = delete;
    numbered_texts& operator=(const numbered_texts&) = delete;

    static std::u16string of(int id);

private:
    lang::language_table saved_;
};

} // namespace setup_testing
