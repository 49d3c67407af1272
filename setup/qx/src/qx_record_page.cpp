/*
 * Turns stored record values into list texts and gives the record pages their common access to the
 * setup data. FillRecordListRow maps each stored byte to an index and the index to a text, and an
 * index outside its table gives an empty text. The page base keeps the caller's pointers, and its
 * helpers limit the channel count and the block offsets that derived pages work with.
 */
#include "qx/qx_record_page.h"

#include "fenrix.h"
#include "qx/qx_record_layout.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/value_tables.h"
#include "ui/commctrl.h"

#include <algorithm>
#include <string>

namespace {

// The NTSC and PAL tables must stay equally long, because SizeText and RateText check the index
// against the NTSC table alone. Rate index 1, for instance, is 15 or 12.
constexpr const char16_t* SIZES_NTSC[] = {u"352x240", u"704x240", u"704x480"};
constexpr const char16_t* SIZES_PAL[] = {u"352x288", u"704x288", u"704x576"};
constexpr const char16_t* RATES_NTSC[] = {u"30", u"15", u"7", u"3", u"2", u"1", u"0"};
constexpr const char16_t* RATES_PAL[] = {u"25", u"12", u"8", u"3", u"2", u"1", u"0"};
constexpr int QUALITY_TEXTS[] = {10094, 10042, 10093, 10043};
constexpr int AUDIO_TEXTS[] = {10040, 10041};
constexpr int SIZE_KIND = 1, RATE_KIND = 2, QUALITY_KIND = 4;

template <class T, std::size_t N> bool inside(const T (&)[N], int index) {
    return index >= 0 && static_cast<std::size_t>(index) < N;
}

} // namespace

namespace qx {

CString SizeText(int index, bool pal) {
    if (!inside(SIZES_NTSC, index))
        return {};
    return CString((pal ? SIZES_PAL : SIZES_NTSC)[index]);
}

CString RateText(int index, bool pal) {
    if (!inside(RATES_NTSC, index))
        return {};
    return CString((pal ? RATES_PAL : RATES_NTSC)[index]);
}

CString QualityText(int index) {
    return inside(QUALITY_TEXTS, index) ? theSetupApp().GetText(QUALITY_TEXTS[index]) : CString();
}

CString AudioText(int index) {
    return inside(AUDIO_TEXTS, index) ? theSetupApp().GetText(AUDIO_TEXTS[index]) : CString();
}

// The digit '1' gives 1; another byte such as '7' gives -2, which AudioText turns into an empty
// text.
int AudioIndex(std::uint8_t digit) {
    return digit == '0' || digit == '1' ? digit - '0' : -2;
}

void SetRecordListColumns(CListCtrl& list) {
    CzuRemoteSetupApp& app = theSetupApp();
    const std::pair<int, int> columns[] = {{10103, 38}, {20138, 76}, {20139, 76}, {10006, 76}, {10007, 66}};
    int i = 0;
    for (const auto& [text, width] : columns)
        list.InsertColumn(i++, app.GetText(text), LVCFMT_LEFT, width);
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
}

void FillRecordListRow(CListCtrl& list, int row, std::uint8_t size, std::uint8_t rate, std::uint8_t quality,
                       std::uint8_t audio, bool pal) {
    // The item must exist before its other columns can be set. Row 0 is shown as channel 1.
    list.InsertItem(row, CString(std::to_string(row + 1).c_str()));
    list.SetItemText(row, 1, SizeText(LetterToRecordValueQX(SIZE_KIND, static_cast<char>(size)), pal));
    list.SetItemText(row, 2, RateText(LetterToRecordValueQX(RATE_KIND, static_cast<char>(rate)), pal));
    list.SetItemText(row, 3, QualityText(LetterToRecordValueQX(QUALITY_KIND, static_cast<char>(quality))));
    list.SetItemText(row, 4, AudioText(AudioIndex(audio)));
}

} // namespace qx

void qx_record_page::setBlocks(BYTE* recordBlock, BYTE* cameraBlock, BYTE* record) {
    m_recordBlock = recordBlock;
    m_cameraBlock = cameraBlock;
    m_record = record;
    // A null block becomes a view of length zero.
    m_block = setup::record_view(recordBlock, recordBlock ? qx::RECORD_BLOCK_SIZE : 0);
}

int qx_record_page::channels() const {
    // The limit keeps loops over the channels inside the per-channel runs of the record block,
    // whatever the model gives.
    return std::clamp(dvrToChannel(m_model), 0, qx::RECORD_CHANNELS);
}

bool qx_record_page::pal() const {
    const setup::record_view record(m_record, m_record ? qx::RECORD_SIZE : 0);
    return record.s32(qx::block("video_system").offset) != 0;
}

BYTE* qx_record_page::blockAt(std::size_t offset) const {
    // Only the start is checked, so the caller must know that the bytes it uses from there on fit
    // in the block.
    return m_recordBlock != nullptr && offset < qx::RECORD_BLOCK_SIZE ? m_recordBlock + offset : nullptr;
}
