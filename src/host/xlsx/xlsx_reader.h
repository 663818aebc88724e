#pragma once

#include "host/core/workbook_data.h"

namespace cellgrain::host {

class ZipArchive;

// Reads an Office Open XML workbook (xlsx, xlsm, xltx, xltm) from its package.
WorkbookData readXlsx(const ZipArchive& zip);

}  // namespace cellgrain::host
