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

}  // namespace

Procedure::UnknownStep::UnknownStep(const QString& where) : std::logic_error(where.toStdString()) {}

int Procedure::unknownStep(int step) const {
    throw UnknownStep(QStringLiteral("%1.%2 has no step %3").arg(window_, handler_).arg(step));
}

int Procedure::endWithMessage(const QString& text) {
    onFailure_ = kEnd;
    desktop_.message(text);
    return kEnd;
}

void Procedure::report(int step, const QString& description, bool followOn) {
    ++failures_;
    desktop_.errorReport({description, window_, handler_, step, subject_, followOn});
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
