#include "vka/zuRSetupVKADisplayMainSetupDlg.h"

namespace {

constexpr int CHANNELS_8 = 8;

const ui::dialog_template_registration registration{SequencePageTemplate(
    IDD_VKA_DISPLAY_MAIN, zuRSetupVKADisplayMainSetupDlg::IDC_GROUP, u"Main Display Sequence")};

} // namespace

zuRSetupVKADisplayMainSetupDlg::zuRSetupVKADisplayMainSetupDlg()
    : vka_sequence_page(IDD_VKA_DISPLAY_MAIN, vka::main_sequences, vka::SCREEN_TYPES, IDC_GROUP, 20516) {}

bool zuRSetupVKADisplayMainSetupDlg::narrow() const {
    return channels() == CHANNELS_8;
}

// The items of a type and the mapping back use one count, so every item maps to the template it shows.
std::size_t zuRSetupVKADisplayMainSetupDlg::templateLimit() const {
    return static_cast<std::size_t>(channels());
}

// Its own button reloads it from the record without a check.
bool zuRSetupVKADisplayMainSetupDlg::checksBefore(int page) const {
    return page != 2;
}

bool zuRSetupVKADisplayMainSetupDlg::screenButtonShown() const {
    return !m_flags.f7();
}
