// What a reader may make of a damaged file: refuse it with a HostError that says what failed, or
// give a sound workbook, whose cells all lie in the grid in row-major order and refer only to
// strings and formats the workbook holds. Anything else is a fault, a crash most of all.
#pragma once

#include <QString>
#include <stdexcept>

#include "host/core/host_error.h"
#include "host/core/workbook_data.h"
#include "host/model/host.h"

namespace cellgrain::test {

// Empty when `data` is sound; otherwise the first fault found.
inline QString unsoundness(const host::WorkbookData& data) {
    using host::CellRecord;
    for (const host::SheetData& sheet : data.sheets) {
        const auto fault = [&sheet](const QString& what) {
            return QString("sheet \"%1\": %2").arg(sheet.name, what);
        };
        if (!sheet.shownTexts.empty() && sheet.shownTexts.size() != sheet.cells.size()) {
            return fault("the displayed texts do not match the cells one for one");
        }
        for (std::size_t i = 0; i < sheet.cells.size(); ++i) {
            const CellRecord& c = sheet.cells[i];
            const auto cellFault = [&](const char* what) {
                return fault(QString("the cell at row %1, column %2 %3")
                                 .arg(c.row)
                                 .arg(c.col)
                                 .arg(QLatin1String(what)));
            };
            if (c.row >= host::kMaxRows || c.col >= host::kMaxCols) {
                return cellFault("lies outside the grid");
            }
            if (i > 0) {
                const CellRecord& p = sheet.cells[i - 1];
                if (p.row > c.row || (p.row == c.row && p.col >= c.col)) {
                    return cellFault("does not follow the one before it in row-major order");
                }
            }
            if (c.style >= data.formatCodes.size()) return cellFault("has no cell format");
            if (c.type == CellRecord::String && c.string >= data.strings.size()) {
                return cellFault("refers to a string the pool does not hold");
            }
            if (!sheet.shownTexts.empty() && sheet.shownTexts[i] != host::kNoShownText &&
                sheet.shownTexts[i] >= data.strings.size()) {
                return cellFault("shows a string the pool does not hold");
            }
        }
    }
    return {};
}

// Runs `read` (which returns a WorkbookData): empty when it refuses with a HostError of a kind
// readers give, saying what failed, or when the workbook it gives is sound; otherwise the fault.
// Exceptions other than HostError escape and fail the test on their own.
template <typename Read>
QString refusedOrSound(const Read& read) {
    host::WorkbookData data;
    try {
        data = read();
    } catch (const host::HostError& error) {
        using Kind = host::HostError::Kind;
        const Kind kind = error.kind();
        const bool readerKind = kind == Kind::NotAWorkbook || kind == Kind::Encrypted ||
                                kind == Kind::Damaged || kind == Kind::TooLarge ||
                                kind == Kind::Unsupported;
        if (!readerKind) return "refused as no reader refuses: " + error.message();
        if (error.detail().trimmed().isEmpty()) return "refused without saying what failed";
        return {};
    }
    return unsoundness(data);
}

// What asking for the cells of a sheet left for later gives: the message of the failure its
// reading met, "asked again" for a sheet whose reading failed before (it is not read twice), or
// empty when it read.
inline QString lateReadingOf(const host::Worksheet& sheet) {
    try {
        sheet.storedCells();
    } catch (const host::LateSheetFailure& failure) {
        try {
            failure.rethrow();
        } catch (const host::HostError& refusal) {
            return refusal.message();
        }
    } catch (const std::logic_error&) {
        return QStringLiteral("asked again");
    }
    return {};
}

}  // namespace cellgrain::test
