#pragma once

#include <cstdint>
#include <span>

#include "host/core/workbook_data.h"

namespace cellgrain::host {

// Reads a compound file: an Excel 97-2003 or Excel 5/95 workbook (xls, xlt). Other compound
// files, an encrypted Office Open XML package among them, are refused with what they are.
WorkbookData readCompound(std::span<const std::uint8_t> bytes);

}  // namespace cellgrain::host
