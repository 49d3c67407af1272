/*
 * Runs the tabbed setup window that hosts six pages working on one shared record. Pages are built
 * on demand by role through a factory, then placed from a table that says what each is given. The
 * first of the five tabs is shared by two record pages, and the record's mode byte decides which
 * one is shown, saved and reloaded. A restore or a mode message can change that byte, so the page
 * is looked up again at each use rather than remembered.
 */
#include "vkd/zuRSetupVKDMainDlg.h"

#include "morvex.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/record_view.h"
#include "vkd/vkd_record.h"
#include "vkd/zuRSetupVKDCameraDlg.h"
#include "vkd/zuRSetupVKDEventDlg.h"
#include "vkd/zuRSetupVKDRecordDlg.h"
#include "vkd/zuRSetupVKDSimpleRecordDlg.h"
#include "vkd/zuRSetupVKDSoundDlg.h"
#include "vkd/zuRSetupVKDSystemDlg.h"

namespace {

// This code switches the full-record page to the split template. The record page tests the same
// number by itself in split(), so the two constants must change together.
constexpr int COMPANY_FULL_RECORD_699 = 65;
constexpr int COMPANY_WITHOUT_MODE_WARNING = 71;
constexpr int TEXT_MODE_CHANGE = 30002;
constexpr short PAGE_CX = 560;
constexpr short PAGE_CY = 362;

// What each page is given and made from, in the order the pages are created.
struct page_row {
    zuRSetupVKDMainDlg::page_role role;
    bool getsMainDialog;
    bool getsPictureSource;
    UINT templateId;
};
constexpr page_row PAGE_ROWS[] = {
    {zuRSetupVKDMainDlg::full_record, true, false, 337},
    {zuRSetupVKDMainDlg::camera, false, true, IDD_VKD_CAMERA},
    {zuRSetupVKDMainDlg::sound, false, false, IDD_VKD_SOUND},
    {zuRSetupVKDMainDlg::event, false, false, IDD_VKD_EVENT},
    {zuRSetupVKDMainDlg::system, true, false, IDD_VKD_SYSTEM},
    {zuRSetupVKDMainDlg::simple_record, true, false, IDD_VKD_SIMPLE_RECORD},
};
constexpr UINT FULL_RECORD_TEMPLATE_699 = IDD_VKD_RECORD_SPLIT;

const ui::dialog_template_registration main_template{
    RemoteSetupTemplate(IDD_VKD_MAIN, 580, 421, IDC_VKD_TABS, 565, 386, false)};

// A role without a branch here gets an empty_page, so the factory hands back an object in every
// case.
std::unique_ptr<family_page> family_page_of(zuRSetupVKDMainDlg::page_role role) {
    if (role == zuRSetupVKDMainDlg::sound)
        return std::make_unique<zuRSetupVKDSoundDlg>();
    if (role == zuRSetupVKDMainDlg::full_record)
        return std::make_unique<zuRSetupVKDRecordDlg>();
    if (role == zuRSetupVKDMainDlg::simple_record)
        return std::make_unique<zuRSetupVKDSimpleRecordDlg>();
    if (role == zuRSetupVKDMainDlg::camera)
        return std::make_unique<zuRSetupVKDCameraDlg>();
    if (role == zuRSetupVKDMainDlg::event)
        return std::make_unique<zuRSetupVKDEventDlg>();
    if (role == zuRSetupVKDMainDlg::system)
        return std::make_unique<zuRSetupVKDSystemDlg>();
    return std::make_unique<empty_page>();
}

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupVKDMainDlg, remote_setup_main)
ON_MESSAGE(WM_SETUP_RECORD_MODE, &zuRSetupVKDMainDlg::OnRecordModeChanged)
END_MESSAGE_MAP()

// A firmware-upgrade request from the system page goes on to the viewer, which runs the upgrade.
zuRSetupVKDMainDlg::zuRSetupVKDMainDlg()
    : remote_setup_main(IDD_VKD_MAIN, IDC_VKD_TABS, WM_SETUP_FW_UPGRADE) {
    m_pages.make(&family_page_of);
}

zuRSetupVKDMainDlg::~zuRSetupVKDMainDlg() = default;

std::size_t zuRSetupVKDMainDlg::backupRecordSize() const {
    return VKD_RECORD_SIZE;
}

// Reads through m_record without testing it, so callers check for a null record first.
int zuRSetupVKDMainDlg::recordMode() const {
    return setup::record_view(m_record, VKD_RECORD_SIZE)
        .u8(setup::block_named(VKD_LAYOUT, "record_mode").offset);
}

// Mode 0 alone selects the simple page; a missing record or any other value falls to the full one.
family_page& zuRSetupVKDMainDlg::recordPageInUse() const {
    return m_record == nullptr || recordMode() != 0 ? page(full_record) : page(simple_record);
}

// One text id per tab, in the order that pageOfTab maps tab numbers to pages.
std::vector<int> zuRSetupVKDMainDlg::tabTextIds() const {
    return {10059, 10009, 10060, 20059, 10056};
}

void zuRSetupVKDMainDlg::createPages() {
    const bool template699 = theSetupApp().companyCode == COMPANY_FULL_RECORD_699;
    for (const page_row& row : PAGE_ROWS) {
        page_values v;
        v.mainDialog = row.getsMainDialog ? this : nullptr;
        v.model = m_model;
        v.version = m_version;
        v.firmwareText = m_firmwareText;
        v.record = m_record;
        v.pictureSource = row.getsPictureSource ? m_pictureSource : 0;
        // The table's template holds for every row but one: with company code 65 the full-record
        // page takes the split template instead of 337.
        const UINT templateId =
            row.role == full_record && template699 ? FULL_RECORD_TEMPLATE_699 : row.templateId;
        placePage(page(row.role), v, templateId);
    }
}

family_page* zuRSetupVKDMainDlg::pageOfTab(int tab) {
    // Entry 0 only keeps the indexes in step with the tab numbers, because tab 0 returns earlier
    // through recordPageInUse.
    static constexpr page_role by_tab[] = {full_record, camera, sound, event, system};
    if (tab == 0)
        return &recordPageInUse();
    return tab > 0 && tab < 5 ? &page(by_tab[tab]) : nullptr;
}

std::vector<family_page*> zuRSetupVKDMainDlg::allPages() {
    return m_pages.all();
}

// Leaves out the record page not in use, so that its older copies are not saved over what the user
// edited.
std::vector<family_page*> zuRSetupVKDMainDlg::pagesToSave() {
    return {&recordPageInUse(), &page(camera), &page(sound), &page(event), &page(system)};
}

void zuRSetupVKDMainDlg::showFirstPage() {
    // A mode other than 0 or 1 shows no page until the first tab change.
    const int mode = m_record == nullptr ? 1 : recordMode();
    if (mode == 0)
        show(&page(simple_record), true);
    else if (mode == 1)
        show(&page(full_record), true);
}

backup_format zuRSetupVKDMainDlg::backupFormat() const {
    backup_format f;
    f.defaultName = m_model == 25   ? u"rovan1600t_user_cfg.dat"
                    : m_model == 27 ? u"rovan800t_user_cfg.dat"
                                    : u"";
    // The backup length follows the setup version, and that one length is also the only one put in
    // the accepted list.
    f.length = m_version >= VKD_FULL_RECORD_VERSION ? VKD_BACKUP_LENGTH : VKD_BACKUP_LENGTH_BEFORE_V11;
    f.accepted = {f.length};
    f.kept = {setup::block_named(VKD_LAYOUT, "identity"), setup::block_named(VKD_LAYOUT, "ptz_protocols")};
    return f;
}

void zuRSetupVKDMainDlg::reloadAfterRestore() {
    // The restored record may carry the other mode, so both record pages are hidden before
    // recordPageInUse picks one from the new byte.
    show(&page(full_record), false);
    show(&page(simple_record), false);
    reloadPage(recordPageInUse(), false, true);
    reloadPage(page(camera), true, false);
    for (page_role role : {sound, event, system})
        reloadPage(page(role), false, false);
    m_tabs.SetCurSel(0);
}

LRESULT zuRSetupVKDMainDlg::OnRecordModeChanged(WPARAM wParam, LPARAM) {
    if (theSetupApp().companyCode != COMPANY_WITHOUT_MODE_WARNING)
        warn(TEXT_MODE_CHANGE);
    switchRecordPage(wParam, page(full_record), page(simple_record));
    return 0;
}
