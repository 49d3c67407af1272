/*
 * Checks how the Windows macros pack and unpack words and colour bytes.
 */
#include "win/windef.h"

#include <gtest/gtest.h>

TEST(WinDef, WordPackingKeepsSignedCoordinates) {
    // As a WORD, -5 is 0xFFFB, so GET_X_LPARAM has to sign-extend it.
    LPARAM lp = MAKELPARAM(static_cast<WORD>(-5), 300);
    EXPECT_EQ(GET_X_LPARAM(lp), -5);
    EXPECT_EQ(GET_Y_LPARAM(lp), 300);
    EXPECT_EQ(LOWORD(0x12345678u), 0x5678);
    EXPECT_EQ(HIWORD(0x12345678u), 0x1234);
    EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}
