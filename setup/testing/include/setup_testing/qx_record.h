#pragma once
// A position-coded QX record whose record block is named field by field (tests that link the QX
// family): the record's table with the record block's own table inside its block.

#include "qx/qx_record_block.h"
#include "qx/qx_record_layout.h"
#include "setup_testing/record_builder.h"

#include <span>
#include <vector>

namespace setup_testing {

inline std::span<const setup::layout_block> qx_full_layout() {
    static const std::vector<setup::layout_block> table = [] {
        std::vector<setup::layout_block> t;
        for (const setup::layout_block& b : qx::record_layout) {
            t.push_back(b);
            if (b.name == "record_block")
                for (setup::layout_block inner : qx::record_block_layout) {
                    inner.offset += qx::RECORD_BLOCK_OFFSET;
                    t.push_back(inner);
                }
        }
        return t;
    }();
    return table;
}

inline record_builder qx_record_builder() {
    return record_builder(qx_full_layout(), qx::RECORD_SIZE);
}

} // namespace setup_testing
