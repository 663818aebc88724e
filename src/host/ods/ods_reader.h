#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <span>

#include "host/core/workbook_data.h"
#include "host/ods/ods_number_styles.h"

namespace cellgrain::host {

class ZipArchive;

// How the cells of an ods file came by their displayed texts: rendered from their values through
// the number styles (or General), or the text the file stores, counted by why the style could not
// be used.
struct OdsTextFigures {
    std::size_t rendered = 0;
    std::array<std::size_t, kOdsFallbackKinds> stored{};
};

// Reads an OpenDocument spreadsheet (ods) from its package. Each cell's number style becomes the
// Excel format code the classic host gives it, so the cell shows what the host shows; a cell whose
// style has no such code keeps the text the file says it displays. `figures`, when given, counts
// the cells of each kind. A package saved with a password opens with the first of `passwords`
// that fits. The cells of a table `wanted` passes over are not read.
WorkbookData readOds(const ZipArchive& zip, std::span<const QString> passwords = {},
                     OdsTextFigures* figures = nullptr, const SheetWanted& wanted = {});

}  // namespace cellgrain::host
