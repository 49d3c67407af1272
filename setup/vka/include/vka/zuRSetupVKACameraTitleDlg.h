#pragma once
// Camera page 1: each channel's title and description.

#include "vka/vka_camera_page.h"

#include <array>

constexpr UINT IDD_VKA_CAMERA_TITLE = 129;

class zuRSetupVKACameraTitleDlg : public vka_camera_page {
public:
    static constexpr int IDC_GRID = 1002;
    static constexpr int IDC_CONTENT = 61;

    zuRSetupVKACameraTitleDlg();

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
    // A typed title keeps letters, digits, '_' and space; a typed description the wider name set.
    void OnGridEdited(LONG col, LONG row) override;

private:
    // The texts as loaded: an unchanged cell leaves its field byte for byte.
    std::array<std::u16string, vka::CHANNELS> m_titles, m_descriptions;
};
