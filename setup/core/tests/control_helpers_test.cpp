// The shared page helpers on real controls, the text checks and the 32-byte text field.
#include "setup/control_helpers.h"
#include "setup/value_tables.h"

#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the shared helpers that fill drop-down lists and store their selection, using a real list
// on a small dialog registered here, and then the font, clamping, formatting and text-check
// functions. The list tests share a fixture that creates the page anew for each test, so a list
// starts out empty. A typical list test fills the list, sets a selection and looks at the field or
// record bytes that the store helper wrote. The other tests need no window and mostly walk tables
// of cases.
constexpr UINT IDD_HELPER_HOST = 9001;
constexpr int IDC_LIST = 100;

// Create in the fixture passes nothing but the id, so this template has to be registered before a
// test runs; being a namespace-scope object, it is.
const ui::dialog_template_registration host_template{
    {IDD_HELPER_HOST,
     WS_POPUP | WS_CAPTION,
     0,
     0,
     0,
     160,
     80,
     u"Helper host",
     u"MS Shell Dlg",
     8,
     {{IDC_LIST, WC_COMBOBOX, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, 0, u"", 7, 7, 140,
       80}}}};

// A page with one drop-down list.
class ComboHost : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(page.Create(IDD_HELPER_HOST)); }
    void TearDown() override {
        // Dropping the borrowed handle first keeps combo from holding on to a window that
        // DestroyWindow is about to end.
        combo.m_hWnd = nullptr; // the page owns the list
        page.DestroyWindow();
    }

    // Looks the handle up on each call, so a test needs no separate step to attach combo to the
    // page's list.
    CComboBox& list() {
        combo.m_hWnd = ::GetDlgItem(page.m_hWnd, IDC_LIST);
        return combo;
    }
    std::u16string item(int i) {
        CString s;
        list().GetLBText(i, s);
        return s.str();
    }

    CDialog page;
    CComboBox combo;
};

} // namespace

TEST_F(ComboHost, FillingFromStringsKeepsWhatTheListHeldAndSelectsTheFirst) {
    FillComboFromStrings(&page, IDC_LIST, {CString(u"Off"), CString(u"On")});
    EXPECT_EQ(list().GetCount(), 2);
    EXPECT_EQ(item(1), u"On");
    EXPECT_EQ(list().GetCurSel(), 0);

    // A second fill appends: Off and On stay at 0 and 1, Auto goes to 2, and the selection is the
    // first item again.
    FillComboFromStrings(&page, IDC_LIST, {CString(u"Auto")});
    EXPECT_EQ(list().GetCount(), 3) << "WM_CLEAR leaves a drop-down list's items";
    EXPECT_EQ(item(0), u"Off");
    EXPECT_EQ(item(2), u"Auto");
    EXPECT_EQ(list().GetCurSel(), 0);
}

TEST_F(ComboHost, FillingFromThirtyByteEntries) {
    char table[3][30] = {};
    std::strcpy(table[0], "Front door");
    // With 30 letters the entry is full, so the helper has to stop at the entry's size; reading on
    // to a zero would pull in the next entry's text.
    std::memset(table[1], 'A', 30); // no terminating zero
    // The last two bytes are one UTF-8 character, so the item must be four characters long, not
    // five.
    std::strcpy(table[2], "Caf\xc3\xa9");
    FillComboFromTable30(&page, IDC_LIST, table, 3);
    EXPECT_EQ(list().GetCount(), 3);
    EXPECT_EQ(item(0), u"Front door");
    EXPECT_EQ(item(1), std::u16string(30, u'A'));
    EXPECT_EQ(item(2), u"Café");
    EXPECT_EQ(list().GetCurSel(), 0);
}

TEST_F(ComboHost, FillingFromPointersTakesTheCount) {
    const char* texts[] = {"Cam 1", "Cam 2", "Cam 3"};
    // A count of 0 must add nothing even though the array has entries: the count decides, not the
    // pointers.
    FillComboFromPtrList(&page, IDC_LIST, texts, 0);
    EXPECT_EQ(list().GetCount(), 0);
    EXPECT_EQ(list().GetCurSel(), CB_ERR) << "nothing to select";
    FillComboFromPtrList(&page, IDC_LIST, texts, 2);
    EXPECT_EQ(list().GetCount(), 2);
    EXPECT_EQ(item(1), u"Cam 2");
    EXPECT_EQ(list().GetCurSel(), 0);
    FillComboFromPtrListZEL(&page, IDC_LIST, texts + 2, 1);
    EXPECT_EQ(list().GetCount(), 3) << "appends without clearing";
    EXPECT_EQ(item(2), u"Cam 3");
}

// One rule for every page: no selection leaves the record's byte as it was.
TEST_F(ComboHost, ASelectionReachesTheRecordOnlyWhenThereIsOne) {
    // Both start values are recognisable, so a write made while the empty list has no selection
    // would show.
    std::uint8_t field = 0x5A;
    std::int32_t wide = 77;
    EXPECT_FALSE(StoreComboSelection(&page, IDC_LIST, field, ComboIndexToValueVKB, KIND_RATE_NTSC));
    EXPECT_FALSE(StoreComboSelection(&page, IDC_LIST, wide, ComboIndexToValueRec, KIND_BAUD));
    EXPECT_FALSE(StoreComboSelection(&page, IDC_LIST, field));
    EXPECT_EQ(field, 0x5A);
    EXPECT_EQ(wide, 77);

    FillComboFromStrings(&page, IDC_LIST, {CString(u"1"), CString(u"2"), CString(u"3"), CString(u"7")});
    // Position 3 gives a different result by kind: 7 for the NTSC rate, 19200 for the baud rate,
    // and plain 3 when no conversion is passed. The item's text, "7", plays no part in the 19200.
    list().SetCurSel(3);
    EXPECT_TRUE(StoreComboSelection(&page, IDC_LIST, field, ComboIndexToValueVKB, KIND_RATE_NTSC));
    EXPECT_EQ(field, 7);
    EXPECT_TRUE(StoreComboSelection(&page, IDC_LIST, wide, ComboIndexToValueRec, KIND_BAUD));
    EXPECT_EQ(wide, 19200);
    EXPECT_TRUE(StoreComboSelection(&page, IDC_LIST, field));
    EXPECT_EQ(field, 3);
}

// The record forms write the same value, little-endian, and nothing past the record or without a selection.
TEST_F(ComboHost, ASelectionReachesARecordFieldThroughItsView) {
    std::uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    // The view writes straight into bytes, which is why the array itself is compared at the end.
    setup::record_view record(bytes, sizeof bytes);
    EXPECT_FALSE(StoreComboSelection(&page, IDC_LIST, record, 0));
    EXPECT_FALSE(StoreComboSelection32(&page, IDC_LIST, record, 1, ComboIndexToValueRec, KIND_BAUD));

    FillComboFromStrings(&page, IDC_LIST, {CString(u"1"), CString(u"2"), CString(u"3"), CString(u"7")});
    list().SetCurSel(3);
    EXPECT_TRUE(StoreComboSelection(&page, IDC_LIST, record, 0));
    EXPECT_TRUE(StoreComboSelection32(&page, IDC_LIST, record, 1, ComboIndexToValueRec, KIND_BAUD));
    // Four bytes from offset 3 would end at 7 in a 6-byte record, so the store is refused as a
    // whole.
    EXPECT_FALSE(StoreComboSelection32(&page, IDC_LIST, record, 3, ComboIndexToValueRec, KIND_BAUD))
        << "a field running past the record";
    EXPECT_FALSE(StoreComboSelection(&page, IDC_LIST, setup::record_view(), 0)) << "no record";
    // Byte 0 is the plain position 3, and bytes 1 to 4 hold 19200, which is 0x4B00. The 6 at the
    // end shows that the refused store did not write part of its value.
    const std::uint8_t expected[6] = {3, 0x00, 0x4B, 0x00, 0x00, 6}; // 19200 little-endian
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof bytes));
}

TEST(ControlHelpers, DialogFont) {
    CFont font;
    ASSERT_TRUE(CreateDialogFont(&font, -11));
    EXPECT_NE(static_cast<HFONT>(font), nullptr);
    // A null font must be reported as a failure, not written through.
    EXPECT_FALSE(CreateDialogFont(nullptr, -11));
}

TEST(ControlHelpers, ClampInt) {
    struct clamp_case {
        int value, min, max, out;
    };
    // Two rows have min above max, and there max wins: -20 in 10..3 is raised to 10 and then cut
    // to 3.
    const clamp_case cases[] = {
        {70000, 0, 65535, 65535}, {-5, 0, 100, 0},    {50, 0, 100, 50}, {0, 0, 0, 0}, {5, 10, 3, 3},
        {-20, 10, 3, 3},          {100, 0, 100, 100}, {-1, -1, -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.min << ".." << c.max);
        int v = c.value;
        ClampInt(&v, c.min, c.max);
        EXPECT_EQ(v, c.out);
        // The first call changed v, so the twin function needs the original value again.
        v = c.value;
        ClampIntZEL(&v, c.min, c.max);
        EXPECT_EQ(v, c.out);
    }
    // Passes if it returns: a null pointer has to be tolerated.
    ClampInt(nullptr, 0, 1);
}

TEST(ControlHelpers, FormatText32StaysInsideItsField) {
    // Eight bytes longer than the 32-byte field, to leave room for spotting writes past its end.
    char field[40];
    struct format_case {
        const char* name;
        const char* format;
        int value;
        const char* out;
    };
    // The one value goes to the first integer conversion, even behind a %s, and other conversions
    // come out as plain text. The last row has 30 digits and a two-byte character: 32 bytes, one
    // over the 31 that fit, so the character is dropped whole and 30 bytes remain.
    const format_case cases[] = {
        {"number", "CAM %d", 12, "CAM 12"},
        {"width", "%02d", 3, "03"},
        {"text conversion shows", "%s-%d", 4, "%s-4"},
        {"second integer shows", "%d %d", 1, "1 %d"},
        {"writes nothing through %n", "a%nb", 5, "a%nb"},
        {"cut at 31 bytes", "0123456789012345678901234567890123456789", 0, "0123456789012345678901234567890"},
        {"a character is not cut", "012345678901234567890123456789\xc3\xa9", 0,
         "012345678901234567890123456789"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(field, '#', sizeof(field));
        FormatText32(field, c.format, {c.value});
        EXPECT_STREQ(field, c.out);
        // The rest of the field must be zero up to byte 31, not merely terminated, so old bytes do
        // not stay behind the text.
        for (std::size_t i = std::strlen(c.out); i < 32; ++i)
            EXPECT_EQ(field[i], 0) << i;
        for (std::size_t i = 32; i < sizeof(field); ++i)
            EXPECT_EQ(field[i], '#') << "byte " << i << " lies outside the field";
    }
}

TEST(ControlHelpers, TextChecks) {
    struct check_case {
        const char* name;
        // A plain function pointer, so the two-argument name check goes in through the lambdas
        // below, which capture nothing and therefore convert to it.
        bool (*check)(std::u16string_view);
        // Keeps its own length, so a zero inside the text reaches the check. Without the explicit
        // 3 in the last row the string would end at "a" and no longer test that.
        std::u16string text;
        bool ok;
    };
    // The second argument picks the character set: 0 refuses spaces, 1 refuses lower case, 2 takes
    // a space but no dot, and 3 takes both along with many signs, though not a plus.
    auto name0 = [](std::u16string_view t) { return IsValidNameText(t, 0); };
    auto name1 = [](std::u16string_view t) { return IsValidNameText(t, 1); };
    auto name2 = [](std::u16string_view t) { return IsValidNameText(t, 2); };
    auto name3 = [](std::u16string_view t) { return IsValidNameText(t, 3); };
    const check_case cases[] = {
        {"host name", IsValidHostText, u"dvr-1.example.com", true},
        {"host with user part", IsValidHostText, u"admin@ftp.site:21/(x)*#$&_ ", true},
        {"host empty", IsValidHostText, u"", false},
        {"host plus", IsValidHostText, u"a+b", false},
        {"host accent", IsValidHostText, u"caf\u00e9", false},
        {"name 0", name0, u"Cam_1.a-b@c", true},
        {"name 0 space", name0, u"a b", false},
        {"name 1", name1, u"ADMIN7", true},
        {"name 1 lower case", name1, u"Admin", false},
        {"name 2", name2, u"Gate cam_2", true},
        {"name 2 dot", name2, u"a.b", false},
        {"name 3", name3, u"a_. !#$%-&*()@Z9", true},
        {"name 3 plus", name3, u"a+", false},
        {"name 3 empty", name3, u"", false},
        {"printable tilde", IsValidPrintableText, u"~", true},
        {"printable all", IsValidPrintableText, u" !\"#$%&'()*,-./:;?\\^_|~@aZ0", true},
        {"printable plus", IsValidPrintableText, u"+", false},
        {"printable brackets", IsValidPrintableText, u"[x]", false},
        {"printable backquote", IsValidPrintableText, u"`", false},
        {"printable braces", IsValidPrintableText, u"{", false},
        {"printable less", IsValidPrintableText, u"<=>", false},
        {"printable tab", IsValidPrintableText, u"a\tb", false},
        {"printable accent", IsValidPrintableText, u"\u00e9", false},
        {"printable Hangul", IsValidPrintableText, u"\uac00", false},
        {"printable empty", IsValidPrintableText, u"", false},
        {"printable zero inside", IsValidPrintableText, std::u16string(u"a\0b", 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.check(c.text), c.ok);
    }
}
