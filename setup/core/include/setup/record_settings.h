#pragma once
// What the record pages' Set paths and row tables share: the image-size texts and the frame-budget
// check that refuses a Set with the pages' warning.

#include "setup/record_frame_budget.h"
#include "ui/afx.h"

// What one row of a record-properties table shows of an entry.
struct record_row_texts {
    CString size;
    int rate = 0;
    CString quality;
    CString audio;
    CString alarm;
};

// Exchanges a four-row table's texts with its fields: four ids per column, `alarm` null for a table
// without that column.
void ExchangeRowTexts(CDataExchange* pDX, const int* size, const int* rate, const int* quality, const int* audio,
                      const int* alarm, record_row_texts (&rows)[4]);

// The texts of size index 0..2 in the NTSC or PAL form; company 63's recorders record 720 pixels wide.
const char* const* RecordSizeTexts(bool pal, bool company63);
// The six frame-rate texts of rate index 0..5, NTSC or PAL.
const char* const* RecordRateTexts(bool pal);

// Whether the recorder can record the table; when it cannot, the warning box (text 20115) over `page`.
bool RecordBudgetAllows(CWnd* page, int model, RecordBudgetEntry* table);
