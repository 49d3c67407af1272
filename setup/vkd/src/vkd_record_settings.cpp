/*
 * Turns stored channel entries into row texts and runs the dialog that changes four manual entries
 * at a time. The dialog run reads the entries from the record, lets the operator edit them, checks
 * size and rate against the budget for all channels and writes the four back only when that
 * passes. Cancel or a refused budget leaves the record as it was.
 */
#include "vkd/vkd_record_settings.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/record_settings.h"
#include "setup/value_tables.h"
#include "setup/zuRSetupRecordDlg.h"

#include <cstring>

namespace {

constexpr int TEXT_NONE = 10040;
constexpr int TEXT_ON = 10041;
constexpr int COMPANY_ONE_AUDIO = 71;

RecordEntryVKD entry_at(const setup::record_view& rec, std::size_t at) {
    RecordEntryVKD e{};
    const auto bytes = rec.bytes(at, sizeof e);
    // When the view does not yield a whole entry, the result stays all zero.
    if (bytes.size() == sizeof e)
        std::memcpy(&e, bytes.data(), sizeof e);
    return e;
}

} // namespace

void FormatEntryRowVKD(const RecordEntryVKD& entry, vkd_row_texts& out, int videoSystem, int model,
                       bool rateShown) {
    CzuRemoteSetupApp& app = theSetupApp();
    const int v = videoSystem;
    // Out-of-range codes leave the old text in place, so a caller reusing a row must expect
    // earlier words there.
    if ((v == 0 || v == 1) && entry.size <= 2)
        out.size = CString(RecordSizeTexts(v == 1, false)[entry.size]);
    if ((v == 0 || v == 1) && entry.rate <= 5 && rateShown)
        out.rate = ComboIndexToValueVKD(v == 0 ? KIND_RATE_NTSC : KIND_RATE_PAL, entry.rate);
    static constexpr int qualities[4] = {10043, 10093, 10042, 10094};
    if (entry.quality <= 3)
        out.quality = app.GetText(qualities[entry.quality]);
    // The model's channel count stands for "none".
    const int channels = model == 23 ? 4 : model == 27 ? 8 : model == 25 ? 16 : 0;
    // Inputs are stored from 0 and shown from 1: with model 27, input 2 reads "3" and input 8
    // means none. An unlisted model leaves the field alone.
    auto input = [&](int n, CString& field) {
        if (channels == 0)
            return;
        if (n == channels)
            field = app.GetText(TEXT_NONE);
        else
            field.Format(u"%d", n + 1);
    };
    if (model == 23 && app.companyCode == COMPANY_ONE_AUDIO)
        out.audio = app.GetText(entry.audioInput == 0 ? TEXT_NONE : TEXT_ON);
    else
        input(entry.audioInput, out.audio);
    input(entry.alarmInput, out.alarm);
}

bool RunManualSetVKD(CWnd* page, setup::record_view record, int model, int version, const char* firmwareText,
                     int videoSystem, int first, RecordEntryVKD (&chosen)[4]) {
    if (record.null() || first < 0 || first + 4 > static_cast<int>(VKD_CHANNELS))
        return false;
    constexpr auto manual = setup::block_named(VKD_LAYOUT, "manual");
    zuRSetupRecordDlg dlg;
    dlg.setModel(model, version);
    dlg.setVideoSystem(
        static_cast<std::int8_t>(record.u8(setup::block_named(VKD_LAYOUT, "identity.video_system").offset)));
    dlg.setFirmwareText(firmwareText);
    dlg.setScheduleMode(0);
    dlg.setLayoutFlag(0);
    for (int i = 0; i < 4; ++i) {
        const RecordEntryVKD e = entry_at(record, manual.element(static_cast<std::size_t>(first + i)));
        dlg.setChannelEntry8(first, i, &e.size, videoSystem, 0);
    }
    if (dlg.DoModal() != IDOK)
        return false;
    // From here the caller's array holds the new choice, even when the budget check then refuses
    // it and false is returned.
    for (int i = 0; i < 4; ++i)
        dlg.getChannelEntry8(i, &chosen[i].size);
    // A damaged entry can only make the check stricter: an unknown size counts as the largest, an
    // unknown rate as every slot.
    RecordBudgetEntry table[BUDGET_CHANNELS] = {};
    // The four edited channels count with their new values and the others with their stored ones;
    // with first 4, channels 4 .. 7 come from the chosen entries.
    for (int c = 0; c < BUDGET_CHANNELS; ++c) {
        const RecordEntryVKD e = c >= first && c < first + 4
                                     ? chosen[c - first]
                                     : entry_at(record, manual.element(static_cast<std::size_t>(c)));
        table[c].size =
            static_cast<std::int8_t>(e.size <= 2 ? ComboIndexToValueVKD(KIND_IMAGE_SIZE, e.size) : 4);
        table[c].rate = static_cast<std::int8_t>(e.rate <= 5 ? RateIndexToSlots(e.rate) : 32);
    }
    if (!RecordBudgetAllows(page, model, table))
        return false;
    for (int i = 0; i < 4; ++i)
        std::memcpy(
            record.bytes(manual.element(static_cast<std::size_t>(first + i)), sizeof chosen[i]).data(),
            &chosen[i], sizeof chosen[i]);
    return true;
}
