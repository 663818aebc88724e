#pragma once

#include "host/core/workbook_data.h"

namespace cellgrain::host {

class ZipArchive;

// Reads an OpenDocument spreadsheet (ods) from its package. The cells keep the text the file
// says they display.
WorkbookData readOds(const ZipArchive& zip);

}  // namespace cellgrain::host
