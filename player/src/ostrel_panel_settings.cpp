/*
 * Hands the path unchanged to the viewer settings' save-folder reader.
 */
#include "ostrel_panel.h"

#include "viewer_settings/setup_file.h"

std::u16string ostrel_panel::setup_bin_folder(const std::string& path) {
    return viewer::read_save_folder(path);
}
