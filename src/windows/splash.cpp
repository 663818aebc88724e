#include "windows/splash.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPixmap>

#include "commands/desktop.h"
#include "commands/settings_store.h"
#include "windows/look.h"

namespace cellgrain {

Splash::Splash(SettingsStore& settings, Desktop& desktop, QString programFolder)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      settings_(settings),
      desktop_(desktop),
      programFolder_(std::move(programFolder)),
      image1_(new QLabel(this)),
      check1_(new QCheckBox(QStringLiteral("Hide this at next startup"), this)) {
    setObjectName("Splash");
    image1_->setObjectName("Image1");
    check1_->setObjectName("Check1");
    setStyleSheet(
        "QWidget#Splash { background: white; border: 1px solid black; }"
        "QCheckBox { background: white; font: bold 9pt Arial; }");
    connect(check1_, &QCheckBox::toggled, this, [this] { Check1_Click(); });
}

void Splash::Check1_Click() {
    settings_.setValue(QStringLiteral("ShowAgain"), check1_->isChecked() ? "1" : "0");
}

bool Splash::SplashShow() {
    if (settings_.valueIn(QStringLiteral("Name"), QStringLiteral("Name2")) == kOwnerName)
        return false;
    bool ok = false;
    const double showAgain =
        settings_.value(QStringLiteral("ShowAgain"), "0").trimmed().toDouble(&ok);
    if (ok && showAgain != 0) return false;
    const QDir folder(programFolder_ + QStringLiteral("/Splash"));
    const QStringList files = folder.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    if (files.isEmpty()) return false;
    const QPixmap picture(folder.filePath(files.first()));
    if (picture.isNull()) return false;  // a picture that can't be loaded skips the splash

    setWindowTitle(QStringLiteral("Cellgrain"));
    image1_->setPixmap(picture);
    const int band = twipsToPixels(this, 300);
    image1_->setGeometry(0, 0, picture.width(), picture.height() + band);
    resize(picture.width(), picture.height() + band);
    const int checkHeight = twipsToPixels(this, 375);
    check1_->setGeometry(twipsToPixels(this, 120), height() - checkHeight - twipsToPixels(this, 20),
                         twipsToPixels(this, 4215), checkHeight);
    show();
    centreWindow(this);
    desktop_.wait(4.0);
    hide();
    return true;
}

}  // namespace cellgrain
