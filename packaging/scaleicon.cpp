// Build-time tool: draws the program's SVG icon as a square PNG of the given
// size, for the icon theme. Every size is drawn from the shapes, so a large
// icon is as sharp as a small one.
// Usage: tolva-scaleicon <source.svg> <size> <out.png>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <source.svg> <size> <out.png>\n", argv[0]);
        return 2;
    }
    // No window is shown: the tool runs on build machines without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    bool ok = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&ok);
    if (!svg.isValid() || !ok || size <= 0) {
        std::fprintf(stderr, "%s: cannot read %s or bad size %s\n", argv[0], argv[1], argv[2]);
        return 1;
    }
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        // A drawing that is not square is centred in the square every icon
        // of a size fills.
        const QSizeF drawn = svg.defaultSize().toSizeF().scaled(size, size, Qt::KeepAspectRatio);
        svg.render(&painter, QRectF((size - drawn.width()) / 2, (size - drawn.height()) / 2, drawn.width(),
                                    drawn.height()));
    }
    if (!icon.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
