#pragma once
// The QX SMTP server page: the mail server the recorder sends its notifications through, the account
// on it, the sender and a test recipient. One edition (company code 233) may offer a preset server,
// which the deployer configures in the [SMTP_DEFAULT] section of config.ini beside the library.

#include "qx/qx_system_page.h"

#include <array>
#include <string>

constexpr UINT IDD_QX_SYSTEM_NETWORK = 698;

// The preset server of company code 233, as configured (all empty when nothing is).
struct smtp_defaults {
    std::u16string server, port, user, password;
    // Read from config.ini in the folder the library was opened with.
    static smtp_defaults configured();
};

class zuRSetupQXSystemNetworkDlg : public qx_system_page {
public:
    zuRSetupQXSystemNetworkDlg();

    static constexpr int IDC_SERVER = 287;
    static constexpr int IDC_PORT = 282;
    static constexpr int IDC_USER = 289;
    static constexpr int IDC_PASSWORD = 290;
    static constexpr int IDC_SECURITY = 291;
    static constexpr int IDC_SENDER = 6295;
    static constexpr int IDC_TEST_ADDRESS = 6296;
    static constexpr int IDC_USE_DEFAULT = 6302;

    const smtp_defaults& defaults() const { return m_defaults; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void LoadVal() override;
    void SaveVal() override;

private:
    struct text_box {
        int id;
        std::size_t offset;
        std::size_t size;
        bool typed; // the operator changed it since the load
    };
    void OnUseDefaultServer();
    void OnTextChange(text_box& box);
    void OnPortChange();
    void lockServerFields(bool locked);
    bool offersDefault() const;

    smtp_defaults m_defaults;
    std::array<text_box, 5> m_texts;
    bool m_portTyped = false;
    bool m_inRule = false; // a change rule is rewriting a box
};
