// libFuzzer target for the number-format engine: the first 8 bytes, when there are that many,
// are a value and the rest is a format code. The code is compiled, renders the value, its
// negation, zero, 1e308 and NaN in both date systems, and is applied to itself as a text cell.
// A code byte 0xFF first asks for the code after it (and the byte after it) repeated 2 to 4,082
// times, so that short inputs reach long codes: many sections, groups and placeholders. A code
// longer than kMaxFormatCodeLength must render exactly as General; anything else found wrong
// stops the run.
// Built by fuzz/CMakeLists.txt with -DCELLGRAIN_FUZZ=ON and clang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/numfmt/number_format.h"

using cellgrain::host::numfmt::kMaxFormatCodeLength;
using cellgrain::host::numfmt::NumberFormat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first 8 bytes, when present, are the value; the rest is the code.
    double value = 45292.75;
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    int repeats = 1;
    if (size >= 2 && data[0] == 0xFF) {
        repeats = 2 + data[1] * 16;
        data += 2;
        size -= 2;
    }
    const QString code =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
            .repeated(repeats);
    const NumberFormat format(code);
    const NumberFormat general;
    const bool overlong = code.size() > kMaxFormatCodeLength;
    for (double v : {value, -value, 0.0, 1e308, std::numeric_limits<double>::quiet_NaN()}) {
        for (bool date1904 : {false, true}) {
            const QString shown = format.format(v, date1904);
            if (overlong && shown != general.format(v, date1904)) std::abort();
        }
    }
    const QString asText = format.formatText(code);
    if (overlong && (asText != code || format.isDateTime())) std::abort();
    return 0;
}
