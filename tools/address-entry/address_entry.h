#pragma once
// The viewer's address book entry of one recorder, made when the book has none: what a start
// against a recorder whose ports change from run to run needs before the operator can connect.

#include "win/windef.h"

#include <string>

namespace container {

struct recorder_entry {
    // The folder whose setup.bin is written, ending with a separator: beside the programs, an address
    // book every user of the programs reads. Empty: this user's own setup.bin, which starts from the
    // one in `programs_folder` when the user has none yet.
    std::string module_folder;
    std::string programs_folder;
    std::u16string name;  // recorder name, and the group's when `group` is empty
    std::u16string group; // the group the recorder joins (made when missing), after its recorders
    std::u16string host;
    LONG port = 0;
    std::u16string user;
    std::u16string password;
    int cameras = 16;
    LONG stream_kind = 0; // 0: MPEG-4 recorder, 1: H.264 recorder
    // Not empty: the save folder the file names (bytes, ending with a separator), as an administrator
    // gives every user of the machine one shared folder; each user's viewer keeps it when it may write
    // there, else takes the user's own.
    std::string save_folder;
};

enum class entry_outcome {
    present,      // a recorder at that address was already in the book, with that password
    password_set, // the book's recorder at that address now holds the password given
    updated,      // the group's recorder of that name now points at the address
    added,
    failed,
};

// Reads the setup.bin (a missing file starts from the viewer's defaults), gives the book the entry and
// writes the file back: this user's own for this user alone, one in a folder it was told so that the
// programs' users can read it. A new recorder is made as Local Setup's ADD makes one; a recorder the book
// holds takes the password given (an administrator's entry holds one this user cannot read). A file that
// is not read whole (damaged, of another version, no regular file, too large, unreadable) is left byte
// for byte as it is and nothing is written. `error` says why on failure.
entry_outcome ensure_recorder_entry(const recorder_entry& entry, std::string& error);

} // namespace container
