/*
 * Shows and edits the screen templates of one split type, each as a slot with a check box, a
 * read-only name and a small grid of camera numbers. LoadVal follows the record's template chain
 * and fills the slots in chain order. SaveVal goes the other way: it packs the checked slots into
 * entries from 0 on and rewrites links, head and count. A double click on a grid runs
 * editTemplate, through which cameras and names change. Record and model have to be set before the
 * dialog is created, because OnInitDialog already loads the slots.
 */
#include "vka/zuRSetupVKADisplayScreenSubDlg.h"

#include "fenrix.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/record_text.h"
#include "ui/commctrl.h"
#include "win/strconv.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using sub_page = vka_screen_sub_page;

constexpr int CHANNELS_8 = 8;
constexpr std::size_t NAME_FIELD = 32;
// On the 1-split page of the 8-channel model a new name clears only this much of its field first.
constexpr std::size_t NAME_CLEARED_1_SPLIT_8 = 16;

// The picture grid's persisted settings: side x side integer cells, no headers, locked: the cameras
// change only through the arrangement editor.
const WCHAR* picture_settings(int side) {
    // One string per side, built on first use and kept in static storage, so the returned pointer
    // stays valid after the call. Side must be 1 to 4: it indexes the array and is written as a
    // single digit. Side 2 gives "67=2;68=2;10002=0;10004=1", then the group "102=-1;10001=1;97=1"
    // once after "22=1" and once after "22=2".
    static std::u16string settings[5];
    std::u16string& s = settings[side];
    if (s.empty()) {
        const std::u16string n(1, static_cast<char16_t>(u'0' + side));
        s = u"67=" + n + u";68=" + n + u";10002=0;10004=1";
        for (int c = 1; c <= side; ++c)
            s += u";22=" + std::u16string(1, static_cast<char16_t>(u'0' + c)) + u";102=-1;10001=1;97=1";
    }
    return s.c_str();
}

// Template k in row k / 4, column k % 4 of the page, in dialog units.
ui::dialog_template sub_template(UINT id, int side) {
    constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
    static constexpr WCHAR grid_class[] = u"{71146838-020D-4D16-80FD-6ACE384B66DF}";
    constexpr short cell_w = 84, cell_h = 60;
    ui::dialog_template t{id, WS_CHILD | DS_CONTROL, 0, 0, 0, 400, 252, u"", u"Microsoft Sans Serif", 8, {}};
    for (int k = 0; k < sub_page::TEMPLATES; ++k) {
        // Slot 6 lands in column 2, row 1: x = 2 + 84 * 2 = 170 and y = 2 + 60 = 62. Its check box
        // then sits at y 63, its name at x 181 and its grid at y 75.
        const auto x = static_cast<short>(2 + cell_w * (k % 4));
        const auto y = static_cast<short>(2 + cell_h * (k / 4));
        const auto i = static_cast<std::size_t>(k);
        t.items.push_back({sub_page::IDC_CHECKS[i], WC_BUTTON, visible | WS_TABSTOP | BS_AUTOCHECKBOX, 0, u"",
                           x, static_cast<short>(y + 1), 10, 10});
        t.items.push_back({sub_page::IDC_NAMES[i], WC_EDIT,
                           visible | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 0, u"",
                           static_cast<short>(x + 11), y, 68, 11});
        t.items.push_back({sub_page::IDC_GRIDS[i], grid_class, visible | WS_TABSTOP, 0,
                           picture_settings(side), x, static_cast<short>(y + 13), 79, 45});
    }
    return t;
}

// The side given here has to agree with the side of the page's type, because LoadVal and
// editTemplate address cells 1 to type().side in both directions. The fourth and fifth pages both
// use a grid of 4 by 4.
const ui::dialog_template_registration templates[] = {
    ui::dialog_template_registration{sub_template(IDD_VKA_DISPLAY_SCREEN_SUB1, 1)},
    ui::dialog_template_registration{sub_template(IDD_VKA_DISPLAY_SCREEN_SUB2, 2)},
    ui::dialog_template_registration{sub_template(IDD_VKA_DISPLAY_SCREEN_SUB3, 3)},
    ui::dialog_template_registration{sub_template(IDD_VKA_DISPLAY_SCREEN_SUB4, 4)},
    ui::dialog_template_registration{sub_template(IDD_VKA_DISPLAY_SCREEN_SUB5, 4)},
};

// The decimal number a cell's text starts with; a fraction is dropped, no number gives 0.
int decimal_value(const std::u16string& text) {
    const std::string narrow = win::u16_to_utf8(text);
    return static_cast<int>(std::strtol(narrow.c_str(), nullptr, 10));
}

} // namespace

BEGIN_MESSAGE_MAP(vka_screen_sub_page, setup_page)
ON_WM_DESTROY()
END_MESSAGE_MAP()

vka_screen_sub_page::vka_screen_sub_page(UINT templateId, int type) : setup_page(templateId), m_type(type) {}

vka_screen_sub_page::~vka_screen_sub_page() {
    // OnInitDialog attached these wrappers to child windows of the dialog; they let go of them
    // before the wrappers themselves are destroyed.
    for (zuSpread& g : m_grids)
        g.Detach();
}

int vka_screen_sub_page::channels() const {
    // The clamp keeps loops up to channels() within the slot arrays, whatever number the model
    // gives.
    return std::clamp(dvrToChannel(m_model), 0, TEMPLATES);
}

// Tells whether slot k has a check box the user can't change. On a B page of the 8-channel model
// slots 0 and 1 are fixed, on other models slots 0 to 3; on an A page all are.
bool vka_screen_sub_page::fixed(int k) const {
    const bool eight = channels() == CHANNELS_8;
    int count = 1;
    switch (type().letter) {
        case 'A':
            count = TEMPLATES;
            break;
        case 'B':
            count = eight ? 2 : 4;
            break;
        case 'C':
        case 'D':
            count = eight ? 1 : 2;
            break;
        default:
            break;
    }
    return k < count;
}

// How many slots editTemplate searches for a name already taken. Only the A page stops at the
// channel count.
int vka_screen_sub_page::checkedRange() const {
    return type().letter == 'A' ? channels() : TEMPLATES;
}

BOOL vka_screen_sub_page::OnInitDialog() {
    setup_page::OnInitDialog();
    for (int k = 0; k < TEMPLATES; ++k) {
        const int id = IDC_GRIDS[static_cast<std::size_t>(k)];
        grid(k).Attach(::GetDlgItem(m_hWnd, id));
        // The sink keeps this and the slot number, so one handler serves all the grids; the
        // event's own arguments are not used.
        m_sinks.add(id, grid::event_double_click,
                    [this, k](const std::vector<VARIANT>&) { editTemplate(k); });
    }
    com::set_event_sink_map(m_hWnd, &m_sinks);
    // Slots from 8 on are hidden on the 8-channel model, except on the E page. Their controls
    // still exist, so code that reaches them by id keeps working.
    if (channels() == CHANNELS_8 && type().letter != 'E')
        for (int k = CHANNELS_8; k < TEMPLATES; ++k) {
            const auto i = static_cast<std::size_t>(k);
            for (int id : {IDC_GRIDS[i], IDC_NAMES[i], IDC_CHECKS[i]})
                GetDlgItem(id)->ShowWindow(SW_HIDE);
        }
    // Loading comes before the check rule, which reads the names that LoadVal puts into the
    // fields.
    Load();
    for (int k = 0; k < TEMPLATES; ++k) {
        if (fixed(k))
            GetDlgItem(IDC_CHECKS[static_cast<std::size_t>(k)])->EnableWindow(FALSE);
        else
            applyCheckRule(k);
    }
    return TRUE;
}

void vka_screen_sub_page::OnDestroy() {
    // The sinks call back into this page, so they are taken off the window before its destruction
    // goes on.
    com::set_event_sink_map(m_hWnd, nullptr);
    Default();
}

BOOL vka_screen_sub_page::OnCommand(WPARAM wp, LPARAM lp) {
    // The base class gets the command first, so that edited() below is read after it has dealt
    // with the change.
    const BOOL handled = setup_page::OnCommand(wp, lp);
    if (HIWORD(wp) == EN_CHANGE) {
        // An id that is no name field makes find return the end, and k < TEMPLATES then turns it
        // away. Fixed slots are left out because applyCheckRule would enable their check boxes
        // again.
        const auto name = std::find(IDC_NAMES.begin(), IDC_NAMES.end(), static_cast<int>(LOWORD(wp)));
        if (const int k = static_cast<int>(name - IDC_NAMES.begin()); k < TEMPLATES && !fixed(k))
            applyCheckRule(k);
    }
    if (edited())
        noteEdit();
    return handled;
}

void vka_screen_sub_page::applyCheckRule(int k) {
    // A template without a name can't be checked. Only the enabled state changes here; a check
    // mark already set stays.
    const auto i = static_cast<std::size_t>(k);
    GetDlgItem(IDC_CHECKS[i])->EnableWindow(!nameOf(k).IsEmpty());
}

void vka_screen_sub_page::noteEdit() {
    // Filling the name fields raises EN_CHANGE just as typing does, so a load must not count as an
    // edit. The owner is optional and is told only once this page counts as edited.
    if (!loading())
        mark_edited();
    if (edited() && m_owner != nullptr)
        m_owner->mark_edited();
}

CString vka_screen_sub_page::nameOf(int k) const {
    CString text;
    GetDlgItemText(IDC_NAMES[static_cast<std::size_t>(k)], text);
    return text;
}

// Returns the camera number shown in a cell, counted from 1. Reading moves the grid's current
// column and row to that cell.
int vka_screen_sub_page::cellCamera(int k, int col, int row) {
    zuSpread& g = grid(k);
    g.setCol(col);
    g.setRow(row);
    return decimal_value(g.getText());
}

void vka_screen_sub_page::Load() {
    const load_guard guard(*this);
    LoadVal();
}

void vka_screen_sub_page::Save() {
    // A page without edits leaves the record's chain and entries exactly as they are.
    if (edited())
        SaveVal();
}

void vka_screen_sub_page::LoadVal() {
    const int side = type().side;
    // The slots are reset first: camera 1 in each cell, no check mark, no name. Slots beyond the
    // end of the chain keep this state, and with no record the page stays that way.
    for (int k = 0; k < channels(); ++k) {
        const auto i = static_cast<std::size_t>(k);
        for (int row = 1; row <= side; ++row)
            for (int col = 1; col <= side; ++col)
                grid(k).setCellValue(col, row, 1);
        CheckDlgButton(IDC_CHECKS[i], BST_UNCHECKED);
        SetDlgItemText(IDC_NAMES[i], u"");
        m_loaded[i] = {};
    }
    if (m_record == nullptr)
        return;
    const setup::record_view r(m_record, vka::RECORD_SIZE);
    const vka::screen_type& t = type();
    const std::size_t limit =
        t.letter == 'A' ? std::min<std::size_t>(vka::SCREEN_TEMPLATES, static_cast<std::size_t>(channels()))
                        : vka::SCREEN_TEMPLATES;
    const std::vector<std::size_t> chain = vka::TemplateChain(r, t, limit);
    // The slot is the position in the chain, not the entry number. With a chain of entries 3 and
    // 0, entry 3 appears in slot 0 and entry 0 in slot 1; a later save writes them to entries 0
    // and 1.
    for (std::size_t j = 0; j < chain.size(); ++j) {
        const std::size_t entry = chain[j];
        const auto k = static_cast<int>(j);
        for (int p = 0; p < t.paneCount; ++p) {
            const vka::pane& cell = t.panes[static_cast<std::size_t>(p)];
            // Cameras are stored from 0 and shown from 1. Only the cells listed as panes are
            // written; the others keep the 1 from the reset.
            grid(k).setCellValue(cell.col, cell.row,
                                 r.u8(r.at(t.cameras, entry) + static_cast<std::size_t>(p)) + 1);
        }
        const std::size_t name = r.at(t.name, entry);
        SetDlgItemText(IDC_NAMES[j], r.text(name, NAME_FIELD));
        // The text is read back from the control, so SaveVal later compares it with a text that
        // came the same way and can tell an untouched name from a new one.
        m_loaded[j].take(r, name, nameOf(k).str());
        CheckDlgButton(IDC_CHECKS[j], BST_CHECKED);
    }
}

// With slots 0, 2 and 5 checked, entries 0, 1 and 2 are written, the links are 1, 2 and LIST_END,
// the head is 0 and the count 3. With none checked the head becomes LIST_END, the count 0, and the
// entries keep their bytes.
void vka_screen_sub_page::SaveVal() {
    if (m_record == nullptr)
        return;
    setup::record_view r(m_record, vka::RECORD_SIZE);
    const vka::screen_type& t = type();
    const bool short_clear = t.letter == 'A' && channels() == CHANNELS_8;
    std::uint8_t head = vka::LIST_END;
    std::size_t written = 0;
    for (int k = 0; k < channels(); ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (IsDlgButtonChecked(IDC_CHECKS[i]) != BST_CHECKED)
            continue;
        const std::size_t entry = written;
        if (head == vka::LIST_END)
            head = static_cast<std::uint8_t>(entry);
        for (int p = 0; p < t.paneCount; ++p) {
            const vka::pane& cell = t.panes[static_cast<std::size_t>(p)];
            // The number goes back to counting from 0. A cell without a number reads as 0 and is
            // stored as 255, which LoadVal shows as 256.
            r.set_u8(r.at(t.cameras, entry) + static_cast<std::size_t>(p),
                     static_cast<std::uint8_t>(cellCamera(k, cell.col, cell.row) - 1));
        }
        const std::size_t name_at = r.at(t.name, entry);
        const std::span<std::uint8_t> field = r.bytes(name_at, NAME_FIELD);
        const CString name = nameOf(k);
        // A new name: cut to 31 bytes at a character boundary, stored as typed with its terminator.
        if (field.size() == NAME_FIELD && !m_loaded[i].put_back(r, name_at, name.str())) {
            char text[NAME_FIELD];
            WriteRecordText(text, sizeof(text), name);
            // The length is at most 31, so the copy with its terminator fits the 32-byte field.
            // After the short clear, bytes 16 to 31 keep their old contents unless the name
            // reaches them.
            const std::size_t length = ::strnlen(text, sizeof(text) - 1);
            std::fill_n(field.begin(), short_clear ? NAME_CLEARED_1_SPLIT_8 : NAME_FIELD, std::uint8_t{0});
            std::memcpy(field.data(), text, length + 1);
        }
        // The link points to the following entry for now. Which checked slot is the last is known
        // only after the loop, and that one's link is then replaced by LIST_END.
        r.set_u8(r.at(t.next, entry), static_cast<std::uint8_t>(entry + 1));
        ++written;
    }
    if (written > 0)
        r.set_u8(r.at(t.next, written - 1), vka::LIST_END);
    r.set_u8(t.head.offset, head);
    r.set_u8(t.count.offset, static_cast<std::uint8_t>(written));
}

void vka_screen_sub_page::editTemplate(int k) {
    const int side = type().side;
    // Reads the cells row by row, so cell (col, row) is at (row - 1) * side + col - 1: with side
    // 3, column 1 of row 2 is index 3.
    const auto read_cells = [&] {
        std::vector<int> cells;
        for (int row = 1; row <= side; ++row)
            for (int col = 1; col <= side; ++col)
                cells.push_back(cellCamera(k, col, row));
        return cells;
    };
    std::vector<int> cells = read_cells();
    std::u16string name = nameOf(k).str();
    // Each round opens a new editor. The loop ends on Cancel, which changes nothing, or on a name
    // that no other checked slot carries; the comparison is exact, and names of unchecked slots
    // may be repeated.
    for (;;) {
        const std::unique_ptr<vka_arrangement_editor> editor = makeEditor();
        for (int row = 1; row <= side; ++row)
            for (int col = 1; col <= side; ++col)
                editor->setCell(col, row, cells[static_cast<std::size_t>((row - 1) * side + col - 1)]);
        editor->setName(name);
        if (editor->DoModal() != IDOK)
            return;
        const std::u16string chosen = editor->getName();
        bool duplicate = false;
        for (int j = 0; j < checkedRange() && !duplicate; ++j)
            duplicate = j != k &&
                        IsDlgButtonChecked(IDC_CHECKS[static_cast<std::size_t>(j)]) == BST_CHECKED &&
                        nameOf(j).str() == chosen;
        if (duplicate) {
            MessageBox(u"Retry Input Name", theSetupApp().m_pszAppName, MB_OK);
            // The 1-split page offers the name just entered again; the others the template as it is.
            if (type().letter == 'A') {
                name = chosen;
            } else {
                cells = read_cells();
                name = nameOf(k).str();
            }
            continue;
        }
        for (int row = 1; row <= side; ++row)
            for (int col = 1; col <= side; ++col)
                grid(k).setCellValue(col, row, editor->getCell(col, row));
        // Setting the name raises EN_CHANGE, through which OnCommand enables the check box of a
        // slot that isn't fixed. The slot is not checked here, and SaveVal skips it until it is.
        SetDlgItemText(IDC_NAMES[static_cast<std::size_t>(k)], CString(chosen));
        mark_edited();
        noteEdit();
        return;
    }
}
