#pragma once
// What the QX camera and event/sensor pages share beyond the page base: their templates (a "Sub Menu"
// column on the left, the page's group box on the right), the channel count, and a grid whose cells
// remember what the load or the last save showed, so that a save writes only what the operator
// changed: a value the grid cannot show keeps its bytes until someone chooses another.

#include "grid/zuSpread.h"
#include "qx/qx_system_page.h"
#include "qx/qx_user_section.h"
#include "setup/edit_baseline.h"

#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qx {

constexpr int CHANNELS = 16;
constexpr int IDC_SUB_MENU_BOX = 1243;
constexpr int IDC_CAMERA_SUB_BUTTONS[] = {6250, 6251, 6252, 6253, 6254};
constexpr int IDC_IP_CAMERA_BUTTON = 6254;
constexpr int IDC_EVENT_SUB_BUTTONS[] = {6261, 6262, 6263, 6264, 6265};
constexpr WCHAR GRID_CLASS[] = u"{71146838-020D-4D16-80FD-6ACE384B66DF}";

// A camera or event page template: the sub-menu column and the page's group box; the page adds its
// own controls (the grid with its persisted column count and cell kinds, combo boxes, labels).
ui::dialog_template CameraPageTemplate(UINT id, int groupId, const WCHAR* groupText);
ui::dialog_template EventPageTemplate(UINT id, int groupId, const WCHAR* groupText);
// The grid of a page, at a place in dialog units, with its persisted settings ("dispid=value;...").
ui::dialog_item GridItem(int id, short x, short y, short cx, short cy, const WCHAR* settings);

// A label and the combo box beside it, one line of an event page's group box at `y`.
void AddLabelledCombo(ui::dialog_template& t, int labelId, const WCHAR* label, int comboId, short y,
                      short listHeight = 60);
// The event pages' grid of three digit columns (integer cells).
ui::dialog_item DigitGridItem(int id, short y, short cy);

// A number in decimal, as cells and lists show it.
std::u16string decimal(int value);

// The event pages' lists. Two-item lists are filled with their first item selected; the longer lists
// are appended to without a selection.
enum class event_list { off_on, operation, mode, type, duration, frequency, check_interval };
void FillEventList(CWnd* page, int id, event_list list);
// The value table kind of a list whose field holds a value rather than the item's index.
constexpr int KIND_DURATION = 17;
constexpr int KIND_FREQUENCY = 18;

} // namespace qx

class qx_grid_page : public qx_system_page {
public:
    qx_grid_page(UINT nIDTemplate, int gridId) : qx_system_page(nIDTemplate), m_gridId(gridId) {}
    ~qx_grid_page() override;

    zuSpread& grid() { return m_grid; }
    // A combo box over a 32-bit field of the record, and the value table kind of its items (-1: the
    // field holds the item's index).
    struct combo_field {
        int control;
        std::size_t offset;
        int kind = -1;
    };

    // The channels of the model (8 or 16), never more than the record holds.
    int channels() const;

protected:
    // Base set-up; the grid attached (where the template has it) and its events routed to the members
    // below.
    BOOL OnInitDialog() override;
    // Event 33 (a text cell edited), 3 (a button pressed) and 11 (a double click), with (column, row).
    virtual void OnGridEdited(int, int) {}
    virtual void OnGridButton(int, int) {}
    virtual void OnGridDoubleClick(int, int) {}
    // Camera pages: texts of the sub-menu column; `hideIpCamera` hides its IP camera button.
    void setCameraSubMenu(bool hideIpCamera);
    // Event pages: texts of the sub-menu column.
    void setEventSubMenu();

    void setHeader(int col, const CString& text);
    // A drop-down list as the pages place it: each text at its own list index.
    void fillCellList(int col, int row, const std::vector<std::u16string>& items);

    // A cell's integer as the load shows it; a value the cell cannot take (a list index outside its
    // list) shows nothing.
    void showValue(int col, int row, int value);
    // The cell's integer when the operator changed it since the load or the last save: a chosen item
    // (drop-down cells, `anyValue` false) or any number (integer cells). The caller writes it.
    bool changedValue(int col, int row, int& value, bool anyValue = false);
    void showText(int col, int row, const CString& text);
    bool changedText(int col, int row, CString& text);
    // The digit columns of the event pages: column j of channel c is the byte at
    // `offset` + 16 (j - 1) + c, holding '0' + the cell's value.
    void showDigits(std::size_t offset);
    void saveDigits(std::size_t offset);

    // Combo boxes over 32-bit fields: the item's index, or the value a QX table gives for it (kind).
    // A stored value without an item shows no selection, and a list without one keeps its field.
    void loadCombo(int id, std::size_t offset, int kind = -1);
    void saveCombo(int id, std::size_t offset, int kind = -1);
    void loadCombos(std::span<const combo_field> fields);
    void saveCombos(std::span<const combo_field> fields);
    // The digit columns' headers.
    void setDigitHeaders();

    zuSpread m_grid;

private:
    int m_gridId;
    setup::edit_baselines<std::pair<int, int>, int> m_shownValues;
    setup::edit_baselines<std::pair<int, int>, std::u16string> m_shownTexts;
};
