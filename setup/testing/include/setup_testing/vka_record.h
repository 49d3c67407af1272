#pragma once
// A position-coded VKA record, fields set by the VKA layout's names (tests that link the VKA family).

#include "setup_testing/record_builder.h"
#include "vka/vka_record_layout.h"

namespace setup_testing {

inline record_builder vka_record_builder() {
    return record_builder(vka::record_layout, vka::RECORD_SIZE);
}

} // namespace setup_testing
