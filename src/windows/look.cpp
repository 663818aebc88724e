/*
 * Holds the shared look of the program's windows: twips to pixels, centring on the primary screen,
 * the button-face colour for dialogs, the optional skin style sheet and hand cursor from the
 * program folder, the icon, and shrinking control fonts until their texts fit. Windows place
 * controls with placeInTwips at their own logical dpi; fitText measures against each control's
 * current width, so fitTextsToControls only does its work once the controls have been given their
 * sizes.
 */
#include "windows/look.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSvgRenderer>
#include <QWidget>
#include <algorithm>

#include "commands/file_exists.h"
#include "commands/lists/folder_walk.h"

namespace cellgrain {

// Adding 720, half of 1440, rounds to the nearest pixel: 7320 twips at 96 dpi is 703440 / 1440,
// which gives 488.
int twipsToPixels(int dpi, int twips) { return (twips * dpi + 720) / 1440; }

int twipsToPixels(const QWidget* widget, int twips) {
    // Without a widget the conversion assumes 96 dpi, where 15 twips make one pixel.
    return twipsToPixels(widget != nullptr ? widget->logicalDpiX() : 96, twips);
}

QPoint centredTopLeft(QSize screen, QSize window) {
    // Integer halves; a window larger than the screen gets a negative offset and overhangs both
    // edges equally.
    return {(screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2};
}

void centreWindow(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->geometry();
    // The frame size centres the title bar and borders too, and the screen's own top-left is added
    // for a primary screen that does not start at the origin.
    window->move(area.topLeft() + centredTopLeft(area.size(), window->frameGeometry().size()));
}

void colourDialog(QWidget* window) {
    auto paint = [](QWidget* w) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Button));
        w->setPalette(palette);
        // Without autoFillBackground a child widget does not paint its Window colour, so the
        // palette change would not show.
        w->setAutoFillBackground(true);
    };
    paint(window);
    // Only check boxes, radio buttons, group boxes and labels are repainted; push buttons, text
    // boxes and lists keep their own colours.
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
    // A hidden file counts as absent, as does a directory of that name.
    if (!info.isFile() || info.isHidden()) return;
    colourDialog(mainWindow);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // At most the first 1 << 20 bytes (1 MiB) of the style sheet are read.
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
    // The picture is tried as ICO first, then with the format guessed from its data; if both fail
    // there is no pointer.
    if (!pixmap.load(path, "ICO") && !pixmap.load(path)) return std::nullopt;
    const auto word = [&head](int at) {
        // The little-endian 16-bit value at byte at: bytes 0x20 then 0x00 give 32.
        return static_cast<uchar>(head[at]) | (static_cast<uchar>(head[at + 1]) << 8);
    };
    int hotX = 0, hotY = 0;
    // A cursor file's header has type 2, and its first directory entry holds the hotspot in the
    // places an icon keeps its planes and bit count (bytes 10-11 and 12-13). A hotspot outside
    // the picture is pulled back onto its edge.
    if (head.size() >= 14 && word(0) == 0 && word(2) == 2) {
        hotX = qMin(word(10), pixmap.width() - 1);
        // E.g. a hotspot at (40, 5) on a 32-pixel-wide picture becomes (31, 5).
        hotY = qMin(word(12), pixmap.height() - 1);
    }
    return QCursor(pixmap, hotX, hotY);
}

QIcon programIcon() {
    QSvgRenderer renderer(QStringLiteral(":/cellgrain/app.cellgrain.Cellgrain.svg"));
    QIcon icon;
    // An SVG that cannot be read gives an empty icon.
    if (!renderer.isValid()) return icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        // Each size starts transparent, so the areas the SVG leaves undrawn stay see-through.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        // The painter is ended before addPixmap, so the icon takes the finished drawing.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QFont programFont(double points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

namespace {

// The room a control's text has, and the width its text takes in the control's font.
int textRoom(QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
}
int textRoom(QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
}
int textRoom(QLabel* label) { return label->contentsRect().width(); }

int textWidth(const QWidget* control, const QString& text) {
    // With TextShowMnemonic an & marking a shortcut is not counted as a character.
    return control->fontMetrics().size(Qt::TextShowMnemonic, text).width();
}

template <typename Control>
void fitText(Control* control) {
    constexpr double kSmallestPoints = 6;
    const QString text = control->text();
    // An empty text, or a control not yet given a width, keeps its face.
    if (text.isEmpty() || control->width() <= 0) return;
    QFont font = control->font();
    // Each pass lowers the size by half a point and measures again: 11.25 goes to 10.75, 10.25 and
    // on to 6.25, then std::max holds the next step at 6, which ends the loop.
    while (textWidth(control, text) > textRoom(control) && font.pointSizeF() > kSmallestPoints) {
        font.setPointSizeF(std::max(kSmallestPoints, font.pointSizeF() - 0.5));
        control->setFont(font);
    }
}

}  // namespace

void fitTextsToControls(QWidget* window) {
    for (QPushButton* button : window->findChildren<QPushButton*>()) fitText(button);
    for (QCheckBox* box : window->findChildren<QCheckBox*>()) fitText(box);
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // Word-wrapped labels grow in height rather than width, and rich text is not measured as
        // plain text, so both keep their face.
        if (!label->wordWrap() && label->textFormat() != Qt::RichText) fitText(label);
    }
}

void placeInTwips(const QWidget* window, QWidget* widget, int left, int top, int width,
                  int height) {
    // Each value is rounded on its own, so a right edge can differ by a pixel from converting left
    // plus width in one go.
    widget->setGeometry(twipsToPixels(window, left), twipsToPixels(window, top),
                        twipsToPixels(window, width), twipsToPixels(window, height));
}

void showPointer(QWidget* window, Pointer pointer, const std::optional<QCursor>& hand) {
    switch (pointer) {
        case Pointer::Busy:
            window->setCursor(Qt::WaitCursor);
            return;
        case Pointer::Hand:
            // Without a loaded custom hand the standard pointing-hand cursor is used.
            window->setCursor(hand ? *hand : QCursor(Qt::PointingHandCursor));
            return;
        case Pointer::Arrow:
            break;
    }
    // The arrow unsets the cursor, so the window shows what it inherits rather than a fixed arrow.
    window->unsetCursor();
}

}  // namespace cellgrain
