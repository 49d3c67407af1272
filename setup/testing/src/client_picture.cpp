#include "setup_testing/client_picture.h"

#include "ui/testing/driver.h"

namespace setup_testing {

QImage client_picture(HWND dialog, const std::string& name) {
    QImage shot(QString::fromStdString(ui::testing::driver::grab(dialog, name).string()));
    RECT client{};
    GetClientRect(dialog, &client);
    // The grab may include the frame: keep the client area, anchored at the bottom-centre.
    const int dx = (shot.width() - client.right) / 2;
    const int dy = shot.height() - client.bottom - dx;
    return shot.copy(dx, dy, client.right, client.bottom);
}

COLORREF pixel_at(const QImage& picture, POINT client) {
    const QRgb c = picture.pixel(client.x, client.y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

} // namespace setup_testing
