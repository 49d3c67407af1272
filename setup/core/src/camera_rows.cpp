/*
 * Holds the values of four camera rows and moves them between the settings record, the page's
 * controls and a snapshot of what was last shown. load fills the members from four channels and
 * takes the snapshot; exchange carries members to and from the controls; save writes back just the
 * fields that differ from the snapshot, so stored bytes the lists cannot express survive an
 * untouched row. The lists must be filled before load and save, because fillBauds keeps the rate
 * table both use. The last part builds the dialog template whose control ids these functions rely
 * on.
 */
#include "setup/camera_rows.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/family_page.h"
#include "setup/record_text.h"

#include <cstring>

namespace {

constexpr int TEXT_OFF = 10040;
constexpr int TEXT_ON = 10041;
// Stored as 0 to 9 and shown as 1 to 10, so the list index is the stored value.
constexpr int SENSITIVITY_LEVELS = 10;

// Row k's field of channel `channel`, or past the record when the channel is not in the block.
std::size_t field_at(const setup::layout_block& b, int channel) {
    return channel >= 0 && static_cast<std::size_t>(channel) < b.count
               ? b.element(static_cast<std::size_t>(channel))
               : static_cast<std::size_t>(-1);
}

// Writes the title's bytes (cut within the field, at a character boundary) and its zero; the bytes
// after the zero keep what they held.
void write_title(setup::record_view record, std::size_t at, std::size_t size, const CString& title) {
    const CString cut = title.Left(static_cast<int>(RecordTextFit(title, size)));
    const std::string bytes = RecordTextBytes(cut);
    // Asks for the text and its zero in one piece, so a title of 5 bytes needs 6; if the record
    // cannot give them, nothing is written rather than a title without an end.
    auto field = record.bytes(at, bytes.size() + 1);
    if (field.empty())
        return;
    std::memcpy(field.data(), bytes.data(), bytes.size());
    field[bytes.size()] = 0;
}

} // namespace

// Runs in both directions, as pDX says. The length check follows its own edit directly, because a
// DDV call applies to the control exchanged just before it. Baud lists are looked up in a table of
// ids; the other controls are found by adding the row to a first id.
void camera_rows::exchange(CDataExchange* pDX) {
    for (int k = 0; k < ROWS; ++k) {
        DDX_Text(pDX, IDC_TITLE + k, title[k]);
        DDV_MaxChars(pDX, title[k], TITLE_CHARS);
        DDX_CBIndex(pDX, IDC_BAUD[k], baud[k]);
        DDX_CBIndex(pDX, IDC_COVERT + k, covert[k]);
        DDX_CBIndex(pDX, IDC_PROTOCOL + k, protocol[k]);
        DDX_Text(pDX, IDC_ADDRESS + k, address[k]);
        DDX_Text(pDX, IDC_BRIGHTNESS + k, brightness[k]);
        DDX_Text(pDX, IDC_COLOUR + k, colour[k]);
        DDX_Text(pDX, IDC_CONTRAST + k, contrast[k]);
        DDX_Text(pDX, IDC_TINT + k, tint[k]);
        DDX_CBIndex(pDX, IDC_SENSITIVITY + k, sensitivity[k]);
    }
}

void camera_rows::fillCovert(CWnd* page) const {
    CzuRemoteSetupApp& app = theSetupApp();
    // Off comes first and on second, so the list index equals the stored byte and needs no
    // translation.
    for (int k = 0; k < ROWS; ++k)
        FillComboFromStrings(page, IDC_COVERT + k, {app.GetText(TEXT_OFF), app.GetText(TEXT_ON)});
}

void camera_rows::fillBauds(CWnd* page, const baud_list& bauds) {
    // Kept for load and save, which turn rates into list indexes and back with the same table. If
    // a list shows any entry, its toValue must be set, as it is called below without a check.
    bauds_ = bauds;
    std::vector<CString> texts;
    for (int i = 0; i < bauds.shown; ++i) {
        CString t;
        t.Format(u"%d bps", bauds.toValue(bauds.kind, i));
        texts.push_back(t);
    }
    for (int k = 0; k < ROWS; ++k)
        FillComboFromStrings(page, IDC_BAUD[k], texts);
}

// Counts the table entries up to the end mark, which is an empty name under one rule and an id of
// -1 under the other. Ids 3, 7, -1 give 2 under the second rule; without a mark the whole table
// counts, and a null record gives 0.
int camera_rows::protocolsShown(setup::record_view record) const {
    const camera_fields& f = *fields_;
    int n = 0;
    for (std::size_t i = 0; i < f.protocolIds.count; ++i, ++n) {
        if (rule_ == protocol_rule::up_to_empty_name ? record.u8(f.protocolNames.element(i)) == 0
                                                     : record.s32(f.protocolIds.element(i)) == -1)
            break;
    }
    return record.null() ? 0 : n;
}

void camera_rows::fillProtocols(CWnd* page, setup::record_view record) {
    const camera_fields& f = *fields_;
    const int n = protocolsShown(record);
    // Names go in without gaps, in table order, so a list index is also the table index that
    // protocolIdAt expects.
    std::vector<CString> names;
    for (int i = 0; i < n; ++i)
        names.push_back(
            record.text(f.protocolNames.element(static_cast<std::size_t>(i)), f.protocolNames.size));
    // With nothing to offer, the lists keep what they hold.
    if (n == 0)
        return;
    for (int k = 0; k < ROWS; ++k)
        FillComboFromStrings(page, IDC_PROTOCOL + k, names);
}

void camera_rows::fillSensitivity(CWnd* page) const {
    std::vector<CString> levels;
    for (int i = 1; i <= SENSITIVITY_LEVELS; ++i) {
        CString t;
        t.Format(u"%d", i);
        levels.push_back(t);
    }
    for (int k = 0; k < ROWS; ++k)
        FillComboFromStrings(page, IDC_SENSITIVITY + k, levels);
}

int camera_rows::protocolIndexOf(setup::record_view record, int id) const {
    const camera_fields& f = *fields_;
    // An id not in the table selects the first protocol under the empty-name rule and nothing
    // under the other. The record still keeps its own id, because save skips a selection that has
    // not changed.
    const int missing = rule_ == protocol_rule::up_to_empty_name ? 0 : -1;
    if (record.null())
        return missing;
    for (std::size_t i = 0; i < f.protocolIds.count; ++i) {
        const std::int32_t entry = record.s32(f.protocolIds.element(i));
        if (entry == -1)
            break;
        // If an id occurs twice, the first entry is the one selected.
        if (entry == id)
            return static_cast<int>(i);
    }
    return missing;
}

int camera_rows::protocolIdAt(setup::record_view record, int index) const {
    const camera_fields& f = *fields_;
    // An index outside the table gives id 0, so callers that must not store 0 by accident check
    // the index first, as save does.
    if (index < 0 || static_cast<std::size_t>(index) >= f.protocolIds.count)
        return 0;
    return record.s32(f.protocolIds.element(static_cast<std::size_t>(index)));
}

camera_rows::row_values camera_rows::row(int k) const {
    // Filled by position, and after the title the values are plain numbers: a swapped pair would
    // compile and compare the wrong fields in save.
    return {title[k],   covert[k],     protocol[k], baud[k], sensitivity[k],
            address[k], brightness[k], contrast[k], tint[k], colour[k]};
}

void camera_rows::load(setup::record_view record, int first) {
    if (record.null())
        return;
    // Remembers which channels the snapshot belongs to; save compares against it only for the same
    // first channel.
    shownFirst_ = first;
    const camera_fields& f = *fields_;
    for (int k = 0; k < ROWS; ++k) {
        const int ch = first + k;
        // Rows past the record's cameras keep their earlier values: with 8 cameras, a first
        // channel of 6 loads rows 0 and 1 only.
        if (ch < 0 || static_cast<std::size_t>(ch) >= f.cameras.count)
            continue;
        // A title without its zero in the field shows the characters the edit takes.
        title[k] = record.text(field_at(f.title, ch), f.title.size).Left(TITLE_CHARS);
        covert[k] = record.u8(field_at(f.covert, ch));
        brightness[k] = record.u8(field_at(f.brightness, ch));
        contrast[k] = record.u8(field_at(f.contrast, ch));
        colour[k] = record.u8(field_at(f.colour, ch));
        tint[k] = record.u8(field_at(f.tint, ch));
        address[k] = record.u8(field_at(f.address, ch));
        protocol[k] = protocolIndexOf(record, record.u8(field_at(f.protocol, ch)));
        // Before fillBauds has supplied a table there is no way to find the index, so no rate is
        // selected.
        baud[k] =
            bauds_.toIndex != nullptr ? bauds_.toIndex(bauds_.kind, record.s32(field_at(f.baud, ch))) : -1;
        sensitivity[k] = record.u8(field_at(f.sensitivity, ch));
        // Taken after the whole row is read, in the form the members hold, so an untouched row
        // compares equal later.
        shown_[k].take(row(k));
    }
}

void camera_rows::save(setup::record_view record, int first, title_rule titles) {
    if (record.null())
        return;
    const camera_fields& f = *fields_;
    const int shownProtocols = protocolsShown(record);
    // When the target is not the group last loaded or saved, the snapshot describes other
    // channels, so equal values prove nothing and every valid field is written.
    const bool same = first == shownFirst_;
    for (int k = 0; k < ROWS; ++k) {
        const int ch = first + k;
        if (ch < 0 || static_cast<std::size_t>(ch) >= f.cameras.count)
            continue;
        // The function is given the row as last shown and returns the row as it stands after
        // cleaning and clamping.
        shown_[k].save([&](const row_values& was) {
            if (!same || title[k] != was.title) {
                // Only a title about to be written is cleaned, so a stored title with lower-case
                // letters stays as it is until someone edits it.
                if (titles == title_rule::cleaned)
                    title[k] = cleanTitle(title[k]);
                write_title(record, field_at(f.title, ch), f.title.size, title[k]);
            }
            // An empty selection of -1 fails the range test, so the stored byte is kept. The
            // protocol, baud and sensitivity lists below are guarded in the same way.
            if ((!same || covert[k] != was.covert) && (covert[k] == 0 || covert[k] == 1))
                record.set_u8(field_at(f.covert, ch), static_cast<std::uint8_t>(covert[k]));
            // One entry per number edit: the member, its last shown value, its upper limit and its
            // place in the record. The address may use the whole byte, the picture settings stop
            // at 100.
            const struct {
                int* value;
                int shown;
                int max;
                const setup::layout_block* block;
            } numbers[] = {{&brightness[k], was.brightness, 100, &f.brightness},
                           {&contrast[k], was.contrast, 100, &f.contrast},
                           {&colour[k], was.colour, 100, &f.colour},
                           {&tint[k], was.tint, 100, &f.tint},
                           {&address[k], was.address, 255, &f.address}};
            for (const auto& n : numbers) {
                if (same && *n.value == n.shown)
                    continue;
                // Clamping must come before the cast: an address of 300 becomes 255, where the
                // cast alone would leave 44. It works through the pointer, so the member changes
                // too.
                ClampInt(n.value, 0, n.max);
                record.set_u8(field_at(*n.block, ch), static_cast<std::uint8_t>(*n.value));
            }
            if ((!same || protocol[k] != was.protocol) && protocol[k] >= 0 && protocol[k] < shownProtocols)
                record.set_u8(field_at(f.protocol, ch),
                              static_cast<std::uint8_t>(protocolIdAt(record, protocol[k])));
            // Stores the rate that toValue gives for the chosen entry, not the index, as 32 bits
            // in little-endian order.
            if ((!same || baud[k] != was.baud) && baud[k] >= 0 && baud[k] < bauds_.shown &&
                bauds_.toValue != nullptr)
                record.set_le32(field_at(f.baud, ch),
                                static_cast<std::uint32_t>(bauds_.toValue(bauds_.kind, baud[k])));
            if ((!same || sensitivity[k] != was.sensitivity) && sensitivity[k] >= 0 &&
                sensitivity[k] < SENSITIVITY_LEVELS)
                record.set_u8(field_at(f.sensitivity, ch), static_cast<std::uint8_t>(sensitivity[k]));
            return row(k);
        });
    }
    // From here on the members stand for the channels just written, so a second save of the same
    // group writes only new changes.
    shownFirst_ = first;
}

// For controls whose ids are kept in a table rather than reached by adding the row; -1 means the
// id is not in it.
int camera_rows::rowOf(int id, const int (&ids)[ROWS]) {
    for (int k = 0; k < ROWS; ++k)
        if (ids[k] == id)
            return k;
    return -1;
}

bool camera_rows::clampEdit(int id) {
    if (isAddressEdit(id)) {
        ClampInt(&address[id - IDC_ADDRESS], 0, 255);
        return true;
    }
    if (!isColourEdit(id))
        return false;
    // The order must follow the control ids, which is not the order on screen, where tint stands
    // before colour. With four rows, IDC_BRIGHTNESS + 6 gives run 6 / 4 = 1 and row 6 % 4 = 2, so
    // contrast[2] is clamped.
    int* runs[] = {brightness, contrast, colour, tint};
    const int run = (id - IDC_BRIGHTNESS) / ROWS;
    ClampInt(&runs[run][(id - IDC_BRIGHTNESS) % ROWS], 0, 100);
    return true;
}

// Reads all edits, limits the one being left and writes all back. selfChange is the page's own
// flag, passed by reference, so messages raised by these updates return at once instead of
// starting another round.
void camera_rows::clampLeaving(CWnd* page, int id, bool& selfChange) {
    if (selfChange)
        return;
    selfChange = true;
    page->UpdateData(TRUE);
    clampEdit(id);
    page->UpdateData(FALSE);
    selfChange = false;
}

CString camera_rows::cleanTitle(const CString& title) {
    std::u16string out;
    for (char16_t c : title.str()) {
        // Characters outside this set are dropped, not replaced by a space, and the letters a to z
        // become capitals: "Cam-3 b" turns into "CAM3 B".
        const bool kept =
            (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u' ';
        if (kept)
            out.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c);
    }
    return CString(out.c_str());
}

namespace {

constexpr DWORD group_box = WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD label = WS_VISIBLE | SS_LEFT;
constexpr DWORD centred = WS_VISIBLE | SS_CENTER;
// A drop-down list accepts no typed text, so its selection index is enough to describe it.
constexpr DWORD list = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD edit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD number = edit | ES_CENTER;
constexpr DWORD button = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD radio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;

} // namespace

// Builds the page in dialog units: the fixed headings and boxes first, then the controls of each
// row. Several captions are just starting texts that the page's OnInitDialog replaces by control
// id.
ui::dialog_template CameraPageTemplate(UINT id, short cx, short cy, const WCHAR* titleGroup) {
    using R = camera_rows;
    std::vector<ui::dialog_item> items{
        {603, WC_STATIC, label, 0, u"Camera Group", 7, 9, 60, 9},
        {254, WC_BUTTON, radio | WS_GROUP, 0, u"CH 1~4", 70, 7, 48, 12},
        {255, WC_BUTTON, radio, 0, u"CH 5~8", 120, 7, 48, 12},
        {240, WC_BUTTON, radio, 0, u"CH 9~12", 170, 7, 50, 12},
        {241, WC_BUTTON, radio, 0, u"CH 13~16", 222, 7, 54, 12},
        {587, WC_BUTTON, group_box, 0, titleGroup, 7, 24, 196, 84},
        {586, WC_STATIC, centred, 0, u"CH", 9, 36, 26, 9},
        {585, WC_STATIC, centred, 0, u"Covert", 36, 36, 56, 9},
        {584, WC_STATIC, centred, 0, u"Title", 96, 36, 100, 9},
        {589, WC_BUTTON, group_box, 0, u"Color", 208, 24, 228, 84},
        {588, WC_STATIC, centred, 0, u"CH", 210, 36, 28, 9},
        {590, WC_STATIC, centred, 0, u"Brightness", 236, 36, 48, 9},
        {591, WC_STATIC, centred, 0, u"Contrast", 286, 36, 48, 9},
        {592, WC_STATIC, centred, 0, u"Tint", 336, 36, 48, 9},
        {593, WC_STATIC, centred, 0, u"Color", 386, 36, 44, 9},
        {594, WC_BUTTON, group_box, 0, u"PTZ ", 7, 112, 429, 84},
        {595, WC_STATIC, centred, 0, u"CH", 9, 124, 26, 9},
        {596, WC_STATIC, centred, 0, u"Address", 36, 124, 44, 9},
        {597, WC_STATIC, centred, 0, u"PTZ Protocol", 84, 124, 100, 9},
        {598, WC_STATIC, centred, 0, u"Baud Rate", 188, 124, 70, 9},
        {600, WC_BUTTON, group_box, 0, u"Motion Sensor", 7, 200, 196, 84},
        {601, WC_STATIC, centred, 0, u"CH", 9, 212, 26, 9},
        {602, WC_STATIC, centred, 0, u"Sensitivity", 36, 212, 70, 9},
    };
    // First ids of the row labels, four to a column. The PTZ labels end at 253, and 254 and 255
    // belong to two group radios, so the motion labels start at 256.
    static constexpr int title_labels = 242, colour_labels = 246, ptz_labels = 250, motion_labels = 256;
    static constexpr int presets[R::ROWS][3] = {
        {300, 301, 302}, {304, 305, 306}, {308, 309, 310}, {312, 313, 314}};
    static const WCHAR* const preset_names[3] = {u"Preset", u"Tour", u"Pattern"};
    for (int k = 0; k < R::ROWS; ++k) {
        const short dy = short(15 * k);
        // Rows are 15 units apart within each box. Row 3 has dy = 45, so its title edit starts at
        // 93 and ends at 105, inside the box that ends at 24 + 84 = 108; a fifth row would not
        // fit.
        const short top = short(48 + dy), ptz = short(136 + dy), motion = short(224 + dy);
        items.push_back({title_labels + k, WC_STATIC, centred, 0, u"", 12, short(top + 2), 20, 9});
        // The height of a combo box includes its opened list, so 60 here is not the height of the
        // closed control.
        items.push_back({R::IDC_COVERT + k, WC_COMBOBOX, list, 0, u"", 36, top, 56, 60});
        items.push_back({R::IDC_TITLE + k, WC_EDIT, edit, 0, u"", 96, top, 100, 12});
        items.push_back({colour_labels + k, WC_STATIC, centred, 0, u"", 213, short(top + 2), 20, 9});
        items.push_back({R::IDC_BRIGHTNESS + k, WC_EDIT, number, 0, u"", 240, top, 40, 12});
        items.push_back({R::IDC_CONTRAST + k, WC_EDIT, number, 0, u"", 290, top, 40, 12});
        items.push_back({R::IDC_TINT + k, WC_EDIT, number, 0, u"", 340, top, 40, 12});
        items.push_back({R::IDC_COLOUR + k, WC_EDIT, number, 0, u"", 388, top, 40, 12});
        items.push_back({ptz_labels + k, WC_STATIC, centred, 0, u"", 12, short(ptz + 2), 20, 9});
        items.push_back({R::IDC_ADDRESS + k, WC_EDIT, number, 0, u"", 38, ptz, 40, 12});
        items.push_back({R::IDC_PROTOCOL + k, WC_COMBOBOX, list, 0, u"", 84, ptz, 100, 100});
        items.push_back({R::IDC_BAUD[k], WC_COMBOBOX, list, 0, u"", 188, ptz, 70, 100});
        items.push_back({R::IDC_PROPERTY[k], WC_BUTTON, button, 0, u"Property", 262, ptz, 50, 13});
        // The three buttons start at 316, 356 and 396, and the last ends at 434, just inside the
        // PTZ box's right edge at 436. They are created disabled.
        for (int p = 0; p < 3; ++p)
            items.push_back({presets[k][p], WC_BUTTON, button | WS_DISABLED, 0, preset_names[p],
                             short(316 + 40 * p), ptz, 38, 13});
        items.push_back({motion_labels + k, WC_STATIC, centred, 0, u"", 12, short(motion + 2), 20, 9});
        items.push_back({R::IDC_SENSITIVITY + k, WC_COMBOBOX, list, 0, u"", 36, motion, 70, 100});
        items.push_back({R::IDC_AREA[k], WC_BUTTON, button, 0, u"Area", 112, motion, 84, 13});
    }
    return PageTemplate(id, cx, cy, std::move(items));
}
