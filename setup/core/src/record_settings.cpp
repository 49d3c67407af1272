/*
 * Supplies the fixed texts for record sizes and frame rates, checks a settings table against the
 * frame budget and moves four rows of texts between a page's fields and its data. The text
 * functions return static arrays, which callers must not free.
 */
#include "setup/record_settings.h"

#include "setup/CzuRemoteSetupApp.h"

namespace {

constexpr int TEXT_WARNING_CAPTION = 10058;
constexpr int TEXT_OVER_BUDGET = 20115;

} // namespace

// The four tables share one order, so an index keeps its meaning: index 2 is 704 x 480 for NTSC
// and 704 x 576 for PAL.
const char* const* RecordSizeTexts(bool pal, bool company63) {
    static const char* const ntsc[] = {"352 x 240", "704 x 240", "704 x 480"};
    static const char* const pal_sizes[] = {"352 x 288", "704 x 288", "704 x 576"};
    static const char* const ntsc63[] = {"360 x 240", "720 x 240", "720 x 480"};
    static const char* const pal63[] = {"360 x 288", "720 x 288", "720 x 576"};
    return company63 ? (pal ? pal63 : ntsc63) : (pal ? pal_sizes : ntsc);
}

// Six entries; the standards differ in the last two, 15 and 30 against 13 and 25.
const char* const* RecordRateTexts(bool pal) {
    static const char* const ntsc[] = {"1", "2", "3", "7", "15", "30"};
    static const char* const pal_rates[] = {"1", "2", "3", "7", "13", "25"};
    return pal ? pal_rates : ntsc;
}

// The message box is modal, so false comes back after the user has closed the warning.
bool RecordBudgetAllows(CWnd* page, int model, RecordBudgetEntry* table) {
    if (CheckRecordFrameBudget(model, table) == BUDGET_FITS)
        return true;
    CzuRemoteSetupApp& app = theSetupApp();
    page->MessageBox(app.GetText(TEXT_OVER_BUDGET), app.GetText(TEXT_WARNING_CAPTION),
                     MB_ICONWARNING | MB_OK);
    return false;
}

// pDX sets the direction of the transfer. alarm may be null for a page without that column; the
// other arrays need four ids.
void ExchangeRowTexts(CDataExchange* pDX, const int* size, const int* rate, const int* quality, const int* audio,
                      const int* alarm, record_row_texts (&rows)[4]) {
    for (int r = 0; r < 4; ++r) {
        DDX_Text(pDX, size[r], rows[r].size);
        DDX_Text(pDX, rate[r], rows[r].rate);
        DDX_Text(pDX, quality[r], rows[r].quality);
        DDX_Text(pDX, audio[r], rows[r].audio);
        if (alarm != nullptr)
            DDX_Text(pDX, alarm[r], rows[r].alarm);
    }
}
