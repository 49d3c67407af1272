#pragma once
// The QX record frame's panic pages: every channel's panic image size, frame rate, quality and audio
// in a list, edited with the record-set dialog. The page's working copy of the record block lives in
// an hour strip that is never shown; only the panic bytes go back into the record.

#include "qx/qx_record_page.h"
#include "setup/record_strips.h"

constexpr UINT IDD_QX_RECORD_PANIC = 365;

class qx_panic_page : public qx_record_page {
public:
    static constexpr int IDC_GROUP = 6282;
    static constexpr int IDC_LIST = 347;
    static constexpr int IDC_SET = 355;
    static constexpr int IDC_STRIP = 9991;

    void LoadVal();
    // The working copy's panic bytes into the record.
    void SaveVal();

    CListCtrl& list() { return m_list; }
    zuRSetupRecordPropertyQX& strip() { return m_strip; }

protected:
    qx_panic_page(bool palTexts, bool swallowKeys)
        : qx_record_page(IDD_QX_RECORD_PANIC), m_palTexts(palTexts), m_swallowKeys(swallowKeys) {}

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    afx_msg void OnSet();
    afx_msg LRESULT OnStripChanged(WPARAM wParam, LPARAM lParam);

private:
    void rebuildList(const BYTE* block);

    CListCtrl m_list;
    zuRSetupRecordPropertyQX m_strip;
    bool m_palTexts;
    bool m_swallowKeys;

    DECLARE_MESSAGE_MAP()
};

class zuRSetupQXRecordPanicRecordingDlg : public qx_panic_page {
public:
    zuRSetupQXRecordPanicRecordingDlg() : qx_panic_page(true, true) {}
};

// Created and loaded by the frame, never shown nor saved; its list always shows the NTSC texts.
class zuRSetupQXIPRecordPanicRecordingDlg : public qx_panic_page {
public:
    zuRSetupQXIPRecordPanicRecordingDlg() : qx_panic_page(false, false) {}
};
