// Draws an SVG picture into a PNG file at the picture's own size, or at WIDTH x HEIGHT pixels.
// The build runs it to make the splash picture beside the program:
//
//     render_svg INPUT.svg OUTPUT.png [WIDTH HEIGHT]
//
// It needs no display: it runs on Qt's offscreen platform, whose fonts come from fontconfig.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 2 && args.size() != 4) {
        std::fputs("usage: render_svg INPUT.svg OUTPUT.png [WIDTH HEIGHT]\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(args[0]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_svg: %s is not a picture it can draw\n", qPrintable(args[0]));
        return 1;
    }
    QSize size = renderer.defaultSize();
    if (args.size() == 4) size = QSize(args[2].toInt(), args[3].toInt());
    if (size.isEmpty()) {
        std::fputs("render_svg: the size is empty\n", stderr);
        return 2;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    QDir().mkpath(QFileInfo(args[1]).absolutePath());
    if (!image.save(args[1], "PNG")) {
        std::fprintf(stderr, "render_svg: can't write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
