// libFuzzer entry point for the A1 address parser of the object model (Worksheet::range): any
// text either names a range that reads back from its own address, or is refused as a bad address.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/core/host_error.h"
#include "host/model/host.h"
#include "small_book.h"

using namespace cellgrain::host;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Workbook book(QStringLiteral("fuzz.xlsx"), cellgrain::fuzz::smallBook());
    const Worksheet sheet = book.worksheet(1);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const Range range = sheet.range(text);
        if (range.top() > range.bottom() || range.left() > range.right() ||
            range.bottom() >= kMaxRows || range.right() >= kMaxCols) {
            std::abort();
        }
        // A parsed range names itself in a form the parser takes back unchanged.
        const Range again = sheet.range(range.address());
        if (again.top() != range.top() || again.left() != range.left() ||
            again.bottom() != range.bottom() || again.right() != range.right()) {
            std::abort();
        }
        if (range.isSingleCell()) range.value();
    } catch (const HostError& error) {
        if (error.kind() != HostError::Kind::BadAddress) std::abort();
    }
    return 0;
}
