#include "commands/procedure.h"

#include <exception>

#include "commands/desktop.h"
#include "host/core/host_error.h"

namespace cellgrain {

namespace {

// The exception being handled, as its error report tells it: the description, whether it follows
// from an earlier failure, and for a reader's refusal its kind, the file it names and what is
// wrong told without that file (any other failure names no file, so its detail is the whole
// description). Rethrows an unknown step and what isn't a std::exception.
ErrorReport currentFailure() {
    ErrorReport report;
    try {
        throw;
    } catch (const Procedure::UnknownStep&) {
        throw;
    } catch (const Procedure::FollowOn& failure) {
        report.description = QString::fromUtf8(failure.what());
        report.followOn = true;
    } catch (const host::HostError& error) {
        report.description = error.message();
        report.kind = error.kind();
        report.file = error.file();
        // The same refusal where it happened but not naming the file.
        host::HostError unnamed(error.kind(), error.detail());
        unnamed.inPart(error.part());
        report.detail = unnamed.message();
        return report;
    } catch (const std::bad_alloc&) {
        report.description = QStringLiteral("Out of memory");
    } catch (const std::exception& error) {
        report.description = QString::fromUtf8(error.what());
    }
    report.detail = report.description;
    return report;
}

}  // namespace

bool Procedure::TestHook::entered(int step) {
    stepsRun.push_back(step);
    return step == failStep && ++runsOfFailStep_ == failOnRun;
}

void Procedure::TestHook::fail() { throw std::runtime_error("Injected failure"); }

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

void Procedure::reportCurrentFailure(int step) {
    ErrorReport failure = currentFailure();
    ++failures_;
    failure.window = window_;
    failure.handler = handler_;
    failure.step = step;
    failure.subject = subject_;
    desktop_.errorReport(failure);
}

int Procedure::failed(int step) {
    reportCurrentFailure(step);
    return onFailure_;
}

bool Procedure::step(int number, const std::function<void()>& statement) {
    try {
        const bool fails = testHook_ && testHook_->entered(number);
        statement();
        if (fails) TestHook::fail();
        return true;
    } catch (...) {
        reportCurrentFailure(number);
        return false;
    }
}

}  // namespace cellgrain
