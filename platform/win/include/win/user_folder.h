#pragma once
// The suite's folder of this user's own files: the class registry, the key that protects the stored
// recorder passwords and the viewer's settings (setup.bin). Every user has their own, whoever
// installed the programs.

#include <string>

namespace win {

// $XDG_CONFIG_HOME/durvel (only an absolute XDG_CONFIG_HOME counts), else ~/.config/durvel; without a
// trailing '/'.
std::string user_config_folder();

// Makes that folder, and the configuration folder above it, for this user alone when they are
// missing. False, with errno saying why, when it cannot be made.
bool make_user_config_folder();

} // namespace win
