#pragma once
// The ORB camera tab: per camera its title, picture adjustments, covert display and PTZ address and
// protocol (the protocols come from a table inside the record), and the recorder's PTZ baud rate. At
// most three cameras are covert at a time.

#include "zel_orb/orb_page.h"

#include <array>
#include <utility>

constexpr UINT IDD_ORB_CAMERA = 283;

class zuRSetupORBCameraDlg : public orb_page {
public:
    static constexpr int TITLE_CHARS = 12;

    zuRSetupORBCameraDlg();

    void loadFromRecord() override;
    void saveToRecord() override;

    // The first table entry with this code before the table's end, or -1.
    int protocolIndexOf(int code) const;
    int protocolCodeAt(int index) const;
    // Keeps letters, digits and spaces of the title, upper-cased, padded to its twelve positions.
    void cleanTitle(CString& title);
    // Greys the covert lists left at 0 once three cameras are covert; otherwise enables all four.
    void applyCovertLimit();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnCovertChanged(UINT) { applyCovertLimit(); }
    afx_msg void OnChoiceChanged(UINT) { UpdateData(TRUE); }
    afx_msg void OnColourKillFocus(UINT id);
    afx_msg void OnAddressKillFocus(UINT id);
    afx_msg void OnTitleKillFocus(UINT id);
    afx_msg void OnEditChange(UINT) {}

private:
    void setTexts();
    void fillLists();
    void limitCovert();
    int& colourMember(UINT id);

    int m_baud = 0;
    int m_covert[4] = {};
    int m_protocol[4] = {};
    int m_address[4] = {};
    int m_brightness[4] = {};
    int m_colour[4] = {};
    int m_contrast[4] = {};
    int m_tint[4] = {};
    CString m_title[4];
    // Each covert list and the member of its camera.
    std::array<std::pair<int, int*>, 4> m_covertTable;

    DECLARE_MESSAGE_MAP()
};
