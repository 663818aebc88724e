#pragma once

#include <QPointer>
#include <QRandomGenerator>
#include <memory>

#include "commands/desktop.h"

class QMessageBox;
class QObject;
class QWidget;

namespace cellgrain {

// The desktop of a real session: Qt's dialogs, clipboard and desktop services.
//
// Folders, workbooks and web addresses open through xdg-open, whose exit status tells whether
// the desktop could open them; when it couldn't (no xdg-open, no program for the type, the
// program failing), a message says what could not be opened and why. A box that only informs
// (OK alone), opened by the person while work yields to the event loop through processEvents (a
// run's turns: Help during a run), shows without holding that work, which goes on behind it.
// Questions, and the messages the work itself shows, wait for the person.
class QtDesktop : public Desktop {
public:
    explicit QtDesktop(QWidget* parent = nullptr);
    ~QtDesktop() override;
    void setParentWidget(QWidget* parent) { parent_ = parent; }

    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override;
    QString inputBox(const QString& prompt, const QString& defaultText) override;
    QStringList openFiles(const QString& title, const QString& filter) override;
    QString saveFile(const QString& title, const QString& filter) override;
    QString browseFolder(const QString& title) override;
    void setClipboardText(const QString& text) override;
    void openUrl(const QString& address) override;
    void processEvents() override;
    double randomFraction() override;
    void wait(double seconds) override;
    bool asksForPasswords() const override { return true; }
    PasswordAnswer askPassword(const QString& fileName, bool afterWrong) override;

private:
    // Tells that `what` could not be opened, and why.
    void openFailed(const QString& what, const QString& why);

    QPointer<QWidget> parent_;
    QRandomGenerator random_;
    std::unique_ptr<QObject> openers_;  // the xdg-open processes still running
    int turnDepth_ = 0;                 // inside processEvents: work yielding to the event loop
};

// A message text as the display shows it: "\r\n" and lone "\r" become line breaks.
QString displayText(QString text);

// The message box of Desktop::message, not yet shown: at least wide enough for its title to show
// whole in the window manager's title bar.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& text,
                                            const QString& title, Desktop::Icon icon,
                                            Desktop::Buttons buttons);

// Why xdg-open could not open something, from its exit status and the last line it wrote to
// standard error.
QString whyNotOpened(int exitCode, const QString& said);

}  // namespace cellgrain
