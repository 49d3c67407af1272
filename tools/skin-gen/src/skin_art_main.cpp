// skin-art: draws the suite's own pictures that lie beside the programs.
//   skin-art FOLDER [ICON_FOLDER]   writes durv.ico, splash.JPG and durv_logo.jpg into FOLDER, and the
//                                   desktop's icons durvel-48.png and durvel-256.png into ICON_FOLDER
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <iostream>
#include <string>

namespace {

const QColor navy(18, 38, 74);
const QColor steel(70, 110, 160);
const QColor amber(240, 170, 40);

// A camera lens in a rounded square: the mark of the icon and the logo.
void draw_mark(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(navy);
    p.drawRoundedRect(box, box.width() / 6, box.height() / 6);
    QRectF lens =
        box.adjusted(box.width() * 0.2, box.height() * 0.2, -box.width() * 0.2, -box.height() * 0.2);
    p.setBrush(steel);
    p.drawEllipse(lens);
    p.setBrush(amber);
    p.drawEllipse(
        lens.adjusted(lens.width() * 0.3, lens.height() * 0.3, -lens.width() * 0.3, -lens.height() * 0.3));
}

// The mark in a square of `size` pixels, a margin of one 32nd around it.
QImage icon(int size = 32) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    const qreal margin = size / 32.0;
    draw_mark(p, QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
    return img;
}

QImage splash() {
    QImage img(400, 240, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, steel);
    g.setColorAt(1, navy);
    p.fillRect(img.rect(), g);
    draw_mark(p, QRectF(30, 70, 100, 100));
    p.setPen(Qt::white);
    QFont title(QStringLiteral("Liberation Sans"), 36, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(150, 70, 240, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Durvel"));
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 12));
    p.drawText(QRect(150, 130, 240, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Video recorder client"));
    p.setPen(amber);
    p.drawLine(150, 175, 370, 175);
    return img;
}

QImage logo() {
    QImage img(160, 48, QImage::Format_RGB32);
    img.fill(navy);
    QPainter p(&img);
    draw_mark(p, QRectF(4, 4, 40, 40));
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 18, QFont::Bold));
    p.drawText(QRect(52, 0, 104, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Durvel"));
    return img;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: skin-art FOLDER [ICON_FOLDER]\n";
        return 2;
    }
    // Fonts need a GUI application; no display is needed to draw into images.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    bool ok = icon().save(folder + QStringLiteral("durv.ico"), "ICO") &&
              splash().save(folder + QStringLiteral("splash.JPG"), "JPEG", 90) &&
              logo().save(folder + QStringLiteral("durv_logo.jpg"), "JPEG", 90);
    if (!ok) {
        std::cerr << "skin-art: cannot write the pictures into " << argv[1] << "\n";
        return 1;
    }
    if (argc == 3) {
        const QString icons = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
        for (int size : {48, 256}) {
            if (!icon(size).save(icons + QStringLiteral("durvel-%1.png").arg(size), "PNG")) {
                std::cerr << "skin-art: cannot write the desktop's icons into " << argv[2] << "\n";
                return 1;
            }
        }
    }
    return 0;
}
