/*
 * Runs the setup frame: section buttons on the left and a stack of pages, created once and then
 * only shown or hidden. All pages work on the one record passed to setRecord, so record, model,
 * versions and picture source must be set before the dialog opens. A section button goes through
 * openSection, which checks the rights byte, hides the pages, reloads some and shows the section's
 * first page; WM_SETUP_SHOW messages switch pages within a section. OnApply saves the pages in a
 * fixed order, but the user pages and the event action page are also saved while moving around.
 */
#include "vka/zuRSetupVKAMainDlg.h"

#include "com/host.h"
#include "grid/grid_ids.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/setup_looks.h"
#include "ui/commctrl.h"
#include "vka/vka_frame_messages.h"

#include <cstring>
#include <initializer_list>

namespace {

using frame = zuRSetupVKAMainDlg;

constexpr int TEXT_CAPTION = 20207;
constexpr int TEXT_REFUSED = 20131;
constexpr int TEXT_WARNING = 10058;
constexpr int VERSION_STORAGE_NETWORK = 9;
constexpr int MODEL_8_CHANNELS = 11;
// Where every page sits in the frame's client area, in pixels.
constexpr RECT PAGE_AREA = {95, 0, 95 + 708, 455};

// One row per section: its button, the text id of its caption, the offset of its rights byte in
// the record and the page it opens with.
struct section {
    int button;
    int text;
    std::size_t rights;
    frame::page_slot first;
};

constexpr std::size_t rights_of(std::string_view name) {
    return setup::find_block(vka::record_layout, name)->offset;
}

// In the order the buttons are bound and the first permitted section opens.
constexpr section SECTION_TABLE[frame::SECTIONS] = {
    {frame::IDC_CAMERA, 10009, rights_of("rights.camera"), frame::camera_title},
    {frame::IDC_EVENT, 10095, rights_of("rights.event"), frame::event_sensor},
    {frame::IDC_DISPLAY, 10073, rights_of("rights.display"), frame::display_screen},
    {frame::IDC_AUDIO, 10007, rights_of("rights.audio"), frame::audio},
    {frame::IDC_USER, 10044, rights_of("rights.user"), frame::user_group},
    {frame::IDC_STORAGE, 10189, rights_of("rights.storage"), frame::storage},
    {frame::IDC_NETWORK, 10168, rights_of("rights.network"), frame::network},
};
// Row numbers of SECTION_TABLE. They must be changed together with the order of the table, because
// openSection, section_of and the start page use them as indexes.
constexpr int CAMERA = 0, EVENT = 1, DISPLAY = 2, AUDIO = 3, USER = 4, STORAGE = 5, NETWORK = 6;
constexpr std::size_t RIGHTS_EVENT_ACTION = rights_of("rights.event_action");

constexpr frame::page_slot CREATION_ORDER[] = {
    frame::camera_title,   frame::camera_color,   frame::camera_ptz,    frame::camera_cover,
    frame::event_sensor,   frame::event_vloss,    frame::event_motion,  frame::event_storage,
    frame::event_custom,   frame::event_action,   frame::user_creation, frame::user_group,
    frame::audio,          frame::display_screen, frame::display_main,  frame::display_spot1,
    frame::display_spot2,  frame::display_spot3, frame::display_spot4, frame::storage,
    frame::network};
// Differs from the creation order: audio comes before the user pages, user_group before
// user_creation, and display_screen after the main and spot pages. A page saved later overwrites
// what an earlier one wrote to the same bytes.
constexpr frame::page_slot SAVE_ORDER[] = {
    frame::camera_title,  frame::camera_color,  frame::camera_ptz,    frame::camera_cover,  frame::event_sensor,
    frame::event_vloss,   frame::event_motion,  frame::event_storage, frame::event_custom,  frame::event_action,
    frame::audio,         frame::user_group,    frame::user_creation, frame::display_main,  frame::display_spot1,
    frame::display_spot2, frame::display_spot3, frame::display_spot4, frame::display_screen, frame::storage,
    frame::network};
// Only the lengths are compared, so a new slot must be added to both lists by hand, once in each.
static_assert(std::size(CREATION_ORDER) == frame::page_slots && std::size(SAVE_ORDER) == frame::page_slots);

// The order of these three lists is the numbering of the show messages: wParam 1 means the first
// page of a list. Moving a page here changes which page a sender gets.
constexpr frame::page_slot CAMERA_PAGES[] = {frame::camera_title, frame::camera_color, frame::camera_ptz,
                                             frame::camera_cover};
constexpr frame::page_slot EVENT_PAGES[] = {frame::event_sensor,  frame::event_vloss,  frame::event_motion,
                                            frame::event_storage, frame::event_custom, frame::event_action};
constexpr frame::page_slot DISPLAY_PAGES[] = {frame::display_screen, frame::display_main,  frame::display_spot1,
                                              frame::display_spot2,  frame::display_spot3, frame::display_spot4};

constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD section_button = visible | WS_TABSTOP | BS_OWNERDRAW | BS_MULTILINE;

const ui::dialog_template_registration main_template{
    {IDD_VKA_MAIN,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     582,
     329,
     u"System Setup",
     u"Microsoft Sans Serif",
     8,
     {
         {frame::IDC_MAIN_MENU, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Main Menu", 3, 7, 58, 315},
         {frame::IDC_CAMERA, WC_BUTTON, section_button, 0, u"Camera", 8, 20, 49, 20},
         {frame::IDC_EVENT, WC_BUTTON, section_button, 0, u"Alarm\nEvent", 8, 54, 49, 20},
         {frame::IDC_AUDIO, WC_BUTTON, section_button, 0, u"Audio", 8, 87, 49, 20},
         {frame::IDC_USER, WC_BUTTON, section_button, 0, u"User", 8, 121, 49, 20},
         {frame::IDC_STORAGE, WC_BUTTON, section_button, 0, u"Storage", 7, 156, 49, 20},
         {frame::IDC_NETWORK, WC_BUTTON, section_button, 0, u"Network", 7, 190, 49, 20},
         {frame::IDC_DISPLAY, WC_BUTTON, section_button, 0, u"Display", 7, 225, 49, 20},
         {IDOK, WC_BUTTON, visible | WS_TABSTOP | BS_OWNERDRAW, 0, u"Apply", 419, 308, 50, 16},
         {IDCANCEL, WC_BUTTON, visible | WS_TABSTOP | BS_OWNERDRAW, 0, u"Cancel", 488, 308, 50, 16},
         {1004, WC_LISTVIEW, WS_CHILD | WS_TABSTOP, 0, u"", 0, 275, 19, 13},
         {1005, WC_STATIC, WS_CHILD, 0, u"", 64, 7, 511, 259},
     }}};

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupVKAMainDlg, CDialog)
ON_MESSAGE(WM_SETUP_SHOW_CAMERA_PAGE, &zuRSetupVKAMainDlg::OnShowCameraPage)
ON_MESSAGE(WM_SETUP_SHOW_EVENT_PAGE, &zuRSetupVKAMainDlg::OnShowEventPage)
ON_MESSAGE(WM_SETUP_SHOW_USER_PAGE, &zuRSetupVKAMainDlg::OnShowUserPage)
ON_MESSAGE(WM_SETUP_SHOW_DISPLAY_PAGE, &zuRSetupVKAMainDlg::OnShowDisplayPage)
ON_BN_CLICKED(IDOK, &zuRSetupVKAMainDlg::OnApply)
ON_BN_CLICKED(zuRSetupVKAMainDlg::IDC_CAMERA, &zuRSetupVKAMainDlg::OnCameraSection)
ON_BN_CLICKED(zuRSetupVKAMainDlg::IDC_EVENT, &zuRSetupVKAMainDlg::OnAlarmEventSection)
ON_BN_CLICKED(zuRSetupVKAMainDlg::IDC_AUDIO, &zuRSetupVKAMainDlg::OnAudioSection)
ON_WM_DESTROY()
ON_BN_CLICKED(zuRSetupVKAMainDlg::IDC_USER, &zuRSetupVKAMainDlg::OnUserSection)
ON_BN_CLICKED(zuRSetupVKAMainDlg::IDC_DISPLAY, &zuRSetupVKAMainDlg::OnDisplaySection)
ON_BN_CLICKED(zuRSetupVKAMainDlg::IDC_STORAGE, &zuRSetupVKAMainDlg::OnStorageSection)
ON_BN_CLICKED(zuRSetupVKAMainDlg::IDC_NETWORK, &zuRSetupVKAMainDlg::OnNetworkSection)
ON_WM_CLOSE()
END_MESSAGE_MAP()

zuRSetupVKAMainDlg::zuRSetupVKAMainDlg() : CDialog(IDD_VKA_MAIN) {
    // The slots point to members of the frame, so the pages live as long as the frame does and are
    // not to be deleted through m_pages.
    m_pages[camera_title] = &m_cameraTitle;
    m_pages[camera_color] = &m_cameraColor;
    m_pages[camera_ptz] = &m_cameraPtz;
    m_pages[camera_cover] = &m_cameraCover;
    m_pages[display_screen] = &m_displayScreen;
    m_pages[display_main] = &m_displayMain;
    m_pages[display_spot1] = &m_displaySpot1;
    m_pages[display_spot2] = &m_displaySpot2;
    m_pages[display_spot3] = &m_displaySpot3;
    m_pages[display_spot4] = &m_displaySpot4;
    m_pages[event_custom] = &m_eventCustom;
    m_pages[event_motion] = &m_eventMotion;
    m_pages[event_sensor] = &m_eventSensor;
    m_pages[event_vloss] = &m_eventVloss;
    m_pages[event_storage] = &m_eventStorage;
    m_pages[event_action] = &m_eventAction;
    m_pages[audio] = &m_audio;
    m_pages[user_group] = &m_userGroup;
    m_pages[user_creation] = &m_userCreation;
    m_pages[storage] = &m_storage;
    m_pages[network] = &m_network;
}

zuRSetupVKAMainDlg::~zuRSetupVKAMainDlg() = default;

void zuRSetupVKAMainDlg::setNotifyWindow(HWND notifyWindow) {
    m_notifyWnd = notifyWindow;
}

void zuRSetupVKAMainDlg::setPictureSource(INT_PTR pictureSource) {
    // Kept as a plain number and turned back into a zuDrawInterface pointer in createPages, so the
    // caller must pass exactly such a pointer.
    m_pictureSource = pictureSource;
}

void zuRSetupVKAMainDlg::setRecord(BYTE* record) {
    // The record is not copied: the pages read and write the caller's buffer, which must hold
    // vka::RECORD_SIZE bytes and outlive the frame.
    m_record = record;
}

void zuRSetupVKAMainDlg::setFirmwareVersion(const char* text) {
    // Copies the full size of m_firmwareText, whatever the length of the text, so the caller's
    // buffer must be at least that large. Null clears the text.
    if (text != nullptr)
        std::memcpy(m_firmwareText, text, sizeof(m_firmwareText));
    else
        std::memset(m_firmwareText, 0, sizeof(m_firmwareText));
}

void zuRSetupVKAMainDlg::setModel(int model) {
    m_model = model;
}

void zuRSetupVKAMainDlg::setVersion(int version) {
    m_version = version;
}

const CShadeButtonST* zuRSetupVKAMainDlg::sectionButton(int buttonId) const {
    // Button i of m_sectionButtons belongs to row i of SECTION_TABLE. An id that is no section
    // button gives null, which sectionIcon turns into 0.
    for (int i = 0; i < SECTIONS; ++i)
        if (SECTION_TABLE[i].button == buttonId)
            return &m_sectionButtons[static_cast<std::size_t>(i)];
    return nullptr;
}

int zuRSetupVKAMainDlg::sectionIcon(int buttonId) const {
    const CShadeButtonST* button = sectionButton(buttonId);
    return button != nullptr ? button->icon_id() : 0;
}

BOOL zuRSetupVKAMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (int i = 0; i < SECTIONS; ++i)
        m_sectionButtons[static_cast<std::size_t>(i)].SubclassDlgItem(SECTION_TABLE[i].button, this);
    m_ok.SubclassDlgItem(IDOK, this);
    m_cancel.SubclassDlgItem(IDCANCEL, this);
    setTexts();
    // The pages have to exist before the loop below can show one; show passes over a page without
    // a window.
    createPages();
    for (CShadeButtonST& button : m_sectionButtons)
        SetSectionButtonLook(button, false);
    SetFaceButtonLook(m_ok);
    SetFaceButtonLook(m_cancel);
    // The first section the rights permit opens, without the reloads a button press runs.
    for (int i = 0; i < SECTIONS; ++i) {
        // Sections without the right are skipped, and the first permitted one ends the search. If
        // camera is refused and event permitted, the event button is marked and the sensor page
        // shown. With no section permitted, no page is shown.
        if (!permitted(i))
            continue;
        setSectionIcons(i);
        // When display is the first permitted section, its button gets the marked icon but no page
        // is shown.
        if (i != DISPLAY)
            show(SECTION_TABLE[i].first);
        break;
    }
    const BOOL offered = m_version >= VERSION_STORAGE_NETWORK;
    GetDlgItem(IDC_STORAGE)->ShowWindow(offered ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_NETWORK)->ShowWindow(offered ? SW_SHOW : SW_HIDE);
    // The display section is not offered by this frame.
    GetDlgItem(IDC_DISPLAY)->ShowWindow(SW_HIDE);
    return TRUE;
}

void zuRSetupVKAMainDlg::setTexts() {
    CzuRemoteSetupApp& app = theSetupApp();
    SetWindowText(app.GetText(TEXT_CAPTION));
    SetDlgItemText(IDC_MAIN_MENU, app.GetText(20153));
    for (const section& s : SECTION_TABLE)
        SetDlgItemText(s.button, app.GetText(s.text));
    SetDlgItemText(IDOK, app.GetText(10002));
    SetDlgItemText(IDCANCEL, app.GetText(10003));
}

void zuRSetupVKAMainDlg::createPages() {
    // The pages' templates place the grid control by its class.
    com::register_control_class(grid::CLSID_grid);
    for (page_slot slot : CREATION_ORDER) {
        vka_page* p = m_pages[slot];
        if (p == nullptr)
            continue;
        // These values go in before Create, because creating a page runs its OnInitDialog, and a
        // page such as the custom events page loads from the record right there.
        p->setModel(m_model);
        p->setFirmwareVersion(m_firmwareText);
        p->setRecord(m_record);
        // Two pages need more than the others: motion gets the picture source, and event action
        // gets the version that decides on its popup tab. Both must have it before Create too.
        if (slot == event_motion)
            m_eventMotion.setPictureSource(reinterpret_cast<zuDrawInterface*>(m_pictureSource));
        if (slot == event_action)
            m_eventAction.setVersion(m_version);
        p->Create(p->m_nIDTemplate, this);
        p->setFrameWindow(m_hWnd);
        p->SetWindowPos(nullptr, PAGE_AREA.left, PAGE_AREA.top, PAGE_AREA.right - PAGE_AREA.left,
                        PAGE_AREA.bottom - PAGE_AREA.top, SWP_NOZORDER);
        // Pages start hidden, since they all cover the same area; OnInitDialog or a section button
        // shows one afterwards.
        p->ShowWindow(SW_HIDE);
    }
}

bool zuRSetupVKAMainDlg::permitted(int section) const {
    const setup::record_view r(m_record, vka::RECORD_SIZE);
    // The byte is read on each call and not kept, so a right changed in the record counts from the
    // next check on.
    return r.u8(SECTION_TABLE[section].rights) != 0;
}

void zuRSetupVKAMainDlg::setSectionIcons(int shownSection) {
    for (int i = 0; i < SECTIONS; ++i)
        m_sectionButtons[static_cast<std::size_t>(i)].SetIcon(i == shownSection ? ICON_SECTION_SHOWN : ICON_SECTION);
}

void zuRSetupVKAMainDlg::show(page_slot slot) {
    // Like hide, save and load, this passes over an empty slot or a page without a window, so
    // callers need no checks of their own.
    if (vka_page* p = m_pages[slot]; p != nullptr && p->m_hWnd != nullptr)
        p->ShowWindow(SW_SHOW);
}

void zuRSetupVKAMainDlg::hide(page_slot slot) {
    if (vka_page* p = m_pages[slot]; p != nullptr && p->m_hWnd != nullptr)
        p->ShowWindow(SW_HIDE);
}

// The section a page belongs to: its rights byte decides whether the page may write.
static int section_of(frame::page_slot slot) {
    switch (slot) {
        case frame::camera_title:
        case frame::camera_color:
        case frame::camera_ptz:
        case frame::camera_cover:
            return CAMERA;
        case frame::event_custom:
        case frame::event_motion:
        case frame::event_sensor:
        case frame::event_vloss:
        case frame::event_storage:
        case frame::event_action:
            return EVENT;
        case frame::audio:
            return AUDIO;
        case frame::user_group:
        case frame::user_creation:
            return USER;
        case frame::storage:
            return STORAGE;
        case frame::network:
            return NETWORK;
        // The display pages arrive here. A new page slot without a case of its own would be judged
        // by the display right.
        default:
            return DISPLAY;
    }
}

void zuRSetupVKAMainDlg::save(page_slot slot) {
    // A page of a section the account may not open never writes, however it was shown.
    if (vka_page* p = m_pages[slot]; p != nullptr && p->m_hWnd != nullptr && permitted(section_of(slot)))
        p->Save();
}

void zuRSetupVKAMainDlg::load(page_slot slot) {
    // Loading asks for no right; only save does.
    if (vka_page* p = m_pages[slot]; p != nullptr && p->m_hWnd != nullptr)
        p->Load();
}

void zuRSetupVKAMainDlg::hideAllPages() {
    // Besides hiding, this saves both user pages, so it has to run before openSection reloads
    // them; the other way round, their unsaved edits would be lost.
    for (page_slot slot : {camera_title, camera_color, camera_ptz, camera_cover, event_sensor, event_vloss,
                           event_motion, event_storage, event_custom, event_action, audio, user_group,
                           user_creation})
        hide(slot);
    save(user_group);
    save(user_creation);
    for (page_slot slot : {display_screen, display_main, display_spot1, display_spot2, display_spot3,
                           display_spot4, storage, network})
        hide(slot);
}

void zuRSetupVKAMainDlg::refuseSection() {
    CzuRemoteSetupApp& app = theSetupApp();
    MessageBox(app.GetText(TEXT_REFUSED), app.GetText(TEXT_WARNING), MB_ICONWARNING);
}

zuRSetupVKAMainDlg::page_slot zuRSetupVKAMainDlg::displayPage() const {
    // Without f7 the display section opens on the template page. With it, the 8-channel model
    // opens on the first spot page and other models on the main page.
    char copy[FIRMWARE_TEXT_SIZE];
    const bool field7 = TakeFirmwareText(m_firmwareText, copy).f7();
    if (!field7)
        return display_screen;
    return m_model == MODEL_8_CHANNELS ? display_spot1 : display_main;
}

void zuRSetupVKAMainDlg::openSection(int section) {
    // The event action page is saved first, even if the section is then refused. Opening the event
    // section reloads that page below, and without this save its edits would be overwritten by the
    // old record.
    save(event_action);
    // A refusal returns before anything is hidden, so the current page and the marked button stay
    // as they were.
    if (!permitted(section)) {
        refuseSection();
        return;
    }
    setSectionIcons(section);
    hideAllPages();
    page_slot first = SECTION_TABLE[section].first;
    // Camera and audio pages are not reloaded and keep their unsaved edits until Apply. Pressing
    // User while event pages are up saves the action page, checks the user right, hides the pages,
    // loads both user pages and shows user_group.
    switch (section) {
        case EVENT:
            load(event_action);
            break;
        case USER:
            load(user_group);
            load(user_creation);
            break;
        case STORAGE:
            m_storage.Reload();
            break;
        case NETWORK:
            load(network);
            break;
        case DISPLAY:
            // The page in the table is only a placeholder for display; firmware and model decide
            // which one opens.
            first = displayPage();
            break;
        default:
            break;
    }
    show(first);
}

void zuRSetupVKAMainDlg::OnCameraSection() {
    openSection(CAMERA);
}
void zuRSetupVKAMainDlg::OnAlarmEventSection() {
    openSection(EVENT);
}
void zuRSetupVKAMainDlg::OnDisplaySection() {
    openSection(DISPLAY);
}
void zuRSetupVKAMainDlg::OnAudioSection() {
    openSection(AUDIO);
}
void zuRSetupVKAMainDlg::OnUserSection() {
    openSection(USER);
}
void zuRSetupVKAMainDlg::OnStorageSection() {
    openSection(STORAGE);
}
void zuRSetupVKAMainDlg::OnNetworkSection() {
    openSection(NETWORK);
}

LRESULT zuRSetupVKAMainDlg::OnShowCameraPage(WPARAM wParam, LPARAM) {
    // The section's pages are hidden first, so a number outside 1 to 4 leaves no camera page
    // visible.
    for (page_slot slot : CAMERA_PAGES)
        hide(slot);
    if (wParam >= 1 && wParam <= std::size(CAMERA_PAGES))
        show(CAMERA_PAGES[wParam - 1]);
    return 0;
}

LRESULT zuRSetupVKAMainDlg::OnShowEventPage(WPARAM wParam, LPARAM) {
    for (page_slot slot : EVENT_PAGES)
        hide(slot);
    // Pages 1 to 5 need no further right. Number 6, the action page, has a rights byte of its own
    // beside that of the event section.
    if (wParam >= 1 && wParam <= 5) {
        show(EVENT_PAGES[wParam - 1]);
    } else if (wParam == 6) {
        if (setup::record_view(m_record, vka::RECORD_SIZE).u8(RIGHTS_EVENT_ACTION) != 0)
            show(event_action);
        else
            refuseSection();
    }
    return 0;
}

LRESULT zuRSetupVKAMainDlg::OnShowUserPage(WPARAM wParam, LPARAM) {
    hide(user_group);
    hide(user_creation);
    // Both pages are saved before one is loaded, so the load brings back the user's own edits and
    // also shows what the other page has just written.
    save(user_group);
    save(user_creation);
    if (wParam == 1 || wParam == 2) {
        const page_slot slot = wParam == 1 ? user_group : user_creation;
        load(slot);
        show(slot);
    }
    return 0;
}

LRESULT zuRSetupVKAMainDlg::OnShowDisplayPage(WPARAM wParam, LPARAM) {
    for (page_slot slot : DISPLAY_PAGES)
        hide(slot);
    // The template pages reload on every display message, whichever page comes next.
    load(display_screen);
    if (wParam >= 1 && wParam <= std::size(DISPLAY_PAGES)) {
        const page_slot slot = DISPLAY_PAGES[wParam - 1];
        // Page 1 is display_screen, which has just been loaded and needs no second load. With
        // wParam 3, DISPLAY_PAGES[2], the first spot page, is loaded and shown.
        if (wParam >= 2)
            load(slot);
        show(slot);
    }
    return 0;
}

void zuRSetupVKAMainDlg::OnApply() {
    // Pages that are hidden are saved as well, because edits stay in them while other sections are
    // open. save leaves out sections without the right.
    for (page_slot slot : SAVE_ORDER)
        save(slot);
    CDialog::OnOK();
}

BOOL zuRSetupVKAMainDlg::PreTranslateMessage(MSG* msg) {
    // Neither Enter nor Escape ends the frame.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void zuRSetupVKAMainDlg::OnDestroy() {
    Default();
}

void zuRSetupVKAMainDlg::OnClose() {
    // A page's editor or message box ends first, innermost first; then the frame, as Cancel.
    EndModalsAbove(this);
    // Ends without saving the pages. What OnEdit, the section changes or the user pages have
    // already written stays in the record, so the caller has to go by the result.
    EndDialog(IDCANCEL);
}
