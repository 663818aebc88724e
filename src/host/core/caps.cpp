/*
 * Words the refusals for workbook caps and for the memory budget, and reports a budget's held
 * bytes to its gauge in steps.
 */
#include "host/core/caps.h"

namespace cellgrain::host {

QString workbookCapDetail(WorkbookCap what) {
    const char* things = what == WorkbookCap::Sheets    ? "sheets"
                         : what == WorkbookCap::Strings ? "strings"
                                                        : "cells";
    return QString("the workbook has more than %1 %2")
        .arg(capOf(what))
        .arg(QLatin1StringView(things));
}

void MemoryBudget::refuse() const {
    // A limit of whole MiB is shown in MB, so 640 << 20 reads "640 MB"; any other limit is shown
    // as its exact byte count.
    const QString limit = limit_ % (1u << 20) == 0 ? QString("%1 MB").arg(limit_ >> 20)
                                                   : QString("%1 bytes").arg(limit_);
    throw HostError(HostError::Kind::TooLarge,
                    QString("the workbook needs more than %1 of memory").arg(limit));
}

void MemoryBudget::report() {
    const std::uint64_t held = used_ + noted_;
    // Only a move of a full step either way, or a drop to zero, reaches the gauge. The next report
    // then waits one step above what was reported.
    if (held >= reported_ + MemoryGauge::kGaugeStep) {
        gauge_->grew(held - reported_);
        reported_ = held;
    } else if (held + MemoryGauge::kGaugeStep <= reported_ || (held == 0 && reported_ > 0)) {
        gauge_->shrank(reported_ - held);
        reported_ = held;
    }
    nextReport_ = reported_ + MemoryGauge::kGaugeStep;
}

}  // namespace cellgrain::host
