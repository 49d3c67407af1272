/*
 * Hosts the setup pages of one recorder on tabs and decides which of them are created, shown,
 * saved and reloaded. The pages share the 16- or 8-channel record that this dialog hands to them.
 * The first tab has two possible pages, a full and a simple one; the record's mode byte or a
 * switch made in this session picks between them, and that choice also decides which one is saved.
 * Switching the mode resets the schedules in the record before the other page comes up.
 */
#include "vkb/zuRSetupVKBMainDlg.h"

#include "morvex.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/record_view.h"
#include "vkb/vkb_company.h"
#include "vkb/vkb_record.h"
#include "vkb/zuRSetupVKBRecordDlg.h"
#include "vkb/zuRSetupVKBSimpleRecordDlg.h"
#include "vkb/zuRSetupVKBCameraDlg.h"
#include "vkb/zuRSetupVKBEventDlg.h"
#include "vkb/zuRSetupVKBScreenSaveDlg.h"
#include "vkb/zuRSetupVKBSoundDlg.h"
#include "vkb/zuRSetupVKBSystemDlg.h"

namespace {

constexpr int COMPANY_WITH_BACKUP = 28;
constexpr int COMPANY_TEMPLATES_341_342 = 65;
constexpr int TEXT_MODE_CHANGE = 30002;
constexpr short PAGE_CX = 560;
constexpr short PAGE_CY = 362;

// What each page is given and made from, in the order the pages are created; the company-65 template
// where there is one.
struct page_row {
    zuRSetupVKBMainDlg::page_role role;
    // The record page keeps this pointer as its owner and uses it when the operator asks for the
    // other record page.
    bool getsMainDialog;
    bool getsPictureSource;
    UINT templateId;
    // Pages with a single template repeat it here, so createPages needs no exception for them.
    UINT template65;
};
// This order does not set the tabs; pageOfTab has its own table for those.
constexpr page_row PAGE_ROWS[] = {
    {zuRSetupVKBMainDlg::full_record, true, false, IDD_VKB_RECORD, IDD_VKB_RECORD_65},
    {zuRSetupVKBMainDlg::camera, false, true, 246, 246},
    {zuRSetupVKBMainDlg::sound, false, false, IDD_VKB_SOUND, IDD_VKB_SOUND},
    {zuRSetupVKBMainDlg::event, false, false, IDD_VKB_EVENT, IDD_VKB_EVENT_65},
    {zuRSetupVKBMainDlg::system, true, false, IDD_VKB_SYSTEM, IDD_VKB_SYSTEM},
    {zuRSetupVKBMainDlg::simple_record, true, false, IDD_VKB_SIMPLE_RECORD, IDD_VKB_SIMPLE_RECORD},
    {zuRSetupVKBMainDlg::screen_saver, false, false, IDD_VKB_SCREEN_SAVER, IDD_VKB_SCREEN_SAVER},
};

const ui::dialog_template_registration main_template{
    RemoteSetupTemplate(IDD_VKB_MAIN, 580, 421, IDC_VKB_TABS, 565, 386, false)};

// Makes the page object for a role. A role without a class of its own gets an empty page, so
// callers do not have to deal with a missing one.
std::unique_ptr<family_page> family_page_of(zuRSetupVKBMainDlg::page_role role) {
    switch (role) {
        case zuRSetupVKBMainDlg::camera:
            return std::make_unique<zuRSetupVKBCameraDlg>();
        case zuRSetupVKBMainDlg::event:
            return std::make_unique<zuRSetupVKBEventDlg>();
        case zuRSetupVKBMainDlg::sound:
            return std::make_unique<zuRSetupVKBSoundDlg>();
        case zuRSetupVKBMainDlg::screen_saver:
            return std::make_unique<zuRSetupVKBScreenSaveDlg>();
        case zuRSetupVKBMainDlg::full_record:
            return std::make_unique<zuRSetupVKBRecordDlg>();
        case zuRSetupVKBMainDlg::simple_record:
            return std::make_unique<zuRSetupVKBSimpleRecordDlg>();
        case zuRSetupVKBMainDlg::system:
            return std::make_unique<zuRSetupVKBSystemDlg>();
        default:
            return std::make_unique<empty_page>();
    }
}

bool is_model(int model, std::initializer_list<int> models) {
    return std::find(models.begin(), models.end(), model) != models.end();
}

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupVKBMainDlg, remote_setup_main)
ON_MESSAGE(WM_SETUP_RECORD_MODE, &zuRSetupVKBMainDlg::OnRecordModeChanged)
END_MESSAGE_MAP()

// A firmware-upgrade request from the system page goes on to the viewer, which opens its upgrade
// dialog.
zuRSetupVKBMainDlg::zuRSetupVKBMainDlg()
    : remote_setup_main(IDD_VKB_MAIN, IDC_VKB_TABS, WM_SETUP_OPEN_FW_UPGRADE) {
    // The page objects exist from here on, while createPages places them later with their values.
    m_pages.make(&family_page_of);
}

zuRSetupVKBMainDlg::~zuRSetupVKBMainDlg() = default;

// Must follow the same preference as the pages, the 16-channel record first, or offsets from one
// layout would be applied to the other record.
const vkb_layout& zuRSetupVKBMainDlg::layout() const {
    return m_record16 != nullptr ? VKB16 : VKB8;
}

std::size_t zuRSetupVKBMainDlg::backupRecordSize() const {
    return layout().size;
}

// Decides more than the choice of record page: the sixth tab and the saving and reloading of the
// screen-saver page depend on it too.
bool zuRSetupVKBMainDlg::hasRecordModeSwitch() const {
    return (IsRecordModeCompany(theSetupApp().companyCode) && is_model(m_model, {5, 7, 8, 9})) ||
           m_flags.f6 || m_flags.f4;
}

// Just one of the two record pages is saved, so the hidden one cannot write its stale values over
// the visible one's.
zuRSetupVKBMainDlg::page_role zuRSetupVKBMainDlg::recordPageToSave() const {
    // Model 5's simple page edits nothing: it keeps the full page.
    return m_model == 5 ? full_record : recordPageInUse();
}

// Reads the mode byte, where 0 means the simple page and anything else the full one. Models 7 and
// 8 look in the 8-channel record and model 9 in the 16-channel one; other models, model 5 among
// them, get the full page.
zuRSetupVKBMainDlg::page_role zuRSetupVKBMainDlg::recordPageOfMode() const {
    if (!hasRecordModeSwitch())
        return full_record;
    BYTE* record = is_model(m_model, {7, 8}) ? m_record8 : m_model == 9 ? m_record16 : nullptr;
    if (record == nullptr)
        return full_record;
    const vkb_layout& l = record == m_record16 ? VKB16 : VKB8;
    return setup::record_view(record, l.size).u8(l.recordMode.offset) != 0 ? full_record : simple_record;
}

// The order must match by_tab in pageOfTab. The sixth text belongs to the screen saver and must
// stay last, because it is the one left out.
std::vector<int> zuRSetupVKBMainDlg::tabTextIds() const {
    if (hasRecordModeSwitch())
        return {10059, 10009, 10060, 20059, 10056, 10073};
    return {10059, 10009, 10060, 20059, 10056};
}

bool zuRSetupVKBMainDlg::backupButtonsShown() const {
    return theSetupApp().companyCode == COMPANY_WITH_BACKUP;
}

void zuRSetupVKBMainDlg::createPages() {
    const bool company65 = theSetupApp().companyCode == COMPANY_TEMPLATES_341_342;
    for (const page_row& row : PAGE_ROWS)
        placePage(page(row.role), valuesFor(row.getsMainDialog, row.getsPictureSource, m_record16, m_record8),
                  company65 ? row.template65 : row.templateId);
}

// Tab 0 is settled by the record mode and not by the table. The test against the item count keeps
// index 5 out of reach while there are five tabs.
family_page* zuRSetupVKBMainDlg::pageOfTab(int tab) {
    static constexpr page_role by_tab[] = {full_record, camera, sound, event, system, screen_saver};
    if (tab == 0)
        return &page(recordPageInUse());
    return tab > 0 && tab < m_tabs.GetItemCount() ? &page(by_tab[tab]) : nullptr;
}

std::vector<family_page*> zuRSetupVKBMainDlg::allPages() {
    return m_pages.all();
}

// The record page comes first. The screen-saver page is saved only where it has a tab.
std::vector<family_page*> zuRSetupVKBMainDlg::pagesToSave() {
    std::vector<family_page*> pages{&page(recordPageToSave())};
    if (hasRecordModeSwitch())
        pages.push_back(&page(screen_saver));
    for (page_role role : {camera, sound, event, system})
        pages.push_back(&page(role));
    return pages;
}

void zuRSetupVKBMainDlg::showFirstPage() {
    show(&page(recordPageInUse()), true);
}

backup_format zuRSetupVKBMainDlg::backupFormat() const {
    backup_format f;
    f.defaultName = is_model(m_model, {5, 9, 15, 19})   ? u"rovan1600t_user_cfg.dat"
                    : is_model(m_model, {7, 8, 17, 18}) ? u"rovan800t_user_cfg.dat"
                                                        : u"";
    if (m_record16 != nullptr) {
        // The 16-channel backup grew with a setup version, and a file is accepted only in the
        // length that fits this recorder. The 8-channel branch accepts a list of lengths but
        // writes one.
        f.length =
            m_version >= VKB_FULL_RECORD_VERSION ? VKB16_BACKUP_LENGTH : VKB16_BACKUP_LENGTH_BEFORE_V11;
        f.accepted = {f.length};
    } else {
        f.length = VKB8_BACKUP_LENGTH;
        f.accepted.assign(VKB8_BACKUP_LENGTHS_READ.begin(), VKB8_BACKUP_LENGTHS_READ.end());
    }
    f.kept = {layout().identity, layout().ptzProtocols};
    return f;
}

void zuRSetupVKBMainDlg::reloadAfterRestore() {
    // The restored record's mode decides again.
    m_switchedRecordPage.reset();
    // Any of these may be visible, and the restored mode may call for the other record page, so
    // all three are hidden before the right one is reloaded and the first tab selected.
    for (page_role role : {full_record, simple_record, screen_saver})
        show(&page(role), false);
    reloadPage(page(recordPageToSave()), false, true);
    if (hasRecordModeSwitch())
        reloadPage(page(screen_saver), false, false);
    reloadPage(page(camera), true, false);
    for (page_role role : {sound, event, system})
        reloadPage(page(role), false, false);
    m_tabs.SetCurSel(0);
}

// Gives every channel, hour and set the same plain schedule, directly in the record. Pages that
// already show the old values have to be loaded again.
void zuRSetupVKBMainDlg::resetSchedules() {
    BYTE* record = backupRecord();
    if (record == nullptr)
        return;
    const vkb_layout& l = layout();
    setup::record_view view(record, l.size);
    view.set_u8(l.scheduleMode.offset, 0);
    // Each event time is stored twice, and both copies must stay equal; the record page writes
    // them in pairs as well.
    for (const setup::layout_block* b : {&l.preEvent, &l.preEventCopy, &l.postEvent, &l.postEventCopy})
        view.set_le32(b->offset, 5);
    const std::uint8_t size = m_record16 != nullptr || m_model == 7 ? 1 : 2;
    for (std::size_t set = 0; set < VKB_SCHEDULE_SETS; ++set) {
        for (const setup::layout_block* cells : {&l.cells, &l.alarmCells})
            for (std::size_t c = 0; c < l.channels; ++c)
                for (std::size_t h = 0; h < VKB_HOURS; ++h) {
                    // A cell takes 4 bytes and a channel 24 cells, hence 96. Channel 2 at hour 5
                    // lies at 192 + 20 = 212. Size, rate and quality are set; the fourth byte,
                    // with the audio and alarm inputs, is kept.
                    const std::size_t at = view.at(*cells, set) + 96 * c + 4 * h;
                    view.set_u8(at, size);
                    view.set_u8(at + 1, 15);
                    view.set_u8(at + 2, 3);
                }
        // Continuous recording is on for each hour, while motion and alarm recording are off.
        for (auto& b : view.bytes(view.at(l.continuous, set), l.continuous.size))
            b = 1;
        for (const setup::layout_block* off : {&l.motion, &l.alarm})
            for (auto& b : view.bytes(view.at(*off, set), off->size))
                b = 0;
    }
}

// The schedules are reset before the switch, so the record already holds them when the other page
// appears. A wParam of 0 stands for the simple page and 1 for the full one; other values leave the
// remembered choice alone.
LRESULT zuRSetupVKBMainDlg::OnRecordModeChanged(WPARAM wParam, LPARAM) {
    warn(TEXT_MODE_CHANGE);
    resetSchedules();
    switchRecordPage(wParam, page(full_record), page(simple_record));
    if (wParam == 0 || wParam == 1)
        m_switchedRecordPage = wParam == 0 ? simple_record : full_record;
    return 0;
}
