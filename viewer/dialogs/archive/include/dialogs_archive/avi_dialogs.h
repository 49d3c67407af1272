#pragma once
// The dialogs around saving video to AVI files: one file name per channel typed into a grid
// (edition 32), the Stop box shown while live video is saved, and the list of files written.

#include "com/host.h"
#include "grid/zuSpread.h"
#include "ui/afx.h"

#include <array>
#include <string>

constexpr UINT IDD_AVI_FILE_NAME = 326;
constexpr UINT IDD_SAVE_AVI = 222;
constexpr UINT IDD_AVI_RESULT = 223;
// To the live-save box: wParam recorder slot (0-7), lParam channel (0-15): that channel's saving ended.
constexpr UINT WM_AVI_SAVE_ENDED = 11048;

// The viewer's grid wrapper (made from code it creates the second grid) with the row operations of
// the file-name dialog.
class zuSpreadEx : public zuSpread {
public:
    explicit zuSpreadEx(LONG row_limit = 100) : zuSpread(grid::CLSID_grid2), m_row_limit(row_limit) {}
    // Appends a row with two texts, below the row limit only.
    void addRow(LONG row, const std::u16string& text1, const std::u16string& text2);
    void setRowTexts(LONG row, const std::u16string& text1, const std::u16string& text2);
    std::u16string cellText(LONG row, LONG column);
    void setCellText(LONG row, LONG column, const std::u16string& text);
    LONG rowCount() { return getMaxRows(); }

private:
    LONG m_row_limit;
};

class zuAviFileNameDlg : public CDialog {
public:
    static constexpr int max_entries = 64;
    // A name and ".avi" fit the recorder SDK's 255-byte file-name field.
    static constexpr int max_name_chars = 251;

    explicit zuAviFileNameDlg(CWnd* pParent = nullptr);
    ~zuAviFileNameDlg() override;

    // Entries outside 0..63 are ignored.
    void addEntry(int index, const CString& recorder, const CString& channel);
    // After IDOK: the name of row index + 1, with ".avi".
    CString getFileName(int index) const;
    int entryCount() const { return m_count; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()

private:
    void check_cell(LONG column, LONG row);

    std::array<CString, max_entries> m_recorders;
    std::array<CString, max_entries> m_channels;
    std::array<CString, max_entries> m_names;
    int m_count = 0;
    zuSpreadEx m_grid;
    com::event_sink_map m_sinks;
};

class zuSaveAviDlg : public CDialog {
public:
    static constexpr int slots = 8;
    static constexpr int channels = 16;

    explicit zuSaveAviDlg(CWnd* pParent = nullptr);

    // Non-zero for each recorder slot and channel being saved.
    void setTable(const BYTE (&table)[slots][channels]);
    const BYTE (&table() const)[slots][channels] { return m_table; }
    void setCompanyCode(WORD code) { m_company_code = code; }
    // Which recorders send no pictures, and since when (empty while all send).
    void setStalledText(const CString& text);
    // The box's first line, "Saving live video..." while something is saved.
    void setSavingText(const CString& text);

protected:
    BOOL OnInitDialog() override;
    // Escape, the close box and the program's Exit: whether to stop saving is asked.
    void OnCancel() override;
    afx_msg void OnIgnore() {}
    afx_msg LRESULT OnSaveEnded(WPARAM slot, LPARAM channel);
    DECLARE_MESSAGE_MAP()

private:
    BYTE m_table[slots][channels] = {};
    WORD m_company_code = 0;
};

class zuAVIResultDlg : public CDialog {
public:
    explicit zuAVIResultDlg(CWnd* pParent = nullptr);
    // The files written, one a line.
    void setResultText(const CString& text) { m_text = text; }

protected:
    BOOL OnInitDialog() override;

private:
    CString m_text;
};
