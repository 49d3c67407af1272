/*
 * Swaps the setup app's shared text table for generated texts and puts the saved copy back on
 * destruction, so overlapping objects must end in reverse order.
 */
#include "setup_testing/numbered_texts.h"

#include "setup/CzuRemoteSetupApp.h"

#include <algorithm>

namespace setup_testing {

namespace {
// Every id the setup library's texts use lies below this.
constexpr int LAST_ID = 50000;
} // namespace

numbered_texts::numbered_texts(std::initializer_list<int> removed) : saved_(theSetupApp().texts) {
    lang::language_table& t = theSetupApp().texts;
    t.clear();
    // Fills ids 1 to 49999; LAST_ID itself gets no text.
    for (int id = 1; id < LAST_ID; ++id)
        if (std::find(removed.begin(), removed.end(), id) == removed.end())
            t.insert(id, of(id));
}

numbered_texts::~numbered_texts() {
    theSetupApp().texts = saved_;
}

std::u16string numbered_texts::of(int id) {
    const std::string s = "T" + std::to_string(id);
    return std::u16string(s.begin(), s.end());
}

} // namespace setup_testing
