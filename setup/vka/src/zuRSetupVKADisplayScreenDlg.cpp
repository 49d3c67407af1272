/*
 * Hosts one child page per screen type behind a tab control and shows one of them at a time.
 * OnInitDialog creates all the pages at the start and hands each the same record, the model and
 * this page as owner. LoadVal and SaveVal pass the work on to every page that has a window,
 * visible or not, while OnTabChange only switches visibility. A tab's position is also its type
 * number and the argument of subPage.
 */
#include "vka/zuRSetupVKADisplayScreenDlg.h"

#include "ui/commctrl.h"

namespace {

using screen = zuRSetupVKADisplayScreenDlg;

constexpr int CHANNELS_8 = 8;
// Where the child pages sit, in pixels of this page.
constexpr RECT SUB_AREA = {100, 35, 100 + 510, 35 + 400};
constexpr const WCHAR* TAB_TEXTS[vka::SCREEN_TYPES] = {u"Type A", u"Type B", u"Type C", u"Type D", u"Type E"};

// The tab control comes after the shared submenu items of the display pages.
ui::dialog_template screen_template() {
    ui::dialog_template t{
        IDD_VKA_DISPLAY_SCREEN, WS_CHILD | DS_CONTROL, 0, 0, 0, 466, 274, u"", u"Microsoft Sans Serif", 8,
        DisplaySubMenuItems()};
    t.items.push_back(
        {screen::IDC_TABS, WC_TABCONTROL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, u"", 64, 7, 348, 263});
    return t;
}

const ui::dialog_template_registration registration{screen_template()};

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupVKADisplayScreenDlg, vka_display_page)
ON_NOTIFY(TCN_SELCHANGE, zuRSetupVKADisplayScreenDlg::IDC_TABS, &zuRSetupVKADisplayScreenDlg::OnTabChange)
END_MESSAGE_MAP()

zuRSetupVKADisplayScreenDlg::zuRSetupVKADisplayScreenDlg() : vka_display_page(IDD_VKA_DISPLAY_SCREEN) {}

// Maps a type number to its page; any number other than 0 to 3 gives the fifth page, so callers
// keep to the valid range.
vka_screen_sub_page& zuRSetupVKADisplayScreenDlg::subPage(int type) {
    switch (type) {
        case 0:
            return m_sub1;
        case 1:
            return m_sub2;
        case 2:
            return m_sub3;
        case 3:
            return m_sub4;
        default:
            return m_sub5;
    }
}

BOOL zuRSetupVKADisplayScreenDlg::OnInitDialog() {
    vka_display_page::OnInitDialog();
    if (channels() == CHANNELS_8) {
        GetDlgItem(IDC_SPOT3)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_SPOT4)->ShowWindow(SW_HIDE);
    }
    // The 16-split type is not offered on the 8-channel model, though its page is kept.
    const int offered = channels() == CHANNELS_8 ? vka::SCREEN_TYPES - 1 : vka::SCREEN_TYPES;
    for (int t = 0; t < offered; ++t)
        m_tabs.InsertItem(t, TAB_TEXTS[t]);
    for (int t = 0; t < vka::SCREEN_TYPES; ++t)
        subPage(t).setRecord(m_record);
    for (int t = 0; t < vka::SCREEN_TYPES; ++t) {
        vka_screen_sub_page& sub = subPage(t);
        // Model and owner are set before Create, because Create runs the page's own OnInitDialog.
        sub.setModel(m_model);
        sub.setOwner(this);
        sub.Create(sub.m_nIDTemplate, this);
        sub.SetWindowPos(nullptr, SUB_AREA.left, SUB_AREA.top, SUB_AREA.right - SUB_AREA.left,
                         SUB_AREA.bottom - SUB_AREA.top, SWP_NOZORDER);
        // The first page matches the tab that is selected when the control is first filled.
        sub.ShowWindow(t == 0 ? SW_SHOW : SW_HIDE);
    }
    GetDlgItem(IDC_SCREEN)->ShowWindow(m_flags.f7() ? SW_HIDE : SW_SHOW);
    return TRUE;
}

void zuRSetupVKADisplayScreenDlg::DoDataExchange(CDataExchange* pDX) {
    vka_display_page::DoDataExchange(pDX);
    // Binds m_tabs to its window during the base class's OnInitDialog, before the tabs are
    // inserted.
    DDX_Control(pDX, IDC_TABS, m_tabs);
}

void zuRSetupVKADisplayScreenDlg::LoadVal() {
    for (int t = 0; t < vka::SCREEN_TYPES; ++t)
        if (subPage(t).m_hWnd != nullptr)
            subPage(t).Load();
}

// Hidden pages are saved too, so edits made before switching tabs are not lost.
void zuRSetupVKADisplayScreenDlg::SaveVal() {
    for (int t = 0; t < vka::SCREEN_TYPES; ++t)
        if (subPage(t).m_hWnd != nullptr)
            subPage(t).Save();
}

void zuRSetupVKADisplayScreenDlg::OnTabChange(NMHDR*, LRESULT* result) {
    const int shown = m_tabs.GetCurSel();
    for (int t = 0; t < vka::SCREEN_TYPES; ++t)
        subPage(t).ShowWindow(SW_HIDE);
    // With no tab selected the position is -1 and all pages stay hidden.
    if (shown >= 0 && shown < vka::SCREEN_TYPES)
        subPage(shown).ShowWindow(SW_SHOW);
    *result = 0;
}
