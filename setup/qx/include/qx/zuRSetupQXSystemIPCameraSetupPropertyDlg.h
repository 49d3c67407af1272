#pragma once
// "IP Camera Setup": one IP camera entry in full (model, method, URL and port, codec, picture size,
// events, login), written into the record when OK is pressed. A model filters the method, codec and
// size lists by its masks (bit n allows list position n).

#include "setup/record_view.h"
#include "ui/afx.h"

#include <map>
#include <string>
#include <vector>

constexpr UINT IDD_QX_IP_CAMERA_PROPERTY = 703;

class zuRSetupQXSystemIPCameraSetupPropertyDlg : public CDialog {
public:
    static constexpr int IDC_NAME = 219;
    static constexpr int IDC_MAC = 220;
    static constexpr int IDC_MODEL = 6297;
    static constexpr int IDC_METHOD = 456;
    static constexpr int IDC_URL = 221;
    static constexpr int IDC_PORT = 282;
    static constexpr int IDC_CODEC = 6298;
    static constexpr int IDC_SIZE = 457;
    static constexpr int IDC_MOTION_EVENT = 6299;
    static constexpr int IDC_ALARM_EVENT = 6300;
    static constexpr int IDC_USE_DVR_PASSWORD = 6301;
    static constexpr int IDC_LOGIN_ID = 1036;
    static constexpr int IDC_LOGIN_PASSWORD = 290;

    zuRSetupQXSystemIPCameraSetupPropertyDlg() : CDialog(IDD_QX_IP_CAMERA_PROPERTY) {}
    // The IP camera block (6,360 bytes from the record's IP camera area) and the entry to edit.
    void setEntries(BYTE* block, int index);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnOK() override;

private:
    void OnModelChange();
    void OnMethodChange();
    void OnUseDvrPassword();
    void OnPortChange();
    void save();
    // The entry's field of a layout block, as an offset into the block.
    std::size_t field(std::string_view name) const;
    CString storedText(std::string_view name) const;
    // The selected item's text; false when nothing is selected.
    bool selectedText(int id, CString& text);
    std::u16string boxText(int id);
    // The method the URL and port follow: the selected one, else the stored one.
    bool httpMethod();
    void setBox(int id, const std::u16string& text);

    setup::record_view m_block;
    int m_index = -1;
    bool m_filling = false;    // the dialog itself is writing a box
    std::vector<int> m_models; // model table entry of each item of the model list
    std::map<int, std::u16string> m_shownTexts;
    std::map<int, UINT> m_shownChecks;
};
