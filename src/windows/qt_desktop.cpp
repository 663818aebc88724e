#include "windows/qt_desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QThread>
#include <QTime>
#include <QUrl>

#include "windows/password_dialog.h"

namespace cellgrain {

namespace {
const QString kTitle = QStringLiteral("Cellgrain");
}

QString displayText(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace('\r', '\n');
    return text;
}

QtDesktop::QtDesktop(QWidget* parent)
    // Seeded from the time of day, as the draw at start-up expects.
    : parent_(parent), random_(static_cast<quint32>(QTime::currentTime().msecsSinceStartOfDay())) {}

Desktop::Answer QtDesktop::message(const QString& text, const QString& title, Icon icon,
                                   Buttons buttons) {
    QMessageBox box(parent_);
    box.setWindowTitle(title.isEmpty() ? kTitle : title);
    box.setText(displayText(text));
    switch (icon) {
        case Icon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
    }
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return Answer::Ok;
}

PasswordAnswer QtDesktop::askPassword(const QString& fileName, bool afterWrong) {
    PasswordDialog dialog(fileName, afterWrong, parent_);
    dialog.exec();
    return dialog.answer();
}

QString QtDesktop::inputBox(const QString& prompt, const QString& defaultText) {
    bool ok = false;
    const QString answer = QInputDialog::getText(parent_, kTitle, displayText(prompt),
                                                 QLineEdit::Normal, defaultText, &ok);
    return ok ? answer : QString();
}

QStringList QtDesktop::openFiles(const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent_, title, QString(), filter);
}

QString QtDesktop::saveFile(const QString& title, const QString& filter) {
    // The command asks its own question about an existing file; the dialog asks nothing.
    return QFileDialog::getSaveFileName(parent_, title, QString(), filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString QtDesktop::browseFolder(const QString& title) {
    return QFileDialog::getExistingDirectory(parent_, title);
}

void QtDesktop::setClipboardText(const QString& text) { QApplication::clipboard()->setText(text); }

void QtDesktop::openUrl(const QString& address) {
    const QUrl url = QUrl::fromUserInput(address, QDir::currentPath(), QUrl::AssumeLocalFile);
    QDesktopServices::openUrl(url);
}

void QtDesktop::processEvents() { QCoreApplication::processEvents(); }

double QtDesktop::randomFraction() { return random_.generateDouble(); }

void QtDesktop::wait(double seconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < static_cast<qint64>(seconds * 1000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 15);
        QThread::msleep(10);
    }
}

}  // namespace cellgrain
