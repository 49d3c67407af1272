/*
 * Hosts the five setup pages as tabs that work on one shared device record. createPages makes the
 * page objects by role, places each with its values and template, and shows the first. The backup
 * methods tell the base dialog which file lengths fit the record version, and a restore rebuilds
 * the pages so that they load the new contents.
 */
#include "zel_orb/zuRSetupZELMainDlg.h"

#include "morvex.h"
#include "setup/CzuRemoteSetupApp.h"
#include "zel_orb/zel_record.h"
#include "zel_orb/zuRSetupZELRecordDlg.h"
#include "zel_orb/zuRSetupZELCameraDlg.h"
#include "zel_orb/zuRSetupZELEventDlg.h"
#include "zel_orb/zuRSetupZELSoundDlg.h"
#include "zel_orb/zuRSetupZELSystemDlg.h"

namespace {

constexpr int COMPANY_WITH_BACKUP = 28;
constexpr short PAGE_CX = 578;
constexpr short PAGE_CY = 296;

// What each page is given and made from, in the order the pages are created.
struct page_row {
    zuRSetupZELMainDlg::page_role role;
    // Passed on to valuesFor; set for the camera page alone.
    bool getsPictureSource;
    UINT templateId;
};
constexpr page_row PAGE_ROWS[] = {
    {zuRSetupZELMainDlg::record_page, false, IDD_ZEL_RECORD},     {zuRSetupZELMainDlg::camera, true, 219},
    {zuRSetupZELMainDlg::sound, false, IDD_ZEL_SOUND}, {zuRSetupZELMainDlg::event, false, 243},
    {zuRSetupZELMainDlg::system, false, IDD_ZEL_SYSTEM},
};

const ui::dialog_template_registration main_template{
    RemoteSetupTemplate(IDD_ZEL_MAIN, 598, 351, IDC_ZEL_TABS, 584, 320, true)};

// Makes the page object for a role. A role without a page class gets an empty_page, so the result
// is never null.
std::unique_ptr<family_page> family_page_of(zuRSetupZELMainDlg::page_role role) {
    if (role == zuRSetupZELMainDlg::sound)
        return std::make_unique<zuRSetupZELSoundDlg>();
    if (role == zuRSetupZELMainDlg::record_page)
        return std::make_unique<zuRSetupZELRecordDlg>();
    if (role == zuRSetupZELMainDlg::camera)
        return std::make_unique<zuRSetupZELCameraDlg>();
    if (role == zuRSetupZELMainDlg::event)
        return std::make_unique<zuRSetupZELEventDlg>();
    if (role == zuRSetupZELMainDlg::system)
        return std::make_unique<zuRSetupZELSystemDlg>();
    return std::make_unique<empty_page>();
}

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupZELMainDlg, remote_setup_main)
ON_MESSAGE(WM_SETUP_PAGE_CHANGED, &zuRSetupZELMainDlg::OnPageChanged)
END_MESSAGE_MAP()

// A firmware-upgrade request from the system page goes on to the viewer, which runs the upgrade.
zuRSetupZELMainDlg::zuRSetupZELMainDlg()
    : remote_setup_main(IDD_ZEL_MAIN, IDC_ZEL_TABS, WM_SETUP_FW_UPGRADE) {}

zuRSetupZELMainDlg::~zuRSetupZELMainDlg() = default;

std::size_t zuRSetupZELMainDlg::backupRecordSize() const {
    return ZEL_RECORD_SIZE;
}

// Tab n belongs to page_role(n), as pageOfTab shows, so these texts must stay in the order of the
// roles.
std::vector<int> zuRSetupZELMainDlg::tabTextIds() const {
    return {10059, 10009, 10060, 20059, 10056};
}

bool zuRSetupZELMainDlg::backupButtonsShown() const {
    return theSetupApp().companyCode == COMPANY_WITH_BACKUP;
}

void zuRSetupZELMainDlg::createPages() {
    m_pages.make(&family_page_of);
    for (const page_row& row : PAGE_ROWS)
        placePage(*page(row.role), valuesFor(true, row.getsPictureSource, m_record), row.templateId);
    // Selecting a tab from code sends no selection-change notice, so the first page has to be
    // shown explicitly.
    m_tabs.SetCurSel(0);
    show(page(record_page), true);
}

void zuRSetupZELMainDlg::releasePages() {
    m_pages.release();
}

// Returns null for an index outside the tabs, such as -1 when none is selected.
family_page* zuRSetupZELMainDlg::pageOfTab(int tab) {
    return tab >= 0 && tab < page_count ? page(page_role(tab)) : nullptr;
}

std::vector<family_page*> zuRSetupZELMainDlg::allPages() {
    return m_pages.all();
}

// Accepts exactly one file length, the one that goes with the record version, so a backup in the
// other layout's length does not match. Models other than 3 and 13 get an empty default name.
backup_format zuRSetupZELMainDlg::backupFormat() const {
    backup_format f;
    f.defaultName = m_model == 3 || m_model == 13 ? u"qelto400t_user_cfg.dat" : u"";
    f.length = m_version >= ZEL_FULL_RECORD_VERSION ? ZEL_BACKUP_LENGTH : ZEL_BACKUP_LENGTH_BEFORE_V11;
    f.accepted = {f.length};
    f.kept = {setup::block_named(ZEL_LAYOUT, "identity"), setup::block_named(ZEL_LAYOUT, "ptz_protocols")};
    return f;
}

// Existing pages hold values read before the restore, so they are released and made anew. This
// also returns the operator to the first tab.
void zuRSetupZELMainDlg::reloadAfterRestore() {
    releasePages();
    createPages();
}

// Leaves the record untouched; the event page, for one, writes its edits only when it is applied
// or its PTZ channel changes.
LRESULT zuRSetupZELMainDlg::OnPageChanged(WPARAM, LPARAM) {
    return 0;
}
