// The ORB sound, event and system pages inside their main dialog, and the password dialog the system
// page opens: every byte they show round-trips, the durations' seconds, the sorted lists, the identity
// texts, what OK writes of the system block, and the password rules.
#include "orb_fixture.h"

using namespace orb_testing;

namespace {

class OrbPages : public orb_test {
protected:
    // Opens the given tab, runs the steps on its page and ends the main dialog with the button
    // given. With the default IDOK the record holds the page's values afterwards; with IDCANCEL it
    // holds only what a nested dialog wrote itself.
    INT_PTR on_page(setup_testing::record_builder& record, int tab, const std::function<void(HWND)>& steps,
                    int end = IDOK) {
        return run_main(record, [&](zuRSetupORBMainDlg& dlg, HWND h) {
            click_tab(h, tab);
            CDialog* pages[5] = {&dlg.recordPage(), &dlg.cameraPage(), &dlg.soundPage(), &dlg.eventPage(),
                                 &dlg.systemPage()};
            steps(pages[tab]->m_hWnd);
            driver::click(driver::control(h, end));
        });
    }
};

// Every byte of the sound and alarm blocks a list shows, set to each value its list can show: OK
// writes the same bytes back.
TEST_F(OrbPages, SoundAndEventBytesRoundTrip) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        auto record = orb_record();
        for (std::size_t i = 0; i < 4; ++i) {
            // Variant 0 gives the four elements 0, 1, 2, 3 and variant 1 gives 1, 2, 3, 0. An
            // on/off byte made from v % 2 therefore takes both its values at every position over
            // the two rounds.
            const auto v = static_cast<std::uint8_t>((i + variant) % 4);
            record.set_u8("sound.audio_rec", v % 2, i).set_u8("sound.audio_channel", v, i);
            record.set_u8("alarms.status", v % 2, i).set_u8("alarms.camera", v, i);
            // The type is the opposite of the status, and the relay mode the opposite of the relay
            // output, so two neighbouring lists mixed up by a page would change bytes.
            record.set_u8("alarms.type", (v + 1) % 2, i).set_u8("alarms.relay_out", v % 2, i);
            record.set_u8("alarms.relay_mode", (v + 1) % 2, i);
            // Durations that the list offers, since one it lacks would leave the list without a
            // selection and test something else.
            const std::uint16_t seconds[4] = {0, 15, 60, 180};
            record.set_le16("alarms.relay_duration", seconds[v], i);
        }
        record.set_u8("sound.live_audio", static_cast<std::uint8_t>(3 - variant));
        record.set_u8("sound.monitor_channel", static_cast<std::uint8_t>(2 + variant));
        record.set_u8("sound.network_audio", static_cast<std::uint8_t>(variant));
        record.set_u8("alarms.relay_type", static_cast<std::uint8_t>(variant));
        const bytes before = record.bytes();
        EXPECT_EQ(run_main(record,
                           [](zuRSetupORBMainDlg&, HWND h) {
                               click_tab(h, TAB_SOUND);
                               click_tab(h, TAB_EVENT);
                               driver::click(driver::control(h, IDOK));
                           }),
                  IDOK);
        EXPECT_EQ(changed(before, record.bytes()), strings{}) << told(before, record.bytes());
    }
}

TEST_F(OrbPages, SoundShowsChannelsAndStoresTheSortedPosition) {
    // The Network Audio texts where 20278 sorts first.
    texts.emplace(std::initializer_list<int>{20277, 20278});
    theSetupApp().texts.insert(20277, u"Two-way");
    theSetupApp().texts.insert(20278, u"Listen only");
    auto record = orb_record();
    record.set_u8("sound.audio_channel", 2, 0).set_u8("sound.network_audio", 1);
    const bytes before = record.bytes();
    std::u16string channel, networkFirst, networkShown;
    on_page(record, TAB_SOUND, [&](HWND page) {
        // The stored channel counts from 0 and the list from 1, so the 2 set above is shown as 3.
        channel = shown_item(page, 1217);
        networkFirst = item_text(page, 1222, 0);
        networkShown = shown_item(page, 1222);
        // The byte is the position in the sorted list, not the order of the text ids: picking
        // "Listen only", which has the higher id but comes first, stores 0.
        driver::pick(driver::control(page, 1222), 0);
        driver::pick(driver::control(page, 1174), 2);
        driver::grab(page, "zuRSetupORBSoundDlg_sorted");
    });
    EXPECT_EQ(channel, u"3");
    EXPECT_EQ(networkFirst, u"Listen only");
    EXPECT_EQ(networkShown, u"Two-way") << "index 1 in the sorted list";
    EXPECT_EQ(changed(before, record.bytes()), (strings{"sound.live_audio", "sound.network_audio"}));
    EXPECT_EQ(record.bytes()[record.offset("sound.network_audio")], 0);
    EXPECT_EQ(record.bytes()[record.offset("sound.live_audio")], 2);
}

TEST_F(OrbPages, RelayDurationsAreSeconds) {
    struct duration_case {
        int relay; // 0..3
        std::uint16_t stored;
        int shown;
        int picked;
        std::uint16_t after;
    };
    // In the first row relay 0 holds 5 seconds, shown at index 1; picking index 4 stores 20. A
    // pick of -1 leaves the list alone. The list has no entry for 45 or 0xFFFF, so nothing is
    // selected; the 45 then survives OK, and the 0xFFFF gives way only because index 0 is picked.
    const duration_case cases[] = {
        {0, 5, 1, 4, 20},        {1, 0, 0, 10, 300},        {2, 40, 6, -1, 40},
        {3, 45, CB_ERR, -1, 45}, {3, 0xFFFF, CB_ERR, 0, 0},
    };
    const int ids[4] = {1222, 1223, 1224, 1225};
    for (const duration_case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto record = orb_record();
        record.set_le16("alarms.relay_duration", c.stored, static_cast<std::size_t>(c.relay));
        const bytes before = record.bytes();
        int shown = 0;
        std::u16string text;
        on_page(record, TAB_EVENT, [&](HWND page) {
            shown = selection(page, ids[c.relay]);
            text = shown_item(page, ids[c.relay]);
            if (c.picked >= 0)
                driver::pick(driver::control(page, ids[c.relay]), c.picked);
        });
        EXPECT_EQ(shown, c.shown);
        if (c.shown >= 0) {
            // The texts of the durations have consecutive ids from 20062, so index 1 must show
            // text 20063.
            EXPECT_EQ(text, T(20062 + c.shown));
        }
        const std::size_t at = record.offset("alarms.relay_duration", static_cast<std::size_t>(c.relay));
        // Low byte first: 300 is stored as 0x2C, 0x01 and read back as 0x2C | 0x01 << 8. The shift
        // binds tighter than the or.
        EXPECT_EQ(record.bytes()[at] | record.bytes()[at + 1] << 8, c.after);
        EXPECT_EQ(changed(before, record.bytes()).size(), c.stored == c.after ? 0u : 1u);
    }
}

TEST_F(OrbPages, SystemShowsTheIdentityAndOkWritesOnlyItsChoices) {
    struct video_case {
        std::uint8_t stored;
        std::u16string shown;
    };
    // Zero is NTSC and any other value tried here is PAL. The 255 also has to stay 255 after OK,
    // because the page shows the video system without writing it.
    for (const video_case& v : {video_case{0, u"NTSC"}, video_case{1, u"PAL"}, video_case{255, u"PAL"}}) {
        SCOPED_TRACE(v.stored);
        auto record = orb_record();
        record.set_u8("system.video_system", v.stored);
        const std::uint8_t ip[4] = {0xC0, 0xA8, 0x01, 0x0A};
        const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
        record.set_bytes("system.ip", ip).set_bytes("system.mac", mac);
        // Both numbers test the width at which they are read. The 0xFFFE is taken as a signed
        // 16-bit count and shown as -2; 76319 is above 65535 and would lose its upper part in 16
        // bits.
        record.set_le16("system.disks", 0xFFFE).set_le32("system.disk_size", 76319);
        // A version text that fills its field is read within it.
        const std::string full(ORB_VERSION_BYTES, 'V');
        record.set_bytes("system.hw_version", bytes(full.begin(), full.end()));
        const bytes before = record.bytes();
        std::vector<std::u16string> identity;
        on_page(record, TAB_SYSTEM, [&](HWND page) {
            // The seven texts are, in id order, the software and hardware versions, video system,
            // disk size, disk count, ip and mac. The ip bytes appear last one first, the mac bytes
            // in stored order.
            for (int id = 1051; id <= 1057; ++id)
                identity.push_back(text_of(page, id));
            // Each pick differs from the fixture's value: buzzer 3 goes from 0 to 1, overwrite
            // from 1 to 0 and the network speed from 3 to 0. These are the only bytes OK may
            // change.
            driver::pick(driver::control(page, 1116), 1);
            driver::pick(driver::control(page, 1118), 0);
            driver::pick(driver::control(page, 1120), 0);
        });
        EXPECT_EQ(identity,
                  (std::vector<std::u16string>{u"ORB 1.2.3", std::u16string(32, u'V'), v.shown, u"76319",
                                               u"-2", u"10.1.168.192", u"00-1a-2b-3c-4d-5e"}));
        EXPECT_EQ(changed(before, record.bytes()),
                  (strings{"system.buzzers[3]", "system.overwrite", "system.network_speed"}))
            << told(before, record.bytes());
    }
}

struct password_case {
    const char* name;
    int account;
    std::u16string password;
    std::u16string confirmation;
    std::vector<int> warnings; // text ids, in order
    bool written;
};

TEST_F(OrbPages, PasswordsAreDigitsOneToFourTypedTwiceAlike) {
    // The account is the index in the page's list. Text 30001 answers a character outside 1 to 4,
    // text 30000 two entries that differ. The last row uses U+0131, whose low byte 0x31 is the
    // digit 1, so it would get through if the check came after narrowing to bytes.
    const password_case cases[] = {
        {"Manager 1234", 1, u"1234", u"1234", {}, true},
        {"a 5 is refused", 0, u"1254", u"1254", {30001}, false},
        {"a differing confirmation is refused", 2, u"1234", u"1243", {30000}, false},
        {"an empty password is accepted", 2, u"", u"", {}, true},
        {"ten digits fill the slot less its terminator", 0, u"4444333322", u"4444333322", {}, true},
        {"a wide character whose low byte is a digit is no digit", 1, u"\u0131", u"\u0131", {30001}, false},
    };
    for (const password_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = orb_record();
        const bytes before = record.bytes();
        std::u16string accountShown;
        std::vector<std::u16string> afterWarning;
        // The driver keeps the boxes of earlier cases, which would otherwise be counted among this
        // one's warnings.
        d.clear_message_boxes();
        d.on_dialog(IDD_ORB_SYSTEM_PASSWORD, [&](HWND p) {
            accountShown = text_of(p, 1230);
            if (c.account == 1)
                driver::grab(p, "zuRSetupORBSystemPasswordDlg");
            for (const auto& [id, text] : {std::pair{1231, c.password}, std::pair{1051, c.confirmation}}) {
                if (text.empty())
                    continue;
                // The keyboard driver types ASCII only; anything else is pasted.
                if (text[0] < 0x80)
                    driver::type(driver::control(p, id), text);
                else
                    SetWindowText(driver::control(p, id), text.c_str());
            }
            driver::click(driver::control(p, IDOK));
            // The dialog is still open only if its OK was refused. Its edits are read then, and
            // Cancel is needed to let the main dialog go on; after an accepted password
            // afterWarning stays empty.
            if (driver::find_dialog(IDD_ORB_SYSTEM_PASSWORD) == p) {
                afterWarning = {text_of(p, 1231), text_of(p, 1051)};
                driver::click(driver::control(p, IDCANCEL));
            }
        });
        // The main dialog ends with Cancel: the password is in the record all the same.
        on_page(
            record, TAB_SYSTEM,
            [&](HWND page) {
                driver::pick(driver::control(page, 1119), c.account);
                driver::click(driver::control(page, 1146));
            },
            IDCANCEL);
        static const std::u16string names[3] = {u"Administrator", u"Manager", u"Operator"};
        EXPECT_EQ(accountShown, names[c.account]);
        std::vector<int> warnings;
        for (const auto& box : d.message_boxes()) {
            // A numbered text has its id behind one leading character, so dropping that leaves a
            // number to compare with the expected ids.
            warnings.push_back(std::stoi(win::u16_to_utf8(box.text.substr(1))));
            EXPECT_EQ(box.caption, T(10058));
            EXPECT_EQ(box.icon(), static_cast<UINT>(MB_ICONWARNING));
        }
        EXPECT_EQ(warnings, c.warnings);
        const std::size_t at = record.offset("system.passwords", static_cast<std::size_t>(c.account));
        // Slots of 12 bytes from 1456 on: 1456, 1468 and 1480 for the three accounts.
        EXPECT_EQ(at, 1456u + 12u * static_cast<unsigned>(c.account));
        if (c.written) {
            EXPECT_EQ(changed(before, record.bytes()),
                      strings{"system.passwords[" + std::to_string(c.account) + "]"})
                << told(before, record.bytes());
            // Starts from the slot as it was and overlays the digits and one zero, so bytes beyond
            // the terminator are expected to keep their old values. Ten digits use 11 of the 12
            // bytes.
            bytes expected(before.begin() + static_cast<long>(at),
                           before.begin() + static_cast<long>(at) + 12);
            const std::string digits = win::u16_to_utf8(c.password);
            std::copy(digits.begin(), digits.end(), expected.begin());
            // For the empty password this zero is the only byte written. It counts as a change
            // because the slot's first byte was not zero before.
            expected[digits.size()] = 0;
            EXPECT_EQ(bytes(record.bytes().begin() + static_cast<long>(at),
                            record.bytes().begin() + static_cast<long>(at) + 12),
                      expected)
                << "the digits and one terminator; the slot's other bytes stay";
        } else {
            EXPECT_EQ(changed(before, record.bytes()), strings{});
        }
        // Differing entries are both wiped so that the user types them again, while a wrong
        // character leaves the texts standing to be corrected. The braces make a vector of one
        // element, the id, not one of 30000 elements.
        if (c.warnings == std::vector<int>{30000}) {
            EXPECT_EQ(afterWarning, (std::vector<std::u16string>{u"", u""}));
        }
        if (c.warnings == std::vector<int>{30001}) {
            EXPECT_EQ(afterWarning, (std::vector<std::u16string>{c.password, c.confirmation}));
        }
    }
}

} // namespace
