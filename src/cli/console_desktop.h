#pragma once

#include "commands/desktop.h"

namespace cellgrain {

class FailureLog;

// The companion's desktop, with nobody at the screen: error reports and messages become lines
// on standard error (see FailureLog), questions are answered No and told as answered, prompts
// and dialogs are cancelled, and nothing is opened, copied or waited for.
//
// A message shown while a command reads a workbook (the cell block's "Sheet does not exist") is
// a failure of that workbook and names it, as every failure line does; one that only follows from
// the workbook's failing to open is left untold.
class ConsoleDesktop : public Desktop {
public:
    explicit ConsoleDesktop(FailureLog& log) : log_(log) {}

    // The workbook a command reads from now on; the empty text when it reads none.
    void setSubject(const QString& file) override { workbook_ = file; }
    const QString& workbook() const { return workbook_; }

    void errorReport(const ErrorReport& report) override;
    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override;
    // Counted as a failure, not told: the workbook's first failure was.
    void followOnMessage(const QString& text) override;
    QString inputBox(const QString&, const QString&) override { return {}; }
    QStringList openFiles(const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&) override { return {}; }
    QString browseFolder(const QString&) override { return {}; }
    void setClipboardText(const QString&) override {}
    void openUrl(const QString&) override {}
    void processEvents() override {}
    double randomFraction() override { return 0.5; }
    void wait(double) override {}

private:
    FailureLog& log_;
    QString workbook_;
};

}  // namespace cellgrain
