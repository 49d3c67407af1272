// durvel-address-entry: gives the viewer's address book an entry for a recorder when it has none.
// The password is read from the standard input's first line, so it shows in no process list.
#include "address_entry.h"

#include "config/module_folder.h"
#include "win/strconv.h"
#include "win/user_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

// Builds one container::recorder_entry from flag and value pairs and the standard input, then
// hands it to ensure_recorder_entry, which does all the work on the book. The arguments are
// checked first, then the target book is settled, and the password is read last, so a wrong
// command line ends before the standard input is touched. The exit status is 2 for a wrong command
// line, 1 when the entry could not be made, and 0 for the other outcomes.
const char usage[] =
    "usage: durvel-address-entry [--folder FOLDER] --name NAME --host HOST --port PORT\n"
    "                            [--user USER] [--cameras N] [--kind mpeg4|h264] [--group GROUP]\n"
    "                            [--save-folder FOLDER]\n"
    "The recorder NAME joins the group GROUP (made when missing; default: a group NAME of its own), its\n"
    "cameras on the group's next free wall positions, with the events, the audio out and the alarm output\n"
    "on, as Local Setup's ADD makes a recorder. The recorder's password is read from the first line of the\n"
    "standard input; a recorder the address book holds already takes that password.\n"
    "Without --folder the entry goes into this user's own setup.bin ($XDG_CONFIG_HOME/durvel/, else\n"
    "~/.config/durvel/), which starts from the one beside the programs when the user has none yet. With\n"
    "--folder (the programs' folder, as their administrator) it goes into FOLDER/setup.bin, readable by\n"
    "every user of the programs: the address book a user starts from. --save-folder names the folder the\n"
    "file gives for saved video (one an administrator shares among the users); a user who may not write\n"
    "there saves in their own.\n";

// Not called here: main passes its address on as a place inside this program's own code, so the
// return value has no meaning.
int marker() {
    return 0;
}

// Whether the folder told is this user's own configuration folder.
bool user_folder(const std::string& folder) {
    // Both paths are resolved first, so a link or a ".." in the folder told does not hide a match.
    // The && chain reads the error code after each resolution, and a path that cannot be resolved
    // counts as another folder.
    std::error_code error;
    const auto told = std::filesystem::weakly_canonical(folder, error);
    return !error && told == std::filesystem::weakly_canonical(win::user_config_folder(), error) && !error;
}

} // namespace

int main(int argc, char** argv) {
    container::recorder_entry entry;
    entry.user = u"admin";
    // The step of two keeps flags at odd indexes. A flag left without its value at the end is not
    // visited here; the argc test after the loop catches it.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        // An empty value falls through to the usage text, because an empty module_folder would
        // mean the user's own book instead of a folder told.
        if (flag == "--folder" && !value.empty())
            entry.module_folder = value.back() == '/' ? value : value + "/";
        else if (flag == "--name")
            entry.name = win::utf8_to_u16(value);
        else if (flag == "--group")
            entry.group = win::utf8_to_u16(value);
        else if (flag == "--host")
            entry.host = win::utf8_to_u16(value);
        else if (flag == "--port")
            entry.port = std::atoi(value.c_str());
        else if (flag == "--user")
            entry.user = win::utf8_to_u16(value);
        else if (flag == "--cameras")
            entry.cameras = std::atoi(value.c_str());
        else if (flag == "--save-folder" && !value.empty())
            entry.save_folder = value.back() == '/' ? value : value + "/";
        else if (flag == "--kind" && (value == "mpeg4" || value == "h264"))
            entry.stream_kind = value == "h264" ? 1 : 0;
        else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    // Whole pairs plus the program name make argc odd: with "--name A --host" it is 4, so the
    // usage is shown. A port that is no number comes out of atoi as 0 and is refused here too.
    if (argc % 2 == 0 || entry.name.empty() || entry.host.empty() || entry.port <= 0 || entry.port > 65535) {
        std::fputs(usage, stderr);
        return 2;
    }
    // Cleared, the folder selects the user's own book, which is written for that user alone; left
    // set, the same file would become readable by others.
    if (!entry.module_folder.empty() && user_folder(entry.module_folder))
        entry.module_folder.clear();
    entry.programs_folder = config::module_folder_of(reinterpret_cast<const void*>(&marker));
    std::string password;
    std::getline(std::cin, password);
    entry.password = win::utf8_to_u16(password);

    std::string error;
    switch (container::ensure_recorder_entry(entry, error)) {
        case container::entry_outcome::present:
            std::puts("The address book already holds the recorder.");
            return 0;
        case container::entry_outcome::password_set:
            std::puts("The address book already holds the recorder; its entry now holds the password given.");
            return 0;
        case container::entry_outcome::updated:
            std::puts("The recorder's entry in the address book now holds its current port.");
            return 0;
        case container::entry_outcome::added:
            std::puts("The recorder was added to the address book.");
            return 0;
        case container::entry_outcome::failed:
            break;
    }
    std::fprintf(stderr, "durvel-address-entry: %s\n", error.c_str());
    return 1;
}
