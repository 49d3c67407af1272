#pragma once
// The setup pages' host of the outside spreadsheet grid control: creates it by CLSID and reaches it
// only by DISPID. Rows and columns count from 1 as the grid counts them.

#include "com/types.h"
#include "ui/afx.h"

#include <string>

class zuSpread : public CWnd {
public:
    // The grid control, with this window's name, style, rectangle, parent and id.
    BOOL Create(LPCWSTR cls, LPCWSTR name, DWORD style, const RECT& rc, CWnd* parent, UINT id,
                void* context = nullptr) override;

    // Methods 298 and 299: a cell's integer (check 0/1, drop-down index, a number). The integer
    // keeps its value when the grid has none to give.
    bool getCellValue(int col, int row, int* value);
    bool setCellValue(int col, int row, int value);
    bool getCellText(int col, int row, int* value) { return getCellValue(col, row, value); }
    bool setCellText(int col, int row, int value) { return setCellValue(col, row, value); }

    // The active cell for the members below.
    void setCol(int col);
    void setRow(int row);
    void setText(const std::u16string& text);
    std::u16string getText();
    void setMaxCols(int count);
    void setMaxRows(int count);
    int getMaxRows();
    // The list position the next setComboString fills; the text goes ahead of what stands there.
    void setComboIndex(short index);
    void setComboString(const std::u16string& text);
    // The chosen item of the active drop-down cell.
    short GetCellState();
    void SetCellState(short index);
    void SetButtonText(const std::u16string& text);
    void setProp11(int value);
    void setProp64(bool value);
    void setProp157(int value);
    void setProp275(short value);
    int getProp489();
    // Deletes `count` rows from `row`; the caller lowers the row count itself.
    void invoke471(int row, int count);
    // The corners of selection block `index`: first column, first row, last column, last row.
    void invoke474(int index, VARIANT* col1, VARIANT* row1, VARIANT* col2, VARIANT* row2);
    // Selects a block; all 0 or all -1 clears the selection.
    void invoke482(int col1, int row1, int col2, int row2);
    void invoke488();
    void refresh();

private:
    IDispatch* grid() const;
    void put(DISPID id, VARIANT v);
    LONG get_long(DISPID id);
};
