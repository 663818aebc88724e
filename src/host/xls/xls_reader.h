#pragma once

#include <cstdint>
#include <span>

#include "host/cfb/compound_file.h"
#include "host/core/workbook_data.h"

namespace cellgrain::host {

// Reads a compound file: an Excel 97-2003 or Excel 5/95 workbook (xls, xlt). Other compound
// files, an encrypted Office Open XML package among them, are refused with what they are.
WorkbookData readCompound(std::span<const std::uint8_t> bytes);
// The same over a compound file already opened; an encrypted workbook is decrypted with Excel's
// default password or one of `passwords`. The substream of a sheet `wanted` passes over is not
// read.
WorkbookData readCompound(const cfb::CompoundFile& file, std::span<const QString> passwords = {},
                          const SheetWanted& wanted = {});

// The BIFF version (2, 3 or 4) of a file that starts as an Excel 2.x, 3.0 or 4.0 file does: a
// BOF record of one of those versions announcing a worksheet, chart, macro sheet or workbook, or
// a later version's BOF announcing a worksheet whose records are of one of those versions.
// 0 for any other file.
int earlyBiffVersion(std::span<const std::uint8_t> bytes);

// Reads an Excel 2.x, 3.0 or 4.0 file: a single worksheet (or chart or macro sheet), named after
// the file when it is opened by path, or an Excel 4.0 workbook. Throws HostError for a file
// earlyBiffVersion() does not recognize, for damage, and for a password-protected file.
WorkbookData readEarlyBiff(std::span<const std::uint8_t> bytes);

}  // namespace cellgrain::host
