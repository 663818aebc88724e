#pragma once

// Encrypted Office Open XML workbooks (xlsx, xlsm, xltx, xltm, xlsb saved with a password): a
// compound file whose "EncryptionInfo" stream describes the encryption and whose
// "EncryptedPackage" stream holds the zip package, encrypted. The default password of the
// classic host opens a workbook silently; the passwords given are tried after it, in order.

#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "host/cfb/compound_file.h"
#include "host/core/crypto.h"

namespace cellgrain::host::cfb {

// The password Excel encrypts with when the person gave none to open the workbook, in every
// format it encrypts.
inline constexpr char16_t kDefaultPassword[] = u"VelvetSweatshop";

// A password is longer than this nowhere in Office; a longer one is not tried.
inline constexpr qsizetype kMaxPasswordLength = 255;

// The package a compound file holds encrypted, decrypted in memory. Throws HostError: Encrypted
// for a scheme the host can't decrypt or a damaged header (and, through needsPassword, when no
// password was given and the default one doesn't fit), WrongPassword when none of `passwords`
// fits, TooManyPasswords when trying them would cost more rounds than a workbook may take, Damaged
// for a package cut short or failing its integrity check.
//
// The package is decrypted straight from the file's bytes when its stream lies in order in the
// file; otherwise the stream is copied out first and `fileRead`, when given, is called as soon as
// the file's bytes are no longer needed, so that their owner can free them before the decrypted
// package is made: either way, no more than two copies of the package are held at once. After a
// call of `fileRead`, `file` is not used again.
std::vector<std::uint8_t> decryptOfficePackage(const CompoundFile& file,
                                               std::span<const QString> passwords,
                                               const std::function<void()>& fileRead = {});

// One encryption scheme of Office Open XML files: how its header turns a password into the key,
// and how that key decrypts the package.
class PackageEncryption {
public:
    virtual ~PackageEncryption() = default;
    // The package's key under `password`, or an empty key when the password doesn't fit.
    virtual crypto::SecretBytes keyFor(const QString& password) const = 0;
    // The rounds of its hash that stretching one password takes, as the header asks for them.
    virtual std::uint32_t rounds() const = 0;
    // The package decrypted with `key`; throws HostError::Damaged when it can't be.
    virtual std::vector<std::uint8_t> decryptPackage(
        const crypto::SecretBytes& key, std::span<const std::uint8_t> encryptedPackage) const = 0;
};

}  // namespace cellgrain::host::cfb
