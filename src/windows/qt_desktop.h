#pragma once

#include <QPointer>
#include <QRandomGenerator>

#include "commands/desktop.h"

class QWidget;

namespace cellgrain {

// The desktop of a real session: Qt's dialogs, clipboard and desktop services.
class QtDesktop : public Desktop {
public:
    explicit QtDesktop(QWidget* parent = nullptr);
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
    QPointer<QWidget> parent_;
    QRandomGenerator random_;
};

// A message text as the display shows it: "\r\n" and lone "\r" become line breaks.
QString displayText(QString text);

}  // namespace cellgrain
