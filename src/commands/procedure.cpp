#include "commands/procedure.h"

#include <exception>

#include "commands/desktop.h"
#include "host/core/host_error.h"

namespace cellgrain {

namespace {

// The description of the exception being handled, as the error report shows it.
QString currentFailure() {
    try {
        throw;
    } catch (const host::HostError& error) {
        return error.message();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

// Adds to `report` what the reader says of the exception being handled, as fields: the kind of
// its refusal, the file it names, and what is wrong told without that file. Any other failure
// names no file, so its detail is the whole description. Called only while an exception is being
// handled.
void addReaderFields(ErrorReport& report) {
    report.detail = report.description;
    try {
        throw;
    } catch (const host::HostError& error) {
        report.kind = error.kind();
        report.file = error.file();
        // The same refusal where it happened but not naming the file.
        host::HostError unnamed(error.kind(), error.detail());
        unnamed.inPart(error.part());
        report.detail = unnamed.message();
    } catch (...) {
    }
}

}  // namespace

Procedure::UnknownStep::UnknownStep(const QString& where) : std::logic_error(where.toStdString()) {}

int Procedure::unknownStep(int step) const {
    throw UnknownStep(QStringLiteral("%1.%2 has no step %3").arg(window_, handler_).arg(step));
}

Procedure::~Procedure() {
    if (!subject_.isEmpty()) desktop_.setSubject({});
}

void Procedure::setSubject(const QString& file) {
    subject_ = file;
    desktop_.setSubject(file);
}

int Procedure::endWithMessage(const QString& text) {
    onFailure_ = kEnd;
    desktop_.message(text);
    return kEnd;
}

void Procedure::report(int step, const QString& description, bool followOn) {
    ++failures_;
    ErrorReport failure;
    failure.description = description;
    failure.window = window_;
    failure.handler = handler_;
    failure.step = step;
    failure.subject = subject_;
    failure.followOn = followOn;
    addReaderFields(failure);  // report() is called only from the handlers of a failing step
    desktop_.errorReport(failure);
}

int Procedure::failed(int step) {
    try {
        throw;
    } catch (const UnknownStep&) {
        throw;
    } catch (const FollowOn& failure) {
        report(step, QString::fromUtf8(failure.what()), true);
    } catch (const std::exception&) {
        report(step, currentFailure(), false);
    }
    return onFailure_;
}

bool Procedure::step(int number, const std::function<void()>& statement) {
    try {
        statement();
        return true;
    } catch (const UnknownStep&) {
        throw;
    } catch (const FollowOn& failure) {
        report(number, QString::fromUtf8(failure.what()), true);
        return false;
    } catch (const std::exception&) {
        report(number, currentFailure(), false);
        return false;
    }
}

}  // namespace cellgrain
