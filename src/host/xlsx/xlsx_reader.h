#pragma once

#include "host/core/workbook_data.h"

namespace cellgrain::host {

class ZipArchive;

// Reads an Office Open XML workbook (xlsx, xlsm, xltx, xltm) from its package; the part of a
// sheet `wanted` passes over is not inflated.
WorkbookData readXlsx(const ZipArchive& zip, const SheetWanted& wanted = {});

}  // namespace cellgrain::host
