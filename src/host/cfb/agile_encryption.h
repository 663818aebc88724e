#pragma once

#include <memory>
#include <span>

#include "host/cfb/office_encryption.h"

namespace cellgrain::host::cfb {

// Agile encryption (MS-OFFCRYPTO 2.3.4.10): an XML descriptor names the cipher (AES, CBC), the
// hash (SHA-1 to SHA-512) and the rounds stretching the password; the package is decrypted in
// 4096-byte segments, and its HMAC is checked. `info` is the EncryptionInfo stream; throws
// HostError::Encrypted when its descriptor is damaged or names what the host doesn't decrypt.
std::unique_ptr<PackageEncryption> agileEncryption(std::span<const std::uint8_t> info);

}  // namespace cellgrain::host::cfb
