// The camera pages of the VKD, VKB and ZEL families inside their main dialogs, opened through the show
// calls with recording pages behind the other tabs: each row's fields and baud lists round-trip per
// family and record size, edits land in their own fields, numbers are clamped, the typed-text checks,
// the Area and Property buttons on the channel's blocks, and what models and companies show. Every
// step compares the whole record.
#include "family_fixture.h"
#include "setup/motion_area_editor.h"
#include "setup/zuRSetupPtzDlg.h"
#include "setup_testing/fake_picture_source.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"
#include "vkb/vkb_record.h"
#include "vkb/zuRSetupVKBCameraDlg.h"
#include "vkd/vkd_record.h"
#include "vkd/zuRSetupVKDCameraDlg.h"
#include "zel_orb/zel_record.h"
#include "zel_orb/zuRSetupZELCameraDlg.h"

#include <algorithm>
#include <span>

using namespace family_testing;

namespace {

using bytes = std::vector<std::uint8_t>;
using strings = std::vector<std::string>;
using R = camera_rows;

// A number as the page's edits show it, for comparing with field().
std::u16string u16(int n) {
    return win::utf8_to_u16(std::to_string(n));
}
std::u16string field(HWND page, int id) {
    return driver::text(driver::control(page, id));
}
// The index of the selected list item, or CB_ERR when nothing is selected.
LRESULT selection(HWND page, int id) {
    return SendMessage(driver::control(page, id), CB_GETCURSEL, 0, 0);
}

// One family's record under test: its layout, size and show call.
struct family {
    const char* name;
    std::span<const setup::layout_block> layout;
    std::size_t size;
    // Sets how many groups of four rows the page can show: 16 channels make four, 8 make two, and
    // 4 need no groups.
    std::size_t channels;
    int model;
    int (*showCall)(BYTE*, int, int, const char*, INT_PTR);
    // Tells which dialog class to cast to. Both VKB sizes share one template, so code that needs
    // to tell them apart compares the layout instead.
    UINT mainTemplate;
};

// The model is the one a test uses unless it copies the struct and changes it; the shared
// constants themselves stay as they are.
const family VKD{"VKD", VKD_LAYOUT, VKD_RECORD_SIZE, 16, 25, &ShowSetupVKD, IDD_VKD_MAIN};
const family VKB16_FAMILY{"VKB 16", VKB16_LAYOUT, VKB16_RECORD_SIZE, 16, 5, &ShowSetupVKB16, IDD_VKB_MAIN};
const family VKB8_FAMILY{"VKB 8", VKB8_LAYOUT, VKB8_RECORD_SIZE, 8, 7, &ShowSetupVKB8, IDD_VKB_MAIN};
const family ZEL{"ZEL", ZEL_LAYOUT, ZEL_RECORD_SIZE, 4, 3, &ShowSetupZEL4, IDD_ZEL_MAIN};

// Values every list shows: protocol ids 10, 13, .. named "P0".."P5", then the list's end.
void fill_valid(setup_testing::record_builder& r, const family& f, std::uint32_t baud) {
    // Families are told apart by the address of their layout table, so this holds for a copied
    // family with another model too.
    const bool vkd = f.layout.data() == VKD_LAYOUT.data();
    // Ids 10, 13, 16, 19, 22 and 25. They differ from their list positions, so an index stored by
    // mistake in place of an id is noticed.
    for (int i = 0; i < 6; ++i) {
        r.set_le32("ptz_protocols.id", static_cast<std::uint32_t>(10 + 3 * i), static_cast<std::size_t>(i));
        CString name;
        name.Format(u"P%d", i);
        r.set_text("ptz_protocols.name", name, static_cast<std::size_t>(i));
    }
    // VKD's list ends at an empty name (its id 99 is still found); the others' at the id -1.
    r.set_le32("ptz_protocols.id", vkd ? 99u : 0xFFFFFFFFu, 6);
    r.set_text("ptz_protocols.name", CString(), 6);
    // Ends the table behind VKD's entry 99 as well, so the ids the tests rely on are the six valid
    // ones and 99.
    r.set_le32("ptz_protocols.id", 0xFFFFFFFFu, 7);
    // Each channel gets its own values, so a row that reads or writes the wrong channel shows up.
    // The four colour columns do not overlap even with 16 channels: 0 to 15, 20 to 35, 40 to 55
    // and 60 to 75, all inside the allowed 0 to 100.
    for (std::size_t c = 0; c < f.channels; ++c) {
        CString title;
        title.Format(u"CAM %d", int(c + 1));
        r.set_text("cameras.title", title, c);
        r.set_u8("cameras.tint", std::uint8_t(c), c).set_u8("cameras.colour", std::uint8_t(20 + c), c);
        r.set_u8("cameras.contrast", std::uint8_t(40 + c), c)
            .set_u8("cameras.brightness", std::uint8_t(60 + c), c);
        // The six protocols repeat, so channel 7 gets 10 + 3 * 1 = 13, named P1. Covert
        // alternates, which gives ZEL two covert cameras, below its limit.
        r.set_u8("cameras.covert", std::uint8_t(c % 2), c)
            .set_u8("cameras.protocol", std::uint8_t(10 + 3 * (c % 6)), c);
        r.set_u8("cameras.address", std::uint8_t(100 + c), c)
            .set_u8("cameras.sensitivity", std::uint8_t(c % 10), c);
        r.set_le32("ptz.baud", baud, c);
    }
}

class CameraPages : public family_test {
protected:
    // Runs a family's main dialog with its real camera page; the script gets the camera page's window.
    int show(const family& f, setup_testing::record_builder& r,
             const std::function<void(HWND main, HWND page)>& script, INT_PTR source = PICTURE,
             int version = 11) {
        // The show call is modal, so the script is registered first and runs inside it, with the
        // camera tab already open.
        d.on_dialog(f.mainTemplate, [&](HWND h) {
            click_tab(h, f.mainTemplate == IDD_ZEL_MAIN ? IDC_ZEL_TABS : IDC_VKD_TABS, 1);
            HWND page = camera_page(h, f);
            script(h, page);
            // A script may close the dialog itself, so OK is pressed only while the window still
            // exists. Otherwise each script ends in OK, and the record the caller checks has been
            // through the page's save.
            if (::IsWindow(h))
                driver::click(driver::control(h, IDOK));
        });
        return f.showCall(r.data(), f.model, version, fw.text, source);
    }
    static HWND camera_page(HWND main, const family& f) {
        // Finds the page through the dialog object of the family. Each cast relies on the template
        // and the dialog class belonging together; VKD and VKB return the page by reference, ZEL
        // by pointer.
        CWnd* w = CWnd::FromHandlePermanent(main);
        if (f.mainTemplate == IDD_VKD_MAIN)
            return dynamic_cast<zuRSetupVKDMainDlg*>(w)->page(zuRSetupVKDMainDlg::camera).window().m_hWnd;
        if (f.mainTemplate == IDD_VKB_MAIN)
            return dynamic_cast<zuRSetupVKBMainDlg*>(w)->page(zuRSetupVKBMainDlg::camera).window().m_hWnd;
        return dynamic_cast<zuRSetupZELMainDlg*>(w)->page(zuRSetupZELMainDlg::camera)->window().m_hWnd;
    }
    // Recording pages behind every tab but the camera's.
    void only_camera(const family& f) {
        // One list of names serves all families, since these tests do not read the log. The second
        // argument names the role that is not recorded, and the function after it makes the real
        // page for that role.
        const strings names{"record", "camera", "sound", "event", "system", "simple", "saver"};
        if (f.mainTemplate == IDD_VKD_MAIN)
            record_pages<zuRSetupVKDMainDlg>(names, {zuRSetupVKDMainDlg::camera},
                                             [](int) { return std::make_unique<zuRSetupVKDCameraDlg>(); });
        else if (f.mainTemplate == IDD_VKB_MAIN)
            record_pages<zuRSetupVKBMainDlg>(names, {zuRSetupVKBMainDlg::camera},
                                             [](int) { return std::make_unique<zuRSetupVKBCameraDlg>(); });
        else
            record_pages<zuRSetupZELMainDlg>(names, {zuRSetupZELMainDlg::camera},
                                             [](int) { return std::make_unique<zuRSetupZELCameraDlg>(); });
    }
    // The text for a failed record comparison: the differences named by the family's layout and
    // not just by byte offset.
    static std::string why(const family& f, const bytes& a, const bytes& b) {
        return setup_testing::describe(setup_testing::diff_records(a, b, f.layout));
    }
    // The names of the fields that differ, such as "cameras.title[5]", which lets a test compare
    // what changed with a list.
    static strings changes(const family& f, const bytes& a, const bytes& b) {
        return setup_testing::changed_fields(a, b, f.layout);
    }

    firmware fw{false};
};

// Pointers to the constants above, so a test can ask which family it has by comparing addresses.
const family* const FAMILIES[] = {&VKD, &VKB16_FAMILY, &VKB8_FAMILY, &ZEL};

// A rate that the family's baud list holds for company 0 and for company 65, so a filled record
// shows a selection in each row.
std::uint32_t baud_of(const family& f) {
    return f.layout.data() == VKD_LAYOUT.data() ? 9600 : 19200;
}

// Groups of the family's page: radios to click, and the channel of row 0 after each.
std::vector<std::pair<int, int>> groups_of(const family& f) {
    // The page opens on group 1, so the clicks start with group 2 and come back to group 1 at the
    // end. Each pair's second number is zero-based: radio 240 shows channels 8 to 11.
    if (f.channels == 4)
        return {};
    if (f.channels == 8)
        return {{255, 4}, {254, 0}};
    return {{255, 4}, {240, 8}, {241, 12}, {254, 0}};
}

// Walks through the groups, checks row 1 in each and ends with OK without an edit. The comparison
// at the end catches any byte that a group change or the save altered. ZEL has no groups, so there
// just opening and saving are tested.
TEST_F(CameraPages, EveryGroupRoundTripsItsBlocksUnchanged) {
    for (const family* f : FAMILIES)
        for (int company : {0, 65}) {
            SCOPED_TRACE(testing::Message() << f->name << " company " << company);
            // Set before the pages are made, so the page is built for this company.
            theSetupApp().companyCode = company;
            only_camera(*f);
            setup_testing::record_builder r(f->layout, f->size);
            fill_valid(r, *f, baud_of(*f));
            const bytes before = r.bytes();
            EXPECT_EQ(show(*f, r,
                           [&](HWND, HWND page) {
                               for (const auto& [radio, first] : groups_of(*f)) {
                                   driver::click(driver::control(page, radio));
                                   CString want;
                                   // Titles count from 1 and the row looked at is the second. With
                                   // radio 255 first is 4, the channel index is 5 and the title is
                                   // "CAM 6".
                                   want.Format(u"CAM %d", first + 2);
                                   EXPECT_EQ(field(page, R::IDC_TITLE + 1), want.str());
                                   // The same channel by its number: 60 + 5 = 65, written as 61 +
                                   // first with first 4.
                                   EXPECT_EQ(field(page, R::IDC_BRIGHTNESS + 1), u16(61 + first));
                                   // The list position and not the id. For first 12 the channel
                                   // index is 13, so the protocol is item 1 and the sensitivity
                                   // item 3.
                                   EXPECT_EQ(selection(page, R::IDC_PROTOCOL + 1), (first + 1) % 6);
                                   EXPECT_EQ(selection(page, R::IDC_SENSITIVITY + 1), (first + 1) % 10);
                                   EXPECT_NE(selection(page, R::IDC_BAUD[1]), CB_ERR);
                               }
                           }),
                      STP_OK);
            EXPECT_EQ(r.bytes(), before) << why(*f, before, r.bytes());
            EXPECT_TRUE(d.message_boxes().empty()) << "no exchange is refused";
        }
}

// An edit of each field of a shown row lands in its own field of that channel, and nowhere else.
TEST_F(CameraPages, EditsLandInTheirChannelsFields) {
    for (const family* f : FAMILIES) {
        SCOPED_TRACE(f->name);
        only_camera(*f);
        setup_testing::record_builder r(f->layout, f->size);
        fill_valid(r, *f, baud_of(*f));
        const bytes before = r.bytes();
        // A group other than the first is used where there is one, because a save that forgot to
        // add the group's start would pass on group 1.
        const int first = f->channels == 4 ? 0 : 4; // the rows of group 2 where there are groups
        EXPECT_EQ(show(*f, r,
                       [&](HWND, HWND page) {
                           if (first != 0)
                               driver::click(driver::control(page, 255));
                           // The edits are spread over rows 1, 2 and 3. Each new value differs
                           // from the stored one, since an edit to the same value would not show
                           // up in the list of changed fields.
                           driver::replace_text(driver::control(page, R::IDC_TITLE + 1), u"GATE 9");
                           driver::pick(driver::control(page, R::IDC_COVERT + 1),
                                        (first + 1) % 2 == 0 ? 1 : 0);
                           driver::replace_text(driver::control(page, R::IDC_BRIGHTNESS + 1), u"77");
                           driver::replace_text(driver::control(page, R::IDC_ADDRESS + 1), u"9");
                           // Item 4 is the id 10 + 3 * 4 = 22. The rows used here hold 13 or 25
                           // before.
                           driver::pick(driver::control(page, R::IDC_PROTOCOL + 1), 4);
                           driver::pick(driver::control(page, R::IDC_BAUD[2]), 0);
                           // Picks 9 unless 9 is already stored, and 1 in that case. Row 3 holds 7
                           // in group 2 and 3 for ZEL, so 9 is picked in each of these runs.
                           driver::pick(driver::control(page, R::IDC_SENSITIVITY + 3),
                                        9 - (first + 3) % 10 == 0 ? 1 : 9);
                       }),
                  STP_OK);
        // The channel of row 1: 5 with groups, 1 for ZEL. Rows 2 and 3 are then c + 1 and c + 2 in
        // the names below.
        const std::size_t c = static_cast<std::size_t>(first + 1);
        strings expected{"cameras.title[" + std::to_string(c) + "]",
                         "cameras.brightness[" + std::to_string(c) + "]",
                         "cameras.covert[" + std::to_string(c) + "]",
                         "cameras.protocol[" + std::to_string(c) + "]",
                         "cameras.address[" + std::to_string(c) + "]",
                         "cameras.sensitivity[" + std::to_string(c + 2) + "]",
                         "ptz.baud[" + std::to_string(c + 1) + "]"};
        // Both lists are sorted, because the order of the changes follows the layout and not the
        // order of the edits.
        std::sort(expected.begin(), expected.end());
        strings got = changes(*f, before, r.bytes());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << why(*f, before, r.bytes());
        // The list of names shows where the bytes changed; these reads show that the values are
        // right, through the field offsets the page's own family defines.
        setup::record_view v(r.data(), r.size());
        const camera_fields& cf = f->layout.data() == VKD_LAYOUT.data()     ? VKD_CAMERA
                                  : f->layout.data() == VKB16_LAYOUT.data() ? VKB16_CAMERA
                                  : f->layout.data() == VKB8_LAYOUT.data()  ? VKB8_CAMERA
                                                                            : ZEL_CAMERA;
        EXPECT_EQ(v.text(cf.title.element(c), 12), CString(u"GATE 9"));
        EXPECT_EQ(v.u8(cf.brightness.element(c)), 77);
        EXPECT_EQ(v.u8(cf.address.element(c)), 9);
        EXPECT_EQ(v.u8(cf.protocol.element(c)), 22);
        // Item 0 is the slowest rate offered, 1200 for VKD and 2400 for the others, so the record
        // holds the rate itself and not its list position.
        EXPECT_EQ(v.le32(cf.baud.element(c + 1)), f->layout.data() == VKD_LAYOUT.data() ? 1200u : 2400u);
    }
}

// Leaving a colour edit clamps it to 0..100, an address edit to 0..255; the save clamps again.
TEST_F(CameraPages, NumbersAreClampedOnLeavingAndAgainAtSave) {
    for (const family* f : FAMILIES) {
        SCOPED_TRACE(f->name);
        only_camera(*f);
        setup_testing::record_builder r(f->layout, f->size);
        fill_valid(r, *f, baud_of(*f));
        std::u16string brightness, address;
        EXPECT_EQ(show(*f, r,
                       [&](HWND, HWND page) {
                           // The edit must have the focus before it can lose it: moving to the
                           // address edit is what clamps the brightness.
                           driver::focus(driver::control(page, R::IDC_BRIGHTNESS));
                           driver::replace_text(driver::control(page, R::IDC_BRIGHTNESS), u"150");
                           driver::focus(driver::control(page, R::IDC_ADDRESS + 2));
                           driver::replace_text(driver::control(page, R::IDC_ADDRESS + 2), u"300");
                           // Takes the focus from the address edit, so that its clamping has
                           // happened when both texts are read.
                           driver::focus(driver::control(page, R::IDC_CONTRAST));
                           brightness = field(page, R::IDC_BRIGHTNESS);
                           address = field(page, R::IDC_ADDRESS + 2);
                           // Typed without leaving the edit: the save clamps it.
                           SetDlgItemText(page, R::IDC_TINT + 3, u"150");
                       }),
                  STP_OK);
        EXPECT_EQ(brightness, u"100");
        // 300 has to become 255. Cut to its low byte it would be 44.
        EXPECT_EQ(address, u"255");
        const bytes& b = r.bytes();
        EXPECT_EQ(b[r.offset("cameras.brightness", 0)], 100);
        EXPECT_EQ(b[r.offset("cameras.address", 2)], 255);
        EXPECT_EQ(b[r.offset("cameras.tint", 3)], 100);
    }
}

// VKD judges typed text: a title that is not printable is emptied, a colour text becomes "50"; VKB
// keeps both as typed; ZEL cleans the title when it saves (letters, digits and spaces, upper case).
TEST_F(CameraPages, TypedTitlesAndColoursPerFamily) {
    // The shown texts are read while the dialog is open, the stored title after OK. The stored
    // bytes are UTF-8, where the accented letter takes the two bytes C3 A9. For ZEL the plus sign,
    // the bracket and the accented letter drop out and "ab" becomes "AB".
    const struct {
        const family* f;
        std::u16string titleShown, colourShown;
        const char* stored;
    } rows[] = {{&VKD, u"", u"50", ""},
                {&VKB16_FAMILY, u"a+b<é", u"<", "a+b<\xc3\xa9"},
                {&ZEL, u"a+b<é", u"<", "AB"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.f->name);
        only_camera(*row.f);
        setup_testing::record_builder r(row.f->layout, row.f->size);
        fill_valid(r, *row.f, baud_of(*row.f));
        std::u16string title, colour;
        EXPECT_EQ(show(*row.f, r,
                       [&](HWND, HWND page) {
                           // The test driver types ASCII keys only: the accented letter is pasted.
                           SetDlgItemText(page, R::IDC_TITLE, u"a+b<é");
                           // Read at once, before any save, so it shows what the check while
                           // typing did and not what the save does.
                           title = field(page, R::IDC_TITLE);
                           driver::replace_text(driver::control(page, R::IDC_COLOUR), u"<");
                           colour = field(page, R::IDC_COLOUR);
                           // Puts a number back, so the save at the end meets a valid colour and
                           // the title is what this test judges.
                           driver::replace_text(driver::control(page, R::IDC_COLOUR), u"12");
                       }),
                  STP_OK);
        EXPECT_EQ(title, row.titleShown);
        EXPECT_EQ(colour, row.colourShown);
        setup::record_view v(r.data(), r.size());
        EXPECT_EQ(v.text_bytes(r.offset("cameras.title", 0), 12), std::string(row.stored));
    }
}

// Baud lists by family and company; a stored rate the list lacks shows no selection and stays.
TEST_F(CameraPages, BaudListsAndRatesTheyLack) {
    // count and first describe the list for that company. lacking is a rate missing from it: 1200
    // is missing from VKD's list for company 65, which starts at 2400, but not from the one for
    // company 0, which starts at 1200.
    const struct {
        const family* f;
        int company;
        LRESULT count;
        const char16_t* first;
        std::uint32_t lacking;
    } rows[] = {{&VKD, 65, 5, u"2400 bps", 1200},
                {&VKD, 0, 9, u"1200 bps", 4321},
                {&VKB16_FAMILY, 0, 5, u"2400 bps", 57600},
                {&VKB8_FAMILY, 65, 5, u"2400 bps", 115200},
                {&ZEL, 0, 5, u"2400 bps", 57600}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.f->name << " company " << row.company);
        theSetupApp().companyCode = row.company;
        only_camera(*row.f);
        setup_testing::record_builder r(row.f->layout, row.f->size);
        fill_valid(r, *row.f, baud_of(*row.f));
        // Just channel 1 gets the missing rate; the other rows keep a rate the list has.
        r.set_le32("ptz.baud", row.lacking, 1);
        const bytes before = r.bytes();
        EXPECT_EQ(show(*row.f, r,
                       [&](HWND, HWND page) {
                           EXPECT_EQ(SendMessage(driver::control(page, R::IDC_BAUD[1]), CB_GETCOUNT, 0, 0),
                                     row.count);
                           // CB_GETLBTEXT copies the text with its end mark and is not told the
                           // buffer's size, so the buffer must be longer than any entry.
                           WCHAR first[32] = {};
                           SendMessage(driver::control(page, R::IDC_BAUD[0]), CB_GETLBTEXT, 0,
                                       reinterpret_cast<LPARAM>(first));
                           EXPECT_EQ(std::u16string(first), row.first);
                           EXPECT_EQ(selection(page, R::IDC_BAUD[1]), CB_ERR);
                       }),
                  STP_OK);
        // With nothing selected the save has no rate to take from the list. It must leave the
        // stored one and write neither 0 nor an error value.
        EXPECT_EQ(r.bytes(), before) << why(*row.f, before, r.bytes());
        // Back to 0, so the company of this row does not reach later code.
        theSetupApp().companyCode = 0;
    }
}

// Protocol ids the table lacks: VKD selects the first protocol, VKB and ZEL show no selection; an id
// behind VKD's empty name is no selection there either. The byte stays until the operator chooses.
TEST_F(CameraPages, ProtocolIdsTheTableLacks) {
    for (const family* f : {&VKD, &VKB8_FAMILY, &ZEL}) {
        SCOPED_TRACE(f->name);
        only_camera(*f);
        setup_testing::record_builder r(f->layout, f->size);
        fill_valid(r, *f, baud_of(*f));
        // 200 is in no table. 99 is in VKD's, in the entry with the empty name, and in the other
        // families' not at all.
        r.set_u8("cameras.protocol", 200, 0).set_u8("cameras.protocol", 99, 1);
        const bytes before = r.bytes();
        LRESULT missing = 0, hidden = 0;
        EXPECT_EQ(show(*f, r,
                       [&](HWND, HWND page) {
                           missing = selection(page, R::IDC_PROTOCOL);
                           hidden = selection(page, R::IDC_PROTOCOL + 1);
                       }),
                  STP_OK);
        // For VKD the list shows the first protocol for id 200 while the byte must still be 200
        // after OK: what is shown is not what is saved until the operator picks something.
        const bool vkd = f == &VKD;
        EXPECT_EQ(missing, vkd ? 0 : CB_ERR);
        EXPECT_EQ(hidden, CB_ERR);
        EXPECT_EQ(r.bytes(), before) << why(*f, before, r.bytes());
    }
}

// The Area button captures the channel's tile and edits that channel's cells: OK keeps a click,
// Cancel and closing keep nothing. Area buttons keep their label through group changes.
TEST_F(CameraPages, AreaEditsTheChannelsCells) {
    // The channel is the group's first channel plus the row: radio 255 with row 1 is 4 + 1 = 5,
    // radio 240 with row 3 is 8 + 3 = 11. A radio of 0 means that the family has none.
    const struct {
        const family* f;
        int radio, row, channel;
        const motion_area_config* config;
    } rows[] = {{&VKD, 255, 1, 5, &MOTION_AREA_VKD},
                {&VKB16_FAMILY, 240, 3, 11, &MOTION_AREA_16},
                {&VKB8_FAMILY, 255, 3, 7, &MOTION_AREA_16},
                {&ZEL, 0, 2, 2, &MOTION_AREA_12}};
    for (const auto& row : rows)
        for (int end : {IDOK, IDCANCEL, 0}) {
            SCOPED_TRACE(testing::Message() << row.f->name << " ending " << end);
            only_camera(*row.f);
            setup_testing::record_builder r(row.f->layout, row.f->size);
            fill_valid(r, *row.f, baud_of(*row.f));
            // With all cells off, one click can only switch a cell on, so the expected change is a
            // single byte from 0 to 1.
            r.fill("cameras.area", 0);
            // Takes the place of the fixture's picture source and notes which tile is asked for.
            // It is cast to zuDrawInterface before it becomes an integer, because that is the type
            // the number stands for; the address of the derived object could differ.
            setup_testing::fake_source src = setup_testing::row_coded_source();
            const bytes before = r.bytes();
            std::u16string label;
            // Filled by the script of the main dialog before it clicks Area, and read by the
            // editor's script, which runs during that click.
            HWND main = nullptr;
            d.on_dialog(IDD_MOTION_AREA, [&](HWND ed) {
                // The page must know its editor while it is open. The cast to a reference throws
                // if the page is of another class, where a pointer would be null.
                if (row.f == &VKD) {
                    auto* m = dynamic_cast<zuRSetupVKDMainDlg*>(CWnd::FromHandlePermanent(main));
                    auto& page = dynamic_cast<zuRSetupVKDCameraDlg&>(m->page(zuRSetupVKDMainDlg::camera));
                    EXPECT_NE(page.openMotionEditor(), nullptr);
                }
                // Two pixels inside the picture's top left corner, so the click falls into the
                // first cell. Button down and up at one point change just that cell.
                const POINT p{MOTION_PICTURE_X + 2, MOTION_PICTURE_Y + 2};
                SendMessage(ed, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
                SendMessage(ed, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
                if (end == 0)
                    SendMessage(ed, WM_CLOSE, 0, 0);
                else
                    driver::click(driver::control(ed, end));
            });
            EXPECT_EQ(show(
                          *row.f, r,
                          [&](HWND h, HWND page) {
                              main = h;
                              if (row.radio != 0)
                                  driver::click(driver::control(page, row.radio));
                              driver::click(driver::control(page, R::IDC_AREA[row.row]));
                              // Read after the editor has closed and, where there are groups,
                              // after the group has changed.
                              label = field(page, R::IDC_AREA[row.row]);
                          },
                          reinterpret_cast<INT_PTR>(static_cast<zuDrawInterface*>(&src))),
                      STP_OK);
            // The tile number is the zero-based channel in the record and not the row on the page.
            EXPECT_EQ(src.tile, row.channel);
            EXPECT_EQ(label, T(10019));
            // The main dialog ends with OK in all three runs, so a cell that stays 0 after Cancel
            // shows that the editor kept nothing, not that the record was not saved.
            bytes expected = before;
            if (end == IDOK)
                expected[r.offset("cameras.area", static_cast<std::size_t>(row.channel))] = 1;
            EXPECT_EQ(r.bytes(), expected) << why(*row.f, expected, r.bytes());
        }
}

// Property opens the PTZ dialog on the channel's block, showing the channel's number; the baud bytes
// come back as they were and the block's carried bytes stay.
TEST_F(CameraPages, PropertyEditsTheChannelsPtzBlock) {
    // Picking item 3 stores the character '3' for VKD and the number 3 for the others. With radio
    // 241 and row 3 the channel is 12 + 3 = 15.
    const struct {
        const family* f;
        int radio, row, channel;
        std::size_t byte; // the pan/tilt speed's byte in the block
        std::uint8_t stored;
    } rows[] = {{&VKD, 241, 3, 15, 4, '3'}, {&VKB8_FAMILY, 255, 0, 4, 4, 3}, {&ZEL, 0, 1, 1, 4, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.f->name);
        only_camera(*row.f);
        setup_testing::record_builder r(row.f->layout, row.f->size);
        fill_valid(r, *row.f, baud_of(*row.f));
        const bytes before = r.bytes();
        std::u16string channel, protocol;
        // This script runs inside the click on Property, so both texts are filled when the show
        // call returns.
        d.on_dialog(IDD_PTZ_PROPERTIES, [&](HWND p) {
            channel = field(p, IDC_PTZ_CHANNEL);
            protocol = field(p, IDC_PTZ_PROTOCOL);
            driver::pick(driver::control(p, IDC_PTZ_PT_SPEED), 3);
            driver::click(driver::control(p, IDOK));
        });
        EXPECT_EQ(show(*row.f, r,
                       [&](HWND, HWND page) {
                           if (row.radio != 0)
                               driver::click(driver::control(page, row.radio));
                           driver::click(driver::control(page, R::IDC_PROPERTY[row.row]));
                       }),
                  STP_OK);
        // The dialog counts from 1: channel index 15 is shown as 16.
        EXPECT_EQ(channel, u16(row.channel + 1));
        CString want;
        // fill_valid repeats six protocols, so channel 15 has P3, channel 4 has P4 and channel 1
        // has P1.
        want.Format(u"P%d", row.channel % 6);
        EXPECT_EQ(protocol, want.str());
        // The block's start in the record plus 4, the place of the pan/tilt speed.
        const std::size_t at = r.offset("ptz", static_cast<std::size_t>(row.channel)) + row.byte;
        for (std::size_t i = 0; i < 12 && i < (row.f == &VKD ? 8u : 12u); ++i) {
            const std::size_t b = r.offset("ptz", static_cast<std::size_t>(row.channel)) + i;
            // The comparison covers bytes 0 to 3, the baud rate. The speed byte behind them is
            // checked on its own below.
            if (b != at && i < 4) {
                EXPECT_EQ(r.bytes()[b], before[b]) << "baud byte " << i;
            }
        }
        EXPECT_EQ(r.bytes()[at], row.stored);
    }
}

// What each model, record size and company shows.
TEST_F(CameraPages, GroupsAndSectionsByModelSizeAndCompany) {
    // The two VKB rows swap their usual models: the 16-channel record shows all four radios with
    // model 7 and the 8-channel one shows two with model 5, so there the record's size decides.
    // For VKD the model decides: 23 has no groups, 27 two and 25 four. Company 71 hides the PTZ
    // section.
    const struct {
        const family* f;
        int model, company;
        bool label, radios34, radio2, ptz;
    } rows[] = {{&VKD, 23, 0, false, false, false, true},      {&VKD, 27, 0, true, false, true, true},
                {&VKD, 25, 0, true, true, true, true},         {&VKD, 25, 71, true, true, true, false},
                {&VKB16_FAMILY, 7, 0, true, true, true, true}, {&VKB8_FAMILY, 5, 0, true, false, true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.f->name << " model " << row.model << " company " << row.company);
        theSetupApp().companyCode = row.company;
        only_camera(*row.f);
        setup_testing::record_builder r(row.f->layout, row.f->size);
        fill_valid(r, *row.f, baud_of(*row.f));
        // A copy, because the family constants are shared by all tests.
        family f = *row.f;
        f.model = row.model;
        show(f, r, [&](HWND, HWND page) {
            EXPECT_EQ(visible(page, 603), row.label);
            EXPECT_EQ(visible(page, 254), row.label);
            EXPECT_EQ(visible(page, 255), row.radio2);
            EXPECT_EQ(visible(page, 240), row.radios34);
            EXPECT_EQ(visible(page, 241), row.radios34);
            for (int id : {594, 1157, 1208, 348, 297, 250})
                EXPECT_EQ(visible(page, id), row.ptz) << id;
            // Control 1141 is visible and control 300 hidden in each of these rows, whatever the
            // model and company.
            EXPECT_TRUE(visible(page, 1141));
            EXPECT_FALSE(visible(page, 300));
        });
        theSetupApp().companyCode = 0;
    }
}

// ZEL: at most three covert cameras (company 65: four); model 13 hides the PTZ section but saves it.
TEST_F(CameraPages, ZelCovertLimitAndModelWithoutPtz) {
    for (int company : {0, 65}) {
        SCOPED_TRACE(company);
        theSetupApp().companyCode = company;
        only_camera(ZEL);
        setup_testing::record_builder r(ZEL_LAYOUT, ZEL_RECORD_SIZE);
        fill_valid(r, ZEL, 19200);
        // Starts with cameras 0 and 1 covert and 2 and 3 not, one short of the limit.
        r.set_u8("cameras.covert", 1, 0).set_u8("cameras.covert", 1, 1).set_u8("cameras.covert", 0, 2);
        r.set_u8("cameras.covert", 0, 3);
        family f = ZEL;
        f.model = 13;
        show(f, r, [&](HWND, HWND page) {
            EXPECT_TRUE(IsWindowEnabled(driver::control(page, R::IDC_COVERT + 3)));
            driver::pick(driver::control(page, R::IDC_COVERT + 2), 1);
            // With the third covert camera the one that is still visible can no longer be changed,
            // except for company 65.
            EXPECT_EQ(IsWindowEnabled(driver::control(page, R::IDC_COVERT + 3)) != FALSE, company == 65);
            // The covert cameras themselves stay changeable, or the operator could not get back
            // below the limit.
            EXPECT_TRUE(IsWindowEnabled(driver::control(page, R::IDC_COVERT + 2)));
            // Two covert cameras are left, so the last list must be enabled again at once, without
            // a save.
            driver::pick(driver::control(page, R::IDC_COVERT), 0);
            EXPECT_TRUE(IsWindowEnabled(driver::control(page, R::IDC_COVERT + 3)));
            for (int id : {126, 1157, 1208, 348, 297, 274})
                EXPECT_FALSE(visible(page, id)) << id;
        });
        // The edits are saved with model 13 as well, although its PTZ controls are hidden.
        EXPECT_EQ(r.bytes()[r.offset("cameras.covert", 2)], 1);
        EXPECT_EQ(r.bytes()[r.offset("cameras.covert", 0)], 0);
        theSetupApp().companyCode = 0;
    }
}

// Grabs a picture of each page under the given name and compares it with nothing. Both VKB sizes
// use one class, so the 8-channel picture has a suffix to keep the names apart.
TEST_F(CameraPages, Pictures) {
    const struct {
        const family* f;
        const char* name;
        int company;
    } rows[] = {{&VKD, "zuRSetupVKDCameraDlg", 0},
                {&VKB16_FAMILY, "zuRSetupVKBCameraDlg", 65},
                {&VKB8_FAMILY, "zuRSetupVKBCameraDlg_8", 0},
                {&ZEL, "zuRSetupZELCameraDlg", 0}};
    // Numbered texts: every label shows, with its text id, whether the shipped files hold it or not.
    for (const auto& row : rows) {
        theSetupApp().companyCode = row.company;
        only_camera(*row.f);
        setup_testing::record_builder r(row.f->layout, row.f->size);
        fill_valid(r, *row.f, baud_of(*row.f));
        show(*row.f, r, [&](HWND, HWND page) { driver::grab(page, row.name); });
        theSetupApp().companyCode = 0;
    }
}

} // namespace

namespace {

// Company texts: VKB and ZEL title captions of company 65; the baud label and Area buttons of
// companies 48 and 1048 only where text 40003 exists.
TEST_F(CameraPages, CompanyTexts) {
    // Each label pairs a control with the id of the text it must show. Company 1048 shows the two
    // outcomes: with text 40003 the baud label is 40003 and the Area button 40000, without it they
    // fall back to 20019 and 10019. The button's text thus depends on 40003 too and not on its own
    // id.
    const struct {
        const family* f;
        int company;
        bool without40003;
        std::vector<std::pair<int, int>> labels; // control, text id
    } rows[] = {
        {&VKB16_FAMILY, 65, false, {{587, 41008}, {584, 41003}, {598, 20019}, {293, 10019}}},
        {&VKB16_FAMILY, 0, false, {{587, 20017}, {584, 10011}}},
        {&VKB8_FAMILY, 48, false, {{598, 40003}, {293, 40000}, {296, 40000}}},
        {&VKB8_FAMILY, 1048, true, {{598, 20019}, {293, 10019}}},
        {&ZEL, 65, false, {{125, 41008}, {127, 41003}, {600, 41011}}},
        {&ZEL, 1048, false, {{432, 40003}, {294, 40000}}},
        {&ZEL, 48, true, {{432, 20019}, {294, 10019}}},
        {&VKD, 65, false, {{587, 20635}, {584, 10011}, {293, 10019}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.f->name << " company " << row.company);
        theSetupApp().companyCode = row.company;
        // The text set is made anew for each row and before the dialog opens, so a text left out
        // for one row is there again for the next.
        texts.reset();
        if (row.without40003)
            texts.emplace(std::initializer_list<int>{40003});
        else
            texts.emplace();
        only_camera(*row.f);
        setup_testing::record_builder r(row.f->layout, row.f->size);
        fill_valid(r, *row.f, baud_of(*row.f));
        show(*row.f, r, [&](HWND, HWND page) {
            for (const auto& [id, text] : row.labels)
                EXPECT_EQ(field(page, id), T(text)) << id;
        });
        theSetupApp().companyCode = 0;
    }
}

// After a restore the page shows group 1 from the record as it is now, nothing saved first.
TEST_F(CameraPages, ReloadShowsTheFirstGroupFromTheRecord) {
    // Only these two families have radio 240, which the script needs to leave the first group.
    for (const family* f : {&VKD, &VKB16_FAMILY}) {
        SCOPED_TRACE(f->name);
        only_camera(*f);
        setup_testing::record_builder r(f->layout, f->size);
        fill_valid(r, *f, baud_of(*f));
        show(*f, r, [&](HWND main, HWND page) {
            // Shows channels 8 to 11, so the title typed next belongs to channel 8 and has not
            // been saved when the record changes.
            driver::click(driver::control(page, 240));
            driver::replace_text(driver::control(page, R::IDC_TITLE), u"NOT SAVED");
            // Changes the record behind the page's back, as a restore does.
            r.set_text("cameras.title", CString(u"RESTORED"), 0);
            CWnd* m = CWnd::FromHandlePermanent(main);
            family_page& p = f == &VKD
                                 ? dynamic_cast<zuRSetupVKDMainDlg*>(m)->page(zuRSetupVKDMainDlg::camera)
                                 : dynamic_cast<zuRSetupVKBMainDlg*>(m)->page(zuRSetupVKBMainDlg::camera);
            // Must drop the typed text. If it saved the page first, "NOT SAVED" would end up in
            // channel 8.
            p.loadFromRecord();
            EXPECT_EQ(IsDlgButtonChecked(page, 254), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(page, 240), BST_UNCHECKED);
            // Four columns of four controls each show the channel number. After the reload they
            // must read 1 to 4 again and not 9 to 12.
            for (int column : {242, 246, 250, 256})
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(field(page, column + k), u16(k + 1));
            EXPECT_EQ(field(page, R::IDC_TITLE), u"RESTORED");
        });
        setup::record_view v(r.data(), r.size());
        // Checked after OK, which saved the page in group 1. Channel index 8 still has its first
        // title, "CAM 9", and channel 0 keeps the restored one.
        EXPECT_EQ(v.text(r.offset("cameras.title", 8), 12), CString(u"CAM 9")) << "group 3 was never saved";
        EXPECT_EQ(v.text(r.offset("cameras.title", 0), 12), CString(u"RESTORED"));
    }
}

} // namespace
