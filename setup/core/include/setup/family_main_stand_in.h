#pragma once
// What a family's main dialog is until its pages are built: it keeps what the exports hand it, shows
// the model, version and firmware flags and the record's first 16 bytes in a hexadecimal field that
// OK writes back. The families' dialog classes derive from it and keep their own setters.

#include "setup/firmware_flags.h"
#include "ui/afx.h"

#include <string>
#include <vector>

class family_main_stand_in : public CDialog {
public:
    // One setter call as the dialog received it: its name and its arguments as integers.
    struct call {
        std::string name;
        std::vector<INT_PTR> args;
        bool operator==(const call&) const = default;
    };

    // relayMessage: what a firmware-upgrade request from the system page is posted on as (0: none).
    family_main_stand_in(UINT templateId, const WCHAR* family, UINT relayMessage);

    const std::vector<call>& calls() const { return m_calls; }
    const firmware_flags& flags() const { return m_flags; }
    const char* firmwareText() const { return m_firmwareText; }

    static constexpr int IDC_PAGES_NOTE = 1000;
    static constexpr int IDC_MODEL = 1001;
    static constexpr int IDC_FIRMWARE = 1002;
    static constexpr int IDC_FLAGS = 1003;
    static constexpr int IDC_RECORD_LABEL = 1004;
    static constexpr int IDC_RECORD_HEX = 1005;
    static constexpr int IDC_FW_UPGRADE = 1006;
    static constexpr int RECORD_BYTES_SHOWN = 16;

protected:
    // Which firmware flags the class keeps.
    enum class flag_set { none, f6_f4, f6_f4_level7, f6_f4_flag7 };

    void recordCall(const char* name, std::initializer_list<INT_PTR> args) {
        m_calls.push_back({name, args});
    }
    // What the setters of every family keep, each noted under the setter's name.
    void keepNotifyWindow(const char* setter, HWND notifyWindow);
    void keepPictureSource(INT_PTR pictureSource);
    void keepModel(int model);
    void keepVersion(int version);
    void keepRecord(const char* setter, BYTE* record);
    void keepFirmwareText(const char* setter, const char* text, flag_set kept);

    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnFirmwareUpgradeButton();
    afx_msg LRESULT OnFirmwareUpgrade(WPARAM wParam, LPARAM lParam);

    HWND m_notifyWnd = nullptr;
    INT_PTR m_pictureSource = 0;
    int m_model = 0;
    int m_version = 0;
    bool m_hasVersion = false;
    BYTE* m_shownRecord = nullptr; // the record whose first bytes the field edits
    char m_firmwareText[FIRMWARE_TEXT_SIZE] = {};
    firmware_flags m_flags;
    flag_set m_flagSet = flag_set::none;

private:
    const WCHAR* m_family;
    UINT m_relayMessage;
    std::vector<call> m_calls;

    DECLARE_MESSAGE_MAP()
};

// The template of a stand-in dialog: its caption, the note, the fields and OK / Cancel, and the
// firmware-upgrade button when the family relays that request.
ui::dialog_template StandInTemplate(UINT id, const WCHAR* caption, bool withFirmwareUpgrade);
