#pragma once

#include <QString>
#include <QTextStream>
#include <functional>
#include <set>

namespace cellgrain {

class ProgressLine;
struct ErrorReport;

// What the companion tells on standard error, each after clearing the progress line: one line
// per failure, "cellgrain-cli: FILE: what is wrong" (without FILE when the failure is about no
// file), and the window's other messages as "cellgrain-cli: text". Whatever a file name, a
// reader's detail or a message holds, each is one line: the line breaks a message of the window's
// is made with join into blanks, and every other control character, line or paragraph separator
// is escaped as in a row (see oneLine). Counts the failures, which make the run's exit status 1.
class FailureLog {
public:
    FailureLog(QTextStream& err, ProgressLine& progress) : err_(err), progress_(progress) {}

    // A failing step, told by its fields: the file the reader names (else the file the handler
    // was on) and what is wrong, without the window's handler and step. A failure that only
    // follows from an earlier one of the same file (no workbook to read after the open failed)
    // and a repeat of the same failure are counted but not told.
    void report(const ErrorReport& report);
    // A failure of `file`, which may be empty for one about no file; `what` is told as it is,
    // line feeds and carriage returns escaped.
    void fileFailure(const QString& file, const QString& what);
    // A message of the window's that names no file, its line breaks joined; counted as a failure
    // when it says something went wrong or was missing (not a question).
    void message(const QString& text, const QString& title, bool failure);
    // A failure that only follows from one told before (see report): counted, not told.
    void followOn() { ++failures_; }
    // Hands each line to `divert` instead of telling it, with whether report() tells it only once
    // in a run: a shard records its failures for the merge.
    using Divert = std::function<void(const QString& file, const QString& what, bool once)>;
    void divert(Divert divert) { divert_ = std::move(divert); }
    // Tells a line a shard recorded, as the run told it (a repeat of a line told once is not);
    // not counted: the shard counted it.
    void replay(const QString& file, const QString& what, bool once);

    int failures() const { return failures_; }

private:
    void tell(const QString& file, const QString& what, bool once = false);

    QTextStream& err_;
    ProgressLine& progress_;
    int failures_ = 0;
    std::set<QString> told_;  // file and failure of every failing step told
    Divert divert_;
};

// A text of the window's with its line breaks ("\r\n", "\r" or "\n", and any run of them) joined
// into one blank, and no blanks around it.
QString joinedLines(const QString& text);

}  // namespace cellgrain
