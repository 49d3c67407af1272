#pragma once
// The system page the VKD, ZEL and VKB families share: what the recorder reports about itself, the
// mail settings, the user table and its editors, the overwrite, network speed, record time limit and
// disk mode choices, and (ZEL, VKB) the group rights, FTP and firmware-upgrade buttons. One
// implementation keyed by family; each family's page is a thin window that hands it its commands.

#include "setup/edit_baseline.h"
#include "setup/firmware_flags.h"
#include "setup/record_layout.h"
#include "setup/record_view.h"
#include "ui/afx.h"
#include "ui/afx/common_controls.h"
#include "ui/dialog.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

enum class system_family { vkd, zel, vkb };

// Where a family's record keeps what its system page shows and edits. A block of size 0 is a field
// the family lacks. The user fields are fields of every slot (offset of slot 0's).
struct system_fields {
    setup::layout_block managerRights, userRights; // ZEL, VKB
    setup::layout_block recordTimeLimit;
    setup::layout_block deleteData; // VKD
    setup::layout_block diskMode;   // ZEL, VKB
    setup::layout_block defaultServer;
    setup::layout_block users, userId, userEmail, userNotification, userGroup;
    setup::layout_block userRemoved; // VKD: the byte Remove sets in the slot it empties
    setup::layout_block port, mailUser, mailPassword, mailServer;
    setup::layout_block security, networkSpeed, overwrite;
    setup::layout_block firmware, hardware, videoSystem, disks, capacity, ip, mac;
    setup::layout_block ftp; // ZEL, VKB
};

// The fields by their names in a family's layout table; a name the table lacks stops the build.
consteval system_fields make_system_fields(std::span<const setup::layout_block> t, system_family family) {
    using setup::block_named;
    const bool vkd = family == system_family::vkd;
    system_fields f{};
    if (!vkd) {
        f.managerRights = block_named(t, "rights.manager");
        f.userRights = block_named(t, "rights.user");
        f.diskMode = block_named(t, "disk_mode");
        f.ftp = block_named(t, "ftp");
    } else {
        f.deleteData = block_named(t, "delete_data");
        f.userRemoved = block_named(t, "users.removed");
    }
    f.recordTimeLimit = block_named(t, "record_time_limit");
    f.defaultServer = block_named(t, "mail.default_server");
    f.users = block_named(t, "users");
    f.userId = block_named(t, "users.id");
    f.userEmail = block_named(t, "users.email");
    f.userNotification = block_named(t, "users.notification");
    f.userGroup = block_named(t, "users.group");
    f.port = block_named(t, "mail.port");
    f.mailUser = block_named(t, "mail.user");
    f.mailPassword = block_named(t, "mail.password");
    f.mailServer = block_named(t, "mail.server");
    f.security = block_named(t, "security");
    f.networkSpeed = block_named(t, "network_speed");
    f.overwrite = block_named(t, "overwrite");
    f.firmware = block_named(t, "identity.firmware");
    f.hardware = block_named(t, "identity.hardware");
    f.videoSystem = block_named(t, "identity.video_system");
    f.disks = block_named(t, "identity.disks");
    f.capacity = block_named(t, "identity.capacity");
    f.ip = block_named(t, "identity.ip");
    f.mac = block_named(t, "identity.mac");
    return f;
}

class system_page {
public:
    static constexpr int IDC_USERS = 285;
    static constexpr int IDC_ADD = 203;
    static constexpr int IDC_MODIFY = 258;
    static constexpr int IDC_REMOVE = 259;
    static constexpr int IDC_AUTHORITY = 260;
    static constexpr int IDC_FW_UPGRADE = 261;
    static constexpr int IDC_FTP = 262;
    static constexpr int IDC_DEFAULT_SERVER = 543;
    static constexpr int IDC_SERVER = 287;
    static constexpr int IDC_PORT = 282;
    static constexpr int IDC_SECURITY = 291;
    static constexpr int IDC_MAIL_USER = 289;
    static constexpr int IDC_MAIL_PASSWORD = 290;
    static constexpr int IDC_OVERWRITE = 1118;
    static constexpr int IDC_RECORD_TIME_LIMIT = 1119;
    static constexpr int IDC_NETWORK_SPEED = 1120;
    static constexpr int IDC_DISK_MODE = 1121;
    static constexpr int IDC_DELETE_DATA = 1122; // VKD
    // The read-only edits: firmware, hardware, video system, capacity, disks, IP, MAC.
    static constexpr int IDC_FIRMWARE = 1051;
    static constexpr int IDC_MAC = 1057;

    // Runs the family's account editor over a copy of one slot (add or modify mode); true on OK, the
    // copy then holding the edited slot. The ZEL and VKB pages use the shared account dialog unless
    // they set one.
    using account_editor = std::function<bool(std::span<std::uint8_t> slot, bool add)>;

    system_page(system_family family, CDialog& page);

    // The record (null: the page shows nothing of it and its commands do nothing).
    void setRecord(BYTE* record, std::size_t size, const system_fields& fields);
    // `firmwareText` (256 bytes, VKB) goes to the shared account dialog; null for none.
    void setValues(int model, int version, const firmware_flags& flags, CWnd* owner,
                   const char* firmwareText = nullptr);
    void setEditor(account_editor editor) { editor_ = std::move(editor); }

    // Every step of the page's initialisation after the base's: texts, lists, the user list (in
    // `listFont` when given), the record's values, the interlocks and the family's visibility rules.
    void initialise(CFont* listFont);
    void exchange(CDataExchange* pDX);
    // Record to members and the user list; members to record (a list without a selection, and a text
    // or box the operator left as loaded, keep their bytes).
    void load();
    void save();
    void fillUserList();
    // A command from one of the page's controls; false when it is not one of the page's.
    bool command(UINT id, UINT code);

    // How many slots the table has and how many users Add fills it to.
    std::size_t slotCount() const;
    std::size_t addLimit() const;

private:
    void setTexts();
    void fillLists();
    void prepareUserList(CFont* listFont);
    void applyVisibility();
    void defaultServerRule();
    void recordTimeLimitInterlock();
    void overwriteRule();
    void checkTyped(int id);
    void portChanged();
    void portLeft();
    void editUser(int slot, bool add);
    bool editShared(std::span<std::uint8_t> slot, bool add);
    void removeUser();
    void authority();
    void ftp();
    void fwUpgrade();
    void changed();
    int selectedRow() const;
    bool hasRecord() const { return !record_.null(); }
    CWnd* item(int id) const { return page_.GetDlgItem(id); }
    void show(std::initializer_list<int> ids, bool visible) const;
    void enable(std::initializer_list<int> ids, bool enabled) const;
    int frameOf(int list) const;

    system_family family_;
    CDialog& page_;
    setup::record_view record_;
    system_fields fields_{};
    int model_ = 0;
    int version_ = 0;
    firmware_flags flags_;
    CWnd* owner_ = nullptr;
    const char* firmwareText_ = nullptr;
    account_editor editor_;
    CListCtrl list_;

    // Bound to the controls.
    CString display_[7];
    CString mailUser_, mailPassword_, mailServer_;
    int overwrite_ = -1, networkSpeed_ = -1, security_ = -1, recordTimeLimit_ = -1;
    int diskMode_ = 0;
    int port_ = 0;
    int defaultServer_ = 0;
    // What the mail controls showed at the last load or save, so that what the operator leaves stays
    // byte for byte.
    struct mail_shown {
        CString user, password, server;
        int port = 0;
        int defaultServer = 0;
    };
    mail_shown shownMail() const { return {mailUser_, mailPassword_, mailServer_, port_, defaultServer_}; }
    setup::edit_baseline<mail_shown> mailShown_;
    bool loading_ = false;
};

// A family's system page window over `Base` (the family's page base): the shared page does its data
// exchange, its commands, its load and its save.
template <class Base> class system_page_window : public Base {
public:
    void loadFromRecord() override { m_system.load(); }
    void saveToRecord() override { m_system.save(); }

protected:
    system_page_window(UINT templateId, system_family family) : Base(templateId), m_system(family, *this) {}
    void DoDataExchange(CDataExchange* pDX) override { m_system.exchange(pDX); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        return m_system.command(LOWORD(wParam), HIWORD(wParam)) ? TRUE : Base::OnCommand(wParam, lParam);
    }

    system_page m_system;
};

// The page's template for a family (the frames' ids differ; VKD has the delete-data list).
ui::dialog_template SystemPageTemplate(UINT id, system_family family);
