#pragma once
// The viewer control's own view: seen while no main dialog covers it; its mouse messages go to
// the container as dvrOnMouse, its key presses are swallowed.

#include <QWidget>

#include <functional>

namespace pelsar {

class zumain_view final : public QWidget {
public:
    using mouse_fn = std::function<void(unsigned message, unsigned long wparam, long lparam)>;
    using size_fn = std::function<void(int width, int height)>;
    zumain_view(QWidget* parent, mouse_fn on_mouse, size_fn on_size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void forward(unsigned message, QMouseEvent* event);
    mouse_fn on_mouse_;
    size_fn on_size_;
};

} // namespace pelsar
