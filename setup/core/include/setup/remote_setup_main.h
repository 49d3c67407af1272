#pragma once
// The "Remote Setup" main dialog the VKD, ZEL and VKB families share: the caller's values, a tab
// control over the family's pages, OK saving every page, the firmware-upgrade request relayed to the
// caller's window, closing over open editors, and the setup backup file. Each family says which
// pages it has, which one a tab shows, which ones OK saves and how its backup file is framed.

#include "setup/family_page.h"
#include "setup/firmware_flags.h"
#include "setup/record_layout.h"
#include "ui/afx.h"
#include "ui/afx/common_controls.h"

#include <cstdint>
#include <string>
#include <vector>

// A record page asks its main dialog to switch between the simple (wParam 0) and the full (1) page.
constexpr UINT WM_SETUP_RECORD_MODE = 11047;
// A ZEL page tells its main dialog that the operator changed one of its controls.
constexpr UINT WM_SETUP_PAGE_CHANGED = 1128;

// How a family's backup file is framed for the dialog's setup version.
struct backup_format {
    const WCHAR* defaultName = u"";
    std::uint32_t length = 0;              // what the writer writes: 8 + record bytes
    std::vector<std::uint32_t> accepted;   // what the reader takes
    std::vector<setup::layout_block> kept; // record bytes a restore leaves as they are
};

// The file's bytes: model, version, two zero bytes, the length, then length - 8 record bytes.
std::string BackupFileBytes(int model, int version, const BYTE* record, std::uint32_t length);
// What a file's bytes are to the dialog: a backup it may restore (its model and version, each a byte
// compared with the whole unsigned value, zero bytes 2 and 3, a length equal to the file's size and
// one the format accepts), one of another model or version, or no backup at all (short or damaged).
// A dialog whose model or version is past 255 restores no file: a byte cannot tell which it was.
enum class backup_fit { fits, other_recorder, damaged };
backup_fit CheckBackupFile(const std::string& file, int model, int version, const backup_format& format);
// Copies an accepted file's record bytes over the record (never past recordSize), except the kept
// blocks.
void RestoreBackupFile(const std::string& file, BYTE* record, std::size_t recordSize,
                       const backup_format& format);

class remote_setup_main : public CDialog {
public:
    static constexpr int IDC_APPLY = 280;
    static constexpr int IDC_RESTORE = 281;
    static constexpr int IDC_BACKUP = 282;
    // Warnings of our own: the backup file could not be written; a chosen file is no backup, or a
    // damaged one.
    static constexpr int TEXT_BACKUP_NOT_WRITTEN = 30140;
    static constexpr int TEXT_NOT_A_BACKUP = 30158;

    void setModel(int model) { m_model = model; }
    void setVersion(int version) { m_version = version; }
    void setNotifyWnd(HWND notifyWindow) { m_notifyWnd = notifyWindow; }
    void setPictureSource(INT_PTR pictureSource) { m_pictureSource = pictureSource; }
    // Copies the 256-byte firmware text and derives F6 and F4.
    void setFirmwareText(const char* text);

    int model() const { return m_model; }
    int version() const { return m_version; }
    HWND notifyWindow() const { return m_notifyWnd; }
    INT_PTR pictureSource() const { return m_pictureSource; }
    const char* firmwareText() const { return m_firmwareText; }
    const firmware_flags& flags() const { return m_flags; }
    CTabCtrl& tabs() { return m_tabs; }

    // The pages go only once the dialog's loop has returned: a close that ends the dialog while a page
    // handler waits in an editor's loop returns into a page that still exists.
    INT_PTR DoModal() override;

protected:
    remote_setup_main(UINT templateId, int tabId, UINT relayMessage, CWnd* parent = nullptr);

    // What the family decides.
    virtual BYTE* backupRecord() const = 0;
    virtual std::size_t backupRecordSize() const = 0;
    virtual std::vector<int> tabTextIds() const = 0;
    virtual void createPages() = 0;
    // The page a tab shows (null: none).
    virtual family_page* pageOfTab(int tab) = 0;
    // Every page the family has, for hiding them all.
    virtual std::vector<family_page*> allPages() = 0;
    // What OK and the backup writer save, in order.
    virtual std::vector<family_page*> pagesToSave() = 0;
    virtual void showFirstPage() = 0;
    virtual bool backupButtonsShown() const = 0;
    virtual backup_format backupFormat() const = 0;
    virtual void reloadAfterRestore() = 0;
    // Pages the family frees when the dialog has ended (ZEL).
    virtual void releasePages() {}

    // Gives a page its values, makes its window inside the tab control at (1, 21), sized to the
    // tab's client area less 4 and 24, hidden.
    void placePage(family_page& page, const page_values& values, UINT templateId);
    static void show(family_page* page, bool visible);
    // What a page is handed: the dialog's values, the main dialog and the picture source where the
    // page gets them.
    page_values valuesFor(bool getsMainDialog, bool getsPictureSource, BYTE* record, BYTE* record8 = nullptr);
    // A restore's reload of one page: shown while it loads or after, or hidden.
    static void reloadPage(family_page& page, bool shownWhileLoading, bool shownAfter);
    // A record page's request for the simple (0) or the full (1) record page.
    static void switchRecordPage(WPARAM wParam, family_page& full, family_page& simple);
    // Hides every page, then shows the one of `tab`.
    void showTab(int tab);
    // Every page's data exchange first, then every save operation in order; a failing exchange
    // selects that page's tab and saves nothing.
    bool savePages();
    int warn(int textId);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnTabChange(NMHDR* nm, LRESULT* result);
    afx_msg void OnApply();
    afx_msg void OnClose();
    afx_msg LRESULT OnFwUpgrade(WPARAM wParam, LPARAM lParam);
    afx_msg void OnBackup();
    afx_msg void OnRestore();

    CTabCtrl m_tabs;
    int m_tabId;
    UINT m_relayMessage;
    HWND m_notifyWnd = nullptr;
    INT_PTR m_pictureSource = 0;
    int m_model = 0;
    int m_version = 0;
    char m_firmwareText[FIRMWARE_TEXT_SIZE] = {};
    firmware_flags m_flags;

private:
    std::u16string askFile(bool save, const WCHAR* defaultName);

    DECLARE_MESSAGE_MAP()
};

// The main dialogs' template: OK, Cancel, the tab control, restore and backup, and Apply when
// `withApply` (hidden and disabled).
ui::dialog_template RemoteSetupTemplate(UINT id, short cx, short cy, int tabId, short tabCx, short tabCy,
                                        bool withApply);
