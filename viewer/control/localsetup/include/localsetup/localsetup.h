#pragma once
// The Local Setup dialog: a frame with two tab pages (the address book and the display settings).

#include "com/host.h"
#include "grid/zuSpread.h"
#include "lang/language_table.h"
#include "viewer_settings/client_settings.h"
#include "setup_display/zusetup_config.h"
#include "viewer_settings/dvr_info.h"
#include "ui/afx.h"
#include "ui/commctrl.h"

#include <string>
#include <vector>

class zusetup_connection : public CDialog {
public:
    zusetup_connection();
    ~zusetup_connection() override;

    std::vector<_GROUP_INFO> m_groups;
    WORD m_company_code = 0;
    BOOL m_web_mode = FALSE;
    // The index of one group (the one connected) followed as earlier groups are deleted; -1 when none
    // is followed or it was deleted itself.
    int m_followed_group = -1;

    // Selection: level 0 root, 1 group, 2 recorder.
    int selected_group() const { return sel_group_; }
    int selected_dvr() const { return sel_dvr_; }
    int selected_level() const { return sel_level_; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnTreeSelChanged(NMHDR* nm, LRESULT* result);
    afx_msg void OnTreeRClick(NMHDR* nm, LRESULT* result);
    afx_msg void OnAddGroup();
    afx_msg void OnDeleteGroup();
    afx_msg void OnAdd();
    afx_msg void OnModify();
    afx_msg void OnDelete();
    afx_msg void OnIgnore() {}
    void OnCellChange(LONG c, LONG r);

    DECLARE_MESSAGE_MAP()

private:
    HWND tree() const;
    // The tree filled again; the recorder `dvr` of group `group` selected when given, else the last
    // recorder.
    void fill_tree(int group = -1, int dvr = -1);
    HTREEITEM insert_item(HTREEITEM parent, const std::u16string& text, int image, LPARAM data);
    void select_item(HTREEITEM item);
    void enable_details(bool on);
    void show_defaults();
    void show_client_grid();
    void show_dvr(const _DVR_INFO& d);
    bool duplicate_address(int skip) const;
    bool validate();
    bool recorder_grid_has_camera();
    void store_dvr(int index);
    int warn(lang::text_id id, UINT icon = MB_ICONWARNING);

    // The viewer's grid hosts; the grids themselves come from the template by their CLSID.
    zuSpread dvr_grid_{grid::CLSID_grid2};
    zuSpread client_grid_{grid::CLSID_grid2};
    com::event_sink_map sinks_;
    CString user_id_;
    CString password_;
    int stream_kind_ = 0;
    HIMAGELIST images_ = nullptr; // the tree's pictures, owned here
    HTREEITEM root_item_ = nullptr;
    HTREEITEM group_item_ = nullptr;
    HTREEITEM dvr_item_ = nullptr;
    int sel_group_ = -1;
    int sel_dvr_ = -1;
    int sel_level_ = 0;
    bool ready_ = false;
};

class zusetup_main_dlg : public CDialog {
public:
    explicit zusetup_main_dlg(CWnd* parent = nullptr);
    ~zusetup_main_dlg() override;

    // The main dialog's group array and settings block; set before DoModal.
    void setAddressBook(std::vector<_GROUP_INFO>* groups, client_settings* settings);
    void setWebMode(BOOL web) { web_mode_ = web; }
    // The recorder software version text the display page shows in the edition that has it.
    void setVersionText(const CString& text) { config_->setVersionText(text); }
    // The group whose place the caller follows (its connected one); after OK, where it is now, or -1
    // when the operator deleted it.
    void setFollowedGroup(int group) { followed_group_ = group; }
    int followedGroup() const { return connection_->m_followed_group; }
    // The file Restore replaces (this user's own), the company code that offers Backup and Restore,
    // and the file Backup copies: the one in force, which is the other until the user has their own.
    void setSetupFile(std::string path, WORD company_code, std::string in_force = {});

    zusetup_connection* connection_page() const { return connection_; }
    zusetup_config* config_page() const { return config_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnBackup();
    afx_msg void OnRestore();
    afx_msg void OnTabChange(NMHDR* nm, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    std::u16string ask_file(bool save);

    zusetup_connection* connection_ = nullptr;
    zusetup_config* config_ = nullptr;
    std::vector<_GROUP_INFO>* groups_ = nullptr;
    client_settings* settings_ = nullptr;
    std::string setup_path_;
    std::string in_force_path_;
    WORD company_code_ = 0;
    BOOL web_mode_ = FALSE;
    int followed_group_ = -1;
};

namespace viewer {
// Restore: reads a chosen setup.bin, checks version, size and structure, and replaces `target`
// in one step. 0 done, 30107 another version, 30108 unreadable or not replaced.
int restore_setup_file(const std::string& chosen, const std::string& target);
// Backup: copies `source` to `destination` in one step; false when it failed.
bool backup_setup_file(const std::string& source, const std::string& destination);
} // namespace viewer
