// The value tables as the pages meet them: each row a call and its answer, the edge values first.
#include "setup/value_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

using lookup = int (*)(int, int);

// One call and its expected answer: fn(kind, in) must return out. The kind picks the list. For
// most tables `in` is an index going forward and a value going back, but QX swaps the two for some
// kinds, so read its rows by their numbers: ValueToComboIndexQX(14, 3) takes an index and answers
// 120.
struct lookup_case {
    const char* name;
    lookup fn;
    int kind;
    // Holds character codes as well as numbers: the QX rows of kind 2 pass 'A' to 'H' here, and a
    // plain index 0 is a miss for that kind.
    int in;
    // A -1 is not proof of a miss. Kind 12 answers index minus one, so VKA index 0 gives a real
    // -1, while ComboIndexToValue21 answers 0 for an index outside 0 to 20.
    int out;
};

// clang-format off
const lookup_case cases[] = {
    // Sizes, shared by every family.
    {"VKA size 0", ComboIndexToValueVKA, 0, 0, 1}, {"VKA size 2", ComboIndexToValueVKA, 0, 2, 4},
    {"VKA size past", ComboIndexToValueVKA, 0, 3, -1}, {"VKA size -1", ComboIndexToValueVKA, 0, -1, -1},
    // The VKA rate lists end with 0 = off; the VKB ones have no seventh entry.
    {"VKA NTSC 6", ComboIndexToValueVKA, 2, 6, 0}, {"VKA NTSC 3", ComboIndexToValueVKA, 2, 3, 8},
    {"VKA PAL 4", ComboIndexToValueVKA, 3, 4, 12}, {"VKA PAL 7", ComboIndexToValueVKA, 3, 7, -1},
    {"VKB NTSC 6", ComboIndexToValueVKB, 2, 6, -1}, {"VKB NTSC 5", ComboIndexToValueVKB, 2, 5, 30},
    {"VKB PAL 4", ComboIndexToValueVKB, 3, 4, 13},
    // An empty selection of the size and rate lists reads as 0 in VKB, -1 elsewhere.
    {"VKB size -1", ComboIndexToValueVKB, 0, -1, 0}, {"VKB NTSC -1", ComboIndexToValueVKB, 2, -1, 0},
    {"VKB PAL -1", ComboIndexToValueVKB, 3, -1, 0}, {"VKB seconds -1", ComboIndexToValueVKB, 6, -1, -1},
    {"VKB size -2", ComboIndexToValueVKB, 0, -2, -1},
    {"VKA identity", ComboIndexToValueVKA, 5, 41, 41}, {"VKB identity 8", ComboIndexToValueVKB, 8, 7, 7},
    {"VKA seconds 6 first", ComboIndexToValueVKA, 6, 0, 5}, {"VKA seconds 6 last", ComboIndexToValueVKA, 6, 7, 180},
    {"VKA seconds 7 first", ComboIndexToValueVKA, 7, 0, 0}, {"VKA seconds 7 last", ComboIndexToValueVKA, 7, 8, 180},
    {"VKB has no kind 7", ComboIndexToValueVKB, 7, 0, -1},
    {"VKA baud last", ComboIndexToValueVKA, 10, 4, 38400}, {"VKA baud past", ComboIndexToValueVKA, 10, 5, -1},
    {"VKA seconds 11 last", ComboIndexToValueVKA, 11, 10, 300}, {"VKA seconds 11 40", ComboIndexToValueVKA, 11, 6, 40},
    {"VKA minus one", ComboIndexToValueVKA, 12, 0, -1}, {"VKB minus one", ComboIndexToValueVKB, 12, 5, 4},
    {"VKA no kind 22", ComboIndexToValueVKA, 22, 0, -1}, {"VKA unknown kind", ComboIndexToValueVKA, 99, 0, -1},
    // Baud lists differ by family.
    {"VKD baud 0", ComboIndexToValueVKD, 10, 0, 1200}, {"VKD baud 8", ComboIndexToValueVKD, 10, 8, 230400},
    {"VKD baud 22", ComboIndexToValueVKD, 22, 4, 38400}, {"VKD no kind 23", ComboIndexToValueVKD, 23, 0, -1},
    {"Rec baud 0", ComboIndexToValueRec, 10, 0, 2400}, {"Rec baud 7", ComboIndexToValueRec, 10, 7, 230400},
    {"Rec baud 8", ComboIndexToValueRec, 10, 8, -1}, {"Rec baud 23", ComboIndexToValueRec, 23, 0, 1200},
    {"Rec baud 22", ComboIndexToValueRec, 22, 0, 2400},
    {"Rec NTSC 4", ComboIndexToValueRec, 2, 4, 10}, {"Rec PAL 4", ComboIndexToValueRec, 3, 4, 8},
    {"ZEL NTSC 6", ComboIndexToValueZEL, 2, 6, 30}, {"ZEL baud 4", ComboIndexToValueZEL, 10, 4, 38400},
    {"ZEL no kind 22", ComboIndexToValueZEL, 22, 0, -1}, {"ZEL size -1", ComboIndexToValueZEL, 0, -1, -1},
    // Value to index.
    {"VKB value size 4", ValueToComboIndexVKB, 0, 4, 2}, {"VKB value size 3", ValueToComboIndexVKB, 0, 3, -1},
    {"VKB value seconds 0", ValueToComboIndexVKB, 0, 0, -1}, {"VKB value seconds 180", ValueToComboIndexVKB, 6, 180, 7},
    {"VKB value 12", ValueToComboIndexVKB, 12, 4, 5}, {"VKB value PAL 13", ValueToComboIndexVKB, 3, 13, 4},
    {"VKB value NTSC 10", ValueToComboIndexVKB, 2, 10, -1}, {"VKB value baud 57600", ValueToComboIndexVKB, 10, 57600, -1},
    {"VKB value 300", ValueToComboIndexVKB, 11, 300, 10}, {"VKB value identity", ValueToComboIndexVKB, 5, 9, 9},
    {"VKB value kind 22", ValueToComboIndexVKB, 22, 2400, -1},
    {"Rec value NTSC 10", ValueToComboIndexRec, 2, 10, 4}, {"Rec value no PAL", ValueToComboIndexRec, 3, 25, -1},
    {"Rec value baud 230400", ValueToComboIndexRec, 10, 230400, 7}, {"Rec value 23 1200", ValueToComboIndexRec, 23, 1200, 0},
    {"Rec value 22 38400", ValueToComboIndexRec, 22, 38400, 4}, {"Rec value 12", ValueToComboIndexRec, 12, -1, 0},
    {"ZEL value baud 1200", ValueToComboIndexZEL, 10, 1200, -1}, {"ZEL value NTSC 30", ValueToComboIndexZEL, 2, 30, 6},
    {"ZEL value no PAL", ValueToComboIndexZEL, 3, 25, -1}, {"ZEL value unknown", ValueToComboIndexZEL, 99, 1, -1},
    // Kind 21.
    {"21 first", ComboIndexToValue21, 21, 0, 9}, {"21 last", ComboIndexToValue21, 21, 20, 29},
    {"21 past", ComboIndexToValue21, 21, 21, 0}, {"21 -1", ComboIndexToValue21, 21, -1, 0},
    {"21 other kind", ComboIndexToValue21, 5, 3, 0},
    {"21 value 9", ValueToComboIndex21, 21, 9, 0}, {"21 value 29", ValueToComboIndex21, 21, 29, 20},
    {"21 value 30", ValueToComboIndex21, 21, 30, -1}, {"21 value 8", ValueToComboIndex21, 21, 8, -1},
    {"21 value other kind", ValueToComboIndex21, 6, 9, 0},
    // QX: the direction differs by kind.
    {"QX v->i baud", ValueToComboIndexQX, 10, 115200, 6}, {"QX v->i baud 1200", ValueToComboIndexQX, 10, 1200, -1},
    {"QX v->i 14", ValueToComboIndexQX, 14, 3, 120}, {"QX v->i 14 past", ValueToComboIndexQX, 14, 5, -1},
    {"QX v->i 17 9999", ValueToComboIndexQX, 17, 9999, 0}, {"QX v->i 17 300", ValueToComboIndexQX, 17, 300, 10},
    {"QX v->i 17 0", ValueToComboIndexQX, 17, 0, -1}, {"QX v->i 18", ValueToComboIndexQX, 18, 60, 6},
    {"QX v->i 20", ValueToComboIndexQX, 20, 5, 3}, {"QX v->i 20 4", ValueToComboIndexQX, 20, 4, -1},
    {"QX v->i no kind 0", ValueToComboIndexQX, 0, 1, -1},
    {"QX i->v size", ComboIndexToValueQX, 0, 2, 4}, {"QX i->v size 3", ComboIndexToValueQX, 0, 3, -1},
    {"QX i->v letter A", ComboIndexToValueQX, 2, 'A', 30}, {"QX i->v letter G", ComboIndexToValueQX, 2, 'G', 0},
    {"QX i->v letter H", ComboIndexToValueQX, 2, 'H', -1}, {"QX i->v index 0", ComboIndexToValueQX, 2, 0, -1},
    {"QX i->v baud", ComboIndexToValueQX, 10, 0, 2400}, {"QX i->v 14", ComboIndexToValueQX, 14, 180, 4},
    {"QX i->v 14 20", ComboIndexToValueQX, 14, 20, -1}, {"QX i->v 16", ComboIndexToValueQX, 16, 100, 9},
    {"QX i->v 19", ComboIndexToValueQX, 19, 10, 0}, {"QX i->v 16 15", ComboIndexToValueQX, 16, 15, -1},
    {"QX i->v 17 0", ComboIndexToValueQX, 17, 0, 9999}, {"QX i->v 17 10", ComboIndexToValueQX, 17, 10, 300},
    {"QX i->v 17 11", ComboIndexToValueQX, 17, 11, -1}, {"QX i->v 18", ComboIndexToValueQX, 18, 2, 5},
    {"QX i->v 20", ComboIndexToValueQX, 20, 4, 10},
};
// clang-format on

} // namespace

// EXPECT_EQ lets the loop go on after a mismatch, so one run reports each wrong row instead of
// stopping at the first.
TEST(ValueTables, EveryCaseAnswersAsThePagesRelyOn) {
    for (const auto& c : cases) {
        // The rows share a single EXPECT line, so without this trace a failure would not tell
        // which row it came from.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fn(c.kind, c.in), c.out);
    }
}

// What a page shows from a record and writes back must be the same value: every index of a list reads
// back as itself.
TEST(ValueTables, ListsReadBackThroughTheirInverse) {
    // A forward table, its inverse and the number of leading indices that must survive the trip.
    // The count stops before the first index that has no value: VKB NTSC has 6, because index 6
    // already answers -1.
    struct pair_case {
        const char* name;
        lookup forward;
        lookup inverse;
        int kind;
        int count;
    };
    // Only lists whose inverse knows the same kind can stand here. Rec PAL is left out because
    // ValueToComboIndexRec answers -1 for the PAL value 25, as the cases above fix.
    const pair_case pairs[] = {
        {"VKB size", ComboIndexToValueVKB, ValueToComboIndexVKB, 0, 3},
        {"VKB NTSC", ComboIndexToValueVKB, ValueToComboIndexVKB, 2, 6},
        {"VKB PAL", ComboIndexToValueVKB, ValueToComboIndexVKB, 3, 6},
        {"VKB seconds", ComboIndexToValueVKB, ValueToComboIndexVKB, 6, 8},
        {"VKB baud", ComboIndexToValueVKB, ValueToComboIndexVKB, 10, 5},
        {"VKB seconds 300", ComboIndexToValueVKB, ValueToComboIndexVKB, 11, 11},
        {"VKB minus one", ComboIndexToValueVKB, ValueToComboIndexVKB, 12, 10},
        {"Rec NTSC", ComboIndexToValueRec, ValueToComboIndexRec, 2, 7},
        {"Rec baud", ComboIndexToValueRec, ValueToComboIndexRec, 10, 8},
        {"Rec baud 22", ComboIndexToValueRec, ValueToComboIndexRec, 22, 5},
        {"Rec baud 23", ComboIndexToValueRec, ValueToComboIndexRec, 23, 9},
        {"ZEL NTSC", ComboIndexToValueZEL, ValueToComboIndexZEL, 2, 7},
        {"ZEL seconds 300", ComboIndexToValueZEL, ValueToComboIndexZEL, 11, 11},
        {"21", ComboIndexToValue21, ValueToComboIndex21, 21, 21},
        {"QX baud", ComboIndexToValueQX, ValueToComboIndexQX, 10, 7},
        {"QX 17", ComboIndexToValueQX, ValueToComboIndexQX, 17, 11},
        {"QX 18", ComboIndexToValueQX, ValueToComboIndexQX, 18, 7},
        {"QX 20", ComboIndexToValueQX, ValueToComboIndexQX, 20, 5},
    };
    for (const auto& p : pairs) {
        for (int i = 0; i < p.count; ++i) {
            SCOPED_TRACE(std::string(p.name) + " index " + std::to_string(i));
            // For VKB seconds, index 7 becomes 180 and 180 becomes 7 again. The check also proves
            // that the values within the tested range are distinct, since two indices with the
            // same value could not both read back as themselves.
            EXPECT_EQ(p.inverse(p.kind, p.forward(p.kind, i)), i);
        }
    }
    // Kind 14 and the percent kinds go the other way round.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ComboIndexToValueQX(14, ValueToComboIndexQX(14, i)), i);
    // Kind 16 carries its percentage in the letter result: record value 0 becomes 10 and 9 becomes
    // 100, and ComboIndexToValueQX takes these back to 0 and 9. The cast keeps the character code
    // non-negative on its way into the int parameter, whatever the signedness of char.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ComboIndexToValueQX(16, static_cast<unsigned char>(RecordValueToLetterQX(16, i))), i);
}

// Letters count up from 'A', but kind 1 starts at record value -1 while kinds 2, 4 and 13 start at
// 0. So value 2 is 'D' in kind 1 (-1, 0, 1, 2), yet value 3 is 'D' in kind 4.
TEST(ValueTables, QxLettersAndTheirRecordValues) {
    struct letter_case {
        int kind;
        int value;
        char letter;
    };
    // For kinds 1, 2 and 13 the rows are the two ends of the valid range; the checks after the
    // loop step one past the upper end.
    const letter_case letters[] = {{1, -1, 'A'}, {1, 2, 'D'}, {2, 0, 'A'},  {2, 6, 'G'},
                                   {4, 0, 'A'},  {4, 3, 'D'}, {13, 0, 'A'}, {13, 1, 'B'}};
    for (const auto& c : letters) {
        // These rows have no name, so the trace is put together from the kind and the value.
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << c.value);
        EXPECT_EQ(RecordValueToLetterQX(c.kind, c.value), c.letter);
        // The same row read backwards, so a letter that is written must also be read as the value
        // it came from.
        EXPECT_EQ(LetterToRecordValueQX(c.kind, c.letter), c.value);
    }
    // A record value outside the range answers the character code 0, not the digit '0'; no letter
    // has that code.
    EXPECT_EQ(RecordValueToLetterQX(1, 3), 0);
    EXPECT_EQ(RecordValueToLetterQX(2, 7), 0);
    EXPECT_EQ(RecordValueToLetterQX(13, 2), 0);
    // Kind 3 has no letters at all, so even value 0, valid for other kinds, answers 0.
    EXPECT_EQ(RecordValueToLetterQX(3, 0), 0);
    // The percent kinds answer a number instead of a letter: (value + 1) * 10, so 0 gives 10 and 9
    // gives 100. Value 10 would be 110 and is refused with 0.
    EXPECT_EQ(RecordValueToLetterQX(16, 0), 10);
    EXPECT_EQ(RecordValueToLetterQX(19, 9), 100);
    EXPECT_EQ(RecordValueToLetterQX(19, 10), 0);
    // The miss here is -2 because -1 is already taken: it is the record value of 'A' in kind 1.
    EXPECT_EQ(LetterToRecordValueQX(1, 'E'), -2);
    EXPECT_EQ(LetterToRecordValueQX(13, 'C'), -2);
    // Matching is case-sensitive, so a lower-case letter is a miss even where its capital is
    // valid.
    EXPECT_EQ(LetterToRecordValueQX(4, 'a'), -2);
    // The percent kinds have no way back through this function; their inverse is
    // ComboIndexToValueQX.
    EXPECT_EQ(LetterToRecordValueQX(16, 'A'), -2);
}

// The helpers differ in three points that callers must not mix up: which number means PAL, whether
// only the low byte of the index counts, and what an index past the end answers.
TEST(ValueTables, RateHelpers) {
    struct rate_case {
        const char* name;
        int (*fn)(int, int);
        int system;
        int index;
        int out;
    };
    // Here system 0 is NTSC, 1 is PAL and anything else answers -1. Only the low byte of the index
    // is used: 0x103 is read as 3, which is 7 frames in NTSC.
    const rate_case rates[] = {
        {"NTSC 0", RateIndexToFps, 0, 0, 1},       {"NTSC 5", RateIndexToFps, 0, 5, 30},
        {"PAL 4", RateIndexToFps, 1, 4, 12},       {"PAL 5", RateIndexToFps, 1, 5, 25},
        {"index 6", RateIndexToFps, 0, 6, -1},     {"system 2", RateIndexToFps, 2, 0, -1},
        {"low byte", RateIndexToFps, 0, 0x103, 7}, {"system 3 is no PAL here", RateIndexToFps, 3, 0, -1},
    };
    for (const auto& c : rates) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fn(c.system, c.index), c.out);
    }
    // Each entry is 1 shifted left by its index, so index 5 gives 32. Both functions agree on 0 to
    // 5 and differ only in how they treat larger numbers.
    const int slots[] = {1, 2, 4, 8, 16, 32};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(RateIndexToSlots(i), slots[i]);
        EXPECT_EQ(RateIndexToCodeVKA(i), slots[i]);
    }
    EXPECT_EQ(RateIndexToSlots(6), 0);
    EXPECT_EQ(RateIndexToSlots(0x205), 32); // the low byte counts
    // The low byte of -1 is 255, which lies past the last entry and therefore answers 0.
    EXPECT_EQ(RateIndexToSlots(-1), 0);
    EXPECT_EQ(RateIndexToCodeVKA(6), 0);
    // Unlike RateIndexToSlots, this one compares the whole number, so 0x205 is not taken for 5.
    EXPECT_EQ(RateIndexToCodeVKA(0x205), 0);
    EXPECT_EQ(RateIndexToCodeVKA(-1), 0);

    // System 3 is PAL here, while RateIndexToFps takes 1 for PAL; passing one function's system
    // number to the other picks the wrong list or none.
    EXPECT_EQ(RateIndexToFpsValue(3, 4), 12.0);
    EXPECT_EQ(RateIndexToFpsValue(0, 4), 15.0);
    EXPECT_EQ(RateIndexToFpsValue(1, 4), 15.0); // only 3 means PAL
    // An index past the end falls back to the last rate, 25 for PAL, where RateIndexToFps would
    // answer -1.
    EXPECT_EQ(RateIndexToFpsValue(3, 9), 25.0);
    EXPECT_EQ(RateIndexToFpsValue(0, 5), 30.0);
    EXPECT_EQ(RateIndexToFpsValue(0, 3), 7.0);
}

TEST(ValueTables, NominalRatesAreSinglePrecisionAndEndWithTheLast) {
    // Fails the build if the return type becomes double. The checks on exact fractions such as
    // 3.75 would not notice that change, since those are the same number in both types.
    static_assert(std::is_same_v<decltype(RateIndexToFpsF(0, 0)), float>);
    EXPECT_EQ(RateIndexToFpsF(0, 0), 0.94f);
    // 0.94 has no exact binary form, so the float widened to double differs from the double
    // constant. Code that compares or computes in double must expect the float's value.
    EXPECT_NE(static_cast<double>(RateIndexToFpsF(0, 0)), 0.94); // the constant is a float's
    EXPECT_EQ(RateIndexToFpsF(0, 2), 3.75f);
    EXPECT_EQ(RateIndexToFpsF(3, 0), 0.79f);
    EXPECT_EQ(RateIndexToFpsF(3, 2), 3.13f);
    EXPECT_EQ(RateIndexToFpsF(3, 5), 25.0f);
    EXPECT_EQ(RateIndexToFpsF(3, 9), 25.0f);
    // A negative index ends at the last rate too, just like one past the end.
    EXPECT_EQ(RateIndexToFpsF(3, -1), 25.0f);
    // System 1 gets the NTSC list, so here as well only 3 selects PAL.
    EXPECT_EQ(RateIndexToFpsF(1, 6), 30.0f);
    EXPECT_EQ(RateIndexToFpsF(1, 1), 1.88f);
}
