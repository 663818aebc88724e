#include "commands/procedure.h"

#include <exception>

#include "commands/error_report.h"
#include "host/core/host_error.h"

namespace cellgrain {

void Procedure::run(int firstStep, const Body& body) {
    int step = firstStep;
    while (step != kEnd) {
        QString description;
        try {
            step = body(step);
            continue;
        } catch (const host::HostError& error) {
            description = error.message();
        } catch (const std::bad_alloc&) {
            description = QStringLiteral("Out of memory");
        } catch (const std::exception& error) {
            description = QString::fromUtf8(error.what());
        }
        ++failures_;
        showErrorReport(desktop_, description, window_, handler_, step);
        const auto it = resume_.find(step);
        step = it != resume_.end() ? it->second : step + 2;
    }
}

}  // namespace cellgrain
