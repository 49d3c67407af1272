/*
 * Looks up a skin file's control records and cuts the faces of its buttons out of its pictures, so
 * that a test can tell which face the screen shows. load() must succeed first: it reads the layout
 * and converts the pictures that face() and face_at() work on.
 */
#include "desktop_support/skin_view.h"

#include "test_support/picture_measures.h"

namespace desktop {

bool skin_view::load(const std::string& path, int pictures) {
    block_ = file_.load(path);
    if (!block_)
        return false;
    pictures_.clear();
    for (int n = 0; n < pictures; ++n) {
        const ui::picture* picture = nullptr;
        if (!file_.load_image(static_cast<std::uint32_t>(n), picture) || !picture)
            return false;
        pictures_.push_back(picture->image().convertToFormat(QImage::Format_RGB32));
        if (pictures_.back().isNull())
            return false;
    }
    return true;
}

skin_layout_record skin_view::record(std::uint16_t id) const {
    // Zeroed first, so a field that find_control() does not write reads as 0.
    skin_layout_record r{};
    file_.find_control(id, r);
    return r;
}

QRect skin_view::rect(std::uint16_t id) const {
    const skin_layout_record r = record(id);
    return QRect(r.x, r.y, r.width, r.height);
}

// Same size as rect(), but placed in the window; rect() gives the place within the skin's picture.
QRect skin_view::button(std::uint16_t id) const {
    const skin_layout_record r = record(id);
    return QRect(r.window_x, r.window_y, r.width, r.height);
}

QImage skin_view::face(int picture, std::uint16_t id, int which) const {
    if (picture < 0 || picture >= static_cast<int>(pictures_.size()))
        return {};
    const skin_layout_record r = record(id);
    const QImage& all = pictures_[static_cast<std::size_t>(picture)];
    // Faces follow one another down the picture or across it: with x 100, width 20 and direction
    // 0, face 2 starts at 140.
    if (r.direction != 0)
        return all.copy(r.x, r.y + which * r.height, r.width, r.height);
    return all.copy(r.x + which * r.width, r.y, r.width, r.height);
}

// Compares the screen with each face in turn and returns the closest, or -1 when none differs by
// less than 8 on average.
int skin_view::face_at(const QImage& screen, int picture, const QRect& place, std::uint16_t id) const {
    int best = -1;
    double best_difference = 8; // a face drawn as the skin has it differs by next to nothing
    for (int which = face_disabled; which <= face_down_hover; ++which) {
        const QImage f = face(picture, id, which);
        if (f.isNull())
            continue;
        const double d = test_support::mean_difference(screen, place.topLeft(), f);
        if (d < best_difference) {
            best_difference = d;
            best = which;
        }
    }
    return best;
}

} // namespace desktop
