#pragma once
// A program's skin file as the test reads it: where each control of a skinned panel lies and how each
// of its buttons looks in each state, so the test finds a button on the screen and tells its state by
// the face it shows.

#include "skin/skin_file.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace desktop {

// The faces of a skinned button, side by side (or stacked) in its panel's picture.
enum face { face_disabled = 0, face_normal = 1, face_hover = 2, face_down = 3, face_down_hover = 4 };

inline bool one_of(int face, std::initializer_list<int> faces) {
    for (const int f : faces)
        if (f == face)
            return true;
    return false;
}

class skin_view {
public:
    // `pictures`: how many of the file's pictures to keep (a button's face is read from its panel's).
    bool load(const std::string& path, int pictures);

    skin_layout_record record(std::uint16_t id) const;
    // A panel's or a plain control's rectangle (x, y, width, height).
    QRect rect(std::uint16_t id) const;
    // A button's place in its panel.
    QRect button(std::uint16_t id) const;
    // A button's face in its panel's picture.
    QImage face(int picture, std::uint16_t id, int which) const;
    // Which face a button shows at `place` on the screen; -1 when none of its faces (the button is
    // missing or covered).
    int face_at(const QImage& screen, int picture, const QRect& place, std::uint16_t id) const;

private:
    skin_file file_;
    std::unique_ptr<skin_block> block_;
    std::vector<QImage> pictures_;
};

} // namespace desktop
