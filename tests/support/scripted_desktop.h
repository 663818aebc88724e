#pragma once

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "commands/desktop.h"

namespace cellgrain {

// Stands in for the person at the screen: records every message shown and answers questions,
// prompts and dialogs from queues (the empty text and Cancel when a queue runs dry, and
// `unanswered` for questions: Yes in tests, No where nobody is at the screen).
class ScriptedDesktop : public Desktop {
public:
    struct Shown {
        QString text, title;
        Icon icon;
        Buttons buttons;
    };

    std::vector<Shown> messages;  // every message, unless `keepMessages` is off
    int messageCount = 0;
    bool keepMessages = true;
    Answer unanswered = Answer::Yes;
    std::function<void(const Shown&)> onMessage;
    // When set, error reports go here instead of into a message.
    std::function<void(const ErrorReport&)> onErrorReport;

    void errorReport(const ErrorReport& report) override {
        if (onErrorReport) {
            onErrorReport(report);
        } else {
            Desktop::errorReport(report);
        }
    }
    QQueue<Answer> answers;
    QQueue<QString> inputs;
    QQueue<QStringList> openAnswers;
    QQueue<QString> saveAnswers, folderAnswers;
    QStringList openedUrls;
    QString clipboard;
    QStringList prompts;
    int yields = 0;
    double nextRandom = 0.5;
    double waited = 0;

    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override {
        const Shown shown{text, title, icon, buttons};
        ++messageCount;
        if (onMessage) onMessage(shown);
        if (keepMessages) messages.push_back(shown);
        if (buttons == Buttons::Ok) return Answer::Ok;
        return answers.isEmpty() ? unanswered : answers.dequeue();
    }
    QString inputBox(const QString& prompt, const QString&) override {
        prompts << prompt;
        return inputs.isEmpty() ? QString() : inputs.dequeue();
    }
    QStringList openFilters;  // the filter of each open-file dialog
    QStringList openFiles(const QString&, const QString& filter) override {
        openFilters << filter;
        return openAnswers.isEmpty() ? QStringList() : openAnswers.dequeue();
    }
    QString saveFile(const QString&, const QString&) override {
        return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
    }
    QString browseFolder(const QString&) override {
        return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
    }
    void setClipboardText(const QString& text) override { clipboard = text; }
    void openUrl(const QString& address) override { openedUrls << address; }
    void processEvents() override { ++yields; }
    double randomFraction() override { return nextRandom; }
    void wait(double seconds) override { waited += seconds; }

    // Password prompts: asked only with `asksPasswords` on; each answered from the queue (Cancel
    // when it runs dry) and the workbook it named recorded, and whether it said the last
    // password was wrong.
    bool asksPasswords = false;
    QQueue<PasswordAnswer> passwordAnswers;
    QStringList passwordPrompts;
    QList<bool> passwordPromptsAfterWrong;
    bool asksForPasswords() const override { return asksPasswords; }
    PasswordAnswer askPassword(const QString& fileName, bool afterWrong) override {
        passwordPrompts << fileName;
        passwordPromptsAfterWrong << afterWrong;
        return passwordAnswers.isEmpty() ? PasswordAnswer{} : passwordAnswers.dequeue();
    }

    QStringList texts() const {
        QStringList out;
        for (const Shown& m : messages) out << m.text;
        return out;
    }
};

// A desktop with nobody at the screen: messages are counted (and handed to `onMessage`, when
// set) but not kept, questions are answered No, prompts and dialogs are cancelled, and nothing is
// opened or waited for. The benchmarks run on it.
class HeadlessDesktop : public ScriptedDesktop {
public:
    HeadlessDesktop() {
        keepMessages = false;
        unanswered = Answer::No;
    }
};

}  // namespace cellgrain
