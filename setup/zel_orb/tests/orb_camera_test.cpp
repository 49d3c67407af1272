// The ORB camera page inside its main dialog: titles cleaned as they leave their edit and at save, the
// covert limit, the colour and address clamps, the protocol lists from the record's own table and the
// baud rate's codes.
#include "orb_fixture.h"

#include <algorithm>

using namespace orb_testing;

namespace {

class OrbCamera : public orb_test {
protected:
    // Shows the camera tab, acts on it, then ends with OK.
    INT_PTR on_camera_page(setup_testing::record_builder& record, const std::function<void(HWND)>& steps,
                           int end = IDOK) {
        return run_main(record, [&](zuRSetupORBMainDlg& dlg, HWND h) {
            click_tab(h, TAB_CAMERA);
            steps(dlg.cameraPage().m_hWnd);
            driver::click(driver::control(h, end));
        });
    }
    static std::string title_at(setup_testing::record_builder& record, std::size_t camera) {
        const std::size_t at = record.offset("cameras.title", camera);
        return std::string(reinterpret_cast<const char*>(record.data() + at),
                           strnlen(reinterpret_cast<const char*>(record.data() + at), ORB_TITLE_BYTES));
    }
};

TEST_F(OrbCamera, TitlesKeepLettersDigitsAndSpacesUpperCasedAndPadded) {
    struct title_case {
        std::u16string typed;
        std::u16string shown; // after the edit loses the focus
    };
    const title_case cases[] = {
        {u"gate-9 ", u"GATE9 "
                     u"     "},             // seven characters: the hyphen goes, five spaces follow
        {u"abcdefghijkl", u"ABCDEFGHIJKL"}, // twelve letters keep their length
        {u"a\u00e9b", u"AB"
                      u"         "}, // a character outside ASCII goes alone
        {u"x\U0001F600y", u"XY"
                          u"        "}, // so does one of two code units
        {u"#1+2", u"12"
                  u"        "},
    };
    for (const title_case& c : cases) {
        SCOPED_TRACE(win::u16_to_utf8(c.typed));
        auto record = orb_record();
        const bytes before = record.bytes();
        std::u16string shown;
        EXPECT_EQ(on_camera_page(record,
                                 [&](HWND page) {
                                     const bool ascii = std::all_of(c.typed.begin(), c.typed.end(),
                                                                    [](char16_t ch) { return ch < 0x80; });
                                     if (ascii) {
                                         type_and_leave(page, 1201, c.typed, 1141);
                                     } else {
                                         // Pasted: the keyboard driver types ASCII only.
                                         driver::focus(driver::control(page, 1201));
                                         SetWindowText(driver::control(page, 1201), c.typed.c_str());
                                         driver::focus(driver::control(page, 1141));
                                     }
                                     shown = text_of(page, 1201);
                                 }),
                  IDOK);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(changed(before, record.bytes()), strings{"cameras.title[1]"})
            << told(before, record.bytes());
        // The save cleans the shown title once more: every position past it becomes a space.
        std::u16string saved = c.shown;
        saved.resize(12, u' ');
        EXPECT_EQ(win::utf8_to_u16(title_at(record, 1)), saved);
        EXPECT_EQ(record.bytes()[record.offset("cameras.title", 1) + 12], 0);
    }
}

TEST_F(OrbCamera, ATitleReadFromTheRecordShowsAsStoredAndIsCleanedAtSave) {
    auto record = orb_record();
    record.set_text("cameras.title", u"door", 3);
    const bytes before = record.bytes();
    std::u16string shown;
    on_camera_page(record, [&](HWND page) { shown = text_of(page, 1203); });
    EXPECT_EQ(shown, u"door");
    EXPECT_EQ(changed(before, record.bytes()), strings{"cameras.title[3]"});
    EXPECT_EQ(title_at(record, 3), "DOOR        ");
}

// A title filling all 13 bytes of its field without a zero, as a recorder may keep it, does not hold
// up OK: the page takes its first twelve positions, the most a title holds, and the save writes them
// back cleaned and terminated.
TEST_F(OrbCamera, AThirteenByteStoredTitleDoesNotHoldUpOk) {
    auto record = orb_record();
    const std::string stored = "GATE NUMBER12";
    ASSERT_EQ(stored.size(), ORB_TITLE_BYTES);
    record.set_bytes("cameras.title", std::vector<std::uint8_t>(stored.begin(), stored.end()), 2);
    const bytes before = record.bytes();
    std::u16string shown;
    bool stillOpen = false;
    const INT_PTR result = run_main(record, [&](zuRSetupORBMainDlg& dlg, HWND h) {
        click_tab(h, TAB_CAMERA);
        shown = text_of(dlg.cameraPage().m_hWnd, 1202);
        driver::click(driver::control(h, IDOK));
        stillOpen = ::IsWindow(h) && ::IsWindowVisible(h);
        if (stillOpen)
            driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_FALSE(stillOpen) << "OK was refused";
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(d.message_boxes().empty());
    EXPECT_EQ(shown, u"GATE NUMBER1");
    EXPECT_EQ(title_at(record, 2), "GATE NUMBER1");
    EXPECT_EQ(changed(before, record.bytes()), strings{"cameras.title[2]"}) << told(before, record.bytes());
}

TEST_F(OrbCamera, AtMostThreeCamerasAreCovert) {
    auto record = orb_record();
    std::vector<bool> afterThree, afterBack;
    on_camera_page(record, [&](HWND page) {
        driver::pick(driver::control(page, 1204), 1);
        driver::pick(driver::control(page, 1205), 1);
        driver::pick(driver::control(page, 1207), 1);
        for (int id : {1204, 1205, 1206, 1207})
            afterThree.push_back(enabled(page, id));
        driver::pick(driver::control(page, 1205), 0);
        for (int id : {1204, 1205, 1206, 1207})
            afterBack.push_back(enabled(page, id));
    });
    EXPECT_EQ(afterThree, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(afterBack, std::vector<bool>(4, true));

    // Loaded: three covert grey the fourth; four covert leave all four enabled.
    for (int covert : {3, 4}) {
        SCOPED_TRACE(covert);
        auto loaded = orb_record();
        for (int c = 0; c < covert; ++c)
            loaded.set_u8("cameras.covert", 1, static_cast<std::size_t>(c));
        std::vector<bool> atStart;
        on_camera_page(loaded, [&](HWND page) {
            for (int id : {1204, 1205, 1206, 1207})
                atStart.push_back(enabled(page, id));
        });
        EXPECT_EQ(atStart, (std::vector<bool>{true, true, true, covert == 4}));
    }
}

TEST_F(OrbCamera, ColoursAndAddressesAreClampedWhenTheEditLosesTheFocus) {
    struct clamp_case {
        int edit;
        std::u16string typed;
        std::u16string shown;
        const char* field;
        std::size_t camera;
    };
    const clamp_case cases[] = {
        {1141, u"150", u"100", "cameras.brightness", 0},  {1146, u"-5", u"0", "cameras.contrast", 1},
        {1151, u"100", u"100", "cameras.colour", 2},      {1156, u"101", u"100", "cameras.tint", 3},
        {1157, u"300", u"255", "cameras.ptz_address", 0}, {1160, u"200", u"200", "cameras.ptz_address", 3},
    };
    for (const clamp_case& c : cases) {
        SCOPED_TRACE(c.edit);
        auto record = orb_record();
        const bytes before = record.bytes();
        std::u16string shown;
        on_camera_page(record, [&](HWND page) {
            type_and_leave(page, c.edit, c.typed, 1200);
            shown = text_of(page, c.edit);
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(changed(before, record.bytes()),
                  strings{std::string(c.field) + "[" + std::to_string(c.camera) + "]"});
        EXPECT_EQ(record.bytes()[record.offset(c.field, c.camera)], std::stoi(win::u16_to_utf8(c.shown)));
    }
}

TEST_F(OrbCamera, ProtocolListsComeFromTheRecordsTable) {
    // Entry 2 ends the table: two names; a stored code of entry 1 selects the second.
    auto record = orb_record();
    record.set_le32("ptz_protocols", static_cast<std::uint32_t>(-1), 2);
    record.set_u8("cameras.ptz_protocol", 20, 0).set_u8("cameras.ptz_protocol", 30, 1);
    const bytes before = record.bytes();
    std::vector<std::u16string> names;
    int first = 0, second = 0;
    on_camera_page(record, [&](HWND page) {
        for (int i = 0; i < item_count(page, 1210); ++i)
            names.push_back(item_text(page, 1210, i));
        first = selection(page, 1208);
        second = selection(page, 1209);
        driver::pick(driver::control(page, 1211), 1);
    });
    EXPECT_EQ(names, (std::vector<std::u16string>{u"PELCO-D", u"PELCO-P"}));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, CB_ERR) << "code 30 lies past the table's end";
    EXPECT_EQ(changed(before, record.bytes()), strings{"cameras.ptz_protocol[3]"});
    EXPECT_EQ(record.bytes()[record.offset("cameras.ptz_protocol", 3)], 20);

    // A table that ends at once leaves the four lists empty.
    auto empty = orb_record();
    empty.set_le32("ptz_protocols", static_cast<std::uint32_t>(-1), 0);
    const bytes emptyBefore = empty.bytes();
    int count = -1;
    on_camera_page(empty, [&](HWND page) { count = item_count(page, 1208); });
    EXPECT_EQ(count, 0);
    EXPECT_EQ(changed(emptyBefore, empty.bytes()), strings{});
}

TEST_F(OrbCamera, BaudRatesShowAndStoreTheirBitsPerSecond) {
    struct baud_case {
        std::uint16_t stored;
        int shown; // index, or CB_ERR
        int picked;
        std::uint16_t after;
    };
    const baud_case cases[] = {
        {19200, 3, -1, 19200},    {2400, 0, 4, 38400}, {57600, CB_ERR, -1, 57600},
        {1234, CB_ERR, -1, 1234}, {9600, 2, 0, 2400},
    };
    for (const baud_case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto record = orb_record();
        record.set_le16("cameras.baud", c.stored);
        int shown = 0;
        std::u16string text;
        on_camera_page(record, [&](HWND page) {
            shown = selection(page, 1212);
            text = shown_item(page, 1212);
            if (c.picked >= 0)
                driver::pick(driver::control(page, 1212), c.picked);
        });
        EXPECT_EQ(shown, c.shown);
        if (c.stored == 19200) {
            EXPECT_EQ(text, u"19200 bps");
        }
        const std::size_t at = record.offset("cameras.baud");
        EXPECT_EQ(record.bytes()[at] | record.bytes()[at + 1] << 8, c.after);
    }
}

} // namespace
