#pragma once
// The event action pages: the relay table, the buzzer, video pop-up, e-mail and remote notification
// lists, the e-mail memo editor, and the log list the host loads but never shows.

#include "vka/vka_action_lists.h"

#include <array>
#include <cstdint>

constexpr UINT IDD_VKA_ACTION_RELAY = 212;
constexpr UINT IDD_VKA_ACTION_BUZZER = 163;
constexpr UINT IDD_VKA_ACTION_POPUP = 694;
constexpr UINT IDD_VKA_ACTION_EMAIL = 157;
constexpr UINT IDD_VKA_ACTION_MEMO = 159;
constexpr UINT IDD_VKA_ACTION_REMOTE = 160;
constexpr UINT IDD_VKA_ACTION_LOG = 165;

class zuRSetupVKAEventActionRelayDlg : public vka_action_page {
public:
    static constexpr int COL_EVENT = 1, COL_ACTIVE = 2, COL_MODE = 3, COL_DWELL_TYPE = 4, COL_DWELL_TIME = 5;
    zuRSetupVKAEventActionRelayDlg() : vka_action_page(IDD_VKA_ACTION_RELAY) {}
    void LoadVal() override;
    void SaveVal() override;

protected:
    BOOL OnInitDialog() override;
    void OnGridDropDown(int, LONG col, LONG row) override;
    void OnGridSelChange(int, LONG col, LONG row) override;

private:
    std::vector<vka::linked_event> m_events;
};

class zuRSetupVKAEventActionBuzzerDlg : public vka_action_page {
public:
    static constexpr int COL_EVENT = 1, COL_ACTIVE = 2, COL_DWELL_TYPE = 3, COL_DWELL_TIME = 4;
    zuRSetupVKAEventActionBuzzerDlg();
    void LoadVal() override;
    void SaveVal() override;

protected:
    BOOL OnInitDialog() override;
    int rowLimit() override;
    void newRow(int row) override;
    void OnGridDropDown(int, LONG col, LONG row) override;
    void OnGridSelChange(int, LONG col, LONG row) override;

private:
    void buildRow(int row);
    std::vector<vka::linked_event> m_events;
};

class zuRSetupVKAEventActionVideoPopupDlg : public vka_action_page {
public:
    static constexpr int COL_EVENT = 1, COL_ACTIVE = 2, COL_SPOT1 = 3, COL_SPOT3 = 5, COL_SPOT4 = 6, COL_MAIN = 7,
                         COL_DWELL_TIME = 8;
    zuRSetupVKAEventActionVideoPopupDlg();
    void LoadVal() override;
    void SaveVal() override;

protected:
    BOOL OnInitDialog() override;
    void newRow(int row) override;
    void OnGridDropDown(int, LONG col, LONG row) override;
    void OnGridSelChange(int, LONG col, LONG row) override;

private:
    void buildRow(int row);
    // Spot monitors 3 and 4 of the 8-channel model stay at none.
    bool spotLocked(LONG col) const;
    void spotReset();
    std::vector<vka::linked_event> m_events;
};

// The e-mail and remote notification lists: a user of the user table and the events to tell about.
class vka_notify_page : public vka_action_page {
public:
    static constexpr int COL_ACTIVE = 1, COL_USER = 2, COL_SENSOR = 3, COL_USER_EVENT = 7;
    vka_notify_page(UINT templateId, const char* list);
    void LoadVal() override;
    void SaveVal() override;
    // The user-table slot of each user list item, 255 for none.
    const std::array<std::uint8_t, 32>& userMap() const { return m_userMap; }

protected:
    BOOL OnInitDialog() override;
    void newRow(int row) override;
    virtual void buildRow(int row);
    // The user table's slot behind a user list item, 255 for none or an index outside the map.
    std::uint8_t userOfItem(int item) const;

private:
    void buildUserMap();
    std::string m_list;
    std::array<std::uint8_t, 32> m_userMap{};
    std::vector<std::u16string> m_userIds;
};

class zuRSetupVKAEventActionEmailMemomDlg : public CDialog {
public:
    static constexpr int IDC_USER_ID = 1036;
    static constexpr int IDC_EMAIL = 383;
    static constexpr int IDC_MEMO = 1038;
    zuRSetupVKAEventActionEmailMemomDlg() : CDialog(IDD_VKA_ACTION_MEMO) {}
    CString m_userId, m_email, m_memo;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnOK() override;

private:
    bool m_filling = false;
};

class zuRSetupVKAEventActionEmailDlg : public vka_notify_page {
public:
    static constexpr int COL_MEMO = 8, COL_INTERVAL = 9;
    static constexpr int IDC_INTERVAL = 6244;
    static constexpr int IDC_INTERVAL_LABEL = 6245;
    zuRSetupVKAEventActionEmailDlg();
    CDialog* editor() const { return m_editor; }
    void LoadVal() override;
    void SaveVal() override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void buildRow(int row) override;
    void OnGridButton(int, LONG col, LONG row, LONG) override;
    void OnGridEdited(int, LONG col, LONG row) override;

private:
    void showIntervals();
    CDialog* m_editor = nullptr;
    int m_shownInterval = -1;
};

class zuRSetupVKAEventActionRemoteDlg : public vka_notify_page {
public:
    zuRSetupVKAEventActionRemoteDlg();

protected:
    BOOL OnInitDialog() override;
};

// Loaded from the log list for the host; nothing shows or saves it.
class zuRSetupVKAEventActionLogDlg : public vka_action_page {
public:
    zuRSetupVKAEventActionLogDlg();
    void LoadVal() override;
    void SaveVal() override {}

protected:
    BOOL OnInitDialog() override;
};
