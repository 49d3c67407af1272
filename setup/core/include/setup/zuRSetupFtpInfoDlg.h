#pragma once
// "FTP Info": the FTP server block of the record page, edited in place.

#include "ui/afx.h"

#include <cstddef>
#include <cstdint>

constexpr UINT IDD_FTP_INFO = 332;
constexpr int IDC_FTP_USER = 578;
constexpr int IDC_FTP_PASSWORD = 290;
constexpr int IDC_FTP_HOST = 576;
constexpr int IDC_FTP_PORT = 282;
constexpr int IDC_FTP_OK = 1039;

#pragma pack(push, 1)
struct FtpBlock {
    char userId[64];
    char password[32];
    char host[64];
    std::int32_t port;
};
#pragma pack(pop)
static_assert(sizeof(FtpBlock) == 164);
static_assert(offsetof(FtpBlock, password) == 64);
static_assert(offsetof(FtpBlock, host) == 96);
static_assert(offsetof(FtpBlock, port) == 160);

class zuRSetupFtpInfoDlg : public CDialog {
public:
    explicit zuRSetupFtpInfoDlg(BYTE* block, CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnSave();

private:
    FtpBlock* block_;
    // The texts as the edits first showed them.
    CString shownUser_, shownPassword_, shownHost_;

    DECLARE_MESSAGE_MAP()
};
