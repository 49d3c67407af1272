#pragma once
// Translations between a combo box's index (or a display letter) and a record's value, per family
// and kind of value, and the frame-rate helpers. Every function is a lookup in a table of its own.

// Kinds shared by all families.
constexpr int KIND_IMAGE_SIZE = 0;
constexpr int KIND_RATE_NTSC = 2;
constexpr int KIND_RATE_PAL = 3;
constexpr int KIND_IDENTITY = 5;
constexpr int KIND_IDENTITY_8 = 8;
constexpr int KIND_SECONDS_5_180 = 6;
constexpr int KIND_SECONDS_0_180 = 7;
constexpr int KIND_BAUD = 10;
constexpr int KIND_SECONDS_0_300 = 11;
constexpr int KIND_MINUS_ONE = 12;
constexpr int KIND_VALUE_9_29 = 21;
constexpr int KIND_BAUD_22 = 22;
constexpr int KIND_BAUD_23 = 23;

// Index to value: -1 for an index outside the kind's list or a kind the function lacks.
int ComboIndexToValueVKA(int kind, int index);
// As above, except that index -1 gives 0 for kinds 0, 2 and 3.
int ComboIndexToValueVKB(int kind, int index);
int ComboIndexToValueVKD(int kind, int index);
int ComboIndexToValueRec(int kind, int index);
int ComboIndexToValueZEL(int kind, int index);

// Value to index: -1 for a value outside the kind's list or a kind the function lacks.
int ValueToComboIndexVKB(int kind, int value);
int ValueToComboIndexRec(int kind, int value);
int ValueToComboIndexZEL(int kind, int value);

// Kind 21 only: index 0..20 <-> value 9..29 (other index 0, other value -1); other kinds give 0.
int ComboIndexToValue21(int kind, int index);
int ValueToComboIndex21(int kind, int value);

// The QX pages' tables, whose direction differs by kind; -1 when nothing matches.
int ValueToComboIndexQX(int kind, int x);
int ComboIndexToValueQX(int kind, int x);
// One character (or, for kinds 16 and 19, a byte value); 0 when nothing matches.
char RecordValueToLetterQX(int kind, int value);
// -2 when nothing matches.
int LetterToRecordValueQX(int kind, char letter);

// Frames per second of a rate index (low byte) in video system 0 (NTSC) or 1 (PAL); -1 otherwise.
int RateIndexToFps(int videoSystem, int rateIndex);
// Frame slots per 64 of a rate index (low byte): 1, 2, 4, 8, 16, 32; 0 for another index.
int RateIndexToSlots(int rateIndex);
// The VKA rate code of a rate index: 1, 2, 4, 8, 16, 32; 0 for another index.
int RateIndexToCodeVKA(int rateIndex);
// Frames per second (video system 3 = PAL, anything else NTSC); an index past the list gives its last.
double RateIndexToFpsValue(int videoSystem, int rateIndex);
// The nominal rates the budget texts use, single precision; any other index gives the list's last.
float RateIndexToFpsF(int videoSystem, int rateIndex);
