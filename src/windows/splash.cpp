/*
 * Builds the start-up splash window and shows it once. The constructor creates the picture label,
 * the "Hide this at next startup" check box and four black frame lines, and links the box's
 * toggled signal to a setting. showAtStartup checks the settings and the Splash folder, sizes
 * everything through layoutFor, shows the window, waits on the desktop and hides it again.
 * layoutFor and picturePath are static, so they work without a window.
 */
#include "windows/splash.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <iterator>

#include "commands/desktop.h"
#include "commands/names/splash_window_names.h"
#include "commands/names/window_settings.h"
#include "commands/settings_store.h"
#include "windows/look.h"

namespace cellgrain {

namespace {

// A child widget does not paint its own background unless auto-fill is on, so the palette colour
// alone would not show.
void paintBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

Splash::Splash(SettingsStore& settings, Desktop& desktop, QString programFolder)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      settings_(settings),
      desktop_(desktop),
      programFolder_(std::move(programFolder)),
      image_(new QLabel(this)),
      hideAtNextStartupBox_(new QCheckBox(QStringLiteral("Hide this at next startup"), this)) {
    setObjectName(QString::fromLatin1(splash_window::kObjectName));
    paintBackground(this, Qt::white);
    image_->setObjectName(QString::fromLatin1(splash_window::kImage));
    image_->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // the band stays below the picture
    hideAtNextStartupBox_->setObjectName(QString::fromLatin1(splash_window::kHideAtNextStartupBox));
    // A button's own background is its face.
    hideAtNextStartupBox_->setBackgroundRole(QPalette::Window);
    paintBackground(hideAtNextStartupBox_, Qt::white);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    font.setBold(true);
    hideAtNextStartupBox_->setFont(font);
    // The loop below reads kFrameLines by the array's index, so the name table must hold exactly
    // as many names as there are lines.
    static_assert(splash_window::kFrameLines.size() ==
                  sizeof(frameLines_) / sizeof(frameLines_[0]));
    for (std::size_t i = 0; i < std::size(frameLines_); ++i) {
        frameLines_[i] = new QWidget(this);
        frameLines_[i]->setObjectName(QString::fromLatin1(splash_window::kFrameLines[i]));
        paintBackground(frameLines_[i], Qt::black);
    }
    // Because this window is the context object, the connection ends when the window is destroyed.
    connect(hideAtNextStartupBox_, &QCheckBox::toggled, this,
            [this] { onHideAtNextStartupToggled(); });
}

void Splash::onHideAtNextStartupToggled() {
    settings_.setFlag(window_settings::kHideSplash, hideAtNextStartupBox_->isChecked());
}

// Taking px(300) as 20, px(375) as 25 and px(10) as 1, a 400 by 300 picture gives a 400 by 320
// image, a right line at x 399 and a bottom line at y 319.
Splash::Layout Splash::layoutFor(QSize picture, int dpi) {
    const auto px = [dpi](int twips) { return twipsToPixels(dpi, twips); };
    Layout layout;
    layout.image = QSize(picture.width(), picture.height() + px(300));
    const int checkHeight = px(375);
    // The box's top is the image height less the box's height and px(20), so its bottom edge sits
    // px(20) above the window's bottom edge.
    layout.check =
        QRect(px(120), layout.image.height() - checkHeight - px(20), px(4215), checkHeight);
    layout.rightLine = layout.image.width() - px(10);
    layout.bottomLine = layout.image.height() - px(10);
    return layout;
}

QString Splash::picturePath(const QString& programFolder) {
    const QDir folder(programFolder + QStringLiteral("/Splash"));
    // Hidden entries are left out because QDir::Hidden is not asked for; Unsorted keeps the
    // listing's own order, so "first" is not alphabetical.
    const QStringList files = folder.entryList(QDir::Files, QDir::Unsorted);
    return files.isEmpty() ? QString() : folder.filePath(files.first());
}

bool Splash::showAtStartup() {
    // A stored owner text equal to kOwnerName skips the splash before the folder is even read.
    if (settings_.text(window_settings::kOwner) == kOwnerName) return false;
    if (settings_.flag(window_settings::kHideSplash)) return false;
    const QString path = picturePath(programFolder_);
    if (path.isEmpty()) return false;
    const QPixmap picture(path);
    if (picture.isNull()) return false;  // a file that isn't a picture skips the splash

    setWindowTitle(QStringLiteral("Cellgrain"));
    // The size is taken without the pixmap's device pixel ratio, and the logical DPI drives the
    // twips conversion.
    const Layout layout = layoutFor(picture.deviceIndependentSize().toSize(), logicalDpiX());
    image_->setPixmap(picture);
    image_->setGeometry(QRect(QPoint(0, 0), layout.image));
    // A fixed size keeps the window exactly as large as the image control, so the frame lines stay
    // on its edges.
    setFixedSize(layout.image);
    hideAtNextStartupBox_->setGeometry(layout.check);
    // The frame: left, top, right and bottom edge, one pixel wide, reaching past the far edges.
    const int w = layout.image.width(), h = layout.image.height();
    frameLines_[0]->setGeometry(0, 0, 1, h);
    frameLines_[1]->setGeometry(0, 0, w, 1);
    frameLines_[2]->setGeometry(layout.rightLine, 0, 1, h);
    frameLines_[3]->setGeometry(0, layout.bottomLine, w, 1);
    // The lines overlap the picture and the check box, so they are raised to be drawn on top of
    // them.
    for (QWidget* line : frameLines_) line->raise();
    show();
    centreWindow(this);
    // The window stays up only for the wait; after hide() the caller learns from true that it was
    // shown.
    desktop_.wait(4.0);
    hide();
    return true;
}

}  // namespace cellgrain
