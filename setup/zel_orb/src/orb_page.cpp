/*
 * Shared plumbing of the ORB tabs: captions and list entries come from text ids, and single record
 * bytes travel to and from the pages' int members.
 */
#include "zel_orb/orb_page.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"

#include <cstdint>

void orb_page::setTexts(std::initializer_list<std::pair<int, int>> controlText) {
    CzuRemoteSetupApp& app = theSetupApp();
    for (const auto& [control, text] : controlText)
        SetDlgItemText(control, app.GetText(text));
}

std::vector<CString> orb_page::texts(std::initializer_list<int> ids) {
    std::vector<CString> out;
    for (int id : ids)
        out.push_back(theSetupApp().GetText(id));
    return out;
}

void orb_page::fillLists(std::initializer_list<int> ids, const std::vector<CString>& items) {
    for (int id : ids)
        FillComboFromStrings(this, id, items);
}

int orb_page::loadByte(std::size_t offset) const {
    // Sign-extended, so a byte of 0xFF loads as -1, the index of a list with nothing chosen.
    return static_cast<std::int8_t>(record().u8(offset));
}

void orb_page::storeByte(std::size_t offset, int value) {
    record().set_u8(offset, static_cast<std::uint8_t>(value & 0xFF));
}

void orb_page::storeIndex(std::size_t offset, int index) {
    // A list without a choice leaves the record's byte as it was.
    if (index >= 0)
        storeByte(offset, index);
}

void orb_page::loadShown() {
    UpdateData(TRUE);
    loadFromRecord();
    UpdateData(FALSE);
}
