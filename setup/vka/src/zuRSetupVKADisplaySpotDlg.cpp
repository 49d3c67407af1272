/*
 * Provides the sequence pages of the four spot monitors with one class. The index spot, 0 to 3,
 * picks the dialog template, the sequence in the record and the group box; vka_sequence_page is
 * the base that receives them.
 */
#include "vka/zuRSetupVKADisplaySpotDlg.h"

namespace {

constexpr int MODEL_8_CHANNELS = 11;
constexpr int SPOT_TYPES = 2; // A and B
// The last two ids are not in numeric order, so a group id has to be looked up by spot, not
// computed.
constexpr int GROUP_IDS[4] = {68, 69, 71, 70};
constexpr int GROUP_TEXTS[4] = {20517, 20518, 20519, 20520};

const ui::dialog_template_registration registrations[] = {
    ui::dialog_template_registration{SequencePageTemplate(IDD_VKA_DISPLAY_SPOT1, GROUP_IDS[0], u"SPOT #1")},
    ui::dialog_template_registration{
        SequencePageTemplate(IDD_VKA_DISPLAY_SPOT1 + 1, GROUP_IDS[1], u"SPOT #2")},
    ui::dialog_template_registration{
        SequencePageTemplate(IDD_VKA_DISPLAY_SPOT1 + 2, GROUP_IDS[2], u"SPOT #3")},
    ui::dialog_template_registration{
        SequencePageTemplate(IDD_VKA_DISPLAY_SPOT1 + 3, GROUP_IDS[3], u"SPOT #4")},
};

} // namespace

vka_spot_page::vka_spot_page(int spot)
    : vka_sequence_page(IDD_VKA_DISPLAY_SPOT1 + static_cast<UINT>(spot),
                        vka::spot_sequences[static_cast<std::size_t>(spot)], SPOT_TYPES, GROUP_IDS[spot],
                        GROUP_TEXTS[spot]),
      m_spot(spot) {}

// Spot monitors 1 and 2 of the 8-channel model show steps 1 to 8.
bool vka_spot_page::narrow() const {
    return m_spot < 2 && m_model == MODEL_8_CHANNELS;
}

std::size_t vka_spot_page::templateLimit() const {
    return vka::SCREEN_TEMPLATES;
}
