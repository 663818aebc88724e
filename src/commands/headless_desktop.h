#pragma once

#include "commands/desktop.h"

namespace cellgrain {

// A desktop with nobody at the screen: messages are counted and otherwise dropped, questions are
// answered No, prompts and dialogs are cancelled, and nothing is opened or waited for. The
// command-line companion and the benchmarks build on it.
class HeadlessDesktop : public Desktop {
public:
    Answer message(const QString&, const QString&, Icon, Buttons buttons) override {
        ++messages_;
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
    QString inputBox(const QString&, const QString&) override { return {}; }
    QStringList openFiles(const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&) override { return {}; }
    QString browseFolder(const QString&) override { return {}; }
    void setClipboardText(const QString&) override {}
    void openUrl(const QString&) override {}
    void processEvents() override {}
    double randomFraction() override { return 0.5; }
    void wait(double) override {}

    // How many messages have been shown.
    int messages() const { return messages_; }

private:
    int messages_ = 0;
};

}  // namespace cellgrain
