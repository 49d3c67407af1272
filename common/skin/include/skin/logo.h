#pragma once
// The OEM logo of the live and search panels: a picture stretched into a configured rectangle.

#include "ui/picture.h"

#include <memory>
#include <string>

struct logo_rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const logo_rect&) const = default;
};

// "x,y,width,height" as decimal integers; missing members are 0.
logo_rect parse_logo_position(const std::string& text);

class logo {
public:
    // Loads the picture (".\durv_logo.jpg") when LOGO_ENABLE is not 0 and reads its rectangle.
    void load(int logo_enable, const std::string& position, const std::string& path = "./durv_logo.jpg");
    bool loaded() const { return picture_ != nullptr; }
    const logo_rect& rect() const { return rect_; }
    // Draws the logo stretched into its rectangle; a rectangle of zero width or height draws nothing.
    bool draw(HDC dc) const;
    void free() { picture_.reset(); }

private:
    std::unique_ptr<ui::picture> picture_;
    logo_rect rect_;
};
