// libFuzzer entry point for the Excel 2.x, 3.0 and 4.0 reader (BIFF2 to BIFF4), reached through
// the content sniffing as a file would be. Seed it with the files tst_early_biff writes when
// CELLGRAIN_FUZZ_SEEDS names a folder.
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
