/*
 * Searches a recorder's log over a time range and shows the result page by page. OnSearch joins
 * the date and time pickers into a range, forgets the old pages and asks fetchPage for page 0.
 * fetchPage picks the plain or the detailed fetch, keeps the returned block in m_block, fills the
 * list and notes in m_pages where the page began and ended. Next continues from the time of the
 * last record in that block, while Previous and the page selector start again from a stored page
 * start. Each row keeps its time as item data for moving the time line.
 */
#include "dialogs_logs/zulog_search_dlg.h"

#include "lang/text_format.h"
#include "ui/commctrl.h"
#include "viewer_settings/module_settings.h"

#include <algorithm>
#include <cstring>

namespace {

// The message map's ranges lean on these values: 227 to 234 and 239 to 240 are kind boxes, with
// 263 and 268 mapped singly. A new kind box with an id outside them needs its own map entry, or
// its clicks won't update the "all" box.
enum : int {
    IDC_RANGE_GROUP = 1084,
    IDC_START_LABEL = 21,
    IDC_END_LABEL = 23,
    IDC_START_DATE = 1022,
    IDC_START_TIME = 1034,
    IDC_END_DATE = 1025,
    IDC_END_TIME = 1023,
    IDC_SEARCH = 1020,
    IDC_CONDITION_GROUP = 214,
    IDC_CHANNEL_GROUP = 216,
    // The sixteen channel boxes take consecutive ids, 2001 to 2016, so other controls must stay
    // out of that range.
    IDC_FIRST_CHANNEL = 2001,
    IDC_LOG_LIST = 1050,
    IDC_PREVIOUS = 1017,
    IDC_NEXT = 1001,
    IDC_PAGES = 1080,
    IDC_GO_TO_TIMELANE = IDCANCEL,
    IDC_DVR_COMBO = 215,
    IDC_DVR_LABEL = 425,
    // Kind boxes.
    IDC_ALARM = 227,
    IDC_MOTION = 228,
    IDC_RECORD = 229,
    IDC_SYSTEM = 230,
    IDC_MANUAL = 231,
    IDC_STORAGE = 232,
    IDC_SETUP = 233,
    IDC_VLOSS = 234,
    IDC_VIDEO = 239,
    IDC_H264_RECORD = 240,
    IDC_SMART = 263,
    IDC_USER_DEFINE = 268,
    IDC_ALL = 269,
};

struct kind_box {
    int id;
    lang::text_id text;
};

// The kind boxes of each template, in the order they are laid out.
const std::vector<kind_box> h264_boxes = {{IDC_ALL, 20459},    {IDC_SYSTEM, 10056},     {IDC_SETUP, 10113},
                                          {IDC_MOTION, 10102}, {IDC_SMART, 42002},      {IDC_ALARM, 10095},
                                          {IDC_VLOSS, 10101},  {IDC_H264_RECORD, 10059}};
const std::vector<kind_box> vka_boxes = {{IDC_ALL, 20459},    {IDC_ALARM, 20002},  {IDC_USER_DEFINE, 20148},
                                         {IDC_SYSTEM, 10056}, {IDC_MOTION, 10102}, {IDC_STORAGE, 10189},
                                         {IDC_SETUP, 10113},  {IDC_VIDEO, 10179},  {IDC_RECORD, 10059},
                                         {IDC_MANUAL, 41015}};
// This set has no IDC_ALL box, which is why OnAll and OnKind return at once for it.
const std::vector<kind_box> other_boxes = {
    {IDC_ALARM, 10095}, {IDC_MOTION, 10102}, {IDC_RECORD, 10161}, {IDC_SYSTEM, 10056}, {IDC_MANUAL, 41015}};

constexpr DWORD tab = WS_VISIBLE | WS_TABSTOP;

// The three templates differ only in their kind boxes. The channel group and all sixteen channel
// boxes must stay in each of them, because OnInitDialog uses those controls without a null check.
// The order of the items is also the tab order.
ui::dialog_template make_template(UINT id, const std::vector<kind_box>& boxes) {
    std::vector<ui::dialog_item> items = {
        {IDC_RANGE_GROUP, WC_BUTTON, WS_VISIBLE | BS_GROUPBOX, 0, u"", 7, 4, 186, 66},
        {IDC_START_LABEL, WC_STATIC, WS_VISIBLE | SS_LEFT, 0, u"", 14, 18, 44, 8},
        {IDC_START_DATE, DATETIMEPICK_CLASS, tab | DTS_SHORTDATEFORMAT, 0, u"", 60, 16, 70, 13},
        {IDC_START_TIME, DATETIMEPICK_CLASS, tab | DTS_TIMEFORMAT, 0, u"", 134, 16, 52, 13},
        {IDC_END_LABEL, WC_STATIC, WS_VISIBLE | SS_LEFT, 0, u"", 14, 35, 44, 8},
        {IDC_END_DATE, DATETIMEPICK_CLASS, tab | DTS_SHORTDATEFORMAT, 0, u"", 60, 33, 70, 13},
        {IDC_END_TIME, DATETIMEPICK_CLASS, tab | DTS_TIMEFORMAT, 0, u"", 134, 33, 52, 13},
        {IDC_SEARCH, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 136, 51, 50, 14},
        {IDC_CONDITION_GROUP, WC_BUTTON, WS_VISIBLE | BS_GROUPBOX, 0, u"", 199, 4, 194, 66},
    };
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Boxes fill a grid of three per row: index 4 lands in column 1 and row 1, at x 268 and y
        // 28. The ten VKA boxes need four rows, the last ending at y 62, inside the group box that
        // ends at 70.
        const short x = static_cast<short>(206 + static_cast<int>(i % 3) * 62);
        const short y = static_cast<short>(16 + static_cast<int>(i / 3) * 12);
        items.push_back({boxes[i].id, WC_BUTTON, tab | BS_AUTOCHECKBOX, 0, u"", x, y, 60, 10});
    }
    // The channel group and its boxes start hidden; OnInitDialog shows them for the company codes
    // that use them.
    items.push_back({IDC_CHANNEL_GROUP, WC_BUTTON, BS_GROUPBOX, 0, u"", 7, 72, 386, 38});
    // Two rows of eight: index 9 is the second box of the second row, at x 61 and y 95.
    for (int ch = 0; ch < 16; ++ch)
        items.push_back({IDC_FIRST_CHANNEL + ch, WC_BUTTON, WS_TABSTOP | BS_AUTOCHECKBOX, 0, u"",
                         static_cast<short>(14 + (ch % 8) * 47), static_cast<short>(82 + (ch / 8) * 13), 44,
                         10});
    const std::vector<ui::dialog_item> rest = {
        {IDC_LOG_LIST, WC_LISTVIEW, tab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, u"",
         7, 114, 386, 108},
        {IDC_DVR_LABEL, WC_STATIC, SS_LEFT, 0, u"", 7, 230, 20, 8},
        {IDC_DVR_COMBO, WC_COMBOBOX, WS_TABSTOP | CBS_DROPDOWNLIST, 0, u"", 30, 228, 60, 60},
        {IDC_PREVIOUS, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 166, 227, 24, 14},
        {IDC_PAGES, WC_COMBOBOX, tab | CBS_DROPDOWNLIST | WS_VSCROLL, 0, u"", 193, 227, 40, 100},
        {IDC_NEXT, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 236, 227, 24, 14},
        {IDC_GO_TO_TIMELANE, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 272, 227, 66, 14},
        {IDOK, WC_BUTTON, tab | BS_DEFPUSHBUTTON, 0, u"", 343, 227, 50, 14},
    };
    items.insert(items.end(), rest.begin(), rest.end());
    return {
        id,   WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 0, 0, 400, 248, u"", u"MS Shell Dlg", 8,
        items};
}

// These are built during static initialization, in order of definition, so they must stay below
// the box vectors they read.
const ui::dialog_template_registration h264_template{make_template(IDD_LOG_SEARCH_H264, h264_boxes)};
const ui::dialog_template_registration vka_template{make_template(IDD_LOG_SEARCH_VKA, vka_boxes)};
const ui::dialog_template_registration other_template{make_template(IDD_LOG_SEARCH, other_boxes)};

// Must equal the widths given to the first three columns in OnInitDialog, because the description
// column is sized from what this sum leaves.
constexpr int fixed_columns = 38 + 38 + 150;

std::u16string text_of(lang::text_id id) {
    return viewer::language_text(id);
}

// One box may stand for several bits, as IDC_SYSTEM does with 0xE003.
struct flag_bit {
    int id;
    int bits;
};

// The detailed fetch's filter: text fields of 32 bytes left empty, then numbers set to -1.
std::vector<unsigned char> make_filter(int numbers) {
    // Ten text fields take 320 bytes; eight numbers bring the filter to 352 bytes and nine to 356.
    // Four 0xFF bytes make one 32-bit -1.
    std::vector<unsigned char> filter(10 * 32 + static_cast<std::size_t>(numbers) * 4, 0);
    std::fill(filter.begin() + 10 * 32, filter.end(), 0xFF);
    return filter;
}

void replace_all(std::u16string& s, std::u16string_view from, std::u16string_view to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text can't loop forever.
    for (std::size_t at = s.find(from); at != std::u16string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

} // namespace

BEGIN_MESSAGE_MAP(zulog_search_dlg, resizable_list_dialog)
ON_WM_CLOSE()
ON_BN_CLICKED(IDC_SEARCH, &zulog_search_dlg::OnSearch)
ON_BN_CLICKED(IDC_NEXT, &zulog_search_dlg::OnNext)
ON_BN_CLICKED(IDC_PREVIOUS, &zulog_search_dlg::OnPrevious)
ON_CBN_SELCHANGE(IDC_PAGES, &zulog_search_dlg::OnPageSelect)
ON_NOTIFY(NM_DBLCLK, IDC_LOG_LIST, &zulog_search_dlg::OnListDblClk)
ON_BN_CLICKED(IDC_ALL, &zulog_search_dlg::OnAll)
ON_CONTROL_RANGE(BN_CLICKED, IDC_ALARM, IDC_VLOSS, &zulog_search_dlg::OnKind)
ON_CONTROL_RANGE(BN_CLICKED, IDC_VIDEO, IDC_H264_RECORD, &zulog_search_dlg::OnKind)
ON_CONTROL_RANGE(BN_CLICKED, IDC_SMART, IDC_SMART, &zulog_search_dlg::OnKind)
ON_CONTROL_RANGE(BN_CLICKED, IDC_USER_DEFINE, IDC_USER_DEFINE, &zulog_search_dlg::OnKind)
END_MESSAGE_MAP()

zulog_search_dlg::zulog_search_dlg(CWnd* pParent) : resizable_list_dialog(IDD_LOG_SEARCH, pParent) {
    m_listId = IDC_LOG_LIST;
    m_followers = {IDC_PREVIOUS, IDC_PAGES, IDC_NEXT, IDC_GO_TO_TIMELANE, IDOK};
    m_minTrack = {579, 260};
    m_fixedColumnsWidth = fixed_columns;
    m_lastColumn = 3;
}

// The network log form is tested first and wins whatever the model is. A model 5 recorder whose
// version is 0 falls through to the general template.
UINT zulog_search_dlg::templateFor(dvr_connection& agent) {
    if (agent.networkLogForm())
        return IDD_LOG_SEARCH_H264;
    if (dvrCompareModel(agent.getModel(), 5) && agent.getVersion() != 0)
        return IDD_LOG_SEARCH_VKA;
    return IDD_LOG_SEARCH;
}

zulog_search_dlg::variant zulog_search_dlg::currentVariant() const {
    switch (m_nIDTemplate) {
        case IDD_LOG_SEARCH_H264:
            return variant::h264;
        case IDD_LOG_SEARCH_VKA:
            return variant::vka;
        default:
            return variant::other;
    }
}

// The template alone doesn't decide: apart from H.264, which takes the plain fetch, the choice
// follows the model code as the recorder translates it, with 5 to 8 taking the detailed one.
bool zulog_search_dlg::detailedFetch(dvr_connection& agent) {
    if (currentVariant() == variant::h264)
        return false;
    const int kind = agent.toModel(m_modelCode);
    return kind >= 5 && kind <= 8;
}

bool zulog_search_dlg::checked(int id) const {
    // A box the opened template lacks is never ticked.
    return ::GetDlgItem(m_hWnd, id) != nullptr && IsDlgButtonChecked(id) == BST_CHECKED;
}

void zulog_search_dlg::enable(int id, bool on) {
    if (CWnd* item = GetDlgItem(id))
        item->EnableWindow(on ? TRUE : FALSE);
}

void zulog_search_dlg::warn(lang::text_id id) {
    // The text is a local copy, so the wording replaced for company code 71 doesn't touch the
    // language table.
    std::u16string text = text_of(id);
    if (m_companyCode == 71 && (id == 30120 || id == 30129 || id == 30127))
        replace_all(text, u"Durvel", u"Pravix");
    MessageBox(lang::format_text(text).c_str(), text_of(lang::warning_caption_id).c_str(), MB_ICONWARNING);
}

BOOL zulog_search_dlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(text_of(20495).c_str());
    const std::pair<int, lang::text_id> texts[] = {
        {IDC_RANGE_GROUP, 20462}, {IDC_START_LABEL, 20457},     {IDC_END_LABEL, 20458},
        {IDC_SEARCH, 10027},      {IDC_CONDITION_GROUP, 20463}, {IDC_PREVIOUS, 10169},
        {IDC_NEXT, 10170},        {IDC_GO_TO_TIMELANE, 20437},  {IDOK, 10002}};
    for (const auto& [id, text] : texts)
        SetDlgItemText(id, text_of(text).c_str());
    SetDlgItemText(IDC_DVR_LABEL, u"DVR");
    for (int ch = 0; ch < 16; ++ch)
        SetDlgItemText(IDC_FIRST_CHANNEL + ch, lang::format_text(text_of(20565), {ch + 1}).c_str());
    const variant v = currentVariant();
    const auto& boxes = v == variant::h264 ? h264_boxes : v == variant::vka ? vka_boxes : other_boxes;
    for (const auto& box : boxes) {
        lang::text_id text = box.text;
        if (v == variant::other && m_companyCode == 71 && box.id == IDC_RECORD)
            text = 10204;
        if (v == variant::other && m_companyCode == 71 && box.id == IDC_SYSTEM)
            text = 10178;
        SetDlgItemText(box.id, text_of(text).c_str());
    }

    HWND list = ::GetDlgItem(m_hWnd, IDC_LOG_LIST);
    ::SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    list_view::add_column(list, 0, text_of(10194), 38);
    list_view::add_column(list, 1, text_of(10103), 38);
    list_view::add_column(list, 2, text_of(m_companyCode == 65 ? 41000 : 10171), 150);
    list_view::add_column(list, 3, text_of(20155), description_width());

    for (int id : {IDC_START_TIME, IDC_END_TIME})
        SendDlgItemMessage(id, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(u"HH:mm:ss"));
    if (m_companyCode == 71) {
        // SYSTEMTIME puts the day of the week before the day, hence the 0 in third place. The
        // dates run from 1 January 2008 to 31 December 2032.
        const SYSTEMTIME range[2] = {{2008, 1, 0, 1, 0, 0, 0, 0}, {2032, 12, 0, 31, 23, 59, 59, 0}};
        for (int id : {IDC_START_DATE, IDC_END_DATE})
            SendDlgItemMessage(id, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
    }
    dvr_connection* agent = m_main ? m_main->search_agent() : nullptr;
    if (agent) {
        std::int32_t now = 0;
        agent->getCurrentTime(&now);
        agent->time().setTime(now);
        SYSTEMTIME st{};
        agent->time().toTime(now, st, 0);
        // The same recorder time goes into all four pickers, so the range is empty until the user
        // changes one; OnSearch refuses an empty range.
        for (int id : {IDC_START_DATE, IDC_START_TIME, IDC_END_DATE, IDC_END_TIME})
            SendDlgItemMessage(id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    }
    enable(IDC_PREVIOUS, false);
    enable(IDC_NEXT, false);

    for (const auto& box : boxes)
        CheckDlgButton(box.id, BST_CHECKED);
    // Hiding the manual box isn't enough, since checked() ignores visibility. It must also be
    // unticked, or plainFlags would still add its bit for company code 65.
    if (v != variant::h264) {
        const bool manual = m_companyCode == 65 && (m_modelCode == 18 || m_modelCode == 19);
        CheckDlgButton(IDC_MANUAL, manual ? BST_CHECKED : BST_UNCHECKED);
        if (CWnd* box = GetDlgItem(IDC_MANUAL))
            box->ShowWindow(manual ? SW_SHOW : SW_HIDE);
    }
    const bool channel_boxes = m_companyCode == 32 || m_companyCode == 71;
    // Without a recorder, or for other company codes, the count is 0 and every channel box stays
    // hidden.
    const int channels = agent && channel_boxes ? std::clamp(agent->getChannelCount(), 0, 16) : 0;
    // Hidden boxes are ticked too, because channelMask reads them even when the user can't: a
    // recorder without visible boxes is then searched on all its channels.
    for (int ch = 0; ch < 16; ++ch) {
        CheckDlgButton(IDC_FIRST_CHANNEL + ch, BST_CHECKED);
        GetDlgItem(IDC_FIRST_CHANNEL + ch)->ShowWindow(ch < channels ? SW_SHOW : SW_HIDE);
    }
    GetDlgItem(IDC_CHANNEL_GROUP)->ShowWindow(channel_boxes ? SW_SHOW : SW_HIDE);
    if (!channel_boxes) {
        // Without the channel boxes the list takes their room.
        RECT group{}, list_rc{};
        // The list's top moves up to the group's top while its bottom stays, so the controls below
        // it keep their places.
        GetDlgItem(IDC_CHANNEL_GROUP)->GetWindowRect(&group);
        ::GetWindowRect(list, &list_rc);
        ScreenToClient(&group);
        ScreenToClient(&list_rc);
        ::MoveWindow(list, list_rc.left, group.top, list_rc.right - list_rc.left, list_rc.bottom - group.top,
                     TRUE);
        fit_description_column();
    }
    CenterWindow(m_pParentWnd);
    remember_size();
    return TRUE;
}

// Copies the state of the "all" box to the other kinds. The manual box is left out because it may
// be hidden, and a tick there would go unseen. CheckDlgButton sends no click, so OnKind doesn't
// run for each box.
void zulog_search_dlg::OnAll() {
    const variant v = currentVariant();
    if (v == variant::other)
        return;
    const UINT state = IsDlgButtonChecked(IDC_ALL);
    for (const auto& box : v == variant::h264 ? h264_boxes : vka_boxes)
        if (box.id != IDC_MANUAL)
            CheckDlgButton(box.id, state);
}

// The "all" box is ticked exactly when each other kind is. The manual box doesn't count: hidden
// and unticked, it would keep "all" from ever being ticked again.
void zulog_search_dlg::OnKind(UINT) {
    const variant v = currentVariant();
    if (v == variant::other)
        return;
    bool all = true;
    for (const auto& box : v == variant::h264 ? h264_boxes : vka_boxes)
        if (box.id != IDC_ALL && box.id != IDC_MANUAL)
            all = all && checked(box.id);
    CheckDlgButton(IDC_ALL, all ? BST_CHECKED : BST_UNCHECKED);
}

// Joins the bits of the ticked boxes. In the H.264 window, system, alarm and motion give 0x1 | 0x4
// | 0x20 = 0x25; in the others, system and motion give 0xE003 | 0x8 = 0xE00B. A result of 0 makes
// fetchPage empty the list without asking the recorder.
int zulog_search_dlg::plainFlags() const {
    static const flag_bit h264[] = {{IDC_SYSTEM, 0x1}, {IDC_SMART, 0x2},        {IDC_ALARM, 0x4},
                                    {IDC_VLOSS, 0x8},  {IDC_H264_RECORD, 0x10}, {IDC_MOTION, 0x20},
                                    {IDC_SETUP, 0x40}};
    static const flag_bit other[] = {
        {IDC_SYSTEM, 0xE003}, {IDC_ALARM, 0x4}, {IDC_MOTION, 0x8}, {IDC_RECORD, 0x20}};
    int flags = 0;
    if (currentVariant() == variant::h264) {
        for (const auto& f : h264)
            flags |= checked(f.id) ? f.bits : 0;
    } else {
        for (const auto& f : other)
            flags |= checked(f.id) ? f.bits : 0;
        if (m_companyCode == 65 && checked(IDC_MANUAL))
            flags |= 0x1000;
    }
    return flags;
}

// The table follows the model code, not the template, and the same box has different bits in each:
// alarm and motion give 0xC for models 6 to 8, but 0xC000 for model 5.
int zulog_search_dlg::detailedFlags() const {
    static const flag_bit qx_vkd[] = {
        {IDC_SYSTEM, 0x1}, {IDC_ALARM, 0x4}, {IDC_MOTION, 0x8}, {IDC_RECORD, 0x20}};
    static const flag_bit vka[] = {{IDC_ALARM, 0x4000},  {IDC_USER_DEFINE, 0x40000}, {IDC_SYSTEM, 0xFFD},
                                   {IDC_MOTION, 0x8000}, {IDC_STORAGE, 0x780000},    {IDC_SETUP, 0x3000},
                                   {IDC_VIDEO, 0x30000}, {IDC_RECORD, 0x1800000}};
    int flags = 0;
    if (dvrCompareModel(m_modelCode, 6) || dvrCompareModel(m_modelCode, 7) ||
        dvrCompareModel(m_modelCode, 8)) {
        for (const auto& f : qx_vkd)
            flags |= checked(f.id) ? f.bits : 0;
    } else if (dvrCompareModel(m_modelCode, 5)) {
        for (const auto& f : vka)
            flags |= checked(f.id) ? f.bits : 0;
    } else {
        // For the remaining models the boxes are ignored and the low 19 bits are all set.
        flags = 0x7FFFF;
    }
    return flags;
}

// Bit i stands for the box with id IDC_FIRST_CHANNEL + i. Four channels with the third box
// unticked give binary 1011, or 0xB. The clamp keeps the loop within the sixteen boxes.
int zulog_search_dlg::channelMask(dvr_connection& agent) const {
    const int channels = std::clamp(agent.toChannel(m_modelCode), 0, 16);
    int mask = 0;
    for (int i = 0; i < channels; ++i)
        if (checked(IDC_FIRST_CHANNEL + i))
            mask |= 1 << i;
    return mask;
}

// A block starts with three 32-bit numbers, the third being the record count, and the records
// follow at byte 12. The returned pointer leads into m_block, so it is valid only until the block
// is reset or replaced. Without a block the result is null and the count 0.
const dvr_log_record* zulog_search_dlg::blockRecords(int* count) const {
    *count = 0;
    if (!m_block)
        return nullptr;
    std::int32_t header[3];
    std::memcpy(header, m_block.get(), sizeof header);
    // The fetch asks for at most a page; a larger count than that is never read.
    *count = std::clamp(header[2], 0, page_records);
    return reinterpret_cast<const dvr_log_record*>(static_cast<const unsigned char*>(m_block.get()) + 12);
}

// Returns 0 with the new block in m_block, -1 when the recorder refuses, or -2 when it didn't
// answer. Only company code 32 sends the channel mask here.
int zulog_search_dlg::fetchPlain(dvr_connection& agent, _sDVR_DTIME& from, _sDVR_DTIME& to, int flags) {
    log_block block{nullptr, nullptr};
    const int code = m_companyCode == 32 ? agent.getLogEx(&from, &to, flags, channelMask(agent), 1, &block)
                                         : agent.getLog(&from, &to, flags, 1, &block);
    if (dvr_connection::unanswered(code))
        return -2; // the main dialog names the recorder
    if (code != 0)
        return -1;
    m_block = std::move(block);
    return 0;
}

// Models 6 to 8 and company code 32 use the call that takes a channel mask; the rest use the one
// without. The results are those of fetchPlain, except that -2 also covers errors already shown in
// a box.
int zulog_search_dlg::fetchDetailed(dvr_connection& agent, _sDVR_DTIME& from, _sDVR_DTIME& to) {
    const bool ex_family =
        dvrCompareModel(m_modelCode, 6) || dvrCompareModel(m_modelCode, 7) || dvrCompareModel(m_modelCode, 8);
    const int flags = detailedFlags();
    // The length of the filter depends on the recorder: nine numbers only for company code 32
    // outside models 6 to 8, from version 10 on, and eight otherwise.
    const bool nine = m_companyCode == 32 && !ex_family && agent.getVersion() >= 10;
    const std::vector<unsigned char> filter = make_filter(nine ? 9 : 8);
    log_block block{nullptr, nullptr};
    int code;
    if (ex_family || m_companyCode == 32)
        code = agent.getLogVKA16Ex(&from, &to, 1, 0, 0, 0, page_records, flags, filter.data(),
                                   channelMask(agent), &block);
    else
        code = agent.getLogVKA16(&from, &to, 1, 0, 0, 0, page_records, flags, filter.data(), &block);
    // These codes have messages of their own. Returning -2 after one keeps OnSearch from adding
    // its general warning.
    static const std::pair<int, lang::text_id> errors[] = {{1014, 20131}, {1018, 30035}, {1034, 30120},
                                                           {1035, 30128}, {1036, 30129}, {1037, 30126},
                                                           {1038, 30127}};
    if (dvr_connection::unanswered(code))
        return -2; // the main dialog names the recorder
    for (const auto& [err, text] : errors)
        if (code == err) {
            warn(text);
            return -2;
        }
    if (code != 0)
        return -1;
    m_block = std::move(block);
    return 0;
}

std::int32_t zulog_search_dlg::rowTime(int row) const {
    return static_cast<std::int32_t>(list_view::data(::GetDlgItem(m_hWnd, IDC_LOG_LIST), row));
}

// Appends rows until the records or the page run out. lastAdded ends at the last record shown,
// inside the caller's block, and is left as it was when no row is added.
void zulog_search_dlg::addRows(dvr_connection& agent, int page, const dvr_log_record* records, int count,
                               bool systemReading, const dvr_log_record** lastAdded) {
    HWND list = ::GetDlgItem(m_hWnd, IDC_LOG_LIST);
    const log_text_context ctx{viewer::module_language_table(), m_companyCode};
    for (int i = 0; i < count && m_rowsOnPage < page_records; ++i) {
        const dvr_log_record& r = records[i];
        std::u16string channel, description;
        // Plain fetches are read as system records, with the record's own text after a colon and
        // its "%20" marks turned into spaces; detailed ones are read as events of the chosen
        // model.
        if (systemReading) {
            channel = system_log_channel_column(r.value);
            description = system_log_description(ctx, r) + u": " + record_text(r);
            replace_all(description, u"%20", u" ");
        } else {
            channel = event_channel_column(static_cast<std::uint8_t>(r.category),
                                           static_cast<std::uint8_t>(r.sub_category));
            description = event_log_description(ctx, r, m_modelCode);
        }
        _sDVR_DTIME t = r.time;
        const std::int32_t seconds = agent.time().toTime(t, 0);
        // Numbering runs on across pages: on page index 2 with four rows present, the next row is
        // 2 * 100 + 4 + 1 = 205.
        const int row = list_view::insert_row(
            list, m_rowsOnPage, lang::format_text(u"%d", {page * page_records + m_rowsOnPage + 1}),
            static_cast<LPARAM>(seconds));
        list_view::set_text(list, row, 1, channel);
        list_view::set_text(list, row, 2, date_time_column(r.time, m_dateLayout));
        list_view::set_text(list, row, 3, description);
        ++m_rowsOnPage;
        *lastAdded = &r;
    }
}

// Loads one page starting at the time given in from. The page may be a known one or the one right
// after the last known, so pages are added without gaps. The count returned is that of the block,
// which can be higher than the number of rows shown. m_currentPage and the selector change only
// when records came back.
int zulog_search_dlg::fetchPage(int page, std::int32_t from) {
    dvr_connection* agent = m_main ? m_main->search_agent() : nullptr;
    if (!agent || page < 0 || page > m_pagesKnown)
        return -1;
    const bool detailed = detailedFetch(*agent);
    const int flags = detailed ? 0 : plainFlags();
    HWND list = ::GetDlgItem(m_hWnd, IDC_LOG_LIST);
    // With no kind ticked there is nothing to ask for, so the list is emptied and the known pages
    // stay as they are.
    if (!detailed && flags == 0) {
        ::SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
        m_rowsOnPage = 0;
        return 0;
    }
    _sDVR_DTIME start{}, end{};
    agent->time().toTime(from, start, 0);
    agent->time().toTime(m_searchEnd, end, 0);
    ::SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
    m_rowsOnPage = 0;
    // The slot is made before the fetch and stays if that fails, so m_pages can be longer than
    // m_pagesKnown. Only m_pagesKnown tells how many pages were really loaded.
    if (page == m_pagesKnown)
        m_pages.push_back(log_page_entry{});
    // The last record shown on the page before, kept by value; page 0 has none before it.
    const dvr_log_record skip =
        page > 0 ? m_pages[static_cast<std::size_t>(page - 1)].last : dvr_log_record{};

    // Dropping the old block first means that after a failed fetch blockRecords reports nothing,
    // not the records of another page.
    m_block.reset();
    const int fetched = detailed ? fetchDetailed(*agent, start, end) : fetchPlain(*agent, start, end, flags);
    if (fetched != 0)
        return fetched;

    int count = 0;
    const dvr_log_record* records = blockRecords(&count);
    log_page_entry& entry = m_pages[static_cast<std::size_t>(page)];
    // The start is the block's first record, even if that row is skipped below. Returning to this
    // page then fetches from the same time and skips up to the same record.
    if (count > 0) {
        _sDVR_DTIME first = records[0].time;
        entry.start = agent->time().toTime(first, 0);
    }
    const dvr_log_record* last = nullptr;
    if (detailed) {
        addRows(*agent, page, records, count, false, &last);
    } else {
        // A page starts at a time in whole seconds, so the block can open with records the page
        // before already showed. Rows begin after the matching record: a match at index 2 gives
        // begin 3, and a full block then shows 97 rows. Without a match all of them are shown.
        int begin = 0;
        for (int i = 0; i < count; ++i)
            if (std::memcmp(&records[i], &skip, sizeof skip) == 0) {
                begin = i + 1;
                break;
            }
        addRows(*agent, page, records + begin, count - begin, true, &last);
    }
    // A block shorter than a page means the range is used up. The test uses the block's count, not
    // the rows, since skipped records make a full block show fewer rows.
    enable(IDC_NEXT, count >= page_records);
    // An empty block adds no page and leaves m_currentPage alone, though the list is already
    // cleared.
    if (count < 1)
        return -1;
    // If every record was skipped, the old mark is kept, so the page after this one still knows
    // what to skip.
    entry.last = last ? *last : skip;
    m_currentPage = page;
    // Only a page loaded for the first time gets a selector entry; loading it again must not add a
    // second one. The entry shows the index plus 1.
    if (page == m_pagesKnown) {
        ++m_pagesKnown;
        SendDlgItemMessage(IDC_PAGES, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(lang::format_text(u"%d", {page + 1}).c_str()));
    }
    // Setting the selection by message raises no CBN_SELCHANGE, so OnPageSelect isn't entered
    // again.
    SendDlgItemMessage(IDC_PAGES, CB_SETCURSEL, static_cast<WPARAM>(m_currentPage));
    return count;
}

void zulog_search_dlg::OnSearch() {
    dvr_connection* agent = m_main ? m_main->search_agent() : nullptr;
    if (!agent)
        return;
    auto picked = [&](int date_id, int time_id) {
        SYSTEMTIME d{}, t{};
        SendDlgItemMessage(date_id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&d));
        SendDlgItemMessage(time_id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
        // The date of one picker with the time of the other, as local time of the recorder.
        d.wHour = t.wHour;
        d.wMinute = t.wMinute;
        d.wSecond = t.wSecond;
        return agent->time().toTime(d, 0);
    };
    const std::int32_t start = picked(IDC_START_DATE, IDC_START_TIME);
    const std::int32_t end = picked(IDC_END_DATE, IDC_END_TIME);
    m_searchStart = start;
    m_searchEnd = end;
    // Equal times are refused as well as reversed ones, before the old pages are dropped.
    if (start >= end) {
        warn(20253);
        return;
    }
    enable(IDC_PREVIOUS, false);
    enable(IDC_NEXT, false);
    CWaitCursor wait;
    // Page starts and skip marks belong to the old range, so they go before page 0 is fetched.
    m_pages.clear();
    SendDlgItemMessage(IDC_PAGES, CB_RESETCONTENT);
    m_pagesKnown = 0;
    m_currentPage = -1;
    // Only -1 needs a message here: 0 means that no kind was ticked, and -2 was already reported
    // elsewhere.
    if (fetchPage(0, m_searchStart) == -1)
        warn(30042);
}

// The next page starts at the time of the last record in the current block, which is why fetchPage
// may receive that record again.
void zulog_search_dlg::OnNext() {
    std::int32_t from = 0;
    int count = 0;
    const dvr_log_record* records = blockRecords(&count);
    dvr_connection* agent = m_main ? m_main->search_agent() : nullptr;
    if (records && count > 0 && agent) {
        _sDVR_DTIME last = records[count - 1].time;
        from = agent->time().toTime(last, 0);
    }
    const int result = fetchPage(m_currentPage + 1, from);
    // On failure the Previous button keeps its state, as m_currentPage hasn't moved.
    if (result >= 0)
        enable(IDC_PREVIOUS, true);
    if (result == 0)
        enable(IDC_NEXT, false);
}

void zulog_search_dlg::OnPrevious() {
    const int page = m_currentPage - 1;
    if (page < 0 || page >= static_cast<int>(m_pages.size()))
        return;
    fetchPage(page, m_pages[static_cast<std::size_t>(page)].start);
    // m_currentPage moves only on success, so after a failed fetch the button follows the page
    // that is still current.
    if (m_currentPage == 0)
        enable(IDC_PREVIOUS, false);
}

void zulog_search_dlg::OnPageSelect() {
    const int sel = static_cast<int>(SendDlgItemMessage(IDC_PAGES, CB_GETCURSEL));
    WCHAR text[16] = {};
    if (sel >= 0)
        SendDlgItemMessage(IDC_PAGES, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text));
    int index = -1;
    // Reads up to six digits: "12" gives 1, then 12, and the subtraction below makes it index 11.
    // With no selection the text is empty, index ends at -2 and the range test returns.
    for (int i = 0; text[i] >= u'0' && text[i] <= u'9' && i < 6; ++i)
        index = (index < 0 ? 0 : index * 10) + (text[i] - u'0');
    index -= 1;
    // Both buttons are switched on first, then switched off again where the chosen page has no
    // neighbour.
    enable(IDC_PREVIOUS, true);
    enable(IDC_NEXT, true);
    if (index < 0 || index >= m_pagesKnown)
        return;
    const int result = fetchPage(index, m_pages[static_cast<std::size_t>(index)].start);
    if (result == 0)
        enable(IDC_NEXT, false);
    if (m_currentPage == 0)
        enable(IDC_PREVIOUS, false);
    // A page before the last known one always has a next page, whatever fetchPage made of the
    // block's size, so this test comes last.
    if (index != m_pagesKnown - 1)
        enable(IDC_NEXT, true);
}

void zulog_search_dlg::OnListDblClk(NMHDR* nm, LRESULT*) {
    // A double click on the empty part of the list comes with row -1 and is ignored.
    const int row = reinterpret_cast<NMITEMACTIVATE*>(nm)->iItem;
    if (row < 0 || !m_main)
        return;
    m_main->fire_move_tl_cursor(rowTime(row), 1);
    m_main->fire_event(1, 0, 0);
}

// Moves the time line to the selected row and leaves the window open, so the base method is not
// called.
void zulog_search_dlg::OnCancel() {
    const int row = list_view::first_selected(::GetDlgItem(m_hWnd, IDC_LOG_LIST));
    if (row >= 0 && m_main)
        m_main->fire_move_tl_cursor(rowTime(row), 1);
}

// Dialog keyboard handling turns Escape into the cancel id, which here belongs to the time line
// button. The key is therefore caught before the base class sees it, and only for this window and
// its children.
BOOL zulog_search_dlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && m_hWnd &&
        (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
        OnOK();
        return TRUE;
    }
    return resizable_list_dialog::PreTranslateMessage(msg);
}

// The viewer is told before the window is destroyed, and no member is used after that.
void zulog_search_dlg::OnOK() {
    if (m_main)
        m_main->fire_log_viewer_enable(1, 0, 0);
    DestroyWindow();
}

// The caption's close button takes the same path, so the viewer is told then too.
void zulog_search_dlg::OnClose() {
    OnOK();
}
