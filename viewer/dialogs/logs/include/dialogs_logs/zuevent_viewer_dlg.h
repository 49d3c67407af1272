#pragma once
// The viewer's modeless "Event Viewer": the events the connected recorders report, newest on
// top, at most 256 rows. Opening shows what the main dialog's event ring still holds.

#include "dialogs_logs/resizable_list_dialog.h"
#include "dialogs_records/log_text_formatter.h"
#include "dialogs_records/viewer_links.h"
#include "gthread/ring_buffer.h"

constexpr UINT IDD_EVENT_VIEWER = 114;

class zuevent_viewer_dlg : public resizable_list_dialog {
public:
    static constexpr int max_rows = 256;

    zuevent_viewer_dlg(CWnd* pParent, mutex_holder* ring);

    void setMainDialog(viewer_main_link* main) { m_main = main; }
    void setCompanyCode(WORD code) { m_companyCode = code; }
    // The date order of the time column; the user's locale unless set.
    void setDateLayout(const date_layout& layout) { m_dateLayout = layout; }
    BOOL Create() { return CDialog::Create(IDD_EVENT_VIEWER, m_pParentWnd); }

    // One new event from the recorder whose notify key is `key`; `text` is not shown.
    void addEvent(const dvr_log_record& record, std::uint32_t key, const CString& text = CString());

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    // Esc: "Go to timelane" for the selected row.
    void OnCancel() override;
    afx_msg void OnClose();

    mutex_holder* m_ring;
    viewer_main_link* m_main = nullptr;
    WORD m_companyCode = 0;
    date_layout m_dateLayout = user_date_layout();

    DECLARE_MESSAGE_MAP()
};
