#include "cli/failure_log.h"

#include "cli/progress_line.h"
#include "cli/record_writer.h"
#include "commands/desktop.h"
#include "host/core/file_name.h"

namespace cellgrain {

QString joinedLines(const QString& text) {
    QString joined;
    joined.reserve(text.size());
    bool inBreak = false;
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n') {
            inBreak = true;
            continue;
        }
        if (inBreak && !joined.isEmpty()) joined += u' ';
        inBreak = false;
        joined += c;
    }
    return joined;
}

void FailureLog::report(const ErrorReport& report) {
    ++failures_;
    if (report.followOn) return;
    const QString& file = report.file.isEmpty() ? report.subject : report.file;
    // A reader's detail is told as it is: a line break in it comes from the file (a part's name)
    // and is escaped. Any other failure is the window's text, whose line breaks are joined; a
    // report made without the fields tells its whole description.
    const QString what = report.kind               ? report.detail
                         : report.detail.isEmpty() ? joinedLines(report.description)
                                                   : joinedLines(report.detail);
    if (!told_.insert(file + '\n' + what).second) return;
    tell(file, what, true);
}

void FailureLog::replay(const QString& file, const QString& what, bool once) {
    if (once && !told_.insert(file + '\n' + what).second) return;
    tell(file, what);
}

void FailureLog::fileFailure(const QString& file, const QString& what) {
    ++failures_;
    tell(file, what);
}

void FailureLog::message(const QString& text, const QString& title, bool failure) {
    if (failure) ++failures_;
    const QString joined = joinedLines(text);
    tell({}, title.isEmpty() ? joined : joinedLines(title) + QStringLiteral(": ") + joined);
}

void FailureLog::tell(const QString& file, const QString& what, bool once) {
    if (divert_) {
        divert_(file, what, once);
        return;
    }
    progress_.clear();
    err_ << "cellgrain-cli: ";
    if (!file.isEmpty()) err_ << oneLine(host::shownText(file)) << ": ";
    err_ << oneLine(host::shownText(what)) << '\n';
    err_.flush();
}

}  // namespace cellgrain
