#pragma once

#include <memory>
#include <span>

#include "host/cfb/office_encryption.h"

namespace cellgrain::host::cfb {

// Standard encryption (MS-OFFCRYPTO 2.3.4.5): AES in ECB mode with a key stretched from the
// password with 50,000 rounds of SHA-1. `info` is the EncryptionInfo stream; throws
// HostError::Encrypted when its header is damaged or names a cipher other than AES.
std::unique_ptr<PackageEncryption> standardEncryption(std::span<const std::uint8_t> info);

}  // namespace cellgrain::host::cfb
