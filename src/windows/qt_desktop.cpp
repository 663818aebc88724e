#include "windows/qt_desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QStyle>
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
    : parent_(parent),
      random_(static_cast<quint32>(QTime::currentTime().msecsSinceStartOfDay())),
      openers_(std::make_unique<QObject>()) {}

QtDesktop::~QtDesktop() = default;

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& text,
                                            const QString& title, Desktop::Icon icon,
                                            Desktop::Buttons buttons) {
    auto box = std::make_unique<QMessageBox>(parent);
    const QString caption = title.isEmpty() ? kTitle : title;
    box->setWindowTitle(caption);
    box->setText(displayText(text));
    switch (icon) {
        case Desktop::Icon::None:
            box->setIcon(QMessageBox::NoIcon);
            break;
        case Desktop::Icon::Information:
            box->setIcon(QMessageBox::Information);
            break;
        case Desktop::Icon::Warning:
            box->setIcon(QMessageBox::Warning);
            break;
        case Desktop::Icon::Question:
            box->setIcon(QMessageBox::Question);
            break;
    }
    if (buttons == Desktop::Buttons::YesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
    }
    // A short text makes a narrow box, whose title the window manager would cut to "C…": the
    // box is made wide enough for the title in a bold title-bar font beside the frame's icon and
    // buttons. QMessageBox sizes itself from its layout, so the width goes in as a spacer.
    QFont titleFont = box->font();
    titleFont.setBold(true);
    const int buttonsRoom =
        4 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box.get());
    const int least = std::max(QFontMetrics(titleFont).horizontalAdvance(caption) + buttonsRoom,
                               qRound(260 * box->logicalDpiX() / 96.0));
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        grid->addItem(new QSpacerItem(least, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

Desktop::Answer QtDesktop::message(const QString& text, const QString& title, Icon icon,
                                   Buttons buttons) {
    std::unique_ptr<QMessageBox> box = makeMessageBox(parent_, text, title, icon, buttons);
    if (buttons == Buttons::YesNo) {
        return box->exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    if (turnDepth_ > 0) {
        // Opened by the person during a turn of work to the event loop (a run's): it only
        // informs, so the work goes on behind it; the box is modal to the person as before but
        // doesn't hold the work's loop.
        QMessageBox* shown = box.release();
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->setWindowModality(Qt::ApplicationModal);
        shown->show();
        return Answer::Ok;
    }
    box->exec();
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

QString whyNotOpened(int exitCode, const QString& said) {
    QString why;
    switch (exitCode) {
        case 2:
            why = QStringLiteral("It is not there.");
            break;
        case 3:
            why = QStringLiteral(
                "The desktop has no program for it (or a tool that xdg-open needs is missing).");
            break;
        case 4:
            why = QStringLiteral("The desktop's program for it failed to open it.");
            break;
        default:
            why = QStringLiteral("xdg-open ended with status %1.").arg(exitCode);
            break;
    }
    if (!said.isEmpty()) why += QStringLiteral("\r\n(") + said + u')';
    return why;
}

void QtDesktop::openFailed(const QString& what, const QString& why) {
    message(QStringLiteral("Could not open \"%1\".\r\n\r\n%2").arg(what, why), {}, Icon::Warning,
            Buttons::Ok);
}

void QtDesktop::openUrl(const QString& address) {
    const QUrl url = QUrl::fromUserInput(address, QDir::currentPath(), QUrl::AssumeLocalFile);
    const QString shown =
        url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // Qt's own way may still find one of the desktop's programs.
        if (!QDesktopServices::openUrl(url)) {
            openFailed(shown, QStringLiteral("No program to open it with was found: xdg-open, "
                                             "which opens files with the desktop's programs, is "
                                             "not installed."));
        }
        return;
    }
    // Not waited for: its end (which may come when the program it started ends) tells whether
    // it opened. What it writes to standard error is kept, its last line told on failure.
    auto* process = new QProcess(openers_.get());
    auto said = std::make_shared<QString>();
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process, said] {
        *said += QString::fromLocal8Bit(process->readAllStandardError());
        if (said->size() > 2048) *said = said->right(2048);
    });
    QObject::connect(
        process, &QProcess::finished, process,
        [this, process, said, shown](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            if (status == QProcess::NormalExit && code == 0) return;
            *said += QString::fromLocal8Bit(process->readAllStandardError());
            const QStringList lines = said->trimmed().split(u'\n', Qt::SkipEmptyParts);
            openFailed(shown, status == QProcess::NormalExit
                                  ? whyNotOpened(
                                        code, lines.isEmpty() ? QString() : lines.last().trimmed())
                                  : QStringLiteral("xdg-open ended abnormally."));
        });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [this, process, shown](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         process->deleteLater();
                         openFailed(shown, QStringLiteral("xdg-open could not be started: ") +
                                               process->errorString());
                     });
    process->start(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString()});
}

void QtDesktop::processEvents() {
    ++turnDepth_;
    QCoreApplication::processEvents();
    --turnDepth_;
}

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
