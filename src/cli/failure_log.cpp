#include "cli/failure_log.h"

#include "cli/progress_line.h"
#include "commands/desktop.h"
#include "host/core/file_name.h"

namespace cellgrain {

void FailureLog::report(const ErrorReport& report) {
    ++failures_;
    if (report.followOn) return;
    const QString& file = report.file.isEmpty() ? report.subject : report.file;
    // A report made without the fields tells its whole description.
    QString what = report.kind || !report.detail.isEmpty() ? report.detail : report.description;
    if (!told_.insert(file + '\n' + what).second) return;
    // One line, whatever line breaks the window's text holds.
    what.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace('\r', ' ');
    tell(file, what);
}

void FailureLog::fileFailure(const QString& file, const QString& what) {
    ++failures_;
    tell(file, what);
}

void FailureLog::message(const QString& text, const QString& title, bool failure) {
    if (failure) ++failures_;
    progress_.clear();
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
    if (!title.isEmpty()) shown = title + ": " + shown;
    err_ << shown << '\n';
    err_.flush();
}

void FailureLog::tell(const QString& file, const QString& what) {
    progress_.clear();
    err_ << "cellgrain-cli: " << (file.isEmpty() ? QString() : host::shownText(file) + ": ") << what
         << '\n';
    err_.flush();
}

}  // namespace cellgrain
