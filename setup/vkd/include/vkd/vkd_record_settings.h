#pragma once
// What the two VKD record pages share of their record settings: the texts a row shows of an entry,
// and the manual Set, which opens the record-settings dialog on the manual entries of four channels
// and writes them back only when the recorder's frame budget holds.

#include "setup/record_settings.h"
#include "setup/record_view.h"
#include "ui/afx.h"
#include "vkd/vkd_record.h"

using vkd_row_texts = record_row_texts;

// The entry's texts into `out` (video system 0 NTSC, 1 PAL); what the rules do not reach keeps its
// value, and the rate is left alone unless `rateShown`.
void FormatEntryRowVKD(const RecordEntryVKD& entry, vkd_row_texts& out, int videoSystem, int model,
                       bool rateShown);

// The manual Set of channels first..first+3 over `page`. Answers whether the dialog's entries were
// written; `chosen` then holds them.
bool RunManualSetVKD(CWnd* page, setup::record_view record, int model, int version, const char* firmwareText,
                     int videoSystem, int first, RecordEntryVKD (&chosen)[4]);
