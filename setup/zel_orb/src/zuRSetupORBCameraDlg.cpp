/*
 * Moves four cameras' settings between the record's bytes and the controls, with member arrays
 * indexed by camera in between. The record has to be set before the dialog starts, because the
 * protocol list is filled from a table inside it, and the lists are filled before the values that
 * select in them. Titles and numbers are corrected when their control loses the focus and again in
 * saveToRecord, which reads the controls through cleanTitle. A PTZ protocol is a code in the
 * record but a table position in the list, translated on load and on save.
 */
#include "zel_orb/zuRSetupORBCameraDlg.h"

#include "setup/control_helpers.h"
#include "setup/value_tables.h"

namespace {

using namespace orb_template;

constexpr int IDC_TITLE[4] = {1200, 1201, 1202, 1203};
constexpr int IDC_BRIGHT[4] = {1141, 1142, 1143, 1144};
constexpr int IDC_CONTRAST[4] = {1145, 1146, 1147, 1148};
constexpr int IDC_COLOUR[4] = {1149, 1150, 1151, 1152};
constexpr int IDC_TINT[4] = {1153, 1154, 1155, 1156};
constexpr int IDC_ADDRESS[4] = {1157, 1158, 1159, 1160};
constexpr int IDC_COVERT[4] = {1204, 1205, 1206, 1207};
constexpr int IDC_PROTOCOL[4] = {1208, 1209, 1210, 1211};
constexpr int IDC_BAUD = 1212;

// One upper bound for brightness, contrast, colour and tint; the lower bound is 0 wherever they
// are clamped.
constexpr int COLOUR_MAX = 100;
constexpr int ADDRESS_MAX = 255;
constexpr int COVERT_ON = 1;
constexpr int COVERT_LIMIT = 3;

const auto& L = ORB_LAYOUT;
// The blocks are looked up by name at compile time, and load and save share them, so both follow
// when ORB_LAYOUT changes.
constexpr setup::layout_block TITLE = setup::block_named(L, "cameras.title");
constexpr setup::layout_block COVERT = setup::block_named(L, "cameras.covert");
constexpr setup::layout_block ADDRESS = setup::block_named(L, "cameras.ptz_address");
constexpr setup::layout_block PROTOCOL = setup::block_named(L, "cameras.ptz_protocol");
constexpr setup::layout_block BAUD = setup::block_named(L, "cameras.baud");
constexpr setup::layout_block BRIGHT = setup::block_named(L, "cameras.brightness");
constexpr setup::layout_block CONTRAST = setup::block_named(L, "cameras.contrast");
constexpr setup::layout_block COLOUR = setup::block_named(L, "cameras.colour");
constexpr setup::layout_block TINT = setup::block_named(L, "cameras.tint");
constexpr setup::layout_block PROTOCOLS = setup::block_named(L, "ptz_protocols");

ui::dialog_template camera_template() {
    std::vector<ui::dialog_item> items;
    // Lays out one column, a control per camera, 15 units apart: with y = 26 the rows fall at 26,
    // 41, 56 and 71. Kind 0 is a list, 1 an edit with the default style, and anything else a
    // left-aligned edit, used for the titles.
    const auto rows = [&](const int(&ids)[4], short x, short y, short cx, int kind) {
        for (int r = 0; r < 4; ++r) {
            const short ry = short(y + 15 * r);
            items.push_back(kind == 0   ? list(ids[r], x, ry, cx)
                            : kind == 1 ? edit(ids[r], x, ry, cx)
                                        : edit(ids[r], x, ry, cx, ES_LEFT));
        }
    };
    // The captions given here are replaced by setTexts when the dialog starts, which finds them by
    // the same ids; an id changed here must change there too.
    items.push_back(group(176, u"Status / Title", 7, 4, 160, 92));
    items.push_back(label(177, u"Camera", 12, 14, 30, true));
    items.push_back(label(584, u"Title", 46, 14, 112, true));
    row_labels(items, 12, 27, 30, 15);
    rows(IDC_TITLE, 46, 26, 112, 2);
    items.push_back(group(593, u"Color", 171, 4, 222, 92));
    items.push_back(label(588, u"Camera", 176, 14, 30, true));
    items.push_back(label(128, u"Bright", 208, 14, 44, true));
    items.push_back(label(129, u"Contrast", 254, 14, 44, true));
    items.push_back(label(1240, u"Color", 300, 14, 44, true));
    items.push_back(label(413, u"Tint", 346, 14, 42, true));
    row_labels(items, 176, 27, 30, 15);
    rows(IDC_BRIGHT, 208, 26, 44, 1);
    rows(IDC_CONTRAST, 254, 26, 44, 1);
    rows(IDC_COLOUR, 300, 26, 44, 1);
    rows(IDC_TINT, 346, 26, 42, 1);
    items.push_back(group(1238, u"Covert / PTZ ", 7, 100, 386, 92));
    items.push_back(label(586, u"Camera", 12, 110, 30, true));
    items.push_back(label(585, u"Covert", 46, 110, 60, true));
    items.push_back(label(180, u"Address", 110, 110, 50, true));
    items.push_back(label(130, u"PTZ Protocol", 164, 110, 120, true));
    row_labels(items, 12, 123, 30, 15);
    rows(IDC_COVERT, 46, 122, 60, 0);
    rows(IDC_ADDRESS, 110, 122, 50, 1);
    rows(IDC_PROTOCOL, 164, 122, 120, 0);
    items.push_back(label(182, u"Baud Rate", 292, 110, 94, true));
    items.push_back(list(IDC_BAUD, 292, 122, 94));
    return PageTemplate(IDD_ORB_CAMERA, 400, 246, std::move(items));
}

// A namespace-scope object, so the template is built during static initialisation, ahead of the
// dialogs opened later under IDD_ORB_CAMERA.
const ui::dialog_template_registration camera_registration{camera_template()};

bool kept_in_title(WCHAR c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u' ';
}

// Turns a control id into its camera index, 0 to 3, or -1 when the id is not in the row.
int index_in(const int (&ids)[4], UINT id) {
    for (int i = 0; i < 4; ++i)
        if (ids[i] == static_cast<int>(id))
            return i;
    return -1;
}

} // namespace

// The ranges are literal copies of the id arrays above and depend on their ids being consecutive:
// 1141 to 1156 spans the sixteen picture edits, and 1208 to 1212 the four protocol lists plus the
// baud list. A control renumbered out of its range would no longer reach its handler.
BEGIN_MESSAGE_MAP(zuRSetupORBCameraDlg, orb_page)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1204, 1207, &zuRSetupORBCameraDlg::OnCovertChanged)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1208, 1212, &zuRSetupORBCameraDlg::OnChoiceChanged)
ON_CONTROL_RANGE(EN_KILLFOCUS, 1141, 1156, &zuRSetupORBCameraDlg::OnColourKillFocus)
ON_CONTROL_RANGE(EN_KILLFOCUS, 1157, 1160, &zuRSetupORBCameraDlg::OnAddressKillFocus)
ON_CONTROL_RANGE(EN_KILLFOCUS, 1200, 1203, &zuRSetupORBCameraDlg::OnTitleKillFocus)
ON_CONTROL_RANGE(EN_CHANGE, 1141, 1160, &zuRSetupORBCameraDlg::OnEditChange)
ON_CONTROL_RANGE(EN_CHANGE, 1200, 1203, &zuRSetupORBCameraDlg::OnEditChange)
END_MESSAGE_MAP()

// The covert lists are the fixed four, camera by camera.
zuRSetupORBCameraDlg::zuRSetupORBCameraDlg()
    : orb_page(IDD_ORB_CAMERA), m_covertTable{{{IDC_COVERT[0], &m_covert[0]},
                                               {IDC_COVERT[1], &m_covert[1]},
                                               {IDC_COVERT[2], &m_covert[2]},
                                               {IDC_COVERT[3], &m_covert[3]}}} {}

void zuRSetupORBCameraDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_CBIndex(pDX, IDC_BAUD, m_baud);
    for (int c = 0; c < 4; ++c)
        DDX_CBIndex(pDX, IDC_COVERT[c], m_covert[c]);
    for (int c = 0; c < 4; ++c)
        DDX_CBIndex(pDX, IDC_PROTOCOL[c], m_protocol[c]);
    for (int c = 0; c < 4; ++c) {
        DDX_Text(pDX, IDC_ADDRESS[c], m_address[c]);
        DDX_Text(pDX, IDC_BRIGHT[c], m_brightness[c]);
        DDX_Text(pDX, IDC_COLOUR[c], m_colour[c]);
        DDX_Text(pDX, IDC_CONTRAST[c], m_contrast[c]);
        DDX_Text(pDX, IDC_TINT[c], m_tint[c]);
    }
    for (int c = 0; c < 4; ++c) {
        DDX_Text(pDX, IDC_TITLE[c], m_title[c]);
        // Has to follow the DDX_Text of the same control, because the check applies to the control
        // exchanged last. On the way to the dialog it also limits typing to twelve characters.
        DDV_MaxChars(pDX, m_title[c], TITLE_CHARS);
    }
}

BOOL zuRSetupORBCameraDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setTexts();
    fillLists();
    loadShown();
    // limitCovert greys a list only when it finds all four enabled, so they are enabled before its
    // first run.
    for (int id : IDC_COVERT)
        GetDlgItem(id)->EnableWindow(TRUE);
    limitCovert();
    return TRUE;
}

void zuRSetupORBCameraDlg::setTexts() {
    orb_page::setTexts({{176, 20447},
                        {177, 10009},
                        {584, 10011},
                        {593, 10012},
                        {588, 10009},
                        {128, 10013},
                        {129, 10014},
                        {1240, 10012},
                        {413, 10015},
                        {1238, 20448},
                        {586, 10009},
                        {585, 10010},
                        {180, 10017},
                        {130, 20018},
                        {182, 20019}});
}

void zuRSetupORBCameraDlg::fillLists() {
    {
        const std::vector<CString> offOn = texts({10040, 10041});
        for (int id : IDC_COVERT)
            FillComboFromStrings(this, id, offOn);
    }
    // The order matters: a position in this list is turned into a value, and back, through the
    // KIND_BAUD table.
    FillComboFromStrings(this, IDC_BAUD,
                         {CString(u"2400 bps"), CString(u"4800 bps"), CString(u"9600 bps"),
                          CString(u"19200 bps"), CString(u"38400 bps")});
    std::vector<CString> names;
    const setup::record_view r = record();
    // Without a record there is no table.
    for (std::size_t i = 0; i < PROTOCOLS.count && !r.null(); ++i) {
        // The marker ends a table that is not full; a full one ends at PROTOCOLS.count. No entry
        // before the end is skipped, so a position in the list is also a position in the table,
        // which protocolIndexOf and protocolCodeAt rely on.
        if (r.s32(at(PROTOCOLS, i)) == ORB_PROTOCOL_END)
            break;
        names.push_back(r.text(at(PROTOCOLS, i) + ORB_PROTOCOL_NAME_AT, ORB_PROTOCOL_NAME_BYTES));
    }
    for (int id : IDC_PROTOCOL)
        FillComboFromStrings(this, id, names);
}

int zuRSetupORBCameraDlg::protocolIndexOf(int code) const {
    const setup::record_view r = record();
    for (std::size_t i = 0; i < PROTOCOLS.count; ++i) {
        const int entry = r.s32(at(PROTOCOLS, i));
        // Tested before the code, so that a code equal to the end marker gives -1 and not the
        // marker's position.
        if (entry == ORB_PROTOCOL_END)
            break;
        if (entry == code)
            return static_cast<int>(i);
    }
    return -1;
}

int zuRSetupORBCameraDlg::protocolCodeAt(int index) const {
    // Guards the read against positions outside the table, but does not look for the end marker:
    // the list offers only entries that lie before it.
    if (index < 0 || static_cast<std::size_t>(index) >= PROTOCOLS.count)
        return ORB_PROTOCOL_END;
    return record().s32(at(PROTOCOLS, static_cast<std::size_t>(index)));
}

void zuRSetupORBCameraDlg::loadFromRecord() {
    const setup::record_view r = record();
    for (std::size_t c = 0; c < 4; ++c) {
        // A title may fill all 13 bytes without a zero; twelve positions are all it holds, and all the
        // save keeps, so a loaded title never holds up OK.
        m_title[c] = r.text(at(TITLE, c), TITLE.size).Left(TITLE_CHARS);
        m_covert[c] = loadByte(at(COVERT, c));
        // Read unsigned, unlike the bytes around it, because addresses run to 255: 200 would come
        // out of loadByte as -56.
        m_address[c] = r.u8(at(ADDRESS, c));
        // A code the table does not hold becomes -1, so the list shows no choice and saveToRecord
        // leaves the code in place.
        m_protocol[c] = protocolIndexOf(loadByte(at(PROTOCOL, c)));
        m_brightness[c] = loadByte(at(BRIGHT, c));
        m_contrast[c] = loadByte(at(CONTRAST, c));
        m_colour[c] = loadByte(at(COLOUR, c));
        m_tint[c] = loadByte(at(TINT, c));
    }
    m_baud = ValueToComboIndexRec(KIND_BAUD, r.le16(BAUD.offset));
}

void zuRSetupORBCameraDlg::saveToRecord() {
    setup::record_view r = record();
    // Has to come first: each cleanTitle call reads all controls into the members, so the steps
    // below store what is on display, and a clamp done earlier would be overwritten.
    for (CString& title : m_title)
        cleanTitle(title);
    for (std::size_t c = 0; c < 4; ++c)
        r.set_text(at(TITLE, c), TITLE.size, m_title[c]);
    // Clamps the member itself before storing it, so 130 in a picture field is saved as 100 and -5
    // as 0. Without this, storeByte would keep only the low eight bits, and an address of 300
    // would be saved as 44 instead of 255.
    const auto store_clamped = [this](const setup::layout_block& block, int(&values)[4], int max) {
        for (std::size_t c = 0; c < 4; ++c) {
            ClampInt(&values[c], 0, max);
            storeByte(at(block, c), values[c]);
        }
    };
    store_clamped(BRIGHT, m_brightness, COLOUR_MAX);
    store_clamped(CONTRAST, m_contrast, COLOUR_MAX);
    store_clamped(COLOUR, m_colour, COLOUR_MAX);
    store_clamped(TINT, m_tint, COLOUR_MAX);
    for (std::size_t c = 0; c < 4; ++c)
        storeIndex(at(COVERT, c), m_covert[c]);
    store_clamped(ADDRESS, m_address, ADDRESS_MAX);
    // Stores the code found at the chosen position, not the position. With no choice the old code
    // stays in the record.
    for (std::size_t c = 0; c < 4; ++c)
        if (m_protocol[c] >= 0)
            storeByte(at(PROTOCOL, c), protocolCodeAt(m_protocol[c]));
    if (m_baud >= 0)
        r.set_le16(BAUD.offset, static_cast<std::uint16_t>(ComboIndexToValueRec(KIND_BAUD, m_baud)));
}

void zuRSetupORBCameraDlg::cleanTitle(CString& title) {
    // The argument must be one of the m_title members: this call refreshes it from its edit, and
    // the cleaned text gets back to the edit through the same member.
    UpdateData(TRUE);
    CString cleaned;
    // Each of the twelve positions is judged once, and those past the end count as spaces. A
    // dropped character is not replaced: "ab-1" becomes "AB1" and eight spaces, eleven characters
    // in all.
    for (int i = 0; i < TITLE_CHARS; ++i) {
        const WCHAR c = i < title.GetLength() ? title[i] : u' ';
        // Only letters, digits and spaces of 7-bit ASCII reach the recorder; any other character goes
        // alone, whatever its code.
        if (kept_in_title(c))
            cleaned += c;
    }
    cleaned.MakeUpper();
    title = cleaned;
    // Needed before the next title is cleaned, whose UpdateData(TRUE) would otherwise bring the
    // uncleaned text back into this member.
    UpdateData(FALSE);
}

void zuRSetupORBCameraDlg::applyCovertLimit() {
    // The handler's way in: the members still hold the state before the operator's change.
    // OnInitDialog calls limitCovert directly, as its members have just been loaded.
    UpdateData(TRUE);
    limitCovert();
}

void zuRSetupORBCameraDlg::limitCovert() {
    int covert = 0;
    bool anyDisabled = false;
    for (const auto& [id, member] : m_covertTable) {
        // Only a value of 1 counts as covert; a list without a choice, at -1, is neither counted
        // here nor greyed below.
        covert += *member == COVERT_ON ? 1 : 0;
        anyDisabled = anyDisabled || !GetDlgItem(id)->IsWindowEnabled();
    }
    // With the lists at 1, 1, 1, 0 and all enabled, the fourth is greyed. Setting one of the three
    // back to 0 leaves two covert, which enables all four again. A record that loads with four
    // covert greys none, as no list is at 0.
    const bool limit = covert >= COVERT_LIMIT && !anyDisabled;
    for (const auto& [id, member] : m_covertTable)
        GetDlgItem(id)->EnableWindow(!(limit && *member == 0));
}

// The four id rows do not overlap, so at most one lookup succeeds. The result is a reference,
// letting the caller clamp the member in place.
int& zuRSetupORBCameraDlg::colourMember(UINT id) {
    const int b = index_in(IDC_BRIGHT, id), k = index_in(IDC_CONTRAST, id), l = index_in(IDC_COLOUR, id);
    if (b >= 0)
        return m_brightness[b];
    if (k >= 0)
        return m_contrast[k];
    if (l >= 0)
        return m_colour[l];
    // Tint is what remains of the handler's id range; the lower bound of 0 keeps the index inside
    // the array for an id of no row.
    return m_tint[std::max(index_in(IDC_TINT, id), 0)];
}

void zuRSetupORBCameraDlg::OnColourKillFocus(UINT id) {
    // The typed number has to be in the member before the clamp, and the second exchange shows the
    // corrected one: 150 turns into 100 in the edit.
    UpdateData(TRUE);
    ClampInt(&colourMember(id), 0, COLOUR_MAX);
    UpdateData(FALSE);
}

void zuRSetupORBCameraDlg::OnAddressKillFocus(UINT id) {
    const int c = index_in(IDC_ADDRESS, id);
    UpdateData(TRUE);
    if (c >= 0)
        ClampInt(&m_address[c], 0, ADDRESS_MAX);
    UpdateData(FALSE);
}

void zuRSetupORBCameraDlg::OnTitleKillFocus(UINT id) {
    const int c = index_in(IDC_TITLE, id);
    // No exchange is needed here, since cleanTitle reads and rewrites the controls itself.
    if (c >= 0)
        cleanTitle(m_title[c]);
}
