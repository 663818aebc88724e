#include "host/core/workbook_data.h"

namespace cellgrain::host {

void SheetData::packCells() {
    if (packed.append(cells)) {
        cells.clear();
        return;
    }
    unpackCells();
    packs = false;
}

void SheetData::unpackCells() {
    if (packed.empty()) return;
    std::vector<CellRecord> all;
    all.reserve(packed.size() + cells.size());
    packed.unpackTo(all);
    all.insert(all.end(), cells.begin(), cells.end());
    cells.swap(all);
    packed.clear();
}

void SheetData::finishCells() {
    if (!packed.empty()) {
        if (packed.append(cells)) {
            cells = {};
            return;
        }
        unpackCells();
        packs = false;
    }
    normalizeCells(cells);
}

void SheetData::truncateCells(std::size_t count) {
    if (count < packed.size()) unpackCells();
    cells.resize(count - packed.size());
}

}  // namespace cellgrain::host
