#pragma once

#include <functional>

#include "host/core/workbook_data.h"
#include "host/ods/ods_number_styles.h"
#include "host/ods/ods_reader.h"
#include "host/zip/zip_archive.h"

namespace cellgrain::host {

// Reads content.xml into `data`: from `decrypted` when the package encrypts it, else from `zip`.
// `freshStyles()` gives the number styles styles.xml holds, which content.xml's automatic styles
// join, with `data` holding only the format codes before theirs; a reading undone (to read the
// part again by expat) calls it once more. `figures`, when given, counts the cells of each kind.
// The rows and cells of a table `wanted` passes over are scanned past, not read.
void readOdsContent(const ZipArchive& zip, const PartBytes* decrypted, WorkbookData& data,
                    OdsTextFigures* figures, const std::function<OdsNumberStyles&()>& freshStyles,
                    const SheetWanted& wanted = {});

}  // namespace cellgrain::host
