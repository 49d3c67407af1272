/*
 * Lays out the display page, fills it from m_client_settings and writes changes back to that block
 * through the message map. The owner sets the company code, version text and block before creating
 * the window, because OnInitDialog reads them while the page is being made. The two time lists are
 * stored as list positions and not as seconds, so the same number can mean different times on
 * different editions. Edit notifications are ignored until m_ready is set, which keeps the filling
 * of the page from altering the block.
 */
#include "setup_display/zusetup_config.h"

#include "config/company.h"
#include "ui/commdlg.h"
#include "ui/dialog.h"
#include "viewer_settings/module_settings.h"

#include <cstring>

namespace {

using namespace zusetup_config_ids;


constexpr DWORD tab = WS_VISIBLE | WS_TABSTOP;
// An auto check box flips itself before its click is reported, so the click handlers can read the
// new state from the control.
constexpr DWORD check = tab | BS_AUTOCHECKBOX;
constexpr DWORD group = WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD label = WS_VISIBLE | SS_LEFT;
// CBS_SORT is left out on purpose of order: entries must stay as added, since their positions are
// what gets stored.
constexpr DWORD list = tab | CBS_DROPDOWNLIST | WS_VSCROLL;

// WS_GROUP on the overlay button opens the radio group and WS_GROUP on the note closes it, so the
// three output buttons exclude one another. The password and version rows lack WS_VISIBLE and stay
// hidden until OnInitDialog shows them. The folder edit is read-only, so a person changes it
// through the browse button.
const ui::dialog_template_registration config_template{
    {IDD_SETUP_CONFIG,
     DS_CONTROL | WS_CHILD,
     0,
     0,
     0,
     300,
     250,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_OSD_GROUP, WC_BUTTON, group, 0, u"Video OSD", 7, 4, 286, 30},
         {IDC_OSD_TITLE, WC_BUTTON, check, 0, u"Title", 15, 16, 50, 10},
         {IDC_OSD_NAME, WC_BUTTON, check, 0, u"Name", 70, 16, 50, 10},
         {IDC_OSD_DATE, WC_BUTTON, check, 0, u"Date", 125, 16, 50, 10},
         {IDC_OSD_TIME, WC_BUTTON, check, 0, u"Time", 180, 16, 50, 10},
         {IDC_OSD_RESOLUTION, WC_BUTTON, check, 0, u"Resolution", 235, 16, 55, 10},
         {IDC_OUTPUT_GROUP, WC_BUTTON, group, 0, u"Video Output", 7, 38, 286, 46},
         {IDC_OVERLAY, WC_BUTTON, tab | WS_GROUP | BS_AUTORADIOBUTTON, 0, u"Overlay Mixer", 15, 50, 80, 10},
         {IDC_RENDERER, WC_BUTTON, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, u"Video Renderer", 100, 50, 80, 10},
         {IDC_GDI, WC_BUTTON, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, u"GDI", 185, 50, 80, 10},
         {IDC_OUTPUT_NOTE, WC_STATIC, label | WS_GROUP, 0,
          u"* Changes to the Video Output will not take effect until you restart the client program.", 15, 63,
          270, 18},
         {IDC_MODE_GROUP, WC_BUTTON, group, 0, u"Video Mode", 7, 88, 286, 46},
         {IDC_SEQUENCE_LABEL, WC_STATIC, label, 0, u"Sequence Interval :", 15, 102, 80, 8},
         {IDC_SEQUENCE, WC_COMBOBOX, list, 0, u"", 100, 100, 60, 100},
         {IDC_SEC1, WC_STATIC, label, 0, u"sec", 165, 102, 30, 8},
         {IDC_ALARM_LABEL, WC_STATIC, label, 0, u"Alarm Pop-up :", 15, 118, 80, 8},
         {IDC_ALARM_POPUP, WC_COMBOBOX, list, 0, u"", 100, 116, 60, 100},
         {IDC_SEC2, WC_STATIC, label, 0, u"sec", 165, 118, 30, 8},
         {IDC_DISPLAY_GROUP, WC_BUTTON, group, 0, u"Video Display", 7, 138, 286, 28},
         {IDC_QUALITY, WC_BUTTON, check, 0, u"Quality Improve", 15, 150, 100, 10},
         {IDC_FOLDER_GROUP, WC_BUTTON, group, 0, u"Save Directory", 7, 170, 286, 30},
         {IDC_SAVE_FOLDER, WC_EDIT, tab | ES_AUTOHSCROLL | ES_READONLY, WS_EX_CLIENTEDGE, u"", 15, 182, 240,
          12},
         {IDC_BROWSE, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"...", 260, 181, 25, 14},
         {IDC_PASSWORD_LABEL, WC_STATIC, SS_LEFT, 0, u"Password", 15, 210, 60, 8},
         {IDC_PASSWORD, WC_EDIT, WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, WS_EX_CLIENTEDGE, u"", 80, 208,
          100, 12},
         {IDC_VERSION_LABEL, WC_STATIC, SS_LEFT, 0, u"S/W Verstion", 15, 228, 60, 8},
         {IDC_VERSION, WC_EDIT, WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, WS_EX_CLIENTEDGE, u"", 80, 226,
          100, 12},
     }}};

struct item_text {
    int id;
    lang::text_id text;
};
// Replaces the template's English captions with the loaded language. Controls whose text is data,
// and the browse button with its dots, are left out; both "sec" labels share one text.
constexpr item_text item_texts[] = {
    {IDC_OSD_GROUP, 20468},      {IDC_OSD_TITLE, 10011},
    {IDC_OSD_NAME, 10035},       {IDC_OSD_DATE, 10171},
    {IDC_OSD_TIME, 10107},       {IDC_OSD_RESOLUTION, 20138},
    {IDC_OUTPUT_GROUP, 20469},   {IDC_OVERLAY, 10174},
    {IDC_RENDERER, 20470},       {IDC_GDI, 10173},
    {IDC_OUTPUT_NOTE, 30106},    {IDC_MODE_GROUP, 20471},
    {IDC_SEQUENCE_LABEL, 20472}, {IDC_ALARM_LABEL, 20473},
    {IDC_SEC1, 10175},           {IDC_SEC2, 10175},
    {IDC_DISPLAY_GROUP, 20500},  {IDC_QUALITY, 20474},
    {IDC_FOLDER_GROUP, 20475},   {IDC_PASSWORD_LABEL, 10053},
    {IDC_VERSION_LABEL, 20031},
};

bool shows_password(WORD code) {
    return code == config::company_32 || code == config::company_33 || code == config::company_49 ||
           code == config::company_233;
}

// An id with no control on the page is passed over.
void show_item(CWnd& dlg, int id, bool show) {
    if (CWnd* item = dlg.GetDlgItem(id))
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Paths of this system end with its separator.
constexpr WCHAR path_separator = u'/';

} // namespace

// Without a dialog nothing happens. Callers that want another entry than the first must select it
// afterwards, as OnInitDialog does.
void fill_combo_from_strings(CWnd* dialog, int id, const std::vector<std::u16string>& strings) {
    if (!dialog)
        return;
    dialog->SendDlgItemMessage(id, WM_CLEAR);
    for (const auto& s : strings)
        dialog->SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    dialog->SendDlgItemMessage(id, CB_SETCURSEL, 0);
}

// The two edits report EN_CHANGE for text set by the program as well as for typing, which is why
// their handlers test m_ready. The button and list handlers have no such test, as setting a check
// or a selection by message sends no click or selection change.
BEGIN_MESSAGE_MAP(zusetup_config, CDialog)
ON_BN_CLICKED(IDC_OSD_TITLE, &zusetup_config::OnOsdTitle)
ON_BN_CLICKED(IDC_OSD_NAME, &zusetup_config::OnOsdName)
ON_BN_CLICKED(IDC_OSD_DATE, &zusetup_config::OnOsdDate)
ON_BN_CLICKED(IDC_OSD_TIME, &zusetup_config::OnOsdTime)
ON_BN_CLICKED(IDC_OSD_RESOLUTION, &zusetup_config::OnOsdResolution)
ON_BN_CLICKED(IDC_QUALITY, &zusetup_config::OnQualityImprove)
ON_BN_CLICKED(IDC_OVERLAY, &zusetup_config::OnOverlay)
ON_BN_CLICKED(IDC_RENDERER, &zusetup_config::OnRenderer)
ON_BN_CLICKED(IDC_GDI, &zusetup_config::OnGdi)
ON_CBN_SELCHANGE(IDC_SEQUENCE, &zusetup_config::OnSequenceChange)
ON_CBN_SELCHANGE(IDC_ALARM_POPUP, &zusetup_config::OnAlarmPopupChange)
ON_EN_CHANGE(IDC_SAVE_FOLDER, &zusetup_config::OnSaveFolderChange)
ON_EN_CHANGE(IDC_PASSWORD, &zusetup_config::OnPasswordChange)
ON_BN_CLICKED(IDC_BROWSE, &zusetup_config::OnBrowseFolder)
ON_WM_CLOSE()
END_MESSAGE_MAP()

zusetup_config::zusetup_config() : CDialog(IDD_SETUP_CONFIG) {
    // A zeroed block is a usable start: the switches are off, the output is the overlay and both
    // lists stand on their first entry.
    std::memset(&m_client_settings, 0, sizeof m_client_settings);
}

// The lists are filled before a position is selected in them, and m_ready is set last, after the
// edits have received their texts.
BOOL zusetup_config::OnInitDialog() {
    CDialog::OnInitDialog();
    const bool edition_71 = m_company_code == config::company_71;
    const std::u16string none = viewer::language_text(10040);
    // Position 3 means 15 seconds on edition 71 and 10 seconds elsewhere. Inserting or moving an
    // entry would change the meaning of settings already stored.
    fill_combo_from_strings(
        this, IDC_SEQUENCE,
        edition_71 ? std::vector<std::u16string>{u"5", u"7", u"10", u"15", u"20", u"30", u"40", u"60"}
                   : std::vector<std::u16string>{u"2", u"3", u"5", u"10", u"30", u"60", u"300"});
    // Position 0 is the "none" text, so the times start at 1: position 2 is 7 seconds on edition
    // 71 and 3 seconds elsewhere.
    fill_combo_from_strings(
        this, IDC_ALARM_POPUP,
        edition_71 ? std::vector<std::u16string>{none, u"5", u"7", u"10", u"15", u"20", u"30", u"40", u"60"}
                   : std::vector<std::u16string>{none, u"2", u"3", u"5", u"10", u"15", u"20", u"30", u"60"});
    for (const auto& i : item_texts)
        SetDlgItemText(i.id, CString(viewer::language_text(i.text)));

    const client_settings& s = m_client_settings;
    CheckDlgButton(IDC_OSD_TITLE, s.osd_title ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OSD_NAME, s.osd_name ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OSD_DATE, s.osd_date ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OSD_TIME, s.osd_time ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OSD_RESOLUTION, s.osd_resolution ? BST_CHECKED : BST_UNCHECKED);
    // The numbers 0, 1 and 2 must match those stored by OnOverlay, OnRenderer and OnGdi. Another
    // value leaves the three buttons unchecked.
    CheckDlgButton(IDC_OVERLAY, s.video_output == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_RENDERER, s.video_output == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_GDI, s.video_output == 2 ? BST_CHECKED : BST_UNCHECKED);
    // A position past the end leaves the list without a selection. Position 7 is 60 seconds on
    // edition 71 but has no entry in the seven-entry list; the block then keeps the 7 until a
    // person picks something.
    SendDlgItemMessage(IDC_SEQUENCE, CB_SETCURSEL, s.sequence_interval);
    SendDlgItemMessage(IDC_ALARM_POPUP, CB_SETCURSEL, s.alarm_popup);
    CheckDlgButton(IDC_QUALITY, s.quality_improve ? BST_CHECKED : BST_UNCHECKED);
    // Setting this text triggers OnSaveFolderChange, which returns early here, so merely opening
    // the page does not rewrite the stored folder.
    SetDlgItemText(IDC_SAVE_FOLDER,
                   CString(viewer::field_text(s.save_folder, viewer::save_folder_units + 1)));
    // The field holds the password's hash (or nothing): it is never put into the edit. Left alone,
    // the edit keeps the stored password; what is typed replaces it.
    SetDlgItemText(IDC_PASSWORD, u"");
    // Typing stops at the number of characters that OnPasswordChange passes on as the field's
    // limit.
    SendDlgItemMessage(IDC_PASSWORD, EM_LIMITTEXT, viewer::client_password_units);
    SetDlgItemText(IDC_VERSION, m_version_text);

    // Hidden rows have been given their texts all the same; the edition decides just their
    // visibility.
    const bool password = shows_password(m_company_code);
    show_item(*this, IDC_PASSWORD_LABEL, password);
    show_item(*this, IDC_PASSWORD, password);
    const bool version = m_company_code == config::company_30;
    show_item(*this, IDC_VERSION_LABEL, version);
    show_item(*this, IDC_VERSION, version);

    m_ready = true;
    return TRUE;
}

// Gives 1 for checked and 0 for the other states, the form in which the block keeps its switches.
LONG zusetup_config::check_state(int id) const {
    return IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
}

void zusetup_config::OnOsdTitle() {
    m_client_settings.osd_title = check_state(IDC_OSD_TITLE);
}
void zusetup_config::OnOsdName() {
    m_client_settings.osd_name = check_state(IDC_OSD_NAME);
}
void zusetup_config::OnOsdDate() {
    m_client_settings.osd_date = check_state(IDC_OSD_DATE);
}
void zusetup_config::OnOsdTime() {
    m_client_settings.osd_time = check_state(IDC_OSD_TIME);
}
void zusetup_config::OnOsdResolution() {
    m_client_settings.osd_resolution = check_state(IDC_OSD_RESOLUTION);
}
void zusetup_config::OnQualityImprove() {
    m_client_settings.quality_improve = check_state(IDC_QUALITY);
}
void zusetup_config::OnOverlay() {
    m_client_settings.video_output = 0;
}
void zusetup_config::OnRenderer() {
    m_client_settings.video_output = 1;
}
void zusetup_config::OnGdi() {
    m_client_settings.video_output = 2;
}

// With nothing selected the list answers -1, which the cast would turn into 65535, so the stored
// position is then left alone.
void zusetup_config::OnSequenceChange() {
    const LRESULT sel = SendDlgItemMessage(IDC_SEQUENCE, CB_GETCURSEL);
    if (sel >= 0)
        m_client_settings.sequence_interval = static_cast<WORD>(sel);
}

// Stores the position including the "none" entry, so 0 means no pop-up time was chosen.
void zusetup_config::OnAlarmPopupChange() {
    const LRESULT sel = SendDlgItemMessage(IDC_ALARM_POPUP, CB_GETCURSEL);
    if (sel >= 0)
        m_client_settings.alarm_popup = static_cast<WORD>(sel);
}

// Makes sure the stored folder ends with a separator: "/media/E/video" becomes "/media/E/video/",
// "/" stays as it is, and an empty text becomes "/".
void zusetup_config::store_save_folder(const CString& text) {
    std::u16string folder = text.str();
    if (folder.empty() || folder.back() != path_separator)
        folder += path_separator;
    viewer::store_text(m_client_settings.save_folder, viewer::save_folder_units, folder);
}

// The edit is read-only, so once the page is ready this runs when OnBrowseFolder sets the text.
void zusetup_config::OnSaveFolderChange() {
    if (!m_ready)
        return;
    CString text;
    GetDlgItemText(IDC_SAVE_FOLDER, text);
    store_save_folder(text);
}

// Without the m_ready test, the empty text set by OnInitDialog would wipe the stored hash. Once
// the page is ready, typing something and deleting it again does store an empty password.
void zusetup_config::OnPasswordChange() {
    if (!m_ready)
        return;
    CString text;
    GetDlgItemText(IDC_PASSWORD, text);
    // Saving setup.bin turns it into its hash.
    viewer::store_text(m_client_settings.client_password, viewer::client_password_units, text.str());
}

namespace {

// The browser opens in the folder shown, so a person starts from where the videos go now.
int browse_from_folder(HWND browser, UINT msg, LPARAM, LPARAM folder) {
    // The folder is the lParam given in BROWSEINFO, and TRUE says that it is a path string and not
    // an item list. The selection has to wait for this message because the browser window does not
    // exist earlier.
    if (msg == BFFM_INITIALIZED && folder != 0)
        ::SendMessage(browser, BFFM_SETSELECTIONW, TRUE, folder);
    return 0;
}

} // namespace

// Cancelling, or choosing something that has no path, leaves both the edit and the block as they
// were.
void zusetup_config::OnBrowseFolder() {
    CString current;
    GetDlgItemText(IDC_SAVE_FOLDER, current);
    WCHAR display[MAX_PATH] = {};
    BROWSEINFO bi{};
    bi.hwndOwner = m_hWnd;
    bi.pszDisplayName = display;
    // The title and lParam below point into current, so it must stay alive and unchanged until the
    // browser returns.
    bi.lpszTitle = current;
    bi.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
    bi.lpfn = browse_from_folder;
    bi.lParam = current.IsEmpty() ? 0 : reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(current));
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolder(&bi);
    if (!chosen)
        return;
    WCHAR path[MAX_PATH] = {};
    const BOOL ok = SHGetPathFromIDList(chosen, path);
    // The item list belongs to the caller. It is freed before the result is tested, so the early
    // return does not leak it.
    ILFree(chosen);
    if (!ok)
        return;
    CString folder(path);
    // The empty test comes first because the last index of an empty text would be -1.
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != path_separator)
        folder += path_separator;
    SetDlgItemText(IDC_SAVE_FOLDER, folder);
    // The text set above already reaches the block through OnSaveFolderChange; storing it here
    // again gives the same value and does not depend on that notification.
    store_save_folder(folder);
}
