#pragma once
// The suite's host of the outside spreadsheet grid control, for the setup pages, Local Setup and the
// archive dialogs: a window that creates the control by CLSID (or is attached to one a dialog template
// placed) and reaches it only by DISPID. Rows and columns count from 1 as the grid counts them.

#include "grid/grid_ids.h"

#include "com/types.h"
#include "ui/afx.h"

#include <string>

class zuSpread : public CWnd {
public:
    // `createdAs`: the grid class Create makes. The setup pages create the grid; the viewer's wrappers
    // create the second grid.
    explicit zuSpread(const CLSID& createdAs = grid::CLSID_grid) : m_createdAs(createdAs) {}

    // The grid control, with this window's name, style, rectangle, parent and id.
    BOOL Create(LPCWSTR cls, LPCWSTR name, DWORD style, const RECT& rc, CWnd* parent, UINT id,
                void* context = nullptr) override;

    // Methods get and set integer: a cell's integer (check 0/1, drop-down index, a number). The
    // integer keeps its value when the grid has none to give.
    bool getCellValue(int col, int row, int* value);
    bool setCellValue(int col, int row, int value);
    // The cell's integer, 0 when it holds none.
    int cellValue(int col, int row);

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
    void setTypeInteger(int value);
    void setLock(bool locked);
    // The first column that row texts go to.
    int getFirstTextCol();
    // Set to 1 after the row and column counts, followed by refreshGrid.
    void setRedraw(int value);
    void setBool64(bool value);
    void setInt157(int value);
    void setCellShort275(short value);
    int getInt489();

    // Deletes `count` rows from `row`; the caller lowers the row count itself.
    void deleteRows(int row, int count);
    // Called with (row, 1) when a row was added.
    void rowAdded(int row, int count);
    // The corners of selection block `index`: first column, first row, last column, last row.
    void getSelectionBlock(int index, VARIANT* col1, VARIANT* row1, VARIANT* col2, VARIANT* row2);
    // Selects a block; all 0 or all -1 clears the selection.
    void selectBlock(int col1, int row1, int col2, int row2);
    // The grid's refresh method, after sizing; refresh is the stock Refresh (a repaint).
    void refreshGrid();
    void refresh();

private:
    IDispatch* grid() const;
    void put(DISPID id, VARIANT v);
    LONG get_long(DISPID id);

    CLSID m_createdAs;
};
