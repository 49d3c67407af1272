/*
 * Shows and edits four rows of alarm input settings and four rows of relay output settings, plus
 * one relay type for the whole page. The registered template lays out the controls, OnInitDialog
 * fills their lists before the values are loaded, and DoDataExchange moves list indexes between
 * controls and members. loadFromRecord and saveToRecord carry those members from and to the setup
 * record, at offsets taken from the named layout blocks. The members hold list indexes rather than
 * record values, so the durations are converted in both directions.
 */
#include "zel_orb/zuRSetupORBEventDlg.h"

#include "setup/control_helpers.h"
#include "setup/value_tables.h"

#include <cstdint>

namespace {

using namespace orb_template;

// The position in these arrays is the row, and the ids need not ascend: in IDC_CAMERA the third
// row is 1103 and the fourth is 1101. Reach a row through its array, not by adding the row to the
// first id.
constexpr int IDC_STATUS[4] = {1196, 1197, 1198, 1199};
constexpr int IDC_CAMERA[4] = {1097, 1099, 1103, 1101};
constexpr int IDC_TYPE[4] = {1098, 1100, 1102, 1104};
constexpr int IDC_RELAY_OUT[4] = {1106, 1105, 1107, 1108};
constexpr int IDC_MODE[4] = {1121, 1123, 1127, 1125};
constexpr int IDC_DURATION[4] = {1222, 1223, 1224, 1225};
constexpr int IDC_RELAY_TYPE = 1226;

const auto& L = ORB_LAYOUT;
// The block names are resolved at compile time. Blocks with one entry per row are read through
// at(block, row), while the single relay type uses its offset directly.
constexpr setup::layout_block STATUS = setup::block_named(L, "alarms.status");
constexpr setup::layout_block CAMERA = setup::block_named(L, "alarms.camera");
constexpr setup::layout_block TYPE = setup::block_named(L, "alarms.type");
constexpr setup::layout_block RELAY_OUT = setup::block_named(L, "alarms.relay_out");
constexpr setup::layout_block MODE = setup::block_named(L, "alarms.relay_mode");
constexpr setup::layout_block DURATION = setup::block_named(L, "alarms.relay_duration");
constexpr setup::layout_block RELAY_TYPE = setup::block_named(L, "alarms.relay_type");

ui::dialog_template event_template() {
    std::vector<ui::dialog_item> items;
    const auto rows = [&](const int(&ids)[4], short x, short y, short cx) {
        // Rows are 15 units apart, the same step that row_labels gets, so numbers and lists stay
        // level. With y = 26 the four lists start at 26, 41, 56 and 71.
        for (int r = 0; r < 4; ++r)
            items.push_back(list(ids[r], x, short(y + 15 * r), cx, 120));
    };
    items.push_back(group(189, u"Alarm Input", 7, 4, 343, 92));
    items.push_back(label(190, u"Alarm", 12, 14, 30, true));
    items.push_back(label(50, u"Status", 46, 14, 90, true));
    items.push_back(label(532, u"Camera", 140, 14, 60, true));
    items.push_back(label(607, u"Type", 204, 14, 90, true));
    row_labels(items, 12, 27, 30, 15);
    rows(IDC_STATUS, 46, 26, 90);
    rows(IDC_CAMERA, 140, 26, 60);
    rows(IDC_TYPE, 204, 26, 90);
    items.push_back(group(191, u"Relay Output", 7, 100, 343, 112));
    items.push_back(label(192, u"Alarm", 12, 110, 30, true));
    items.push_back(label(193, u"Relay Out", 46, 110, 90, true));
    items.push_back(label(194, u"Mode", 140, 110, 60, true));
    items.push_back(label(195, u"Duration", 204, 110, 90, true));
    row_labels(items, 12, 123, 30, 15);
    rows(IDC_RELAY_OUT, 46, 122, 90);
    rows(IDC_MODE, 140, 122, 60);
    rows(IDC_DURATION, 204, 122, 90);
    items.push_back(label(196, u"Relay Type", 12, 190, 80));
    items.push_back(list(IDC_RELAY_TYPE, 140, 190, 90));
    return PageTemplate(IDD_ORB_EVENT, 357, 230, std::move(items));
}

// The template is registered during static initialisation, before a page is constructed with
// nothing but the id IDD_ORB_EVENT.
const ui::dialog_template_registration event_registration{event_template()};

} // namespace

// The second range covers the camera, type and relay out lists together, and the last one takes in
// the relay type (1226) after the four durations.
BEGIN_MESSAGE_MAP(zuRSetupORBEventDlg, orb_page)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1196, 1199, &zuRSetupORBEventDlg::OnChoiceChanged)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1097, 1108, &zuRSetupORBEventDlg::OnChoiceChanged)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1121, 1127, &zuRSetupORBEventDlg::OnChoiceChanged)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1222, 1226, &zuRSetupORBEventDlg::OnChoiceChanged)
END_MESSAGE_MAP()

zuRSetupORBEventDlg::zuRSetupORBEventDlg() : orb_page(IDD_ORB_EVENT) {}

void zuRSetupORBEventDlg::DoDataExchange(CDataExchange* pDX) {
    // Row 0 of the camera lists is exchanged by the last statement of this function, so this loop
    // starts at 1.
    for (int a = 1; a < 4; ++a)
        DDX_CBIndex(pDX, IDC_CAMERA[a], m_alarmCamera[a]);
    for (int r = 0; r < 4; ++r)
        DDX_CBIndex(pDX, IDC_DURATION[r], m_duration[r]);
    for (int r = 0; r < 4; ++r)
        DDX_CBIndex(pDX, IDC_MODE[r], m_mode[r]);
    DDX_CBIndex(pDX, IDC_RELAY_TYPE, m_relayType);
    for (int r = 0; r < 4; ++r)
        DDX_CBIndex(pDX, IDC_RELAY_OUT[r], m_relayOut[r]);
    for (int a = 0; a < 4; ++a)
        DDX_CBIndex(pDX, IDC_STATUS[a], m_status[a]);
    for (int a = 0; a < 4; ++a)
        DDX_CBIndex(pDX, IDC_TYPE[a], m_type[a]);
    DDX_CBIndex(pDX, IDC_CAMERA[0], m_alarmCamera[0]);
}

BOOL zuRSetupORBEventDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setTexts({{189, 20002},
              {190, 10095},
              {50, 10106},
              {532, 10009},
              {607, 10100},
              {191, 20121},
              {192, 10095},
              {193, 20121},
              {194, 10104},
              {195, 10105},
              {196, 20452}});
    // The lists are filled before loadShown, because a combo box can select only an index that it
    // already holds. The order of the texts is therefore part of the record format: moving an
    // entry changes what a stored index means.
    fillLists({1196, 1197, 1198, 1199}, texts({10128, 10126}));
    fillLists({1097, 1099, 1103, 1101}, {CString(u"1"), CString(u"2"), CString(u"3"), CString(u"4")});
    fillLists({1098, 1100, 1102, 1104}, texts({20060, 20061}));
    fillLists({1106, 1105, 1107, 1108}, texts({10040, 10041}));
    fillLists({1121, 1123, 1127, 1125}, texts({10038, 10039}));
    fillLists({1222, 1223, 1224, 1225},
              texts({20062, 20063, 20064, 20065, 20066, 20067, 20068, 20069, 20070, 20071, 20072}));
    fillLists({IDC_RELAY_TYPE}, texts({20060, 20061}));
    loadShown();
    return TRUE;
}

void zuRSetupORBEventDlg::loadFromRecord() {
    const setup::record_view r = record();
    for (std::size_t i = 0; i < 4; ++i) {
        m_status[i] = loadByte(at(STATUS, i));
        // The byte is used as the list index, so a stored 2 selects the third entry, which reads
        // 3.
        m_alarmCamera[i] = loadByte(at(CAMERA, i));
        m_type[i] = loadByte(at(TYPE, i));
        m_relayOut[i] = loadByte(at(RELAY_OUT, i));
        m_mode[i] = loadByte(at(MODE, i));
        // Durations take two little-endian bytes and hold a value rather than an index, unlike the
        // one-byte choices above.
        m_duration[i] =
            ValueToComboIndexRec(KIND_SECONDS_0_300, static_cast<std::int16_t>(r.le16(at(DURATION, i))));
    }
    m_relayType = loadByte(RELAY_TYPE.offset);
}

void zuRSetupORBEventDlg::saveToRecord() {
    setup::record_view r = record();
    for (std::size_t i = 0; i < 4; ++i)
        storeIndex(at(STATUS, i), m_status[i]);
    for (std::size_t i = 0; i < 4; ++i)
        storeIndex(at(CAMERA, i), m_alarmCamera[i]);
    for (std::size_t i = 0; i < 4; ++i)
        storeIndex(at(TYPE, i), m_type[i]);
    for (std::size_t i = 0; i < 4; ++i)
        storeIndex(at(RELAY_OUT, i), m_relayOut[i]);
    for (std::size_t i = 0; i < 4; ++i)
        storeIndex(at(MODE, i), m_mode[i]);
    // A negative index means that nothing is selected. The record then keeps the duration it had.
    for (std::size_t i = 0; i < 4; ++i)
        if (m_duration[i] >= 0)
            r.set_le16(at(DURATION, i),
                       static_cast<std::uint16_t>(ComboIndexToValueRec(KIND_SECONDS_0_300, m_duration[i])));
    storeIndex(RELAY_TYPE.offset, m_relayType);
}
