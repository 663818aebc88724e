#pragma once

#include <memory>

#include "host/core/workbook_data.h"

namespace cellgrain::host {

class ZipArchive;

// Reads a binary workbook (xlsb) from its package; the part of a sheet `wanted` passes over is
// not inflated. With `later` (`zip` itself, kept in memory), the parts of the sheets wanted are
// left for later, as readXlsx leaves them.
WorkbookData readXlsb(const ZipArchive& zip, const SheetWanted& wanted = {},
                      std::shared_ptr<const ZipArchive> later = {});

}  // namespace cellgrain::host
