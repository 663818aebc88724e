// libFuzzer entry point for a location list as typed at "Extract Cells by Location" ("C2, C3"):
// the list is split at commas and its blanks removed, as the command does, and every location is
// looked up in a sheet. Each one reads a value or is refused as a bad address.
#include <QString>
#include <QStringList>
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
    QStringList list =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
            .split(u',');
    for (QString& location : list) location.remove(u' ');
    for (const QString& location : list) {
        try {
            const Range range = sheet.range(location);
            (void)(sheet.name() + '!' + location + ' ' + range.value().toText());
            if (range.top() > range.bottom() || range.left() > range.right()) std::abort();
        } catch (const HostError& error) {
            // A range of many cells has no single value; anything else is a bad address.
            if (error.kind() != HostError::Kind::BadAddress &&
                error.kind() != HostError::Kind::NoSingleValue) {
                std::abort();
            }
        }
    }
    return 0;
}
