#pragma once

#include <QStringList>
#include <atomic>

#include "windows/qt_desktop.h"

namespace cellgrain {

// The desktop of a real session with nobody at the screen: turns to the event loop and waits go
// through Qt as in the program, while every message is counted and answered at once (No to a
// question), and every prompt and dialog is cancelled, so that a run never stops on a modal box.
class UnattendedDesktop : public QtDesktop {
public:
    std::atomic<int> messageCount{0};
    QStringList messages;

    Answer message(const QString& text, const QString&, Icon, Buttons buttons) override {
        ++messageCount;
        if (messages.size() < 20) messages << text;
        return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    QString inputBox(const QString&, const QString&) override { return {}; }
    QStringList openFiles(const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&) override { return {}; }
    QString browseFolder(const QString&) override { return {}; }
    void setClipboardText(const QString&) override {}
    void openUrl(const QString&) override {}
};

}  // namespace cellgrain
