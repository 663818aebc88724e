// libFuzzer target for the number-format engine: the first 8 bytes, when there are that many,
// are a value and the rest is a format code. The code is compiled, renders the value, its
// negation, zero, 1e308 and NaN in both date systems, and is applied to itself as a text cell.
// Built by fuzz/CMakeLists.txt with -DCELLGRAIN_FUZZ=ON and clang.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "host/numfmt/number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first 8 bytes, when present, are the value; the rest is the code.
    double value = 45292.75;
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    const QString code =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const cellgrain::host::numfmt::NumberFormat format(code);
    for (double v : {value, -value, 0.0, 1e308, std::numeric_limits<double>::quiet_NaN()}) {
        (void)format.format(v, false);
        (void)format.format(v, true);
    }
    (void)format.formatText(code);
    (void)format.isDateTime();
    return 0;
}
