#pragma once

#include "host/core/workbook_data.h"

namespace cellgrain::host {

class ZipArchive;

// Reads a binary workbook (xlsb) from its package; the part of a sheet `wanted` passes over is
// not inflated.
WorkbookData readXlsb(const ZipArchive& zip, const SheetWanted& wanted = {});

}  // namespace cellgrain::host
