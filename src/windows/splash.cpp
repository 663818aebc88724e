#include "windows/splash.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPixmap>

#include "commands/desktop.h"
#include "commands/settings_store.h"
#include "windows/look.h"

namespace cellgrain {

namespace {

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
      image1_(new QLabel(this)),
      check1_(new QCheckBox(QStringLiteral("Hide this at next startup"), this)) {
    setObjectName("Splash");
    paintBackground(this, Qt::white);
    image1_->setObjectName("Image1");
    image1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // the band stays below the picture
    check1_->setObjectName("Check1");
    check1_->setBackgroundRole(QPalette::Window);  // a button's own background is its face
    paintBackground(check1_, Qt::white);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    font.setBold(true);
    check1_->setFont(font);
    for (int i = 0; i < 4; ++i) {
        lines_[i] = new QWidget(this);
        lines_[i]->setObjectName(QStringLiteral("Line%1").arg(i + 1));
        paintBackground(lines_[i], Qt::black);
    }
    connect(check1_, &QCheckBox::toggled, this, [this] { Check1_Click(); });
}

void Splash::Check1_Click() {
    settings_.setValue(QStringLiteral("ShowAgain"), check1_->isChecked() ? "1" : "0");
}

Splash::Layout Splash::layoutFor(QSize picture, int dpi) {
    const auto px = [dpi](int twips) { return twipsToPixels(dpi, twips); };
    Layout layout;
    layout.image = QSize(picture.width(), picture.height() + px(300));
    const int checkHeight = px(375);
    layout.check =
        QRect(px(120), layout.image.height() - checkHeight - px(20), px(4215), checkHeight);
    layout.rightLine = layout.image.width() - px(10);
    layout.bottomLine = layout.image.height() - px(10);
    return layout;
}

QString Splash::picturePath(const QString& programFolder) {
    const QDir folder(programFolder + QStringLiteral("/Splash"));
    const QStringList files = folder.entryList(QDir::Files, QDir::Unsorted);
    return files.isEmpty() ? QString() : folder.filePath(files.first());
}

bool Splash::SplashShow() {
    if (settings_.valueIn(QStringLiteral("Name"), QStringLiteral("Name2")) == kOwnerName)
        return false;
    bool ok = false;
    const double showAgain =
        settings_.value(QStringLiteral("ShowAgain"), "0").trimmed().toDouble(&ok);
    if (ok && showAgain != 0) return false;
    const QString path = picturePath(programFolder_);
    if (path.isEmpty()) return false;
    const QPixmap picture(path);
    if (picture.isNull()) return false;  // a file that isn't a picture skips the splash

    setWindowTitle(QStringLiteral("Cellgrain"));
    const Layout layout = layoutFor(picture.deviceIndependentSize().toSize(), logicalDpiX());
    image1_->setPixmap(picture);
    image1_->setGeometry(QRect(QPoint(0, 0), layout.image));
    setFixedSize(layout.image);
    check1_->setGeometry(layout.check);
    // The frame: left, top, right and bottom edge, one pixel wide, reaching past the far edges.
    const int w = layout.image.width(), h = layout.image.height();
    lines_[0]->setGeometry(0, 0, 1, h);
    lines_[1]->setGeometry(0, 0, w, 1);
    lines_[2]->setGeometry(layout.rightLine, 0, 1, h);
    lines_[3]->setGeometry(0, layout.bottomLine, w, 1);
    for (QWidget* line : lines_) line->raise();
    show();
    centreWindow(this);
    desktop_.wait(4.0);
    hide();
    return true;
}

}  // namespace cellgrain
