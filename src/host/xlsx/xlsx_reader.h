#pragma once

#include <memory>

#include "host/core/workbook_data.h"

namespace cellgrain::host {

class ZipArchive;

// Reads an Office Open XML workbook (xlsx, xlsm, xltx, xltm) from its package; the part of a
// sheet `wanted` passes over is not inflated. With `later` (`zip` itself, kept in memory), the
// parts of the sheets wanted are left for later: each is read when its cells are first asked for
// (SheetData::readLater), as it would have been now.
WorkbookData readXlsx(const ZipArchive& zip, const SheetWanted& wanted = {},
                      std::shared_ptr<const ZipArchive> later = {});

}  // namespace cellgrain::host
