#pragma once
// The ORB "Remote Setup" main dialog: five pages held by value behind five tabs, OK saving each page
// into the caller's record in order, Cancel saving none. No export opens it.

#include "setup/remote_setup_main.h"
#include "zel_orb/zuRSetupORBCameraDlg.h"
#include "zel_orb/zuRSetupORBEventDlg.h"
#include "zel_orb/zuRSetupORBRecordDlg.h"
#include "zel_orb/zuRSetupORBSoundDlg.h"
#include "zel_orb/zuRSetupORBSystemDlg.h"

constexpr UINT IDD_ORB_MAIN = 285;
constexpr int IDC_ORB_TABS = 1048;

class zuRSetupORBMainDlg : public remote_setup_main {
public:
    explicit zuRSetupORBMainDlg(CWnd* parent = nullptr);
    ~zuRSetupORBMainDlg() override;

    // The caller's record, edited in place.
    void setRecord(BYTE* record) { m_record = record; }
    BYTE* record() const { return m_record; }

    zuRSetupORBRecordDlg& recordPage() { return m_recordPage; }
    zuRSetupORBCameraDlg& cameraPage() { return m_cameraPage; }
    zuRSetupORBSoundDlg& soundPage() { return m_soundPage; }
    zuRSetupORBEventDlg& eventPage() { return m_eventPage; }
    zuRSetupORBSystemDlg& systemPage() { return m_systemPage; }

protected:
    void setPageRecords();
    BYTE* backupRecord() const override { return nullptr; }
    std::size_t backupRecordSize() const override { return 0; }
    std::vector<int> tabTextIds() const override;
    void createPages() override;
    family_page* pageOfTab(int tab) override;
    std::vector<family_page*> allPages() override;
    std::vector<family_page*> pagesToSave() override { return allPages(); }
    void showFirstPage() override { show(&m_recordPage, true); }
    bool backupButtonsShown() const override { return false; }
    backup_format backupFormat() const override { return {}; }
    void reloadAfterRestore() override {}

private:
    zuRSetupORBRecordDlg m_recordPage;
    zuRSetupORBCameraDlg m_cameraPage;
    zuRSetupORBSoundDlg m_soundPage;
    zuRSetupORBEventDlg m_eventPage;
    zuRSetupORBSystemDlg m_systemPage;
    BYTE* m_record = nullptr;
};
