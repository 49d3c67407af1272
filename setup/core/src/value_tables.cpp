/*
 * Translates between a position in a settings list and the value it stands for. The VKA, VKB, VKD,
 * Rec and ZEL functions each hand a constant table to index_to_value or value_to_index, which find
 * the row for a kind and apply its rule. The QX functions use qx_lookup, where one pair of
 * parallel lists can be read from either side. The rate functions at the end index short lists
 * without a kind. Nothing keeps state between calls, so they need no order, but the answer for a
 * miss differs from function to function.
 */
#include "setup/value_tables.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

// How a kind turns an index into a value.
enum class rule { list, identity, minus_one };

// For identity and minus_one the list stays empty and is not read. The span only points at its
// numbers, so the array behind it must live as long as the row; the arrays here have static
// storage.
struct kind_row {
    int kind;
    int other_kind; // a second kind with the same row, or -1
    rule how;
    std::span<const int> values; // for rule::list
    // Testing other_kind for >= 0 keeps the filler -1 from matching a request for kind -1.
    bool has(int k) const { return k == kind || (other_kind >= 0 && k == other_kind); }
};

using table = std::span<const kind_row>;

// A number's position in these lists is the combo index, so inserting or reordering entries
// changes what an index means. Lists searched by value must hold no duplicates, since the search
// stops at the first hit.
constexpr int S[] = {1, 2, 4};
constexpr int T6[] = {5, 10, 15, 20, 30, 60, 120, 180};
// The leading 0 moves the rest up by one against T6: index 1 gives 10 there and 5 here.
constexpr int T7[] = {0, 5, 10, 15, 20, 30, 60, 120, 180};
constexpr int T11[] = {0, 5, 10, 15, 20, 30, 40, 60, 120, 180, 300};
constexpr int B5[] = {2400, 4800, 9600, 19200, 38400};
constexpr int B8[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
// Starts at 1200, so 9600 is index 3 here but index 2 in B5 and B8.
constexpr int B9[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
constexpr int BQ[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
// The closing 0 is a real entry: index 6 gives 0, while index 7 lies outside and gives -1.
constexpr int VKA_NTSC[] = {1, 2, 4, 8, 15, 30, 0};
constexpr int VKA_PAL[] = {1, 2, 3, 6, 12, 25, 0};
constexpr int VKB_NTSC[] = {1, 2, 3, 7, 15, 30};
constexpr int VKB_PAL[] = {1, 2, 3, 7, 13, 25};
constexpr int REC_NTSC[] = {1, 2, 3, 7, 10, 15, 30};
constexpr int REC_PAL[] = {1, 2, 3, 6, 8, 13, 25};
constexpr int SLOTS[] = {1, 2, 4, 8, 16, 32};

constexpr kind_row identity_row{KIND_IDENTITY, KIND_IDENTITY_8, rule::identity, {}};
constexpr kind_row minus_one_row{KIND_MINUS_ONE, -1, rule::minus_one, {}};

constexpr kind_row vka_table[] = {{KIND_IMAGE_SIZE, -1, rule::list, S},
                                  {KIND_RATE_NTSC, -1, rule::list, VKA_NTSC},
                                  {KIND_RATE_PAL, -1, rule::list, VKA_PAL},
                                  identity_row,
                                  {KIND_SECONDS_5_180, -1, rule::list, T6},
                                  {KIND_SECONDS_0_180, -1, rule::list, T7},
                                  {KIND_BAUD, -1, rule::list, B5},
                                  {KIND_SECONDS_0_300, -1, rule::list, T11},
                                  minus_one_row};
constexpr kind_row vkb_table[] = {
    {KIND_IMAGE_SIZE, -1, rule::list, S},      {KIND_RATE_NTSC, -1, rule::list, VKB_NTSC},
    {KIND_RATE_PAL, -1, rule::list, VKB_PAL},  identity_row,
    {KIND_SECONDS_5_180, -1, rule::list, T6},  {KIND_BAUD, -1, rule::list, B5},
    {KIND_SECONDS_0_300, -1, rule::list, T11}, minus_one_row};
// Differs from vkb_table in its baud rows: KIND_BAUD reads the longer B9, and KIND_BAUD_22 is
// added with B5. Index 0 of these two gives 1200 and 2400.
constexpr kind_row vkd_table[] = {
    {KIND_IMAGE_SIZE, -1, rule::list, S},      {KIND_RATE_NTSC, -1, rule::list, VKB_NTSC},
    {KIND_RATE_PAL, -1, rule::list, VKB_PAL},  identity_row,
    {KIND_SECONDS_5_180, -1, rule::list, T6},  {KIND_BAUD, -1, rule::list, B9},
    {KIND_SECONDS_0_300, -1, rule::list, T11}, minus_one_row,
    {KIND_BAUD_22, -1, rule::list, B5}};
// The three baud kinds read different lists: index 5 gives 57600 for KIND_BAUD, -1 for
// KIND_BAUD_22 and 38400 for KIND_BAUD_23.
constexpr kind_row rec_table[] = {
    {KIND_IMAGE_SIZE, -1, rule::list, S},      {KIND_RATE_NTSC, -1, rule::list, REC_NTSC},
    {KIND_RATE_PAL, -1, rule::list, REC_PAL},  identity_row,
    {KIND_SECONDS_5_180, -1, rule::list, T6},  {KIND_BAUD, -1, rule::list, B8},
    {KIND_SECONDS_0_300, -1, rule::list, T11}, minus_one_row,
    {KIND_BAUD_22, -1, rule::list, B5},        {KIND_BAUD_23, -1, rule::list, B9}};
constexpr kind_row zel_table[] = {
    {KIND_IMAGE_SIZE, -1, rule::list, S},      {KIND_RATE_NTSC, -1, rule::list, REC_NTSC},
    {KIND_RATE_PAL, -1, rule::list, REC_PAL},  identity_row,
    {KIND_SECONDS_5_180, -1, rule::list, T6},  {KIND_BAUD, -1, rule::list, B5},
    {KIND_SECONDS_0_300, -1, rule::list, T11}, minus_one_row};

// The value-to-index tables: VKB reads back what it shows; Rec and ZEL have no PAL rate list.
const table vkb_inverse = vkb_table;
// Apart from the PAL rates this repeats rec_table. A list swapped in one must be swapped in the
// other, or an index no longer survives the trip to a value and back.
constexpr kind_row rec_inverse[] = {{KIND_IMAGE_SIZE, -1, rule::list, S},
                                    {KIND_RATE_NTSC, -1, rule::list, REC_NTSC},
                                    identity_row,
                                    {KIND_SECONDS_5_180, -1, rule::list, T6},
                                    {KIND_BAUD, -1, rule::list, B8},
                                    {KIND_SECONDS_0_300, -1, rule::list, T11},
                                    minus_one_row,
                                    {KIND_BAUD_22, -1, rule::list, B5},
                                    {KIND_BAUD_23, -1, rule::list, B9}};
constexpr kind_row zel_inverse[] = {{KIND_IMAGE_SIZE, -1, rule::list, S},
                                    {KIND_RATE_NTSC, -1, rule::list, REC_NTSC},
                                    identity_row,
                                    {KIND_SECONDS_5_180, -1, rule::list, T6},
                                    {KIND_BAUD, -1, rule::list, B5},
                                    {KIND_SECONDS_0_300, -1, rule::list, T11},
                                    minus_one_row};

// The pointer leads into the constant array behind the span, so it outlives the temporary span the
// callers make. Null means the kind has no row, which both lookups turn into -1.
const kind_row* find_row(const table& t, int kind) {
    for (const kind_row& row : t)
        if (row.has(kind))
            return &row;
    return nullptr;
}

int index_to_value(const table& t, int kind, int index) {
    // Only the list rule below checks the range. Identity and minus_one pass any index through, so
    // an index of -1 comes out as -1 and -2.
    const kind_row* row = find_row(t, kind);
    if (row == nullptr)
        return -1;
    switch (row->how) {
        case rule::identity:
            return index;
        case rule::minus_one:
            return index - 1;
        case rule::list:
            break;
    }
    return index >= 0 && static_cast<std::size_t>(index) < row->values.size()
               ? row->values[static_cast<std::size_t>(index)]
               : -1;
}

int value_to_index(const table& t, int kind, int value) {
    const kind_row* row = find_row(t, kind);
    if (row == nullptr)
        return -1;
    switch (row->how) {
        case rule::identity:
            return value;
        case rule::minus_one:
            return value + 1;
        case rule::list:
            break;
    }
    // Matches exactly, without going to the nearest entry: in REC_NTSC, 7 gives index 3 and 8
    // gives -1.
    auto it = std::find(row->values.begin(), row->values.end(), value);
    return it == row->values.end() ? -1 : static_cast<int>(it - row->values.begin());
}

// The QX tables are pairs of an index (or a letter) and a value; each function reads a kind's pairs in
// one direction or the other.
struct pairs {
    // Both lists must be equally long: qx_lookup finds a position in one and reads the other there
    // without a bounds check.
    std::span<const int> left;
    std::span<const int> right;
};
enum class direction { left_to_right, right_to_left };
struct qx_row {
    int kind;
    int other_kind; // a second kind with the same row, or -1
    const pairs* p;
    direction dir;
};

constexpr int IDX7[] = {0, 1, 2, 3, 4, 5, 6};
constexpr int IDX11[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr int QX_SECONDS14[] = {5, 10, 15, 120, 180};
constexpr int QX_SECONDS17[] = {9999, 5, 10, 15, 20, 30, 40, 60, 120, 180, 300};
constexpr int QX_SECONDS18[] = {0, 1, 5, 10, 15, 30, 60};
constexpr int QX_STEPS20[] = {1, 2, 3, 5, 10};
constexpr int QX_PERCENT[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
constexpr int LETTERS[] = {'A', 'B', 'C', 'D', 'E', 'F', 'G'};
constexpr int QX_RATE_BY_LETTER[] = {30, 15, 7, 3, 2, 1, 0};
// Here -1 is a genuine value, paired with 'A'. That is why LetterToRecordValueQX reports a miss as
// -2.
constexpr int QX_SIZE_VALUES[] = {-1, 0, 1, 2};

// Cuts a list to the length of its partner. n must not exceed the size of s, which std::span does
// not promise to check.
constexpr std::span<const int> first(std::span<const int> s, std::size_t n) {
    return s.first(n);
}

const pairs qx_baud{IDX7, BQ};
const pairs qx_seconds14{first(IDX7, 5), QX_SECONDS14};
const pairs qx_seconds17{IDX11, QX_SECONDS17};
const pairs qx_seconds18{IDX7, QX_SECONDS18};
const pairs qx_steps20{first(IDX7, 5), QX_STEPS20};
const pairs qx_percent{first(IDX11, 10), QX_PERCENT};
const pairs qx_size{first(IDX7, 3), S};
const pairs qx_rate_letters{LETTERS, QX_RATE_BY_LETTER};
// Record value (left) and its display letter (right).
const pairs qx_letters1{QX_SIZE_VALUES, first(LETTERS, 4)};
const pairs qx_letters2{IDX7, LETTERS};
const pairs qx_letters4{first(IDX7, 4), first(LETTERS, 4)};
const pairs qx_letters13{first(IDX7, 2), first(LETTERS, 2)};

// The direction belongs to the row, not to the table: KIND_BAUD turns 9600 into index 2, while
// kind 14 turns index 2 into 15.
const qx_row value_to_index_qx[] = {
    {KIND_BAUD, -1, &qx_baud, direction::right_to_left}, {14, -1, &qx_seconds14, direction::left_to_right},
    {17, -1, &qx_seconds17, direction::right_to_left},   {18, -1, &qx_seconds18, direction::right_to_left},
    {20, -1, &qx_steps20, direction::right_to_left},
};
// For KIND_RATE_NTSC the input is a letter code, so 'C' gives 7. Kinds 16 and 19 are read from the
// right, so 30 gives 2.
const qx_row index_to_value_qx[] = {
    {KIND_IMAGE_SIZE, -1, &qx_size, direction::left_to_right},
    {KIND_RATE_NTSC, -1, &qx_rate_letters, direction::left_to_right},
    {KIND_BAUD, -1, &qx_baud, direction::left_to_right},
    {14, -1, &qx_seconds14, direction::right_to_left},
    {16, 19, &qx_percent, direction::right_to_left},
    {17, -1, &qx_seconds17, direction::left_to_right},
    {18, -1, &qx_seconds18, direction::left_to_right},
    {20, -1, &qx_steps20, direction::left_to_right},
};
const qx_row value_to_letter_qx[] = {
    {1, -1, &qx_letters1, direction::left_to_right}, {2, -1, &qx_letters2, direction::left_to_right},
    {4, -1, &qx_letters4, direction::left_to_right}, {13, -1, &qx_letters13, direction::left_to_right},
    {16, 19, &qx_percent, direction::left_to_right},
};
const qx_row letter_to_value_qx[] = {
    {1, -1, &qx_letters1, direction::right_to_left},
    {2, -1, &qx_letters2, direction::right_to_left},
    {4, -1, &qx_letters4, direction::right_to_left},
    {13, -1, &qx_letters13, direction::right_to_left},
};

int qx_lookup(std::span<const qx_row> rows, int kind, int x, int otherwise) {
    for (const qx_row& row : rows) {
        if (kind != row.kind && (row.other_kind < 0 || kind != row.other_kind))
            continue;
        const auto& from = row.dir == direction::left_to_right ? row.p->left : row.p->right;
        const auto& to = row.dir == direction::left_to_right ? row.p->right : row.p->left;
        auto it = std::find(from.begin(), from.end(), x);
        // The first row with the kind decides; a miss in its list does not go on to later rows.
        return it == from.end() ? otherwise : to[static_cast<std::size_t>(it - from.begin())];
    }
    return otherwise;
}

// A list's entry at an index, or `otherwise` outside it.
template <class T> T entry_or(std::span<const T> list, int index, T otherwise) {
    // Callers name T themselves, because it cannot be deduced when an array is passed for a span.
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)]
                                                                       : otherwise;
}

int low_byte(int v) {
    // Drops all but the low eight bits: 0x0103 gives 3, and -1 gives 255, which falls outside the
    // six-entry lists.
    return v & 0xFF;
}

constexpr int FPS_NTSC[] = {1, 2, 3, 7, 15, 30};
// Index 4 gives 12 here but 13 in VKB_PAL, so the two lists cannot stand in for each other.
constexpr int FPS_PAL[] = {1, 2, 3, 7, 12, 25};
constexpr double FPS_VALUE_NTSC[] = {1, 2, 3, 7, 15, 30};
constexpr double FPS_VALUE_PAL[] = {1, 2, 3, 7, 12, 25};
constexpr float FPSF_NTSC[] = {0.94f, 1.88f, 3.75f, 7.5f, 15.0f, 30.0f};
constexpr float FPSF_PAL[] = {0.79f, 1.57f, 3.13f, 6.25f, 12.5f, 25.0f};
constexpr int VIDEO_NTSC = 0;
constexpr int VIDEO_PAL = 1;
// RateIndexToFps tests for PAL as 1, the two functions at the end as 3. Passing 1 to those picks
// the NTSC list.
constexpr int VIDEO_PAL_CODE = 3;

} // namespace

int ComboIndexToValueVKA(int kind, int index) {
    return index_to_value(vka_table, kind, index);
}

int ComboIndexToValueVKB(int kind, int index) {
    // Pages read an empty selection of these lists as 0.
    if (index == -1 && (kind == KIND_IMAGE_SIZE || kind == KIND_RATE_NTSC || kind == KIND_RATE_PAL))
        return 0;
    return index_to_value(vkb_table, kind, index);
}

int ComboIndexToValueVKD(int kind, int index) {
    return index_to_value(vkd_table, kind, index);
}

int ComboIndexToValueRec(int kind, int index) {
    return index_to_value(rec_table, kind, index);
}

int ComboIndexToValueZEL(int kind, int index) {
    return index_to_value(zel_table, kind, index);
}

int ValueToComboIndexVKB(int kind, int value) {
    return value_to_index(vkb_inverse, kind, value);
}

int ValueToComboIndexRec(int kind, int value) {
    return value_to_index(rec_inverse, kind, value);
}

int ValueToComboIndexZEL(int kind, int value) {
    return value_to_index(zel_inverse, kind, value);
}

int ComboIndexToValue21(int kind, int index) {
    // Another kind gives 0 in both directions. An index out of range gives 0 too, whereas
    // ValueToComboIndex21 answers -1 for a value out of range.
    if (kind != KIND_VALUE_9_29)
        return 0;
    return index >= 0 && index <= 20 ? index + 9 : 0;
}

int ValueToComboIndex21(int kind, int value) {
    if (kind != KIND_VALUE_9_29)
        return 0;
    return value >= 9 && value <= 29 ? value - 9 : -1;
}

int ValueToComboIndexQX(int kind, int x) {
    return qx_lookup(value_to_index_qx, kind, x, -1);
}

int ComboIndexToValueQX(int kind, int x) {
    return qx_lookup(index_to_value_qx, kind, x, -1);
}

char RecordValueToLetterQX(int kind, int value) {
    // A miss gives the character with code 0. For kinds 16 and 19 the result is a number, not a
    // letter: 9 gives 100, which still fits a signed char.
    return static_cast<char>(qx_lookup(value_to_letter_qx, kind, value, 0));
}

int LetterToRecordValueQX(int kind, char letter) {
    return qx_lookup(letter_to_value_qx, kind, static_cast<unsigned char>(letter), -2);
}

int RateIndexToFps(int videoSystem, int rateIndex) {
    if (videoSystem != VIDEO_NTSC && videoSystem != VIDEO_PAL)
        return -1;
    // Both arrays must keep the same length, or the conditional no longer yields an array that
    // converts to a span. With PAL, 0x0104 is masked to 4 and gives 12.
    return entry_or<int>(videoSystem == VIDEO_PAL ? FPS_PAL : FPS_NTSC, low_byte(rateIndex), -1);
}

int RateIndexToSlots(int rateIndex) {
    return entry_or<int>(SLOTS, low_byte(rateIndex), 0);
}

int RateIndexToCodeVKA(int rateIndex) {
    // Takes the index unmasked, unlike RateIndexToSlots: 0x0103 gives 0 here and 8 there.
    return entry_or<int>(SLOTS, rateIndex, 0);
}

double RateIndexToFpsValue(int videoSystem, int rateIndex) {
    std::span<const double> list = videoSystem == VIDEO_PAL_CODE ? FPS_VALUE_PAL : FPS_VALUE_NTSC;
    // Clamping makes each index valid: -5 gives the first entry, 1, and 9 gives the last, 30 or
    // 25.
    return list[static_cast<std::size_t>(std::clamp(rateIndex, 0, static_cast<int>(list.size()) - 1))];
}

float RateIndexToFpsF(int videoSystem, int rateIndex) {
    std::span<const float> list = videoSystem == VIDEO_PAL_CODE ? FPSF_PAL : FPSF_NTSC;
    // An index outside the list, negative ones included, gives the last entry: -1 gives 30 or 25,
    // where RateIndexToFpsValue gives 1.
    return entry_or<float>(list, rateIndex, list.back());
}
