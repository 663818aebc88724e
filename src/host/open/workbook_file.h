#pragma once

// Opening a workbook file of any supported format: the container its first bytes announce picks
// the reader, never its name.

#include <QString>
#include <cstdint>
#include <span>

#include "host/core/workbook_data.h"

namespace cellgrain::host {

// The container a file's first bytes announce.
enum class Container { Zip, Compound, Unknown };
Container sniffContainer(std::span<const std::uint8_t> bytes);

// Reads a workbook of any supported format from memory, choosing the reader by content, never
// by name. Throws HostError with a specific description for every refusal.
WorkbookData readWorkbook(std::span<const std::uint8_t> bytes);

// Reads the workbook file at `path` read-only (the file is mapped, never written).
WorkbookData readWorkbookFile(const QString& path);

}  // namespace cellgrain::host
