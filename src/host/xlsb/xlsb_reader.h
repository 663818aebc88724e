#pragma once

#include "host/core/workbook_data.h"

namespace cellgrain::host {

class ZipArchive;

// Reads a binary workbook (xlsb) from its package.
WorkbookData readXlsb(const ZipArchive& zip);

}  // namespace cellgrain::host
