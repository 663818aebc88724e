#include "windows/look.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QWidget>

#include "commands/lists/folder_walk.h"

namespace cellgrain {

int twipsToPixels(const QWidget* widget, int twips) {
    const int dpi = widget != nullptr ? widget->logicalDpiX() : 96;
    return (twips * dpi + 720) / 1440;
}

void centreWindow(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr) return;
    const QRect area = screen->geometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2);
}

void colourDialog(QWidget* window) {
    auto paint = [](QWidget* w) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Button));
        w->setPalette(palette);
        w->setAutoFillBackground(true);
    };
    paint(window);
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (qobject_cast<QCheckBox*>(child) || qobject_cast<QRadioButton*>(child) ||
            qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child)) {
            paint(child);
        }
    }
}

void loadSkin(QWidget* mainWindow, const QString& programFolder) {
    const QString path = programFolder + QStringLiteral("/x/o.cjs");
    const QFileInfo info(path);
    if (!info.isFile() || info.isHidden()) return;
    colourDialog(mainWindow);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        mainWindow->setStyleSheet(QString::fromUtf8(file.read(1 << 20)));
    }
}

std::optional<QCursor> loadHandPointer(const QString& programFolder) {
    const QString path = programFolder + QStringLiteral("/HAND-M.CUR");
    if (!fileExists(path)) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray head = file.read(14);
    QPixmap pixmap;
    if (!pixmap.load(path, "ICO") && !pixmap.load(path)) return std::nullopt;
    int hotX = 0, hotY = 0;
    if (head.size() >= 14) {
        // ICONDIRENTRY of a cursor file: bytes 10-11 and 12-13 hold the hotspot.
        hotX = static_cast<uchar>(head[10]) | (static_cast<uchar>(head[11]) << 8);
        hotY = static_cast<uchar>(head[12]) | (static_cast<uchar>(head[13]) << 8);
    }
    return QCursor(pixmap, hotX, hotY);
}

}  // namespace cellgrain
