/*
 * Loads an optional logo picture with its place given as text, and paints it into a device
 * context. Loading drops the old picture and rectangle first, so a logo that is switched off
 * leaves draw nothing to paint.
 */
#include "skin/logo.h"

#include <cstdlib>
#include <sstream>

// Parts that are absent or not numeric become 0: "10,20" gives {10, 20, 0, 0}, and draw then
// refuses the zero width.
logo_rect parse_logo_position(const std::string& text) {
    int values[4] = {0, 0, 0, 0};
    std::istringstream in(text);
    std::string part;
    for (int i = 0; i < 4 && std::getline(in, part, ','); ++i)
        values[i] = static_cast<int>(std::strtol(part.c_str(), nullptr, 10));
    return logo_rect{values[0], values[1], values[2], values[3]};
}

void logo::load(int logo_enable, const std::string& position, const std::string& path) {
    picture_.reset();
    rect_ = logo_rect{};
    if (logo_enable == 0)
        return;
    picture_ = ui::picture::from_file(path);
    rect_ = parse_logo_position(position);
}

bool logo::draw(HDC dc) const {
    if (!picture_ || rect_.width <= 0 || rect_.height <= 0)
        return false;
    return picture_->draw(dc, rect_.x, rect_.y, rect_.width, rect_.height) != FALSE;
}
