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

}  // namespace cellgrain::host
