#pragma once

// Files the host does not read, recognized by their first bytes so that the refusal says what
// the file is: another program's spreadsheet (Lotus 1-2-3, Quattro Pro, SYLK, DIF, XML
// Spreadsheet 2003, a web page) is refused as an unsupported format, anything else (a PDF, a text
// file) as not a workbook.

#include <cstdint>
#include <optional>
#include <span>

#include "host/core/host_error.h"

namespace cellgrain::host {

// The refusal that names what a file neither zip nor compound is, or nothing when its first bytes
// name no kind the host knows of.
std::optional<HostError> otherFormatOf(std::span<const std::uint8_t> bytes);

}  // namespace cellgrain::host
