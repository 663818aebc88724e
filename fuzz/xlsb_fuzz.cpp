// libFuzzer entry point for the zip container and the reader of binary workbooks (xlsb): the bytes
// go through readWorkbook, which picks the reader by content, so a seed corpus of xlsb files
// reaches it.
#include <cstddef>
#include <cstdint>

#include "host/core/host_error.h"
#include "host/open/workbook_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        cellgrain::host::readWorkbook({data, size});
    } catch (const cellgrain::host::HostError&) {
        // Refusals are the expected outcome for most inputs; anything else is a finding.
    }
    return 0;
}
