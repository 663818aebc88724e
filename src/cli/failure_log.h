#pragma once

#include <QString>
#include <QTextStream>
#include <set>

namespace cellgrain {

class ProgressLine;
struct ErrorReport;

// What the companion tells on standard error, each after clearing the progress line: one line
// per failure, "cellgrain-cli: FILE: what is wrong" (without FILE when the failure is about no
// file), and the window's other messages as they are. Counts the failures, which make the run's
// exit status 1.
class FailureLog {
public:
    FailureLog(QTextStream& err, ProgressLine& progress) : err_(err), progress_(progress) {}

    // A failing step, told by its fields: the file the reader names (else the file the handler
    // was on) and what is wrong, without the window's handler and step. A failure that only
    // follows from an earlier one of the same file (no workbook to read after the open failed)
    // and a repeat of the same failure are counted but not told.
    void report(const ErrorReport& report);
    // A failure of `file`, which may be empty for one about no file.
    void fileFailure(const QString& file, const QString& what);
    // A message of the window's that names no file, with its line breaks; counted as a failure
    // when it says something went wrong or was missing (not a question).
    void message(const QString& text, const QString& title, bool failure);

    int failures() const { return failures_; }

private:
    void tell(const QString& file, const QString& what);

    QTextStream& err_;
    ProgressLine& progress_;
    int failures_ = 0;
    std::set<QString> told_;  // file and failure of every failing step told
};

}  // namespace cellgrain
