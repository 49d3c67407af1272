#pragma once
// The four spot monitor pages of the VKA display section: each spot monitor's sequences, whose steps
// show single-camera (type A) or 4-split (type B) templates.

#include "vka/vka_sequence_page.h"

constexpr UINT IDD_VKA_DISPLAY_SPOT1 = 305;

class vka_spot_page : public vka_sequence_page {
public:
    // Spot monitor 0 to 3.
    explicit vka_spot_page(int spot);

    int spot() const { return m_spot; }

protected:
    bool narrow() const override;
    std::size_t templateLimit() const override;

private:
    int m_spot;
};

class zuRSetupVKADisplaySpot1Dlg : public vka_spot_page {
public:
    zuRSetupVKADisplaySpot1Dlg() : vka_spot_page(0) {}
};
class zuRSetupVKADisplaySpot2Dlg : public vka_spot_page {
public:
    zuRSetupVKADisplaySpot2Dlg() : vka_spot_page(1) {}
};
class zuRSetupVKADisplaySpot3Dlg : public vka_spot_page {
public:
    zuRSetupVKADisplaySpot3Dlg() : vka_spot_page(2) {}
};
class zuRSetupVKADisplaySpot4Dlg : public vka_spot_page {
public:
    zuRSetupVKADisplaySpot4Dlg() : vka_spot_page(3) {}
};
