// libFuzzer entry point for the compound-file container and the Excel 97-2003 reader.
#include <cstddef>
#include <cstdint>

#include "host/core/host_error.h"
#include "host/xls/xls_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        cellgrain::host::readCompound({data, size});
    } catch (const cellgrain::host::HostError&) {
        // Refusals are the expected outcome for most inputs; anything else is a finding.
    }
    return 0;
}
