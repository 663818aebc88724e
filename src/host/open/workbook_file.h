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
// by name: a zip package (xlsx and its kin, xlsb, ods), a compound file (xls), or a bare Excel
// record stream (Excel 2.x to 4.0). Throws HostError with a specific description for every
// refusal; a file of a kind the host does not read is named.
// An encrypted workbook is decrypted in memory with the default password of the classic host or
// one of `passwords`, tried in order. Only the sheets `wanted` asks for (all, when it is empty)
// have their cells read: the others keep their name, kind and place, their parts unread, and the
// object model refuses to look into them (see SheetData::cellsRead). An Excel 2 to 4 file is
// read whole: the one sheet of a worksheet file takes its name from the file only once read.
WorkbookData readWorkbook(std::span<const std::uint8_t> bytes,
                          std::span<const QString> passwords = {}, const SheetWanted& wanted = {});

// Reads the workbook file at `path` read-only, whole into memory (never mapped, never written); a
// file changed while it is read is refused. A format that stores no sheet name gives its one
// sheet the file's name without its extension.
WorkbookData readWorkbookFile(const QString& path, std::span<const QString> passwords = {},
                              const SheetWanted& wanted = {});

class PasswordList;
// Reads as above with the session's `passwords`, the one that opened the workbook read last tried
// first, and tells the list which of them opened this one.
WorkbookData readWorkbookFile(const QString& path, PasswordList& passwords,
                              const SheetWanted& wanted = {});

}  // namespace cellgrain::host
