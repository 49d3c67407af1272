#pragma once
// The viewer's modeless "Search Log" window: a recorder's log for a time range, 100 records a page,
// with a page selector and "<<" / ">>"; a row's time moves the viewer's time line.

#include "dialogs_logs/resizable_list_dialog.h"
#include "dialogs_records/log_text_formatter.h"
#include "dialogs_records/viewer_links.h"

#include <vector>

constexpr UINT IDD_LOG_SEARCH_H264 = 113;
constexpr UINT IDD_LOG_SEARCH_VKA = 332;
constexpr UINT IDD_LOG_SEARCH = 334;

// One fetched page: its first record's time and the last record it showed, from which the next
// page's fetch skips.
#pragma pack(push, 1)
struct log_page_entry {
    std::int32_t start;
    dvr_log_record last;
};
#pragma pack(pop)
static_assert(sizeof(log_page_entry) == 108 && offsetof(log_page_entry, last) == 4);

class zulog_search_dlg : public resizable_list_dialog {
public:
    static constexpr int page_records = 100;

    explicit zulog_search_dlg(CWnd* pParent);

    void setMainDialog(viewer_main_link* main) { m_main = main; }
    void setModelFlag(int flag) { m_modelFlag = flag; }
    void setModelCode(int model) { m_modelCode = model; }
    void setCompanyCode(WORD code) { m_companyCode = code; }
    void setDateLayout(const date_layout& layout) { m_dateLayout = layout; }
    // The template for a recorder: H.264, the VKA family with a version word, or the others.
    static UINT templateFor(dvr_connection& agent);
    BOOL Create(UINT nIDTemplate) { return CDialog::Create(nIDTemplate, m_pParentWnd); }

    // The page fetch; public for the paging tests. Its result: the block's record count, 0 when
    // the plain fetch has no kind ticked, -1 on failure or nothing found, -2 after an error box.
    int fetchPage(int page, std::int32_t from);

protected:
    enum class variant { h264, vka, other };

    BOOL OnInitDialog() override;
    // Escape closes the window, as OK does; the "Go to timelane" button keeps the cancel id.
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;
    // "Go to timelane".
    void OnCancel() override;
    afx_msg void OnClose();
    afx_msg void OnSearch();
    afx_msg void OnNext();
    afx_msg void OnPrevious();
    afx_msg void OnPageSelect();
    afx_msg void OnListDblClk(NMHDR* nm, LRESULT* result);
    afx_msg void OnAll();
    afx_msg void OnKind(UINT id);

    variant currentVariant() const;
    bool detailedFetch(dvr_connection& agent);
    bool checked(int id) const;
    int plainFlags() const;
    int detailedFlags() const;
    int channelMask(dvr_connection& agent) const;
    int fetchPlain(dvr_connection& agent, _sDVR_DTIME& from, _sDVR_DTIME& to, int flags);
    int fetchDetailed(dvr_connection& agent, _sDVR_DTIME& from, _sDVR_DTIME& to);
    void addRows(dvr_connection& agent, int page, const dvr_log_record* records, int count,
                 bool systemReading, const dvr_log_record** lastAdded);
    const dvr_log_record* blockRecords(int* count) const;
    void enable(int id, bool on);
    void warn(lang::text_id id);
    std::int32_t rowTime(int row) const;

    viewer_main_link* m_main = nullptr;
    int m_modelCode = 0;
    int m_modelFlag = 0;
    WORD m_companyCode = 0;
    date_layout m_dateLayout = user_date_layout();
    log_block m_block{nullptr, nullptr};
    std::vector<log_page_entry> m_pages;
    int m_pagesKnown = 0;
    int m_currentPage = -1;
    int m_rowsOnPage = 0;
    std::int32_t m_searchStart = 0;
    std::int32_t m_searchEnd = 0;

    DECLARE_MESSAGE_MAP()
};
