#pragma once
// The read-only row tables of the record pages' templates: column heads, four rows of fields under
// the channel labels, and the table's Set button, either under the rows or beside the last one.

#include "ui/dialog.h"

#include <vector>

struct row_table_ids {
    int heads[6];      // CH, Size, Rec.Rate, Quality, Audio, Alarm; 0 leaves a head out
    int labels;        // the first of four consecutive row labels
    const int* size;   // four ids each
    const int* rate;
    const int* quality;
    const int* audio;
    const int* alarm;  // null: no alarm column
    int setButton;
};

enum class row_table_shape {
    set_below,  // rows 14 apart, the Set button under them
    set_beside, // rows 13 apart, narrower columns, the Set button beside the last row
};

void AddRowTable(std::vector<ui::dialog_item>& items, short x, short y, const row_table_ids& ids,
                 row_table_shape shape);
