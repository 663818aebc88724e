#pragma once

// Internals of the Excel readers (BIFF2 to BIFF8), shared by their translation units and tests.

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/core/read_stop.h"
#include "host/core/workbook_data.h"

namespace cellgrain::host::xls {

// Record types (MS-XLS 2.3) the reader needs outside its own translation unit.
constexpr std::uint16_t kRecordBof = 0x0809;
constexpr std::uint16_t kRecordEof = 0x000A;
constexpr std::uint16_t kRecordFilePass = 0x002F;
constexpr std::uint16_t kRecordBoundSheet = 0x0085;

// Bytes of a record stream walked between two stop points (readStopPoint): a cell takes at least
// 6 of them (in a MULRK), so no more than some 11,000 cells pass between two.
constexpr std::size_t kStopStride = 64u << 10;

// Calls readStopPoint() once `position` reaches `due`, and makes the next one due a stride later.
inline void strideStopPoint(std::size_t position, std::size_t& due) {
    if (position < due) return;
    due = position + kStopStride;
    readStopPoint();
}

// Name of the text decoder for a CODEPAGE value (MS-XLS 2.4.52), for the 8-bit strings of BIFF2
// to BIFF5; windows-1252 for values it does not know.
QByteArray codePageName(std::uint16_t codePage);

// Reads a workbook stream ("Workbook" for BIFF8, "Book" for BIFF5): the globals, then the
// substream of every sheet `wanted` asks for. A stream protected with the default password is
// decrypted first.
WorkbookData readWorkbookStream(std::span<const std::uint8_t> stream,
                                std::span<const QString> passwords = {},
                                const SheetWanted& wanted = {});

// Refuses a cell record shorter than its value, as damage at the row and column it names when it
// holds them: the workbook is refused rather than read without that cell.
[[noreturn]] void cellCutShort(std::span<const std::uint8_t> record);

// The RC4 stream cipher; encryption and decryption are the same operation.
class Rc4 {
public:
    explicit Rc4(std::span<const std::uint8_t> key);
    void apply(std::span<std::uint8_t> data);
    void skip(std::size_t count);

private:
    std::uint8_t next();
    std::array<std::uint8_t, 256> s_{};
    std::uint8_t i_ = 0;
    std::uint8_t j_ = 0;
};

// The cell of a BOOLERR record (every BIFF version): a boolean, or an error by its BIFF code;
// nothing for an error code that no error value has.
inline std::optional<CellRecord> boolOrErrorCell(bool isError, std::uint8_t value) {
    CellRecord cell;
    if (isError) {
        ErrorCode code;
        if (!errorFromBiff(value, code)) return std::nullopt;
        cell.type = CellRecord::Error;
        cell.error = static_cast<std::uint8_t>(code);
    } else {
        cell.type = CellRecord::Boolean;
        cell.boolean = value != 0;
    }
    return cell;
}

// Decrypts in place a BIFF8 workbook stream whose globals hold the FILEPASS record `filePass`
// (its data), when it was encrypted with RC4 or CryptoAPI RC4 (MS-OFFCRYPTO 2.3.6, 2.3.5) or
// obfuscated with XOR (2.3.7) under
// the default password Excel uses for workbooks without a password to open, or under one of
// `passwords`, tried in that order. Throws HostError::needsPassword when none fits, and
// HostError::Encrypted for a method it doesn't decrypt.
void decryptWorkbookStream(std::vector<std::uint8_t>& stream,
                           std::span<const std::uint8_t> filePass,
                           std::span<const QString> passwords);

// Undoes in place the XOR obfuscation of a BIFF5 or BIFF8 workbook stream whose FILEPASS holds
// `key` and `verifier`, under the default password or one of `passwords`, tried in that order.
// Throws HostError::needsPassword when none fits.
void deobfuscate(std::vector<std::uint8_t>& stream, std::uint16_t key, std::uint16_t verifier,
                 std::span<const QString> passwords);

}  // namespace cellgrain::host::xls
